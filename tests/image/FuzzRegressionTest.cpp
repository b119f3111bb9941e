// Inputs found by the fuzz targets under fuzz/, replayed. Each must fail
// cleanly (or load) the way the comment says.
#include <string>

#include <gtest/gtest.h>

#include "image/io/ImageConvert.h"
#include "image/io/RasterCodec.h"
#include "image/core/RawImage.h"
#include "support/ImageFiles.h"
#include "support/TestSupport.h"

namespace {

std::string Bytes(const unsigned char* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// A 170-byte JPEG-2000 code stream naming a 1 x 67108871 picture of three
// planes.
const unsigned char kTallCodeStream[] = {
    0xff, 0x4f, 0xff, 0x51, 0x00, 0x2f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x07,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x09, 0x00, 0x00, 0xf7,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x17, 0x01, 0x01, 0x05, 0x01, 0x01,
    0x07, 0x01, 0x01, 0xff, 0x52, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x01, 0x01, 0x02, 0x04, 0x04, 0x00,
    0x01, 0xff, 0x5c, 0x00, 0x0a, 0x40, 0x40, 0x48, 0x48, 0x50, 0x48, 0x48, 0x50, 0xff, 0x64, 0x00,
    0x25, 0x00, 0x01, 0x43, 0x72, 0x65, 0x61, 0x74, 0x65, 0x64, 0x20, 0x62, 0x79, 0x20, 0x4f, 0x70,
    0x65, 0x6e, 0x4a, 0x50, 0x45, 0x47, 0x20, 0x76, 0x65, 0x72, 0x73, 0x69, 0x6f, 0x6e, 0x20, 0x32,
    0x2e, 0x35, 0x2e, 0x30, 0xff, 0x90, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x00, 0x01,
    0xff, 0x93, 0xc7, 0xd4, 0x0c, 0x07, 0xac, 0x4c, 0x96, 0xa8, 0xa3, 0xcf, 0xb4, 0x18, 0x01, 0xd6,
    0x48, 0x39, 0xf9, 0xd3, 0xcf, 0xb4, 0x18, 0x08, 0x8e, 0x5c, 0x39, 0xf9, 0xd3, 0xa0, 0x3e, 0x10,
    0x80, 0x0b, 0x38, 0x80, 0x80, 0x80, 0x80, 0x80, 0xff, 0xd9,

};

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

// The code stream above made the memory load decode the whole picture its
// header names (the decoder took over 2 GB) before its BMP form was found
// not to fit the 4 MB buffer. The header now refuses it first.
TEST(FuzzDibLoadJpeg2000, PictureTooBigForTheBmpBufferIsRefusedFromItsHeader) {
    pxraster::Picture sizes;
    ASSERT_TRUE(pxraster::Jpeg2000Header(kTallCodeStream, sizeof(kTallCodeStream), false, sizes));
    ASSERT_EQ(3u, sizes.comps.size());
    EXPECT_EQ(1, sizes.comps[0].width);
    EXPECT_EQ(67108871, sizes.comps[0].height);
    EXPECT_TRUE(sizes.comps[0].data.empty());
    CRawImage image;
    EXPECT_EQ(1, image.Load(kTallCodeStream, static_cast<int>(sizeof(kTallCodeStream)), 2));
    EXPECT_TRUE(image.IsEmpty());
    // Bytes that are no header are left to the decoder, which refuses them.
    EXPECT_FALSE(pxraster::Jpeg2000Header(kTallCodeStream + 4, sizeof(kTallCodeStream) - 4, false, sizes));
    EXPECT_FALSE(pxraster::Jpeg2000Header(kTallCodeStream, sizeof(kTallCodeStream), true, sizes));
    // A JP2 file's header is read the same way: just over the buffer fails,
    // just under it loads.
    for (int width : {2100, 2000}) {
        const std::string jp2 = pxtest::Jpeg2000Bytes(pxtest::SolidPicture(width, 2000, 1, {77}), true);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(jp2.data());
        ASSERT_TRUE(pxraster::Jpeg2000Header(bytes, jp2.size(), true, sizes));
        EXPECT_EQ(width, sizes.comps[0].width);
        EXPECT_EQ(width == 2000 ? 0 : 1, image.Load(bytes, static_cast<int>(jp2.size()), 2)) << width;
    }
}
