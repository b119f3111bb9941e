// Permit name codes and Latin-script names.
#include <gtest/gtest.h>

#include "postproc/NameCH.h"
#include "postproc/NameEN.h"

using namespace libPelvarodinex;

namespace {

// Letters A to P stand for the hexadecimal digits 0 to 15, four to a character. MNPF is C, D, F,
// 5, so 0xCDF5, the GBK code of 王.
TEST(NameCodes, LetterCodes) {
    CNameCH name;
    CStdStr<wchar_t> out = L"old";
    // One left-over letter is tolerated and ignored. Two, as in MNPFAB below, make the whole code
    // fail and clear the output, although its first four letters are valid.
    EXPECT_EQ(name.ProcessNameInfo(L"CCCC", L"MNPF1", L"", out, 0), 1);
    EXPECT_EQ(out, L"王");
    // 0xB0A1 and 0xCDF5.
    EXPECT_EQ(name.ProcessNameInfo(L"CCCC", L"LAKBMNPF", L"", out, 0), 1);
    EXPECT_EQ(out, L"啊王");
    EXPECT_EQ(name.ProcessNameInfo(L"CCCC", L"MNPFAB", L"", out, 0), 0);
    EXPECT_EQ(out, L"");
    out = L"old";
    // Empty input also answers 0 but leaves the output alone, unlike a malformed code, which
    // clears it.
    EXPECT_EQ(name.ProcessNameInfo(L"CCCC", L"", L"", out, 0), 0);
    EXPECT_EQ(out, L"old");
    // A code without a character adds nothing (0x0000).
    EXPECT_EQ(name.ProcessNameInfo(L"CCCC", L"AAAAMNPF", L"", out, 0), 1);
    EXPECT_EQ(out, L"王");
}

// Two digits give the row and two the cell, and 0xA0 is added to both. For 4585: 45 + 160 = 0xCD
// and 85 + 160 = 0xF5, so 0xCDF5.
TEST(NameCodes, DigitCodes) {
    CNameCH name;
    CStdStr<wchar_t> out;
    EXPECT_EQ(name.ProcessNameInfo(L"DDDD", L"4585", L"", out, 0), 1);
    EXPECT_EQ(out, L"王");
    // Row 16 cell 01 is 0xB0A1; any format other than CCCC reads digits.
    EXPECT_EQ(name.ProcessNameInfo(L"", L"16014585", L"", out, 0), 1);
    EXPECT_EQ(out, L"啊王");
    EXPECT_EQ(name.ProcessNameInfo(L"DDDD", L"458", L"", out, 0), 0);
    EXPECT_EQ(out, L"");
    // Row 99 spells five hexadecimal digits; its low 16 bits name nothing.
    EXPECT_EQ(name.ProcessNameInfo(L"DDDD", L"9901x", L"", out, 0), 1);
    EXPECT_EQ(out, L"");
}

TEST(NameCodes, Helpers) {
    CNameCH name;
    wchar_t dst[4] = {L'x', 0, 0, 0};
    EXPECT_EQ(name.CharsToGbk(L"MNPF", dst), 1);
    // The character is appended behind the existing x, so the buffer must hold a terminated string
    // before the call and have room left.
    EXPECT_STREQ(dst, L"x王");
    EXPECT_EQ(name.CharsToGbk(L"MNP", dst), 0);
    EXPECT_EQ(name.CharsToGbk(nullptr, dst), 0);
    EXPECT_EQ(name.Gb2312ToGbk(L"458", dst), 0);
    EXPECT_EQ(name.Gb2312ToGbk(nullptr, dst), 0);
    char hex[] = "cdf5";
    // Lower-case hexadecimal digits are accepted. The text is held in an array, not passed as a
    // literal, so that the function gets a writable buffer.
    EXPECT_EQ(name.str16ToNum10(hex), 0xCDF5);
    char zero[] = "";
    EXPECT_EQ(name.str16ToNum10(zero), 0);
    EXPECT_EQ(name.Power16(0), 1);
    EXPECT_EQ(name.Power16(3), 4096);
}

// The comma separates surname from given names: the part before it goes to upper case, each word
// after it gets one capital. Without a comma the text stays as it is, and type 45 switches the
// change off.
TEST(NameEN, SurnameAndGivenNames) {
    const struct {
        const wchar_t* text;
        int type;
        const wchar_t* expected;
    } cases[] = {
        {L"ZHANG, SAN FENG", 11, L"ZHANG, San Feng"},
        {L"zhang, sAN feng", 11, L"ZHANG, San Feng"},
        {L"zhang, sAN feng", 45, L"zhang, sAN feng"},
        {L"ZHANG, ", 11, L"ZHANG, "},
        {L"ZHANG, SAN  FENG ", 11, L"ZHANG, San Feng"},
        {L"ZHANG SAN", 11, L"ZHANG SAN"},
    };
    for (const auto& c : cases) {
        CStdStr<wchar_t> out;
        EXPECT_EQ(CNameEN().ProcessNameInfo(L"", c.text, L"", out, c.type), 1);
        EXPECT_EQ(out, c.expected) << c.text;
    }
    // Empty input leaves the caller's earlier text in place.
    CStdStr<wchar_t> out = L"kept";
    CNameEN().ProcessNameInfo(L"", L"", L"", out, 11);
    EXPECT_EQ(out, L"kept");
}

}  // namespace
