// Inputs found by the fuzz targets under fuzz/, replayed. Each must fail
// cleanly (or load) the way the comment says.
#include <string>

#include <gtest/gtest.h>

#include "image/ImageConvert.h"
#include "support/TestSupport.h"

namespace {

std::string Bytes(const unsigned char* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

}  // namespace

// A 21-byte PNM naming a 2 x 88888888 picture: the planes (710 MB) were
// allocated before the data was found missing. Now refused first.
TEST(FuzzConvertImageFormat, ShortPnmDataIsRefusedBeforeAllocating) {
    static const unsigned char kFound[] = {0x50, 0x35, 0x32, 0x0a, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38,
                                           0x38, 0x0a, 0x30, 0x38, 0x30, 0x35, 0x11, 0x4d, 0x49, 0x46};
    pxtest::TempDir dir;
    const std::string in = dir.file("in.pnm");
    const std::string out = dir.file("out.bmp");
    ASSERT_TRUE(pxtest::WriteFileBytes(in, Bytes(kFound, sizeof(kFound))));
    EXPECT_EQ(-4, ConvertImageFormat(in.c_str(), out.c_str()));
    // At the edge: binary and text data just long enough, and one byte short.
    const struct {
        std::string bytes;
        int result;
    } cases[] = {
        {std::string("P5 2 1 255\n\x01\x02", 13), 0},
        {std::string("P5 2 1 255\n\x01", 12), -4},
        {std::string("P6 1 1 65535\n\x01\x02\x03\x04\x05\x06", 19), 0},
        {std::string("P6 1 1 65535\n\x01\x02\x03\x04\x05", 18), -4},
        {"P2 2 1 255 1 2", 0},
        {"P2 2 1 255 12", -4},
        {"P3 1 1 255 1 2", -4},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(pxtest::WriteFileBytes(in, c.bytes));
        EXPECT_EQ(c.result, ConvertImageFormat(in.c_str(), out.c_str())) << c.bytes;
    }
}
