/*
 * Checks text conversion, number parsing and printing, file opening and character search against
 * literal results. ToUnits and ToUtf8 run one decoder and one encoder on prefilled buffers; the
 * tests also pass short buffers, null targets and malformed text, and look at both the return
 * value and what is left in the buffer. What a return value counts differs between functions, so
 * the rule of one cannot be carried over to another.
 */
#include "util/CharFind.h"
#include "util/Commanfunc.h"
#include "util/IPCommanfunc.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

typedef CCommanfuncIDCard CF;

// length includes the terminator, which the caller adds. A UTF-8 byte yields at most one 16-bit
// unit (four bytes give two), so length + 1 units are enough; 0xEEEE marks a unit that was not
// written.
std::vector<uint16_t> ToUnits(const char* utf8, int length) {
    std::vector<uint16_t> out(static_cast<size_t>(length) + 1, 0xEEEE);
    const int consumed = CF::UTF8To16(out.data(), utf8, length);
    EXPECT_GE(consumed, 0);
    return out;
}

// The encoder takes no input length, so the copy needs its own terminator. capacity is in bytes,
// and the returned count leaves out the terminator.
std::string ToUtf8(const std::vector<wchar_t>& wide, int capacity) {
    std::vector<wchar_t> text(wide);
    text.push_back(0);
    std::string out(static_cast<size_t>(capacity), '\x7F');
    const int n = CF::WCharToUTF8Char(&out[0], text.data(), capacity);
    out.resize(static_cast<size_t>(n));
    return out;
}

}  // namespace

TEST(Conversions, Utf8ToWideStoresPairsAndRefusesShortBuffers) {
    const char* text = "A\xE4\xB8\xAD\xF0\x9F\x98\x80";  // 'A', U+4E2D, U+1F600: 8 bytes

    wchar_t out[9];
    std::fill(out, out + 9, static_cast<wchar_t>(0x7777));
    // The room needed is reckoned from the bytes, not the decoded elements: 8 bytes plus a
    // terminator make 9, so 8 is refused although the result would take 5 elements. A refusal
    // returns the needed size.
    EXPECT_EQ(CF::UTF8CharToWChar(out, text, 8), 9);
    for (wchar_t c : out) EXPECT_EQ(c, static_cast<wchar_t>(0x7777)) << "buffer touched";

    EXPECT_EQ(CF::UTF8CharToWChar(out, text, 9), 0);
    // U+1F600 becomes a surrogate pair whatever the width of wchar_t: 0x1F600 - 0x10000 = 0xF600,
    // whose upper ten bits give 0xD83D and lower ten 0xDE00. The elements after the text are
    // zeroed too.
    const wchar_t expected[] = {0x41, 0x4E2D, 0xD83D, 0xDE00, 0, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], expected[i]) << "element " << i;

    EXPECT_EQ(CF::UTF8CharToWChar(nullptr, text, 100), 9);
}

// Payload bits are masked out, not checked. E4 FF FF gives 0x4000 + 0xFC0 + 0x3F = 0x4FFF, and 85
// 81 gives 5 * 64 + 1 = 0x141.
TEST(Conversions, Utf8DecodingIsLax) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<uint16_t> units;  // up to and including the stored 0
    };
    const Case cases[] = {
        {"overlong zero ends the text", std::string("a\xC0\x80" "b", 4), {'a', 0}},
        {"0xFF is replaced, decoding goes on", "\xFF" "b", {'?', 'b', 0}},
        {"cut sequence before the terminator", "\xE4\xB8", {'?', 0}},
        // Bit 6 of the lead is never looked at: 0x85 leads a 2-byte form.
        {"0x85 leads two bytes", "\x85\x81", {0x141, 0}},
        {"any high byte continues", "\xE4\xFF\xFF", {0x4FFF, 0}},
        {"lead with bits 7,5,4,3 set", "\xF8" "a", {'?', 'a', 0}},
        {"surrogate code point passes", "\xED\xA0\x80", {0xD800, 0}},
    };
    for (const Case& c : cases) {
        const int length = static_cast<int>(c.bytes.size()) + 1;
        const std::vector<uint16_t> out = ToUnits(c.bytes.c_str(), length);
        const std::vector<uint16_t> got(out.begin(), out.begin() + static_cast<long>(c.units.size()));
        EXPECT_EQ(got, c.units) << c.name;
    }
}

TEST(Conversions, Utf8To16CountsUnitsOrConsumedBytes) {
    const char* text = "a\xF0\x9F\x98\x80";  // 5 bytes + terminator
    // Without a target the result counts units and leaves out the terminator: 1 + 2 = 3. With a
    // target, as below, it counts consumed bytes including the terminator: 1 + 4 + 1 = 6.
    EXPECT_EQ(CF::UTF8To16(nullptr, text, 6), 3);  // 'a' and a pair
    uint16_t out[8] = {0};
    EXPECT_EQ(CF::UTF8To16(out, text, 6), 6);
    // The overlong zero is counted as consumed.
    EXPECT_EQ(CF::UTF8To16(out, "a\xC0\x80xyz", 7), 3);

    // Stopped by the end pointer inside a sequence: '?' and no terminator.
    uint16_t cut[4] = {0x7777, 0x7777, 0x7777, 0x7777};
    EXPECT_EQ(CF::UTF8To16(cut, "\xE4\xB8\xAD", 2), 2);
    EXPECT_EQ(cut[0], '?');
    EXPECT_EQ(cut[1], 0x7777);
}

TEST(Conversions, WideToUtf8KeepsLowSixteenBits) {
    EXPECT_EQ(ToUtf8({0xD83D, 0xDE00}, 16), "\xF0\x9F\x98\x80");
    EXPECT_EQ(ToUtf8({0x1F600}, 16), "\xEF\x98\x80");          // read as U+F600
    EXPECT_EQ(ToUtf8({'a', 0x10000, 'b'}, 16), "a");            // low bits 0 end the text
    EXPECT_EQ(ToUtf8({0xD83D}, 16), "?");                       // lone surrogate
    EXPECT_EQ(ToUtf8({0xDC00, 0xD800}, 16), "\xF0\x90\x80\x80"); // halves not checked
    // A high surrogate joins a plain unit by the formula.
    const int joined = 0x10000 + (((0xD83D & 0x3FF) << 10) | ('A' & 0x3FF));
    std::string expected;
    int n = 0;
    // The encoder writes through a pointer and cannot grow the string, so four bytes are made
    // ready first. joined is 0x10000 + 0xF400 + 0x41 = 0x1F441.
    expected.resize(4);
    CF::EncodeCharUTF8(joined, &expected[0], n);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(ToUtf8({0xD83D, 'A', 'z'}, 16), expected + "z");

    EXPECT_EQ(CF::WCharToUTF8Char(nullptr, L"a\u4E2D", 0), 4);
}

TEST(Conversions, Utf16To8StopsBeforeACharacterThatDoesNotFit) {
    struct Case {
        std::vector<uint16_t> text;
        int result;
        std::string written;  // bytes 0..3 of the buffer afterwards
    };
    // With room for 3 bytes, "ab" gets its terminator, "abc" fills the room and gets none, and the
    // last text stops after 1 byte, also without one. The caller has to go by the returned length.
    const Case cases[] = {
        {{'a', 'b', 0}, 2, std::string("ab\0\x7F", 4)},
        {{'a', 'b', 'c', 0}, 3, "abc\x7F"},
        {{'a', 0x4E2D, 0}, 1, "a\x7F\x7F\x7F"},
    };
    for (const Case& c : cases) {
        char out[4] = {'\x7F', '\x7F', '\x7F', '\x7F'};
        EXPECT_EQ(CF::UTF16To8(out, c.text.data(), 3), c.result);
        EXPECT_EQ(std::string(out, 4), c.written);
    }
    const uint16_t text[] = {'a', 0x4E2D, 0};
    EXPECT_EQ(CF::UTF16To8(nullptr, text, 0), 4);
}

TEST(Conversions, EncodersSplitOutOfRangeValues) {
    uint16_t units[2] = {0, 0};
    int index = 0;
    // The surrogate formula runs on -1 - 0x10000, which is 0xFFFEFFFF in 32 bits: bits 10 to 19
    // are 0x3BF and bits 0 to 9 are 0x3FF, hence 0xDBBF and 0xDFFF.
    CF::EncodeCharUTF16(-1, units, index);  // two units, as any value outside 0..0xFFFF
    EXPECT_EQ(index, 2);
    EXPECT_EQ(units[0], 0xDBBF);
    EXPECT_EQ(units[1], 0xDFFF);
    index = 0;
    // With a null target just the index moves, so the units can be counted before a buffer exists.
    CF::EncodeCharUTF16(0x10000, nullptr, index);
    EXPECT_EQ(index, 2);
}

TEST(Conversions, StringObjectsRoundTrip) {
    const std::string utf8 = "Z\xE4\xB8\xAD\xF0\x9F\x98\x80";
    const std::wstring wide = CF::s2ws(utf8);
    EXPECT_EQ(wide, (std::wstring{L'Z', 0x4E2D, 0xD83D, 0xDE00}));
    EXPECT_EQ(CF::ws2s(wide), utf8);
    EXPECT_EQ(CF::s2ws(""), L"");
    EXPECT_EQ(CF::ws2s(std::wstring(300, 0x4E2D)).size(), 900u);
}

TEST(Conversions, NumberParsingFollowsLibc) {
    EXPECT_EQ(CF::Wtoi(L"  12ab"), 12);
    EXPECT_EQ(CF::Wtoi(L"x"), 0);
    EXPECT_EQ(CF::Wtoi(L"-7"), -7);
    EXPECT_EQ(CF::Wtoi(nullptr), 0);
    EXPECT_DOUBLE_EQ(CF::Wtof(L" 2.5e1x"), 25.0);
    // A marker address that is not dereferenced. It must survive the call, because this wcstol
    // leaves the end pointer alone, unlike the libc function.
    wchar_t* end = reinterpret_cast<wchar_t*>(0x1);
    EXPECT_EQ(CF::wcstol(L"ff", &end, 16), 255L);
    EXPECT_EQ(end, reinterpret_cast<wchar_t*>(0x1));
    EXPECT_EQ(CIPCommanfunc::Wtoi(L"\u4E2D 3"), 0);
}

TEST(Conversions, DecimalPrinting) {
    struct Case {
        int value;
        const char* text;
    };
    // INT_MIN is the hard case: its magnitude 2147483648 does not fit an int, so a plain negation
    // would overflow.
    const Case cases[] = {{-45, "-45"}, {0, "0"}, {INT_MIN, "-2147483648"}, {INT_MAX, "2147483647"}};
    for (const Case& c : cases) {
        char narrow[32];
        wchar_t wide[32];
        const int n = static_cast<int>(std::string(c.text).size());
        EXPECT_EQ(CF::my_itoa(c.value, narrow, 16), n);  // always decimal
        EXPECT_STREQ(narrow, c.text);
        EXPECT_EQ(CF::my_itows(c.value, wide, 10), n);
        EXPECT_EQ(CF::ws2s(wide), c.text);
        EXPECT_EQ(CIPCommanfunc::my_itoa(c.value, narrow), n);
        EXPECT_STREQ(narrow, c.text);
        EXPECT_EQ(CIPCommanfunc::my_itoa(c.value, wide), n);
        EXPECT_EQ(CF::ws2s(wide), c.text);
    }
}

TEST(Conversions, LfopenRefusesPathsThatDoNotFitItsBuffer) {
    pxtest::TempDir dir;
    ASSERT_TRUE(pxtest::WriteFileBytes(dir.file("f"), "x"));
    // Pad with "./" so the path names the same file at any length.
    auto pathOfLength = [&](size_t length) {
        // Adding "./" stops one or two bytes short of length, a single "/" evens out the second
        // case, and the final "f" is the last byte. The directory path must itself be shorter than
        // length; the size assertions below check the outcome.
        std::string path = dir.path() + "/";
        while (path.size() + 2 + 1 <= length) path += "./";
        while (path.size() + 1 < length) path += "/";
        return CF::s2ws(path + "f");
    };
    const std::wstring fits = pathOfLength(1023);
    ASSERT_EQ(CF::ws2s(fits).size(), 1023u);
    FILE* f = CF::Lfopen(fits.c_str(), L"rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    // One byte more than the longest accepted path. It still names the existing file, so the null
    // comes from the length limit and not from a missing file.
    const std::wstring tooLong = pathOfLength(1024);
    ASSERT_EQ(CF::ws2s(tooLong).size(), 1024u);
    EXPECT_EQ(CF::Lfopen(tooLong.c_str(), L"rb"), nullptr);
    EXPECT_EQ(CF::Lfopen(pathOfLength(2000).c_str(), L"rb"), nullptr);
    EXPECT_EQ(CF::Lfopen(fits.c_str(), std::wstring(1100, L'r').c_str()), nullptr);
    EXPECT_EQ(CIPCommanfunc::Lfopen(CF::s2ws(dir.file("missing")).c_str(), L"rb"), nullptr);
    EXPECT_EQ(CF::Lfopen(nullptr, L"rb"), nullptr);
}

TEST(CharFind, FindCharsDoesNotRetryOverlappingStarts) {
    struct Case {
        const wchar_t* text;
        const wchar_t* needle;
        int start;
        int result;
    };
    // After a mismatch the search moves on and does not step back into the partial match. Results
    // count from the start of the text even for a later start (3 gives 5), and a negative start
    // acts as 0.
    const Case cases[] = {
        {L"--1", L"-1", 0, -1},  // the second '-' is not tried as a new start
        {L"a-1", L"-1", 0, 1},
        {L"abcabc", L"c", 0, 2},
        {L"abcabc", L"c", 3, 5},
        {L"abcabc", L"bc", -5, 1},
        {L"abc", L"", 0, -1},
        {L"abc", L"bcd", 0, -1},
        {L"ab", L"b", 2, -1},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(std::wstring(c.text).size());
        const int m = static_cast<int>(std::wstring(c.needle).size());
        EXPECT_EQ(CCharFind::FindChars(c.text, n, c.needle, m, c.start), c.result)
            << CF::ws2s(c.needle) << " in " << CF::ws2s(c.text) << " from " << c.start;
    }
}

TEST(CharFind, ReverseFindChar) {
    EXPECT_EQ(CCharFind::ReverseFindChar(L"a.b.c", L'.', 4), 3);
    // The search runs from the given index down to 0, so from 2 it meets the '.' at 1 and misses
    // the one at 3.
    EXPECT_EQ(CCharFind::ReverseFindChar(L"a.b.c", L'.', 2), 1);
    EXPECT_EQ(CCharFind::ReverseFindChar(L"a.b.c", L'.', 0), -1);
    EXPECT_EQ(CCharFind::ReverseFindChar(L"a.b.c", L'.', -3), -1);
    EXPECT_EQ(CCharFind::ReverseFindChar(L"a.b.c", L'.', 1000), 3);  // held to the text
}
