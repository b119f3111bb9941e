/*
 * Checks the check digit sum and the layout of the zone lines, from fixed values up to generated
 * identities. Hand-worked sums pin the digit function first, then one specimen person, laid out as
 * passport and as card, pins whole lines with their digits and fillers. The last test runs seeded
 * identities through the same line builder and looks up each field at its fixed column. It does
 * not compare check digits, so the specimens are what cover those.
 */
#include <gtest/gtest.h>

#include "sampledocs/MrzRules.h"
#include "sampledocs/SampleDocs.h"

namespace {

using pxsample::DocKind;

// Sums worked by hand with weights 7, 3, 1 (A = 10 ... Z = 35, < = 0).
TEST(MrzCheckDigit, HandComputedStretches) {
    // The digit is the last one of the sum, so 122 gives '2'. Fillers add nothing, which is why
    // the five trailing ones leave 401 and its '1' unchanged, and a stretch of fillers or an empty
    // one sums to 0.
    const struct {
        const char* stretch;
        char digit;
    } kCases[] = {
        {"740812", '2'},     // 49 + 12 + 0 + 56 + 3 + 2 = 122
        {"120415", '9'},     // 7 + 6 + 0 + 28 + 3 + 5 = 49
        {"L898902C3", '6'},  // 147 + 24 + 9 + 56 + 27 + 0 + 14 + 36 + 3 = 316
        {"D23145890", '7'},  // 91 + 6 + 3 + 7 + 12 + 5 + 56 + 27 + 0 = 207
        {"ZE184226B<<<<<", '1'},  // 245 + 42 + 1 + 56 + 12 + 2 + 14 + 18 + 11 = 401
        {"<<<<<<", '0'},
        {"", '0'},
    };
    for (const auto& c : kCases) EXPECT_EQ(c.digit, pxsample::MrzCheckDigit(c.stretch)) << c.stretch;
}

// One person for both kinds; only the code, the number and the optional data differ. The card's
// empty optional data must come out as pure filler.
pxsample::Identity Specimen(DocKind kind) {
    pxsample::Identity id;
    id.documentCode = kind == DocKind::Passport ? "P" : "I";
    id.issuingState = "UTO";
    id.surname = "ERIKSSON";
    id.givenNames = "ANNA MARIA";
    id.documentNumber = kind == DocKind::Passport ? "L898902C3" : "D23145890";
    id.nationality = "UTO";
    id.birthDate = "740812";
    id.sex = "F";
    id.expiryDate = "120415";
    id.optionalData = kind == DocKind::Passport ? "ZE184226B" : "";
    return id;
}

// The published specimen zones of a passport and a three-line card.
TEST(MrzLines, SpecimensOfBothKinds) {
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments. The final 0 is the composite digit: its stretches sum to 880.
    EXPECT_EQ((std::vector<std::string>{"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                        "L898902C36UTO7408122F1204159ZE184226B<<<<<10"}),
              pxsample::MrzLines(DocKind::Passport, Specimen(DocKind::Passport)));
    // Here the composite digit ends the second line: its stretches sum to 376, hence 6.
    EXPECT_EQ((std::vector<std::string>{"I<UTOD231458907<<<<<<<<<<<<<<<", "7408122F1204159UTO<<<<<<<<<<<6",
                                        "ERIKSSON<<ANNA<MARIA<<<<<<<<<<"}),
              pxsample::MrzLines(DocKind::IdCard, Specimen(DocKind::IdCard)));
}

std::string Zone(const std::string& s) {
    std::string z;
    for (char c : s) z += c == ' ' ? '<' : c;
    return z;
}

// Random identities land in their fields: sizes 2 x 44 and 3 x 30, every
// field at its place, every character from the zone's alphabet.
TEST(MrzLines, RandomIdentitiesAtTheirPositions) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        for (DocKind kind : {DocKind::Passport, DocKind::IdCard}) {
            const pxsample::Identity id = pxsample::RandomIdentity(kind, seed);
            const std::vector<std::string> l = pxsample::MrzLines(kind, id);
            // Names are expected uncut, so they must fit 39 columns on a passport and 30 on a
            // card.
            const std::string names = Zone(id.surname) + "<<" + Zone(id.givenNames);
            SCOPED_TRACE(testing::Message() << "seed " << seed << " " << pxsample::KindName(kind));
            for (const std::string& line : l)
                for (char c : line) ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '<') << line;
            if (kind == DocKind::Passport) {
                // Sizes are asserted before any field is cut out, as indexing a missing line is
                // undefined and substr throws past the end.
                ASSERT_EQ(2u, l.size());
                ASSERT_EQ(44u, l[0].size());
                ASSERT_EQ(44u, l[1].size());
                EXPECT_EQ(id.documentCode + "<" + id.issuingState, l[0].substr(0, 5));
                EXPECT_EQ(names, l[0].substr(5, names.size()));
                EXPECT_EQ(id.documentNumber, l[1].substr(0, id.documentNumber.size()));
                // Column 9 holds the number's check digit, so nationality starts at 10; columns 19
                // and 27 are skipped below for the same reason.
                EXPECT_EQ(id.nationality, l[1].substr(10, 3));
                EXPECT_EQ(id.birthDate, l[1].substr(13, 6));
                EXPECT_EQ(id.sex, l[1].substr(20, 1));
                EXPECT_EQ(id.expiryDate, l[1].substr(21, 6));
                EXPECT_EQ(id.optionalData, l[1].substr(28, id.optionalData.size()));
            } else {
                ASSERT_EQ(3u, l.size());
                for (const std::string& line : l) ASSERT_EQ(30u, line.size());
                EXPECT_EQ(id.documentCode + "<" + id.issuingState, l[0].substr(0, 5));
                EXPECT_EQ(id.documentNumber, l[0].substr(5, id.documentNumber.size()));
                EXPECT_EQ(id.optionalData, l[0].substr(15, id.optionalData.size()));
                EXPECT_EQ(id.birthDate, l[1].substr(0, 6));
                EXPECT_EQ(id.sex, l[1].substr(7, 1));
                EXPECT_EQ(id.expiryDate, l[1].substr(8, 6));
                EXPECT_EQ(id.nationality, l[1].substr(15, 3));
                EXPECT_EQ(names, l[2].substr(0, names.size()));
            }
        }
    }
}

}  // namespace
