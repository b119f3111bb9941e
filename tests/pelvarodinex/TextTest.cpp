// The command's UTF-8 and JSON helpers against hand-written byte strings.
#include <string>

#include <gtest/gtest.h>

#include "Text.h"

namespace {

// Each wide string is encoded and, where it had a valid form, decoded again; broken bytes are then
// tried in both the strict and the repairing helper.
TEST(CommandText, WideTextBecomesValidUtf8) {
    struct Case {
        std::wstring wide;
        std::string utf8;
    };
    const Case cases[] = {
        {L"A\u00e9", "A\xC3\xA9"},
        {L"\u20ac", "\xE2\x82\xAC"},
        {std::wstring(1, static_cast<wchar_t>(0x1F600)), "\xF0\x9F\x98\x80"},  // beyond 16 bits
        {std::wstring(1, static_cast<wchar_t>(0xD800)), "\xEF\xBF\xBD"},       // a lone surrogate
        {std::wstring(1, static_cast<wchar_t>(0x110000)), "\xEF\xBF\xBD"},     // no code point
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pxcmd::WideToUtf8(c.wide), c.utf8);
        std::wstring back;
        // U+FFFD has replaced the input here, so decoding it could not give the original back.
        if (c.utf8 != "\xEF\xBF\xBD") {
            ASSERT_TRUE(pxcmd::Utf8ToWide(c.utf8, back));
            EXPECT_EQ(back, c.wide);
        }
    }
    std::wstring ignored;
    // An overlong '/', an encoded surrogate, a value above 0x10FFFF, a cut three-byte sequence and
    // a lone continuation byte.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"})
        EXPECT_FALSE(pxcmd::Utf8ToWide(bad, ignored)) << bad;
    // '(' survives after the bad C3, while the cut E2 82 gives one mark per byte.
    EXPECT_EQ(pxcmd::ValidUtf8("a\xC3(b\xE2\x82"), "a\xEF\xBF\xBD(b\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CommandText, JsonStringsAndLinesAreEscaped) {
    EXPECT_EQ(pxcmd::JsonString("say \"hi\"\\ \n\t\x01\x7F\xC3\xA9"), "\"say \\\"hi\\\"\\\\ \\n\\t\\u0001\\u007f\xC3\xA9\"");
    EXPECT_EQ(pxcmd::JsonString("\xFF"), "\"\xEF\xBF\xBD\"");
    EXPECT_EQ(pxcmd::OneLine("a\nb\x1B[2J"), "a\\nb\\x1b[2J");
}

}  // namespace
