// Locale-free number reading for model range files.
#include <gtest/gtest.h>

#include <string>

#include "util/PlainNumbers.h"

using namespace libPelvarodinex;

namespace {

TEST(PlainNumbers, ReadsAsStrtodInTheCLocale) {
    struct Case {
        const char* text;
        bool ok;
        double value;
        size_t consumed;
    };
    // consumed counts from the start of the text, skipped white space included: four blanks and
    // "1.5" make 7. A comma ends the number whatever the locale, and a plus may not be followed by
    // a second sign.
    const Case cases[] = {
        {"  \t\n1.5 x", true, 1.5, 7}, {"+2e3", true, 2000.0, 4}, {"-0.25", true, -0.25, 5},
        {"+-1", false, 0.0, 0},         {"1,5", true, 1.0, 1},      {"   ", false, 0.0, 0},
        {"", false, 0.0, 0},            {"abc", false, 0.0, 0},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        const char* p = text.data();
        double v = 0.0;
        // p is moved past the number by the call, and the end pointer bounds the reading.
        EXPECT_EQ(plaintext::ReadNumber(p, text.data() + text.size(), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(static_cast<size_t>(p - text.data()), c.consumed) << c.text;
        }
    }
    // Integers stop at the point.
    const std::string text = "12.5";
    const char* p = text.data();
    int n = 0;
    EXPECT_TRUE(plaintext::ReadNumber(p, text.data() + text.size(), n));
    EXPECT_EQ(n, 12);
    EXPECT_EQ(*p, '.');
}

TEST(PlainNumbers, MissingFileIsRefused) {
    std::string bytes = "old";
    EXPECT_FALSE(plaintext::ReadFileBytes("/nonexistent/dir/file.txt", bytes));
    EXPECT_FALSE(plaintext::ReadFileBytes(nullptr, bytes));
    // After the refusals the old content is gone, so a caller cannot take it for file data.
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
