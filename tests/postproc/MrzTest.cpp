// Check digits and line repair of machine-readable zones. Lines come from
// the test helper, whose check digits are computed apart from the library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "postproc/MRZ.h"
#include "support/MrzLines.h"

using namespace libPelvarodinex;
using pxtest::BestText;
using pxtest::CharLine;

namespace {

// Widens byte by byte, which is enough because the lines hold plain ASCII. It lets the same
// std::string fixture feed both the wide-string checks and the std::string ones.
CStdStr<wchar_t> W(const std::string& s) { return CStdStr<wchar_t>(std::wstring(s.begin(), s.end())); }

// Positions used throughout the tests: number 0-8 with its digit at 9, nationality 10-12, birth
// 13-18 with 19, sex 20, expiry 21-26 with 27, optional data 28-41 with 42, and the composite
// digit at 43.
const std::string kSpecimenLine2 = "L898902C36UTO7408122F1204159ZE184226B<<<<<10";
// The first two TD1 lines joined into 60 characters: number 5-13 with its digit at 14, birth 30-35
// with 36, expiry 38-43 with 44, composite at 59.
const std::string kSpecimenTd1 = "I<UTOD231458907<<<<<<<<<<<<<<<7408122F1204159UTO<<<<<<<<<<<6";

// Ties the helper to fixed literals before other tests rely on it. Without this, a fault in the
// helper could look like a fault in the checks.
TEST(MrzHelper, BuildsTheSpecimenLines) {
    EXPECT_EQ(pxtest::Td3Line2(), kSpecimenLine2);
    EXPECT_EQ(pxtest::Td1Lines(), kSpecimenTd1);
    EXPECT_EQ(pxtest::VisaLine2().size(), 36u);
    // A 9 wraps to 0, so the spoiled position still holds a digit and the line keeps its length;
    // what fails is the checksum, not the format.
    EXPECT_EQ(pxtest::SpoilDigit("a9b", 1), "a0b");
}

// Weights run 7, 3, 1 and the sum is taken modulo 10. For 740812: 49 + 12 + 0 + 56 + 3 + 2 = 122,
// so the digit is 2. Letters count from A = 10 and '<' counts 0.
TEST(MrzSingleField, Icao9303Table) {
    const struct {
        const char* field;
        char digit;
    } cases[] = {{"L898902C3", '6'}, {"740812", '2'}, {"120415", '9'}, {"ZE184226B<<<<<", '1'},
                 {"D23145890", '7'}, {"520727", '3'}, {"AB2134<<<", '5'}};
    CMRZ mrz;
    CMRZCheck check;
    for (const auto& c : cases) {
        const std::string right = std::string(c.field) + c.digit;
        // Adding 3 modulo 10 can never give back the same digit: 6 becomes 9, and 9 becomes 2.
        const std::string wrong = std::string(c.field) + static_cast<char>('0' + (c.digit - '0' + 3) % 10);
        EXPECT_EQ(mrz.CheckSingleField(W(right)), 1) << right;
        EXPECT_EQ(mrz.CheckSingleField(W(wrong)), 0) << wrong;
        EXPECT_EQ(check.CheckSingleField(right), 1) << right;
        EXPECT_EQ(check.CheckSingleField(wrong), 0) << wrong;
    }
    // With no check character there is nothing to compare, and both classes answer 0 rather than
    // pass an empty field.
    EXPECT_EQ(mrz.CheckSingleField(L""), 0);
    EXPECT_EQ(check.CheckSingleField(""), 0);
}

TEST(MrzSingleField, FillerAsCheckCharacter) {
    // Digit 0 written as '<': a fault on lines, accepted by the text checks.
    EXPECT_EQ(CMRZ().CheckSingleField(L"<<<<<<<<<<"), 0);
    // The nine fillers sum to 0, so the digit 0 passes. The failure above therefore comes from the
    // check character and not from fillers inside the field.
    EXPECT_EQ(CMRZ().CheckSingleField(L"<<<<<<<<<0"), 1);
    EXPECT_EQ(CMRZCheck().CheckSingleField("<<<<<<<<<<"), 1);
}

TEST(MrzSingleField, ForeignCharacterTakesThePreviousValue) {
    // A?B: '?' counts as A (10): 70 + 30 + 11 = 111.
    EXPECT_EQ(CMRZ().CheckSingleField(L"A?B1"), 1);
    // First read: counts 0. 0*7 + 1*3 = 3.
    EXPECT_EQ(CMRZ().CheckSingleField(L"?13"), 1);
    // The literal is split because a hexadecimal escape takes in every hex digit that follows;
    // written as one piece, the 1 and 3 would join the escape. A CJK character in first place
    // counts 0, just as '?' does.
    EXPECT_EQ(CMRZ().CheckSingleField(L"\x4E2D" L"13"), 1);
}

// Codes follow the order of the digits in the line: number 1, birth 2, expiry 3, optional data 4,
// composite 5. Spoiling 9, 19, 27 or 42 also upsets the composite, yet the field's own code is
// returned.
TEST(MrzPassportLine2, ResultCodes) {
    CMRZ mrz;
    auto line = CharLine(kSpecimenLine2);
    EXPECT_EQ(mrz.CheckPPMRZ2(line), 0);
    const struct {
        int position;
        int code;
    } spoiled[] = {{9, 1}, {19, 2}, {27, 3}, {42, 4}, {43, 5}};
    for (const auto& s : spoiled) {
        // Every case starts from a fresh line, since the check can rewrite position 43 of the line
        // it is given.
        auto bad = CharLine(pxtest::SpoilDigit(kSpecimenLine2, s.position));
        EXPECT_EQ(mrz.CheckPPMRZ2(bad), s.code) << s.position;
    }
    // The first failure wins.
    auto two = CharLine(pxtest::SpoilDigit(pxtest::SpoilDigit(kSpecimenLine2, 27), 19));
    EXPECT_EQ(mrz.CheckPPMRZ2(two), 2);
}

// With 43 characters the composite digit is missing. The check answers with a separate code, 7,
// while the repair answers 0 and must leave the text as it was.
TEST(MrzPassportLine2, ShortLine) {
    auto line = CharLine(kSpecimenLine2.substr(0, 43));
    EXPECT_EQ(CMRZ().CheckPPMRZ2(line), 7);
    EXPECT_EQ(CMRZ().ModifyPPMRZ2(line, L"UTO"), 0);
    EXPECT_EQ(BestText(line), kSpecimenLine2.substr(0, 43));
}

TEST(MrzPassportLine2, CompositeRewrittenUnlessIsraelOrIran) {
    const std::string bad = pxtest::SpoilDigit(kSpecimenLine2, 43);
    auto line = CharLine(bad);
    // The answer describes the line as it came in: 5 is returned although position 43 already
    // holds the right digit afterwards. A caller can't take 5 to mean that the line is still
    // wrong.
    EXPECT_EQ(CMRZ().CheckPPMRZ2(line), 5);
    EXPECT_EQ(BestText(line), kSpecimenLine2);
    for (const char* state : {"ISR", "IRN"}) {
        pxtest::Td3Fields f;
        // No check digit covers the nationality, so changing it leaves the other digits valid and
        // position 43 is the sole error. For these two states the code is still 5, but the spoiled
        // digit must survive.
        f.nationality = state;
        const std::string spoiled = pxtest::SpoilDigit(pxtest::Td3Line2(f), 43);
        auto l = CharLine(spoiled);
        EXPECT_EQ(CMRZ().CheckPPMRZ2(l), 5) << state;
        EXPECT_EQ(BestText(l), spoiled) << state;
    }
}

TEST(MrzPassportLine2, FillerCheckCharacters) {
    pxtest::Td3Fields f;
    f.optional = "<<<<<<<<<<<<<<";
    // Fourteen fillers sum to 0, so the helper writes '0' at 42. The assertion guards that premise
    // before the digit is swapped for '<'.
    std::string text = pxtest::Td3Line2(f);
    ASSERT_EQ(text[42], '0');
    text[42] = '<';
    // The composite counts '<' as 0 as well, so the line still passes.
    auto line = CharLine(text);
    EXPECT_EQ(CMRZ().CheckPPMRZ2(line), 0);
    // A number whose digit is 0 fails when the digit is written '<'.
    for (int position : {9, 19, 27}) {
        pxtest::Td3Fields z;
        z.number = "<<<<<<<<<";
        z.birth = "000000";
        z.expiry = "000000";
        std::string t = pxtest::Td3Line2(z);
        ASSERT_EQ(t[static_cast<size_t>(position)], '0');
        t[static_cast<size_t>(position)] = '<';
        auto l = CharLine(t);
        EXPECT_NE(CMRZ().CheckPPMRZ2(l), 0) << position;
    }
}

// The number digit at 14 and the birth digit at 36 share code 1, so the code alone doesn't tell
// which of them failed. Expiry gives 2 and the composite 3.
TEST(MrzTd1, ResultCodes) {
    CMRZ mrz;
    auto good = CharLine(kSpecimenTd1);
    EXPECT_EQ(mrz.CheckTD1(good), 0);
    const struct {
        int position;
        int code;
    } spoiled[] = {{14, 1}, {36, 1}, {44, 2}, {59, 3}};
    for (const auto& s : spoiled) {
        auto bad = CharLine(pxtest::SpoilDigit(kSpecimenTd1, s.position));
        EXPECT_EQ(mrz.CheckTD1(bad), s.code) << s.position;
    }
    auto shortLine = CharLine(kSpecimenTd1.substr(0, 59));
    // One character short, the composite digit is gone. The negative answer keeps this case apart
    // from the failure codes 1 to 3.
    EXPECT_EQ(mrz.CheckTD1(shortLine), -1);
}

// The second argument of HKAndMacao picks the layout. Both functions take plain text as well as a
// recognised line, and here 1 means that the digits agree, the reverse of the passport and TD1
// checks, where 0 does.
TEST(MrzPermit, Layouts) {
    CMRZ mrz;
    const std::string hk1 = pxtest::PermitLine(1, "CA1234560<871231023456789012<<<");
    const std::string hk2 = pxtest::PermitLine(2, "CSC12345678<<<2012310<<1990010");
    const std::string tw = pxtest::PermitLine(2, "CTT87654321<<<2203150<<1985070");
    EXPECT_EQ(mrz.HKAndMacao(W(hk1), 1), 1);
    EXPECT_EQ(mrz.HKAndMacao(W(hk2), 2), 1);
    EXPECT_EQ(mrz.Taiwan(W(tw)), 1);
    auto line = CharLine(hk1);
    EXPECT_EQ(mrz.HKAndMacao(line, 1), 1);
    auto twLine = CharLine(tw);
    EXPECT_EQ(mrz.Taiwan(twLine), 1);
    // One digit is spoiled at a time, so each position has to cause a refusal by itself.
    for (int position : {26, 6, 14}) EXPECT_EQ(mrz.HKAndMacao(W(pxtest::SpoilDigit(hk1, position)), 1), 0) << position;
    for (int position : {11, 29, 21}) EXPECT_EQ(mrz.Taiwan(W(pxtest::SpoilDigit(tw, position))), 0) << position;
    // A layout number other than 1 or 2 is refused, even for a line that passes as layout 1. The
    // two cases after it refuse text cut to 29 characters.
    EXPECT_EQ(mrz.HKAndMacao(W(hk1), 3), 0);
    EXPECT_EQ(mrz.HKAndMacao(W(hk2.substr(0, 29)), 2), 0);
    EXPECT_EQ(mrz.Taiwan(W(tw.substr(0, 29))), 0);
}

// Unlike the CMRZ checks, which stop at the first failure, these go on and collect the position of
// each digit that fails.
TEST(MrzCheckLists, EveryFailureIsListed) {
    CMRZCheck check;
    std::vector<int> failures;
    EXPECT_EQ(check.CheckTD1(kSpecimenTd1, failures), 0);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(check.CheckTD1(pxtest::SpoilDigit(pxtest::SpoilDigit(kSpecimenTd1, 14), 44), failures), 11);
    // Two digits were spoiled but three positions are listed: 14 and 44 are part of the composite
    // sum, so 59 fails with them.
    EXPECT_EQ(failures, (std::vector<int>{14, 44, 59}));
    // Emptied before reuse, so the next comparison sees positions from its own call and no
    // leftovers.
    failures.clear();
    EXPECT_EQ(check.CheckTD1(kSpecimenTd1.substr(0, 59), failures), -1);

    EXPECT_EQ(check.CheckMRZ2(kSpecimenLine2, failures), 0);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(check.CheckMRZ2(pxtest::SpoilDigit(pxtest::SpoilDigit(kSpecimenLine2, 9), 42), failures), 1);
    EXPECT_EQ(failures, (std::vector<int>{9, 42, 43}));
    failures.clear();
    const std::string visa = pxtest::VisaLine2();
    // A valid visa line answers 1 as well, with nothing listed. The list, not the return value,
    // tells whether its digits agree.
    EXPECT_EQ(check.CheckMRZ2(visa, failures), 1);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(check.CheckMRZ2(pxtest::SpoilDigit(pxtest::SpoilDigit(visa, 19), 35), failures), 1);
    // A 36-character line has no composite digit, so the list holds just the two spoiled
    // positions, whereas the 44-character case above gained 43.
    EXPECT_EQ(failures, (std::vector<int>{19, 35}));
    failures.clear();
    // Position 42 (and 35 of a visa line) is compared as a value.
    pxtest::Td3Fields filler;
    filler.optional = "<<<<<<<<<<<<<<";
    std::string line = pxtest::Td3Line2(filler);
    line[42] = '<';
    EXPECT_EQ(check.CheckMRZ2(line, failures), 0);
    EXPECT_TRUE(failures.empty());
    std::string shortVisa = visa;
    shortVisa[35] = '<';
    EXPECT_EQ(check.CheckMRZ2(shortVisa, failures), 1);
    EXPECT_TRUE(failures.empty());
    // Short lines list what cannot be checked.
    EXPECT_EQ(check.CheckMRZ2("L8", failures), 1);
    // Two characters reach none of the digits. The three positions common to both line lengths are
    // listed, while 35, 42 and 43, which depend on the length, are not.
    EXPECT_EQ(failures, (std::vector<int>{9, 19, 27}));

    failures.clear();
    const std::string hk1 = pxtest::PermitLine(1, "CA1234560<871231023456789012<<<");
    std::string all = hk1;
    for (int p : {26, 6, 14}) all = pxtest::SpoilDigit(all, p);
    EXPECT_EQ(check.HKAndMacao(all, 1, failures), 1);
    // Permit positions are listed with 30 added: 26 gives 56, 6 gives 36 and 14 gives 44. They
    // stand in the order of checking, not in ascending order.
    EXPECT_EQ(failures, (std::vector<int>{56, 36, 44}));
    failures.clear();
    // An unknown layout answers 1 with an empty list even though three digits are wrong, so an
    // empty list doesn't prove that the digits were checked.
    EXPECT_EQ(check.HKAndMacao(all, 3, failures), 1);
    EXPECT_TRUE(failures.empty());
    const std::string tw = pxtest::PermitLine(2, "CTT87654321<<<2203150<<1985070");
    EXPECT_EQ(check.Taiwan(pxtest::SpoilDigit(tw, 29), failures), 1);
    // The Taiwan check lists the position as it is, without adding 30.
    EXPECT_EQ(failures, (std::vector<int>{29}));
}

TEST(MrzCountryCode, KnownCodeWins) {
    auto line1 = CharLine(pxtest::Td3Line1("P<", "D<<", "MUSTERMANN<<ERIKA"));
    pxtest::Td3Fields f;
    f.nationality = "DEU";
    auto line2 = CharLine(pxtest::Td3Line2(f));
    CMRZ().CheckCountryCode(line1, line2);
    EXPECT_EQ(BestText(line1).substr(2, 3), "DEU");
    EXPECT_EQ(BestText(line2).substr(10, 3), "DEU");
    // '6' is read as 'G' first; the unknown line-2 group then takes line 1's.
    auto a = CharLine(pxtest::Td3Line1("P<", "6BR", "SMITH<<JOHN"));
    f.nationality = "Q<Q";
    auto b = CharLine(pxtest::Td3Line2(f));
    CMRZ().CheckCountryCode(a, b);
    EXPECT_EQ(BestText(a).substr(2, 3), "GBR");
    EXPECT_EQ(BestText(b).substr(10, 3), "GBR");
    EXPECT_EQ(b[10].rc.left, CharLine(pxtest::Td3Line2(f))[10].rc.left);
    // Both known: nothing moves.
    auto c = CharLine(pxtest::Td3Line1("P<", "FRA", "X"));
    f.nationality = "ESP";
    auto d = CharLine(pxtest::Td3Line2(f));
    CMRZ().CheckCountryCode(c, d);
    EXPECT_EQ(BestText(c).substr(2, 3), "FRA");
    EXPECT_EQ(BestText(d).substr(10, 3), "ESP");
    EXPECT_EQ(CMRZ::strCountryCode.Find(L"UTO") >= 0, true);
    // Find gives a negative value for a missing entry. D<< has to be missing, or the first case
    // above would count as both known and nothing would move.
    EXPECT_LT(CMRZ::strCountryCode.Find(L"D<<"), 0);
}

TEST(MrzPassportLine1, NameFieldIsCutAfterTheLastWord) {
    // Words ABCDE, FGHI, JKL, fillers at 20-22, a lone X at 23.
    std::string text = pxtest::Td3Line1("P<", "UTO", "ABCDE<<FGHI<JKL<<<X");
    // The expected cuts below are counted from this layout, so a shift in the helper's padding
    // should stop the test here.
    ASSERT_EQ(text.substr(20, 4), "<<<X");
    auto line = CharLine(text);
    EXPECT_EQ(CMRZ().ModifyPPMRZ1(line, false), 1);
    // 23 kept characters plus 21 fillers make 44. The single letter after three fillers is treated
    // as noise and the length stays the same.
    EXPECT_EQ(BestText(line), text.substr(0, 23) + std::string(21, '<'));
    // XY at 23-24, filler at 25, Z at 26: XY and the filler stay.
    text = pxtest::Td3Line1("P<", "UTO", "ABCDE<<FGHI<JKL<<<XY<Z<K");
    line = CharLine(text);
    EXPECT_EQ(CMRZ().ModifyPPMRZ1(line, false), 1);
    // Two letters after the gap count as a word, so the cut moves on to 26 and takes Z and K: 26 +
    // 18 = 44.
    EXPECT_EQ(BestText(line), text.substr(0, 26) + std::string(18, '<'));
    // With the stop at 41, positions 41-43 are left.
    text = pxtest::Td3Line1("P<", "UTO", "ABCDE<<FGHI<JKL<<<X");
    text[42] = 'A';
    text[43] = 'B';
    line = CharLine(text);
    CMRZ().ModifyPPMRZ1(line, true);
    EXPECT_EQ(BestText(line).substr(41), "<AB");
    // A short line is padded with copies of the keep position.
    text = pxtest::Td3Line1("P<", "UTO", "ABCDE<<FGHI<JKL<<<X").substr(0, 42);
    line = CharLine(text);
    EXPECT_EQ(CMRZ().ModifyPPMRZ1(line, false), 1);
    // 42 characters are still accepted and brought up to 44, but 40 are refused with 0 in the case
    // below.
    EXPECT_EQ(line.size(), 44u);
    auto tooShort = CharLine(text.substr(0, 40));
    EXPECT_EQ(CMRZ().ModifyPPMRZ1(tooShort, false), 0);
}

TEST(MrzPassportLine1, LebaneseLinesLoseSingleLetters) {
    std::string text = pxtest::Td3Line1("P<", "LBN", "HADDAD<<K<SAMI<<<<<<<<<<<<<<<<<<<<<<<<X");
    ASSERT_EQ(text.size(), 44u);
    ASSERT_EQ(text[43], 'X');
    auto line = CharLine(text);
    EXPECT_EQ(CMRZ().ModifyPPMRZ1(line, false), 1);
    std::string expected = text;
    // K is at 13: five characters of document and state code, six of HADDAD, two fillers. It
    // stands before SAMI, so a cut after the last word would not reach it.
    expected[13] = '<';
    expected[43] = '<';
    EXPECT_EQ(BestText(line), expected);
}

TEST(MrzPassportLine2, RepairOfConfusedCharacters) {
    // Birth date 740812 with its '1' read as '7'.
    std::string bad = kSpecimenLine2;
    // With the 7 the sum is 49 + 12 + 0 + 56 + 21 + 2 = 140, giving 0 against the printed 2. The
    // mismatch is what starts the search for a confused character.
    bad[17] = '7';
    auto line = CharLine(bad);
    EXPECT_EQ(CMRZ().ModifyPPMRZ2(line, L"UTO"), 1);
    EXPECT_EQ(BestText(line), kSpecimenLine2);
    // O for 0 in the number.
    pxtest::Td3Fields f;
    f.number = "L80890210";
    const std::string good = pxtest::Td3Line2(f);
    bad = good;
    // O counts 24 at weight 1 where 0 counts nothing, so the sum moves by 24 and the check digit
    // no longer agrees.
    bad[2] = 'O';
    line = CharLine(bad);
    EXPECT_EQ(CMRZ().ModifyPPMRZ2(line, L"UTO"), 1);
    EXPECT_EQ(BestText(line), good);
    // A Chinese number with a letter whose second candidate is the digit.
    f.number = "E12345678";
    f.nationality = "CHN";
    const std::string chn = pxtest::Td3Line2(f);
    bad = chn;
    bad[5] = 'S';
    line = CharLine(bad);
    // Slot 0 holds the best reading and the following slots the other candidates. The digit has to
    // be put there, since the repair draws on it to replace the S.
    line[5].wCode[1] = '5';
    EXPECT_EQ(CMRZ().ModifyPPMRZ2(line, L"CHN"), 1);
    EXPECT_EQ(BestText(line), chn);
    // Only the composite fails: rewritten, 5.
    line = CharLine(pxtest::SpoilDigit(kSpecimenLine2, 43));
    // The repair passes on 5 for a rewritten composite, 1 for a repaired field and 0 for giving
    // up, so callers must tell three answers apart.
    EXPECT_EQ(CMRZ().ModifyPPMRZ2(line, L"UTO"), 5);
    // A hopeless number gives up.
    line = CharLine(pxtest::SpoilDigit(kSpecimenLine2, 9));
    EXPECT_EQ(CMRZ().ModifyPPMRZ2(line, L"UTO"), 0);
    // Sex and a mostly empty optional field are cleaned first.
    f = pxtest::Td3Fields();
    f.optional = "<<<<<<<<<<<<<<";
    std::string text = pxtest::Td3Line2(f);
    text[20] = 'K';
    // Q counts 26 at weight 1, which would call for a 6 at position 42 instead of 0. Once the
    // stray letter is cleared the field sums to 0 and the printed digit fits.
    text[30] = 'Q';
    line = CharLine(text);
    CMRZ().ModifyPPMRZ2(line, L"UTO");
    EXPECT_EQ(BestText(line)[20], '<');
    EXPECT_EQ(BestText(line).substr(28, 15), "<<<<<<<<<<<<<<0");
}

TEST(MrzCharRules, TableByCountry) {
    CMRZ mrz;
    std::vector<CCharInfo> rules;
    // One vector serves all four calls and ends with 3, 2, 1 and 0 entries, so each call replaces
    // the rules instead of adding to them.
    mrz.GetMRZ2NumCharInfo(rules, L"FRA", 1);
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[1].nStart, 2);
    EXPECT_EQ(rules[1].nEnd, 3);
    EXPECT_EQ(rules[1].nType, 1);
    mrz.GetMRZ2NumCharInfo(rules, L"ESP", 3);
    ASSERT_EQ(rules.size(), 2u);
    // Rule positions count from the start of the line, not of the field: 28 is where the optional
    // data begins.
    EXPECT_EQ(rules[1].nStart, 28);
    mrz.GetMRZ2NumCharInfo(rules, L"ESP", 2);
    EXPECT_EQ(rules.size(), 1u);
    mrz.GetMRZ2NumCharInfo(rules, L"UTO", 3);
    EXPECT_TRUE(rules.empty());
    std::vector<CCharInfoCheck> twin;
    CMRZCheck().GetMRZ2NumCharInfo(twin, L"JPN", 1);
    ASSERT_EQ(twin.size(), 2u);
    EXPECT_EQ(twin[1].nType, 1);

    auto line = CharLine("8B<");
    // Type 1 asks for a letter. The 8 gives way to the B waiting in slot 2, and the B already at
    // position 1 stays. Type 2, used next, turns that B into a filler.
    line[0].wCode[2] = 'B';
    mrz.CheckMRZCHAR(line, {0, 2, 1});
    EXPECT_EQ(BestText(line), "BB<");
    mrz.CheckMRZCHAR(line, {1, 2, 2});
    EXPECT_EQ(BestText(line), "B<<");
    // An end of 3 on a three-character line, a start of -1 and a start behind the end all leave
    // the text unchanged.
    mrz.CheckMRZCHAR(line, {1, 3, 2});
    mrz.CheckMRZCHAR(line, {-1, 1, 0});
    mrz.CheckMRZCHAR(line, {2, 1, 0});
    EXPECT_EQ(BestText(line), "B<<");
}

TEST(MrzModifyPassport, WideGapEmptiesLine2) {
    auto line1 = CharLine(pxtest::Td3Line1());
    auto line2 = CharLine(kSpecimenLine2);
    for (size_t i = 30; i < line2.size(); ++i) {
        // Both edges move together, so the characters keep their width and the gap between 29 and
        // 30 alone grows by 40.
        line2[i].rc.left += 40;
        line2[i].rc.right += 40;
    }
    EXPECT_EQ(CMRZ().ModifyPPMRZ(line1, line2, false), 1);
    EXPECT_TRUE(line2.empty());
    // Later steps may receive the emptied line, so the repair has to answer 0 for it instead of
    // indexing into it.
    EXPECT_EQ(CMRZ().ModifyPPMRZ2(line2, L"UTO"), 0);
}

TEST(MrzModifyPassport, LowNoiseTrimsTheNearerEnd) {
    auto line1 = CharLine(pxtest::Td3Line1());
    auto line2 = CharLine(kSpecimenLine2 + "7");
    // Top and bottom both move, so the extra 45th character keeps its height and stands out by its
    // position alone. Dropping it restores the 44 characters.
    line2.back().rc.top += 60;
    line2.back().rc.bottom += 60;
    EXPECT_EQ(CMRZ().ModifyPPMRZ(line1, line2, false), 1);
    EXPECT_EQ(BestText(line2), kSpecimenLine2);
    // Repairs run on both lines.
    auto a = CharLine(pxtest::Td3Line1("P<", "UTO", "ERIKSSON<<ANNA<<<X"));
    std::string bad = kSpecimenLine2;
    bad[17] = '7';
    auto b = CharLine(bad);
    CMRZ().ModifyPPMRZ(a, b, false);
    EXPECT_EQ(BestText(b), kSpecimenLine2);
    EXPECT_EQ(BestText(a), pxtest::Td3Line1("P<", "UTO", "ERIKSSON<<ANNA"));
}

TEST(MrzVisa, LinesTrimmedTo36) {
    const std::string visa = pxtest::VisaLine2();
    auto line1 = CharLine(pxtest::Td3Line1("V<", "UTO", "ERIKSSON<<ANNA").substr(0, 38));
    auto line2 = CharLine(visa + "1234");
    EXPECT_EQ(CMRZ().ModifyVSMRZ(line1, line2, false), 1);
    EXPECT_EQ(line1.size(), 36u);
    EXPECT_EQ(line2.size(), 40u);
    // Noise after a break past the middle: the first 36 stay.
    auto tail = CharLine(visa + "12");
    // The shift opens a gap between 35 and 36, so the two characters behind it are dropped. In the
    // next case the gap follows the second character, and the front is dropped.
    for (size_t i = 36; i < tail.size(); ++i) {
        tail[i].rc.left += 100;
        tail[i].rc.right += 100;
    }
    CMRZ().ModifyVSMRZ(line1, tail, false);
    EXPECT_EQ(BestText(tail), visa);
    // Noise before a break in the first half: the last 36 stay.
    auto head = CharLine("12" + visa);
    for (size_t i = 2; i < head.size(); ++i) {
        head[i].rc.left += 100;
        head[i].rc.right += 100;
    }
    CMRZ().ModifyVSMRZ(line1, head, false);
    EXPECT_EQ(BestText(head), visa);
    // Even spacing: no break, nothing cut.
    auto even = CharLine(visa + "1");
    CMRZ().ModifyVSMRZ(line1, even, false);
    EXPECT_EQ(even.size(), 37u);
}

}  // namespace
