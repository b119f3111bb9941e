/*
 * Compares the two GB code tables with the system's iconv and checks the lookups and string
 * conversions built on them. The helpers turn codes and code points into the bytes iconv works on
 * and back, with -1 for no answer; CompareWithIconv collects the differences as text and
 * ExpectOnlyKnownDifferences holds them against the accepted list. The two tables have opposite
 * column orders, so pairs are brought to (code, code point) before the comparison. The last test
 * covers the separate letter code of HK_MAC_TWAIN_CODE_TO_GBK.
 */
#include "util/GBCode.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

typedef CGb2unicode GB;

// One conversion through the system's iconv; empty when it refuses.
class Iconv {
public:
    // iconv_open takes the target charset first. The object owns the handle and closes it in its
    // destructor if opening succeeded.
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(m_cd);
    }
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    std::string Convert(const std::string& in) {
        // Puts the converter back to its initial state, so that an earlier refused input cannot
        // affect this one; one object serves thousands of calls.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string input(in);
        char out[16];
        char* inPtr = &input[0];
        char* outPtr = out;
        size_t inLeft = input.size();
        size_t outLeft = sizeof(out);
        // Refusal and leftover input both give the empty string, which the From... helpers turn
        // into -1 because its length is wrong.
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return std::string();
        return std::string(out, sizeof(out) - outLeft);
    }

private:
    iconv_t m_cd;
};

// Least significant byte first, to match "UCS-4LE": 0x4E2D becomes 2D 4E 00 00.
std::string Ucs4(int cp) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((cp >> (8 * i)) & 0xFF);
    return s;
}

int FromUcs4(const std::string& s) {
    if (s.size() != 4) return -1;
    int cp = 0;
    for (int i = 3; i >= 0; --i) cp = (cp << 8) | static_cast<unsigned char>(s[static_cast<size_t>(i)]);
    return cp;
}

std::string TwoBytes(int code) {
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

int FromTwoBytes(const std::string& s) {
    if (s.size() != 2) return -1;
    // Without the casts a byte such as 0xD2 would be negative where char is signed, and the sum
    // would be wrong.
    return static_cast<unsigned char>(s[0]) * 256 + static_cast<unsigned char>(s[1]);
}

std::string Hex(const char* prefix, int value) {
    if (value < 0) return "none";
    char text[16];
    std::snprintf(text, sizeof(text), "%s%04X", prefix, static_cast<unsigned>(value));
    return text;
}

// cp -1: the table has no pair for the code.
std::string Describe(const char* what, int code, int cp, int iconvCp, int iconvCode) {
    // This text is also the key looked up in kKnownIconvDifferences, so a change of format would
    // orphan entries there. For code 0xA1A0 with cp -1 in GBK it starts "GBK A1A0 <-> none".
    return std::string(what) + " " + Hex("", code) + " <-> " + Hex("U+", cp) + ": iconv decodes " +
           Hex("U+", iconvCp) + ", encodes " + Hex("", iconvCode);
}

// Pairs of the published mappings that the system's iconv maps otherwise;
// the tables keep the published pair. Debian 12's glibc agrees with every pair.
const std::set<std::string> kKnownIconvDifferences = {};

// Compares (code, code point) pairs with iconv both ways, and lists every
// two-byte code iconv knows that the table lacks.
std::vector<std::string> CompareWithIconv(const char* charset, const std::vector<std::pair<int, int>>& pairs,
                                          int leadLow, int trailLow) {
    Iconv decode("UCS-4LE", charset);
    Iconv encode(charset, "UCS-4LE");
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the early return follows separately.
    EXPECT_TRUE(decode.ok() && encode.ok()) << charset;
    std::vector<std::string> differences;
    if (!decode.ok() || !encode.ok()) return differences;
    std::set<int> codes;
    for (const auto& pair : pairs) {
        const int code = pair.first;
        const int cp = pair.second;
        // Remembered so that the scan below asks iconv just about codes the table lacks.
        codes.insert(code);
        const int iconvCp = FromUcs4(decode.Convert(TwoBytes(code)));
        const int iconvCode = FromTwoBytes(encode.Convert(Ucs4(cp)));
        if (iconvCp != cp || iconvCode != code) differences.push_back(Describe(charset, code, cp, iconvCp, iconvCode));
    }
    // For GB2312, with both lows at 0xA1, this walks 94 * 94 = 8836 codes. A code that iconv
    // refuses as well is agreement and is not listed.
    for (int lead = leadLow; lead <= 0xFE; ++lead)
        for (int trail = trailLow; trail <= 0xFE; ++trail) {
            const int code = lead * 256 + trail;
            if (codes.count(code)) continue;
            const int iconvCp = FromUcs4(decode.Convert(TwoBytes(code)));
            if (iconvCp >= 0) differences.push_back(Describe(charset, code, -1, iconvCp, code));
        }
    return differences;
}

void ExpectOnlyKnownDifferences(const std::vector<std::string>& differences) {
    for (const std::string& d : differences) {
        std::printf("differs from iconv: %s\n", d.c_str());
        EXPECT_TRUE(kKnownIconvDifferences.count(d)) << "unlisted difference: " << d;
    }
}

}  // namespace

TEST(GBTables, EndsAndOrderMatchThePublishedMappings) {
    // Unicode_GB2312 holds {code point, code} sorted by code point, gbk_to_unicode holds {code,
    // code point} sorted by code. The strict order below also rules out duplicate keys; a binary
    // search on the first column depends on it.
    EXPECT_EQ(GB::Unicode_GB2312[0][0], 0x00A4);
    EXPECT_EQ(GB::Unicode_GB2312[0][1], 0xA1E8);
    EXPECT_EQ(GB::Unicode_GB2312[GB::GB2312_COUNT - 1][0], 0xFFE5);
    EXPECT_EQ(GB::Unicode_GB2312[GB::GB2312_COUNT - 1][1], 0xA3A4);
    EXPECT_EQ(GB::gbk_to_unicode[0][0], 0x8140);
    EXPECT_EQ(GB::gbk_to_unicode[GB::GBK_COUNT - 1][0], 0xFE4F);
    for (int i = 1; i < GB::GB2312_COUNT; ++i)
        ASSERT_LT(GB::Unicode_GB2312[i - 1][0], GB::Unicode_GB2312[i][0]) << i;
    for (int i = 1; i < GB::GBK_COUNT; ++i) ASSERT_LT(GB::gbk_to_unicode[i - 1][0], GB::gbk_to_unicode[i][0]) << i;
}

TEST(GBTables, Gb2312AgreesWithTheSystemIconv) {
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < GB::GB2312_COUNT; ++i)
        pairs.push_back({GB::Unicode_GB2312[i][1], GB::Unicode_GB2312[i][0]});
    ExpectOnlyKnownDifferences(CompareWithIconv("GB2312", pairs, 0xA1, 0xA1));
}

TEST(GBTables, GbkAgreesWithTheSystemIconv) {
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < GB::GBK_COUNT; ++i) pairs.push_back({GB::gbk_to_unicode[i][0], GB::gbk_to_unicode[i][1]});
    ExpectOnlyKnownDifferences(CompareWithIconv("GBK", pairs, 0x81, 0x40));
}

TEST(GBCode, LookupsBothWays) {
    // Every pair is found by the binary search and by the linear one.
    for (int i = 0; i < GB::GB2312_COUNT; ++i) {
        ASSERT_EQ(GB::Unicode2GBcode(GB::Unicode_GB2312[i][0]), GB::Unicode_GB2312[i][1]) << i;
        ASSERT_EQ(GB::GBcode2Unicode(GB::Unicode_GB2312[i][1]), GB::Unicode_GB2312[i][0]) << i;
    }
    for (int i = 0; i < GB::GBK_COUNT; i += 97)
        ASSERT_EQ(GB::gbk2unicode(GB::gbk_to_unicode[i][0]), GB::gbk_to_unicode[i][1]) << i;
    EXPECT_EQ(GB::gbk2unicode(0x8140), 0x4E02);
    EXPECT_EQ(GB::gbk2unicode(0xFE4F), GB::gbk_to_unicode[GB::GBK_COUNT - 1][1]);
    // 0 is the answer for "not found". ASCII is not passed through in this direction, so 0x41
    // gives 0 too.
    EXPECT_EQ(GB::gbk2unicode(0x80), 0);
    EXPECT_EQ(GB::GBcode2Unicode(0xD2BB), 0x4E00);
    EXPECT_EQ(GB::GBcode2Unicode(0x41), 0);
}

TEST(GBCode, Unicode2GBcodePassesThroughSomeAsciiOnly) {
    struct Case {
        int ch;
        int code;
    };
    // A result of 0 means no code. Line feed and carriage return pass but tab does not, and '@'
    // and 2 give values other than themselves, so callers cannot assume that ASCII comes back
    // unchanged.
    const Case cases[] = {
        {0x4E00, 0xD2BB}, {0x3000, 0xA1A1}, {'A', 0x41}, {'z', 'z'},  {'~', '~'},  {' ', ' '},
        {'[', 0},         {'`', 0},         {'@', 0xA1}, {2, 0x24},   {10, 10},    {13, 13},
        {9, 0},           {0x7F, 0},        {0, 0},      {0x20AC, 0}, {0x1F600, 0}, {-5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GB::Unicode2GBcode(c.ch), c.code) << "ch " << c.ch;
}

TEST(GBCode, StrUnicode2GB) {
    const wchar_t text[] = {'A', 0x4E00, 0};
    char out[8];
    int length = 8;
    // length goes in as the capacity and comes out as the size needed, terminator included: 1 + 2
    // + 1 = 4. With too little room, as below, the buffer stays untouched and length tells how
    // much to provide.
    EXPECT_EQ(GB::strUnicode2GB(text, out, length), 1);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::string(out, 4), std::string("\x41\xD2\xBB\0", 4));

    char small[3] = {'x', 'x', 'x'};
    length = 3;
    EXPECT_EQ(GB::strUnicode2GB(text, small, length), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::string(small, 3), "xxx");

    // No code, and the at sign's 0xA1, both become "..".
    const wchar_t odd[] = {'@', 0x20AC, '[', 0};
    length = 8;
    EXPECT_EQ(GB::strUnicode2GB(odd, out, length), 1);
    EXPECT_STREQ(out, "......");
    EXPECT_EQ(length, 7);

    length = 8;
    EXPECT_EQ(GB::strUnicode2GB(nullptr, out, length), 0);
    // A null target returns 0 as a short buffer does, but length still receives the needed size.
    EXPECT_EQ(GB::strUnicode2GB(text, nullptr, length), 0);
    EXPECT_EQ(length, 4);
}

TEST(GBCode, StrGB2Unicode) {
    wchar_t out[8];
    int length = 8;
    // A byte above 160 takes the next one with it, so three bytes give two characters, and the
    // terminator makes length 3.
    EXPECT_EQ(GB::strGB2Unicode("\xD2\xBB\x41", out, length), 1);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(out[0], 0x4E00);
    EXPECT_EQ(out[1], L'A');
    EXPECT_EQ(out[2], 0);

    // Bytes up to 160 are taken as they are.
    length = 8;
    EXPECT_EQ(GB::strGB2Unicode("\xA0\x80", out, length), 1);
    EXPECT_EQ(out[0], 0xA0);
    EXPECT_EQ(out[1], 0x80);

    length = 2;
    EXPECT_EQ(GB::strGB2Unicode("\xD2\xBB\x41", out, length), 0);
    EXPECT_EQ(length, 3);

    struct Case {
        const char* name;
        const char* text;
    };
    // An unknown code fails the whole conversion with length 0, which tells it apart from a short
    // buffer, where length is the needed size. The other direction puts ".." in its place instead.
    const Case unknown[] = {{"code not in the table", "a\xA1\xA0"}, {"lead byte at the end", "a\xD2"}};
    for (const Case& c : unknown) {
        length = 8;
        EXPECT_EQ(GB::strGB2Unicode(c.text, out, length), 0) << c.name;
        EXPECT_EQ(length, 0) << c.name;
    }
    length = 8;
    EXPECT_EQ(GB::strGB2Unicode(nullptr, out, length), 0);
}

TEST(GBCode, TravelPermitLetterCodes) {
    EXPECT_EQ(HK_MAC_TWAIN_CODE_TO_GBK::getMap16(L'A'), L'0');
    EXPECT_EQ(HK_MAC_TWAIN_CODE_TO_GBK::getMap16(L'K'), L'A');
    EXPECT_EQ(HK_MAC_TWAIN_CODE_TO_GBK::getMap16(L'P'), L'F');
    EXPECT_EQ(HK_MAC_TWAIN_CODE_TO_GBK::getMap16(L'Q'), L' ');
    EXPECT_EQ(HK_MAC_TWAIN_CODE_TO_GBK::getMap16(L'a'), L' ');
    HK_MAC_TWAIN_CODE_TO_GBK codes;
    // The letters A to P stand for the hex digits 0 to F, and four of them make one 16-bit value:
    // B, F, C, A are 1, 5, 2, 0. Since 0xFFFF is a valid result, the return value has to stay
    // wider than 16 bits to keep -1 distinct.
    EXPECT_EQ(codes.transToGbk(L"BFCA"), 0x1520);
    EXPECT_EQ(codes.transToGbk(L"PPPP"), 0xFFFF);
    EXPECT_EQ(codes.transToGbk(L"ABC"), -1);
    EXPECT_EQ(codes.transToGbk(L"ABCQ"), -1);
    EXPECT_EQ(codes.transToGbk(L"ABCDE"), -1);
    EXPECT_EQ(codes.transToGbk(nullptr), -1);
}
