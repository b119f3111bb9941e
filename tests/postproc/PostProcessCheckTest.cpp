// Credibility of a post-processed card and the check-digit tests behind
// it. Lines come from the test helper, whose digits are computed apart
// from the library; identity numbers were checked by hand with the
// MOD 11-2 weights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "postproc/PostProcess.h"
#include "postproc/PostProcessCards.h"
#include "support/MrzLines.h"

using namespace libPelvarodinex;
using pxtest::Field;

namespace {

std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

const std::string kSpecimenLine2 = "L898902C36UTO7408122F1204159ZE184226B<<<<<10";
const std::string kSpecimenTd1 =
    std::string("I<UTOD231458907<<<<<<<<<<<<<<<") + "7408122F1204159UTO<<<<<<<<<<<6";

TEST(PostProcessMrz2, ResultCodes) {
    const struct {
        std::string line;
        int expected;
    } cases[] = {
        {kSpecimenLine2, 0},
        {pxtest::SpoilDigit(kSpecimenLine2, 9), 1},
        {pxtest::SpoilDigit(kSpecimenLine2, 19), 2},
        {pxtest::SpoilDigit(kSpecimenLine2, 27), 3},
        {pxtest::SpoilDigit(kSpecimenLine2, 42), 4},
        {pxtest::SpoilDigit(kSpecimenLine2, 43), 5},
        // A filler stands for 0 in the optional-data digit only.
        {kSpecimenLine2.substr(0, 9) + "<" + kSpecimenLine2.substr(10), 1},
        {kSpecimenLine2.substr(0, 40), -1},
        {kSpecimenLine2 + "<", -1},
        {"", -1},
        // Visa lines: no composite, so every passing line answers 7.
        {pxtest::VisaLine2(), 7},
        {pxtest::SpoilDigit(pxtest::VisaLine2(), 35), 4},
        {pxtest::SpoilDigit(pxtest::VisaLine2(), 19), 2},
    };
    CPostProcess post;
    for (const auto& c : cases) EXPECT_EQ(post.CheckMRZ2(W(c.line).c_str()), c.expected) << c.line;
    EXPECT_EQ(post.CheckMRZ2(nullptr), -1);

    // The first failing stretch answers.
    std::string two = pxtest::SpoilDigit(pxtest::SpoilDigit(kSpecimenLine2, 43), 19);
    EXPECT_EQ(post.CheckMRZ2(W(two).c_str()), 2);
    // Optional data of '<' only: its digit may be '<' or '0'.
    pxtest::Td3Fields f;
    f.optional = "<<<<<<<<<<<<<<";
    std::string filler = pxtest::Td3Line2(f);
    EXPECT_EQ(filler[42], '0');
    EXPECT_EQ(post.CheckMRZ2(W(filler).c_str()), 0);
    filler[42] = '<';
    EXPECT_EQ(post.CheckMRZ2(W(filler).c_str()), 0);
}

TEST(PostProcessMrz2, ForeignCharacterTakesTheValueBeforeIt) {
    // "LL98902C3" has the same values as "L?98902C3" when '?' reads as 'L'.
    pxtest::Td3Fields f;
    f.number = "LL98902C3";
    std::string line = pxtest::Td3Line2(f);
    line[1] = '?';
    CPostProcess post;
    EXPECT_EQ(post.CheckMRZ2(W(line).c_str()), 0);
    // First in the line it counts 0, as '<' does.
    f.number = "<898902C3";
    line = pxtest::Td3Line2(f);
    line[0] = '?';
    EXPECT_EQ(post.CheckMRZ2(W(line).c_str()), 0);
    std::wstring wide = W(line);
    wide[0] = L'\u4E2D';
    EXPECT_EQ(post.CheckMRZ2(wide.c_str()), 0);
}

TEST(PostProcessTd1, ResultCodes) {
    ASSERT_EQ(pxtest::Td1Lines(), kSpecimenTd1);
    const struct {
        std::string text;
        int expected;
    } cases[] = {
        {kSpecimenTd1, 0},
        {pxtest::SpoilDigit(kSpecimenTd1, 14), 1},
        {pxtest::SpoilDigit(kSpecimenTd1, 36), 1},
        {pxtest::SpoilDigit(kSpecimenTd1, 44), 2},
        {pxtest::SpoilDigit(kSpecimenTd1, 59), 3},
        {kSpecimenTd1.substr(0, 59), -1},
        {kSpecimenTd1 + "<", -1},
    };
    CPostProcess post;
    for (const auto& c : cases) EXPECT_EQ(post.CheckTD1(W(c.text).c_str()), c.expected) << c.text;
    EXPECT_EQ(post.CheckTD1(nullptr), -1);
    // Optional data of both lines count in the composite.
    pxtest::Td1Fields f;
    f.optional2 = "AB12<<<<<<<";
    std::string text = pxtest::Td1Lines(f);
    EXPECT_EQ(post.CheckTD1(W(text).c_str()), 0);
    text[50] = '3';
    EXPECT_EQ(post.CheckTD1(W(text).c_str()), 3);
}

TEST(PostProcessSecondIDNumber, ResultCodes) {
    const struct {
        const wchar_t* number;
        int expected;
    } cases[] = {
        {L"440304198503124575", 0},
        {L"11010519491231002X", 0},
        {L"110105491231002", 0},
        {L"810304198503124574", 0},
        {L"", -1},
        {L"44030419850312457", -1},
        {L"4403041985031245750", -1},
        {L"111111491231002", -3},
        {L"444444198503124575", -3},
        {L"440304198503124574", -2},   // check character
        {L"990304198503124575", -2},   // region
        {L"440304188503124575", -2},   // century
        {L"440304198513124575", -2},   // month 13
        {L"440304198500124575", -2},   // month 0
        {L"440304198503324575", -2},   // day 32
        {L"110105491331002", -2},      // month of a short number
        {L"11010549123100X", -2},      // no X in a short number
        {L"44030419850312X575", -2},   // X inside
        {L"11010519491231   X", -2},   // a negative sum matches nothing
    };
    CPostProcess post;
    for (const auto& c : cases) EXPECT_EQ(post.CheckSecondIDNumber(c.number), c.expected) << c.number;
}

// One main field of a card for the credibility check.
COutPutResult Main(int type, const std::string& text, const std::string& raw = "", int confidence = 90) {
    COutPutResult field = Field(0, type);
    field.bMainField = true;
    field.nConfidence = confidence;
    field.strResult = W(text);
    CRecogUnit unit;
    unit.strRecogResult = W(text);
    unit.strRawResult = W(raw.empty() ? text : raw);
    field.vecRecogUnit.push_back(unit);
    return field;
}

int Credibility(const std::vector<COutPutResult>& fields, int kind = 1) {
    CIDCardTemplate card = pxtest::Card({}, fields);
    CPostProcess post;
    const int answer = post.CheckRecogResult(card, L"/data/", kind);
    EXPECT_EQ(post.m_strDataDirectory, L"/data/");
    return answer;
}

TEST(PostProcessCredibility, IdentityNumbers) {
    EXPECT_EQ(Credibility({Main(7, "440304198503124575")}), 0);
    EXPECT_EQ(Credibility({Main(7, "810304198503124574")}), -2);
    EXPECT_EQ(Credibility({Main(7, "440304198503124574")}), -2);
    EXPECT_EQ(Credibility({Main(29, "810304198503124574")}), 0);
    EXPECT_EQ(Credibility({Main(29, "440304198503124575")}), -2);
    // A failing test ends the walk even after a weak field.
    EXPECT_EQ(Credibility({Main(20, "A", "", 10), Main(7, "44")}), -2);
}

TEST(PostProcessCredibility, DocumentLetters) {
    const std::string line1 = pxtest::Td3Line1();  // begins with P
    EXPECT_EQ(Credibility({Main(8, line1)}, 13), 0);
    EXPECT_EQ(Credibility({Main(10, line1)}, 13), 0);
    EXPECT_EQ(Credibility({Main(8, line1)}, 9), -3);
    // The raw text before repair decides.
    EXPECT_EQ(Credibility({Main(8, line1, "V" + line1.substr(1))}, 13), -3);
    EXPECT_EQ(Credibility({Main(25, "V" + line1.substr(1), "P" + line1.substr(1))}, 12), -3);
    EXPECT_EQ(Credibility({Main(25, "V" + line1.substr(1))}, 12), 0);
    const struct {
        int kind;
        const char* letters;
    } kinds[] = {{9, "AW"}, {10, "T"}, {11, "D"}, {12, "VRT"}, {13, "P"}, {2006, "IDCA"}};
    for (const auto& k : kinds) {
        for (char c = 'A'; c <= 'Z'; ++c) {
            const std::string line = std::string(1, c) + line1.substr(1);
            const bool allowed = std::string(k.letters).find(c) != std::string::npos;
            EXPECT_EQ(Credibility({Main(8, line)}, k.kind), allowed ? 0 : -3) << k.kind << c;
        }
    }
    // Any other kind takes the field's own first letter.
    EXPECT_EQ(Credibility({Main(8, "Q" + line1.substr(1))}, 1), 0);
    EXPECT_EQ(Credibility({Main(8, "Q" + line1.substr(1), "R" + line1.substr(1))}, 1), -3);
    EXPECT_EQ(Credibility({Main(8, line1, std::string())}, 13), 0);
    COutPutResult noRaw = Main(8, line1);
    noRaw.vecRecogUnit[0].strRawResult.clear();
    EXPECT_EQ(Credibility({noRaw}, 13), -3);
}

TEST(PostProcessCredibility, MrzCheckDigits) {
    EXPECT_EQ(Credibility({Main(9, kSpecimenLine2)}), 0);
    EXPECT_EQ(Credibility({Main(26, pxtest::SpoilDigit(kSpecimenLine2, 43))}), -4);
    // Visa lines of 36 never pass.
    EXPECT_EQ(Credibility({Main(26, pxtest::VisaLine2())}), -4);
    // Line 2 is judged on its final text.
    EXPECT_EQ(Credibility({Main(9, kSpecimenLine2, pxtest::SpoilDigit(kSpecimenLine2, 9))}), 0);

    // Three-line zones: the raw texts of the two fields joined.
    const std::string a = kSpecimenTd1.substr(0, 30), b = kSpecimenTd1.substr(30);
    EXPECT_EQ(Credibility({Main(32, pxtest::SpoilDigit(a, 14), a), Main(33, b)}), 0);
    EXPECT_EQ(Credibility({Main(32, a), Main(33, pxtest::SpoilDigit(b, 14))}), -4);
    EXPECT_EQ(Credibility({Main(33, b)}), -4);

    const std::string hk = pxtest::PermitLine(1, "CAH123456<<<<<<123456789012<<<");
    const std::string tw = pxtest::PermitLine(2, "CT12345678<<<<<<<<<<<<<<<<<<<<");
    EXPECT_EQ(Credibility({Main(35, hk)}), 0);
    EXPECT_EQ(Credibility({Main(35, pxtest::SpoilDigit(hk, 26))}), -4);
    EXPECT_EQ(Credibility({Main(36, tw)}), 0);
    EXPECT_EQ(Credibility({Main(37, tw)}), 0);
    EXPECT_EQ(Credibility({Main(37, pxtest::SpoilDigit(tw, 11))}), -4);
}

TEST(PostProcessCredibility, WeakAndEmptyMainFields) {
    EXPECT_EQ(Credibility({}), 0);
    EXPECT_EQ(Credibility({Main(20, "ABC", "", 30)}), 0);
    EXPECT_EQ(Credibility({Main(20, "ABC", "", 29)}), -1);
    EXPECT_EQ(Credibility({Main(20, "")}), -1);
    // An empty main field is not tested further.
    EXPECT_EQ(Credibility({Main(9, "")}), -1);
    EXPECT_EQ(Credibility({Main(9, kSpecimenLine2, "", 5)}), -1);
    COutPutResult side = Main(9, "junk", "", 0);
    side.bMainField = false;
    EXPECT_EQ(Credibility({side}), 0);
}

}  // namespace
