// Second-line checks and whole-text checks by document kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/Process.h"
#include "support/MrzLines.h"

using namespace libPelvarodinex;
using pxtest::CharLine;
using pxtest::SpoilDigit;
using pxtest::Wide;

namespace {

// The second line starts at index 44, so index 63 in this text is 19 in that line.
std::string Specimen() { return pxtest::Td3Line1() + pxtest::Td3Line2(); }

}  // namespace

TEST(MrzLineChecks, CheckMrzCodes) {
    const std::string line = pxtest::Td3Line2();
    // Codes 1 to 5 belong to the check digits of the number (index 9), the birth date (19), the
    // expiry date (27), the optional data (42) and the composite (43). The first four also enter
    // the composite, yet spoiling one gives its own code, so the composite must be judged last. A
    // length other than 44 gives -1.
    const struct {
        std::string text;
        int expected;
    } cases[] = {
        {line, 0},
        {line.substr(0, 43), -1},
        {line + "<", -1},
        {SpoilDigit(line, 9), 1},
        {SpoilDigit(line, 19), 2},
        {SpoilDigit(line, 27), 3},
        {SpoilDigit(line, 42), 4},
        {SpoilDigit(line, 43), 5},
        // No nationality is spared the composite check.
        {SpoilDigit(line.substr(0, 10) + "IRN" + line.substr(13), 43), 5},
    };
    CProcess engine;
    for (const auto& c : cases) EXPECT_EQ(engine.CheckMRZ(Wide(c.text).c_str()), c.expected) << c.text;
    EXPECT_EQ(engine.CheckMRZ(nullptr), -1);
}

TEST(MrzLineChecks, CheckMrz2ByLength) {
    const std::string td3 = pxtest::Td3Line2();
    const std::string visa = pxtest::VisaLine2();
    // Unlike CheckMRZ, a short line is still checked as far as it goes: 15 characters with a bad
    // digit at 9 give 1. Lines of 30 or 9 characters with no bad digit end at 7.
    const struct {
        std::string text;
        int expected;
    } cases[] = {
        {td3, 0},
        {SpoilDigit(td3, 19), 2},
        {SpoilDigit(td3, 42), 4},
        {SpoilDigit(td3, 43), 5},
        // Passing visa lines still answer 7, which integration treats as failure.
        {visa, 7},
        {SpoilDigit(visa, 35), 4},
        {SpoilDigit(visa, 9), 1},
        {td3.substr(0, 30), 7},
        {SpoilDigit(td3, 9).substr(0, 15), 1},
        {td3.substr(0, 9), 7},
    };
    CProcess engine;
    for (const auto& c : cases) EXPECT_EQ(engine.CheckMRZ2(CharLine(c.text)), c.expected) << c.text;
}

TEST(MrzLineChecks, CheckMrz2ReadsACopy) {
    CProcess engine;
    const std::string td3 = pxtest::Td3Line2();
    for (const std::string& nationality : {std::string("UTO"), std::string("IRN")}) {
        // Columns 10 to 12 lie outside the checked stretches, so changing the nationality leaves
        // digit 43 as the one fault.
        const std::string spoiled = SpoilDigit(td3.substr(0, 10) + nationality + td3.substr(13), 43);
        const std::vector<OCR_RESULT> line = CharLine(spoiled);
        EXPECT_EQ(engine.CheckMRZ2(line), 5) << nationality;
        EXPECT_EQ(pxtest::BestText(line), spoiled);
    }
}

TEST(MrzLineChecks, CheckMrz2Visa) {
    const std::string visa = pxtest::VisaLine2();
    // Length comes first here: the last digit checked sits at index 27, so 28 characters suffice,
    // while 20 answer 7 even with a bad digit at 9.
    const struct {
        std::string text;
        int expected;
    } cases[] = {
        {visa, 0},
        {visa.substr(0, 28), 0},
        {visa.substr(0, 27), 7},
        {SpoilDigit(visa, 9).substr(0, 20), 7},
        {SpoilDigit(visa, 9), 1},
        {SpoilDigit(visa, 19), 2},
        {SpoilDigit(visa, 27), 3},
    };
    CProcess engine;
    for (const auto& c : cases) EXPECT_EQ(engine.CheckMRZ2Visa(CharLine(c.text)), c.expected) << c.text;
}

TEST(MrzVerifyKinds, ResultsBitsAndPairs) {
    const std::string spec = Specimen();
    const std::string td1 = pxtest::Td1Lines() + std::string(30, '<');
    pxtest::Td3Fields zeroNumber;
    // Fillers count as 0, so the check digit of an empty number is 0. Writing it as a filler
    // leaves the composite sum unchanged, and main 36 accepts it.
    zeroNumber.number = "<<<<<<<<<";
    std::string lessThanCheck = pxtest::Td3Line1() + pxtest::Td3Line2(zeroNumber);
    ASSERT_EQ(lessThanCheck[53], '0');
    lessThanCheck[53] = '<';
    const std::vector<int> td3Pairs = {44, 44, 44, 10, 57, 7, 65, 7, 72, 15};
    const std::vector<int> zeros(10, 0);
    // Pairs are start and length, check digit included, in the order composite, number, birth,
    // expiry, optional data; bits 0 to 4 follow the same order. A bad birth digit at 63 sets bits
    // 0 and 2, 0x5. Cut at 60 characters, the number's stretch 44 to 53 still fits, so of the five
    // bits bit 1 alone stays clear: 0x1D.
    const struct {
        int main, sub;
        std::string text;
        int length;
        int result, bits;
        std::vector<int> pairs;
    } cases[] = {
        {13, 0, spec, 88, 0, 0, td3Pairs},
        {9, 7, spec, 88, 0, 0, td3Pairs},
        {36, 0, lessThanCheck, 88, 0, 0, td3Pairs},
        // The birth digit is part of the composite too.
        {13, 0, SpoilDigit(spec, 63), 88, 1, 0x5, td3Pairs},
        // Stretches past the real end fail; nothing past it is read.
        {13, 0, spec.substr(0, 60), 88, 1, 0x1D, td3Pairs},
        // Main 12 has no composite: bit 0 stays set.
        {12, 0, spec, 88, 0, 1, {0, 0, 44, 10, 57, 7, 65, 7, -7, -7}},
        {12, 0, SpoilDigit(spec, 53), 88, 1, 0x3, {0, 0, 44, 10, 57, 7, 65, 7, -7, -7}},
        {13, 0, spec, 72, -1, 1, zeros},
        {2006, 0, spec, 88, -1, 1, zeros},
        {2028, 3, "#" + spec.substr(1), 88, -2, 1, zeros},
        {77, 0, spec, 88, -1, 1, zeros},
        {2009, 0, td1, 90, 0, 0, {0, 60, 5, 10, 30, 7, 38, 7, 48, 11}},
        {2009, 0, SpoilDigit(td1, 14), 90, 1, 0x3, {0, 60, 5, 10, 30, 7, 38, 7, 48, 11}},
    };
    CProcess engine;
    for (const auto& c : cases) {
        // The presets tell an untouched value from a written zero: the last pair of main 12 keeps
        // its -7.
        int bits = -99;
        std::vector<int> pairs(10, -7);
        EXPECT_EQ(engine.MrzVerify(c.main, c.sub, Wide(c.text).c_str(), c.length, bits, pairs.data(), 0), c.result)
            << c.main << " " << c.text;
        EXPECT_EQ(bits, c.bits) << c.main << " " << c.text;
        EXPECT_EQ(pairs, c.pairs) << c.main << " " << c.text;
    }
}
