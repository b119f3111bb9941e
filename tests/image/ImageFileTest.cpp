/*
 * Builds image files in memory, writes them to a temporary folder and loads them back, checking
 * return codes, bit counts, pixels and resolution. The same bytes often go through several routes:
 * CDibRWGeneral via RawLoad, CRawImage::Load by path and CRawImage::Load from memory. The routes
 * signal success differently: CRawImage::Load returns 0 for success and 1 for failure, while
 * RawLoad, Init and Save return 1 for success. Pixels are read through m_lpRows, where 24-bit
 * pixels lie blue, green, red and a set bit in a 1-bit image is black. The later tests cut or
 * alter the data and look at what the loaders leave behind.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/io/DibReaderWriter.h"
#include "image/core/RawImage.h"
#include "support/ImageFiles.h"
#include "support/TestSupport.h"

using pxtest::Picture;

namespace {

// Widens one byte to one wide character, which is right for ASCII paths only; a multi-byte UTF-8
// character would turn into several separate wide characters.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Existence here means that the file can be opened for reading, so a present but unreadable file
// counts as missing.
bool FileExists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// Loads through the reader/writer itself, so the resolution is as read.
int RawLoad(CDib& img, const std::string& path, unsigned long format) {
    // A fresh reader/writer for each call, so nothing carries over from one load to the next
    // except what img itself still holds.
    CDibRWGeneral rw;
    return rw.Load(&img, Wide(path).c_str(), format);
}

// The pointer is valid only while the string lives and stays unchanged, so callers pass named
// strings and not temporaries they would need later.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Takes int so that values above 127 can be listed without a narrowing error, and appends one by
// one so that zero bytes are kept, which a C string literal would end at.
std::string Row(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// A 3 x 2 24-bit BMP: rows padded to 12 bytes.
std::string SmallBmp24(const pxtest::BmpOptions& options = pxtest::BmpOptions()) {
    // The 18 pixel bytes are all different, so a swapped row, a shifted channel or a wrong data
    // offset shows in a single value. Three pixels take 9 bytes and the trailing three zeros pad
    // the row to a multiple of four.
    return pxtest::BmpBytes(3, 2,
                            {Row({1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}), Row({10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0})},
                            options);
}

}  // namespace

// The tests use the inherited Write(name, bytes), which returns the path it wrote, and
// dir.file(name), which only forms a path in the same folder and so also serves for files that do
// not exist.
class ImageFile : public pxtest::TempDirTest {};

// An extension in all lower or all upper case picks the decoder whatever format is passed. A
// mixed-case one is not matched and leaves the choice to the format argument, so JPEG bytes passed
// with format 2 load as a.JPG but fail as c.Jpg.
TEST_F(ImageFile, ExtensionOverridesTheFormat) {
    const std::string jpeg = pxtest::JpegBytes(pxtest::PatternPicture(8, 6, 3));
    const std::string webp = pxtest::WebpBytes(pxtest::PatternPicture(8, 6, 3));
    CRawImage img;
    EXPECT_EQ(1, RawLoad(img, Write("a.JPG", jpeg), 2));
    EXPECT_EQ(1, RawLoad(img, Write("b.Jpg", jpeg), 0));  // the caller's format
    EXPECT_EQ(0, RawLoad(img, Write("c.Jpg", jpeg), 2));  // read as PNG
    EXPECT_EQ(0, img.Load(Wide(Write("d.jpeg", jpeg)).c_str()));
    EXPECT_EQ(24, img.m_nBitCount);
    EXPECT_EQ(1, RawLoad(img, Write("e.webp", webp), 0));
    EXPECT_EQ(1, RawLoad(img, Write("f.WEBP", webp), 1));
    // Mixed case again, so format 0 applies and the WebP bytes reach the JPEG decoder, which
    // refuses them.
    EXPECT_EQ(0, RawLoad(img, Write("g.Webp", webp), 0));
    EXPECT_EQ(0, RawLoad(img, Write("h.dat", jpeg), 4));
    // The whole file name is jpg, without a dot, and it still loads although format 5 is passed.
    EXPECT_EQ(1, RawLoad(img, Write("jpg", jpeg), 5));
}

TEST_F(ImageFile, BmpSignatureAndBitCounts) {
    CRawImage img;
    EXPECT_EQ(0, img.Load(Wide(Write("ok.bmp", SmallBmp24())).c_str()));
    EXPECT_EQ(3, img.m_nWidth);
    EXPECT_EQ(24, img.m_nBitCount);
    // Index 8 is the last pixel byte of a row (3 x 3 - 1), so 1 and 18 are the first and the last
    // byte of the picture and fix both the row order and the row stride.
    EXPECT_EQ(1, img.m_lpRows[0][0]);
    EXPECT_EQ(18, img.m_lpRows[1][8]);

    // The signature is not simply BM compared without regard to case: b followed by A is accepted,
    // while a lower-case m in second place is refused.
    pxtest::BmpOptions ba;
    ba.signature[0] = 'b';
    ba.signature[1] = 'A';
    EXPECT_EQ(0, img.Load(Wide(Write("ba.bmp", SmallBmp24(ba))).c_str()));
    pxtest::BmpOptions bm;
    bm.signature[1] = 'm';
    EXPECT_EQ(1, img.Load(Wide(Write("bm.bmp", SmallBmp24(bm))).c_str()));

    pxtest::BmpOptions b32;
    b32.bitCount = 32;
    // The fourth byte of each pixel, 99, is dropped on loading. The second pixel therefore moves
    // from offset 4 in the file row to offset 3 in the image row, and 4, 5, 6 are found at 3 to 5.
    const std::string bmp32 = pxtest::BmpBytes(2, 1, {Row({1, 2, 3, 99, 4, 5, 6, 99})}, b32);
    EXPECT_EQ(0, img.Load(Wide(Write("32.bmp", bmp32)).c_str()));
    EXPECT_EQ(24, img.m_nBitCount);
    EXPECT_EQ(4, img.m_lpRows[0][3]);
    EXPECT_EQ(6, img.m_lpRows[0][5]);
    // The memory kind takes 1, 8 and 24 bits only.
    EXPECT_EQ(1, img.Load(Bytes(bmp32), static_cast<int>(bmp32.size()), 1));

    // Eight pixels of 4 bits fill exactly the four bytes given, so the row is complete and the
    // refusal comes from the bit count alone.
    pxtest::BmpOptions b4;
    b4.bitCount = 4;
    EXPECT_EQ(1, img.Load(Wide(Write("4.bmp", pxtest::BmpBytes(8, 1, {Row({0x12, 0x34, 0x56, 0x78})}, b4))).c_str()));
}

TEST_F(ImageFile, BmpPixelsAndResolution) {
    // 1 bit: a clear bit is black whatever the palette says.
    pxtest::BmpOptions b1;
    b1.bitCount = 1;
    // A set bit is white in the file and black in the image, so bytes come out inverted: 0x0F
    // becomes 0xF0 and 0xBF becomes 0x40. Only the top two bits of the second byte are pixels, as
    // the row is 10 wide.
    const std::string bmp1 = pxtest::BmpBytes(10, 1, {Row({0x0F, 0xBF, 0, 0})}, b1);
    CRawImage img;
    ASSERT_EQ(1, RawLoad(img, Write("1.bmp", bmp1), 0));
    EXPECT_EQ(1, img.m_nBitCount);
    EXPECT_EQ(0xF0, img.m_lpRows[0][0]);
    EXPECT_EQ(0x40, img.m_lpRows[0][1]);  // bits past the width stay clear
    // The reader stores the file's pixels per metre unconverted. CRawImage::Load then puts 300 in
    // its place, not the 72 dpi that 2835 x 0.0254 would give.
    EXPECT_EQ(2835, img.m_nXDpi);
    EXPECT_EQ(1, img.m_bHasResolution);
    ASSERT_EQ(0, img.Load(Wide(Write("1b.bmp", bmp1)).c_str()));
    EXPECT_EQ(300, img.m_nXDpi);

    pxtest::BmpOptions b8;
    b8.bitCount = 8;
    // With zero in both densities the file counts as having no resolution, which is what
    // m_bHasResolution reports at the end.
    b8.xPixelsPerMetre = 0;
    b8.yPixelsPerMetre = 0;
    const std::string bmp8 = pxtest::BmpBytes(3, 2, {Row({1, 2, 3, 0}), Row({4, 5, 6, 0})}, b8);
    ASSERT_EQ(0, img.Load(Bytes(bmp8), static_cast<int>(bmp8.size()), 1));
    EXPECT_EQ(8, img.m_nBitCount);
    EXPECT_EQ(1, img.m_lpRows[0][0]);
    EXPECT_EQ(6, img.m_lpRows[1][2]);
    EXPECT_EQ(0, img.m_bHasResolution);
}

TEST_F(ImageFile, BmpDataOffset) {
    // A V5 header with a short palette: the stored offset is right.
    pxtest::BmpOptions v5;
    // The pixels start at 14 + 124 + 2 x 4 = 146. A reader that assumed a 40-byte header and 256
    // palette entries would look at 14 + 40 + 1024 = 1078, past the end of this small file, so the
    // load depends on the stored offset.
    v5.bitCount = 8;
    v5.infoSize = 124;
    v5.paletteEntries = 2;
    const std::string bmp = pxtest::BmpBytes(3, 2, {Row({1, 2, 3, 0}), Row({4, 5, 6, 0})}, v5);
    CRawImage img;
    ASSERT_EQ(0, img.Load(Wide(Write("v5.bmp", bmp)).c_str()));
    EXPECT_EQ(1, img.m_lpRows[0][0]);
    EXPECT_EQ(6, img.m_lpRows[1][2]);

    // A stored offset inside the headers, or leaving no room for the rows,
    // gives way to the fixed one.
    for (uint32_t bad : {20u, 4000000u}) {
        std::string b = SmallBmp24();
        // Bytes 10 to 13 of a BMP hold the pixel data offset, lowest byte first: 4000000 is
        // 0x003D0900 and is stored as 00 09 3D 00.
        for (int i = 0; i < 4; ++i) b[10 + i] = static_cast<char>((bad >> (8 * i)) & 0xFF);
        ASSERT_EQ(0, img.Load(Bytes(b), static_cast<int>(b.size()), 1)) << bad;
        EXPECT_EQ(1, img.m_lpRows[0][0]);
        EXPECT_EQ(18, img.m_lpRows[1][8]);
    }
}

// Each variant damages one thing in a valid file, so a refusal can be traced to it. The width lies
// in bytes 18 to 21 and the height in bytes 22 to 25, lowest byte first.
TEST_F(ImageFile, BmpDamagedHeadersFail) {
    const std::string good = SmallBmp24();
    std::vector<std::string> bad;
    // One byte short of the 14 + 40 bytes of headers.
    bad.push_back(good.substr(0, 53));
    // The byte cut off is only row padding, yet the load must fail: the padded size of the last
    // row counts, not just its pixels.
    bad.push_back(good.substr(0, good.size() - 1));
    std::string negative = good;
    // Sets the top byte of the height, turning 2 into 0xFF000002. BMP uses a negative height for
    // rows stored top down, and this loader refuses that form.
    negative[25] = static_cast<char>(0xFF);  // height < 0
    bad.push_back(negative);
    std::string zero = good;
    zero[18] = 0;  // width 0
    bad.push_back(zero);
    std::string huge = good;
    // The width becomes 0x7F000003, and three bytes for each pixel of such a row come to more than
    // 32 bits can hold.
    huge[21] = 0x7F;  // width 2^31 - ...: rows far beyond the file
    bad.push_back(huge);
    std::string tall = good;
    // The same for the height, with the width still 3: each row is small, but their number is far
    // beyond the file.
    tall[25] = 0x7F;
    bad.push_back(tall);
    for (size_t i = 0; i < bad.size(); ++i) {
        // A new image for each variant, so that IsEmpty after both loads shows that neither
        // refusal left a bitmap behind.
        CRawImage img;
        EXPECT_EQ(1, img.Load(Wide(Write("bad.bmp", bad[i])).c_str())) << i;
        EXPECT_EQ(1, img.Load(Bytes(bad[i]), static_cast<int>(bad[i].size()), 1)) << i;
        EXPECT_TRUE(img.IsEmpty()) << i;
    }
}

namespace {

// Packs samples the way PNG stores gray rows: highest bits first and each row starting on a new
// byte, without padding to four bytes. f must return values that fit the depth, because they are
// not masked and a larger one would spill into its neighbours.
std::vector<uint8_t> PackedGray(int width, int height, int depth, uint8_t (*f)(int, int)) {
    // Rounds up to whole bytes: 5 pixels of 2 bits are 10 bits and take 2 bytes, 11 pixels of 1
    // bit also take 2.
    const int rowBytes = (width * depth + 7) / 8;
    std::vector<uint8_t> out(static_cast<size_t>(rowBytes) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = f(x, y);
            if (depth == 8) {
                out[static_cast<size_t>(y) * rowBytes + x] = static_cast<uint8_t>(v);
            } else if (depth == 16) {
                // The high byte comes first and carries the value. The low byte is its complement,
                // so a reader that kept the wrong half would return 255 - v.
                out[static_cast<size_t>(y) * rowBytes + 2 * x] = static_cast<uint8_t>(v);
                out[static_cast<size_t>(y) * rowBytes + 2 * x + 1] = static_cast<uint8_t>(255 - v);
            } else {
                const int perByte = 8 / depth;
                // The leftmost pixel takes the highest bits. At depth 2 there are four pixels to a
                // byte, and x = 1 gives 8 - 2 x 2 = 4, that is bits 5 and 4.
                const int shift = 8 - depth * (x % perByte + 1);
                out[static_cast<size_t>(y) * rowBytes + x / perByte] |= static_cast<uint8_t>(v << shift);
            }
        }
    return out;
}

// In the 5 x 3 pictures used here the values run from 0 to 4 x 13 + 2 x 7 = 66 and are all
// different, so a displaced sample cannot go unnoticed.
uint8_t Ramp(int x, int y) { return static_cast<uint8_t>(x * 13 + y * 7); }
// Checker and White keep to 0 and 1, which fit even a depth of one bit.
uint8_t Checker(int x, int y) { return static_cast<uint8_t>((x + y) & 1); }
uint8_t White(int, int) { return 1; }

}  // namespace

TEST_F(ImageFile, PngResolution) {
    const std::vector<uint8_t> rows = PackedGray(5, 3, 8, Ramp);
    // rawX and rawY are what the reader stores, dpiX what CRawImage::Load leaves. 11811 x 0.0254
    // is 300. 7559 x 0.0254 is 191.9986, so the conversion must round, as cutting it off would
    // give 191. A density without a unit is kept as it is by the reader, and both that and a
    // missing pHYs chunk end as 300 after Load.
    struct Case { bool phys; int unit; uint32_t x, y; int rawX, rawY, dpiX; } cases[] = {
        {true, 1, 11811, 11811, 300, 300, 300}, {true, 0, 1, 1, 1, 1, 300}, {false, 0, 0, 0, 0, 0, 300},
        {true, 1, 3780, 7559, 96, 192, 96}};
    for (const Case& c : cases) {
        pxtest::PngOptions o;
        o.phys = c.phys;
        o.physUnit = c.unit;
        o.physX = c.x;
        o.physY = c.y;
        const std::string path = Write("r.png", pxtest::PngBytes(5, 3, rows, o));
        CRawImage img;
        // Cleared beforehand because the PNG loads do not raise it: it is still 0 at the end even
        // for files that carry a pHYs chunk.
        img.m_bHasResolution = 0;
        ASSERT_EQ(1, RawLoad(img, path, 0));
        EXPECT_EQ(c.rawX, img.m_nXDpi) << c.x;
        EXPECT_EQ(c.rawY, img.m_nYDpi) << c.x;
        ASSERT_EQ(0, img.Load(Wide(path).c_str()));
        EXPECT_EQ(c.dpiX, img.m_nXDpi);
        EXPECT_EQ(0, img.m_bHasResolution);
    }
}

TEST_F(ImageFile, PngGrayDepths) {
    CRawImage img;
    // The high byte is kept as it is, without rounding. Ramp(0, 0) is stored as 00 FF, which is
    // nearer to 1 than to 0 on an 8-bit scale, and 0 is expected.
    pxtest::PngOptions o16;
    o16.bitDepth = 16;
    ASSERT_EQ(0, img.Load(Wide(Write("16.png", pxtest::PngBytes(5, 3, PackedGray(5, 3, 16, Ramp), o16))).c_str()));
    EXPECT_EQ(8, img.m_nBitCount);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(Ramp(x, y), img.m_lpRows[y][x]);

    for (int depth : {2, 4}) {
        pxtest::PngOptions o;
        o.bitDepth = depth;
        EXPECT_EQ(1, img.Load(Wide(Write("low.png", pxtest::PngBytes(5, 3, PackedGray(5, 3, depth, Checker), o))).c_str()))
            << depth;
    }

    pxtest::PngOptions o1;
    o1.bitDepth = 1;
    ASSERT_EQ(0, img.Load(Wide(Write("w.png", pxtest::PngBytes(11, 2, PackedGray(11, 2, 1, White), o1))).c_str()));
    EXPECT_EQ(1, img.m_nBitCount);
    // The 5 spare bits of each 2-byte PNG row are 0 and would turn into set bits when the pixels
    // are inverted. Checking all m_nLineBytes bytes of both rows makes sure that they and the
    // padding are cleared.
    for (int i = 0; i < 2 * img.m_nLineBytes; ++i) ASSERT_EQ(0, img.m_lpBits[i]);
    ASSERT_EQ(0, img.Load(Wide(Write("c.png", pxtest::PngBytes(11, 2, PackedGray(11, 2, 1, Checker), o1))).c_str()));
    EXPECT_EQ(0xAA, img.m_lpRows[0][0]);  // a 0 (black) PNG pixel is a set bit
    EXPECT_EQ(0xA0, img.m_lpRows[0][1]);  // bits past the width stay clear
    EXPECT_EQ(0x55, img.m_lpRows[1][0]);
}

TEST_F(ImageFile, PngInterlacedEqualsPlain) {
    for (int colorType : {0, 2}) {
        const int comps = colorType == 0 ? 1 : 3;
        // Neither 37 nor 29 is a multiple of 8, so the interlacing passes end in incomplete 8 x 8
        // blocks at the right and bottom edges.
        const Picture p = pxtest::PatternPicture(37, 29, comps);
        pxtest::PngOptions plain;
        plain.colorType = colorType;
        pxtest::PngOptions interlaced = plain;
        interlaced.interlaced = true;
        CRawImage a, b;
        ASSERT_EQ(0, a.Load(Wide(Write("p.png", pxtest::PngBytes(37, 29, p.samples, plain))).c_str()));
        ASSERT_EQ(0, b.Load(Wide(Write("i.png", pxtest::PngBytes(37, 29, p.samples, interlaced))).c_str()));
        ASSERT_EQ(a.m_nLineBytes, b.m_nLineBytes);
        // Compares whole lines, padding included, so both decoding paths must leave the same bytes
        // there too.
        EXPECT_EQ(0, std::memcmp(a.m_lpBits, b.m_lpBits, static_cast<size_t>(29) * a.m_nLineBytes));
        if (comps == 3) {
            EXPECT_EQ(p.samples[2], a.m_lpRows[0][0]);  // blue first
            EXPECT_EQ(p.samples[0], a.m_lpRows[0][2]);
        }
    }
}

TEST_F(ImageFile, PngColourTypesToRows) {
    CRawImage img;
    // Palette with transparency goes through RGBA to 24 bits.
    pxtest::PngOptions pal;
    // Index 0 is fully transparent and index 1 opaque. The colour of the transparent pixel, 10,
    // 20, 30, must survive unchanged: alpha is dropped, not blended with a background.
    pal.colorType = 3;
    pal.palette = {10, 20, 30, 200, 210, 220};
    pal.trns = {0, 255};
    ASSERT_EQ(0, img.Load(Wide(Write("pal.png", pxtest::PngBytes(2, 1, {0, 1}, pal))).c_str()));
    EXPECT_EQ(24, img.m_nBitCount);
    EXPECT_EQ(30, img.m_lpRows[0][0]);
    EXPECT_EQ(10, img.m_lpRows[0][2]);
    EXPECT_EQ(220, img.m_lpRows[0][3]);
    // The second reader keeps palette indices as gray levels.
    EXPECT_EQ(0, read_png_file2(&img, dir.file("pal.png").c_str()));
    EXPECT_EQ(8, img.m_nBitCount);
    // The second pixel has palette index 1, and that index is what arrives, not a value worked out
    // from 200, 210, 220.
    EXPECT_EQ(1, img.m_lpRows[0][1]);
    EXPECT_EQ(3, read_png_file2(&img, dir.file("none.png").c_str()));

    pxtest::PngOptions rgba;
    rgba.colorType = 6;
    ASSERT_EQ(0, img.Load(Wide(Write("rgba.png", pxtest::PngBytes(1, 1, {1, 2, 3, 4}, rgba))).c_str()));
    EXPECT_EQ(3, img.m_lpRows[0][0]);
    EXPECT_EQ(1, img.m_lpRows[0][2]);
    // One 24-bit pixel takes 3 bytes, so offset 3 is row padding. A 4 here would mean that alpha
    // had been copied along.
    EXPECT_EQ(0, img.m_lpRows[0][3]);

    pxtest::PngOptions ga;
    ga.colorType = 4;
    // Pairs of gray and alpha: 7 with alpha 0 and 9 with alpha 255. Both grays arrive as stored.
    ASSERT_EQ(0, img.Load(Wide(Write("ga.png", pxtest::PngBytes(2, 1, {7, 0, 9, 255}, ga))).c_str()));
    EXPECT_EQ(8, img.m_nBitCount);
    EXPECT_EQ(7, img.m_lpRows[0][0]);
    EXPECT_EQ(9, img.m_lpRows[0][1]);
}

TEST_F(ImageFile, PngSaveCarriesResolutionAndBackground) {
    CRawImage img;
    ASSERT_EQ(1, img.Init(6, 4, 24, 300));
    img.m_lpRows[1][0] = 1;  // blue
    img.m_lpRows[1][2] = 3;  // red
    const std::string path = dir.file("s.png");
    ASSERT_EQ(1, img.Save(Wide(path).c_str(), 2));
    const std::string bytes = pxtest::ReadFileBytes(path);
    // Searching for the chunk's name finds its type field, since pHYs and bKGD come before the
    // compressed data. The contents start 4 bytes further on.
    const size_t phys = bytes.find("pHYs");
    ASSERT_NE(std::string::npos, phys);
    const std::string want = Row({0, 0, 0x2E, 0x23, 0, 0, 0x2E, 0x23, 1});  // 11811 per metre
    EXPECT_EQ(want, bytes.substr(phys + 4, 9));
    const size_t bkgd = bytes.find("bKGD");
    ASSERT_NE(std::string::npos, bkgd);
    // A background for RGB has three 16-bit values, high byte first, so 0, 255 three times over is
    // white at 8 bits per channel.
    EXPECT_EQ(Row({0, 255, 0, 255, 0, 255}), bytes.substr(bkgd + 4, 6));

    CRawImage back;
    ASSERT_EQ(0, back.Load(Wide(path).c_str()));
    EXPECT_EQ(300, back.m_nXDpi);
    EXPECT_EQ(300, back.m_nYDpi);
    EXPECT_EQ(0, std::memcmp(img.m_lpBits, back.m_lpBits, static_cast<size_t>(4) * img.m_nLineBytes));

    CRawImage gray;
    // Overwrites the same file with a gray image. 200 dpi is written as 7874 per metre and reads
    // back as 199.9996, so this too depends on rounding.
    ASSERT_EQ(1, gray.Init(5, 5, 8, 200));
    gray.m_lpRows[4][4] = 77;
    ASSERT_EQ(1, gray.Save(Wide(path).c_str(), 2));
    ASSERT_EQ(0, back.Load(Wide(path).c_str()));
    EXPECT_EQ(8, back.m_nBitCount);
    EXPECT_EQ(77, back.m_lpRows[4][4]);
    EXPECT_EQ(200, back.m_nXDpi);
}

// The refusal has to come before the output file is opened, or an empty file would be left in the
// folder.
TEST_F(ImageFile, SaveRefusesOtherImagesWithoutWritingAFile) {
    CRawImage bin;
    ASSERT_EQ(1, bin.Init(8, 8, 1, 300));
    for (int format : {0, 2}) {
        // The name has no extension, so only the format number can decide how the image is to be
        // saved.
        const std::string path = dir.file("bin" + std::to_string(format));
        EXPECT_EQ(0, bin.Save(Wide(path).c_str(), format));
        EXPECT_FALSE(FileExists(path));
    }
    CRawImage gray;
    ASSERT_EQ(1, gray.Init(8, 8, 8, 300));
    EXPECT_EQ(0, gray.Save(Wide(dir.file("g.bmp")).c_str(), 1));
    EXPECT_FALSE(FileExists(dir.file("g.bmp")));
    CRawImage empty;
    EXPECT_EQ(0, empty.Save(Wide(dir.file("e.jpg")).c_str(), 0));
    // The image and format are acceptable here, but the folder nodir does not exist, so the file
    // cannot be created.
    EXPECT_EQ(0, gray.Save(Wide(dir.file("nodir/x.jpg")).c_str(), 0));
}

TEST_F(ImageFile, PathsThatDoNotFitFail) {
    CRawImage img;
    ASSERT_EQ(1, img.Init(4, 4, 8, 300));
    // 259 UTF-8 bytes fit the 260-byte buffer; 260 do not.
    if (dir.path().size() > 200) GTEST_SKIP() << "temporary folder too long";
    // The 4 stands for the extension. The skip above also keeps the count from wrapping round,
    // since 259 - size - 4 is unsigned and would become huge for a folder path longer than that.
    std::string fits = dir.path() + "/";
    fits += std::string(259 - fits.size() - 4, 'a') + ".jpg";
    std::string tooLong = dir.path() + "/";
    tooLong += std::string(260 - tooLong.size() - 4, 'a') + ".jpg";
    ASSERT_EQ(259u, fits.size());
    EXPECT_EQ(1, img.Save(Wide(fits).c_str(), 0));
    EXPECT_EQ(0, img.Save(Wide(tooLong).c_str(), 0));
    EXPECT_EQ(1, RawLoad(img, fits, 0));
    EXPECT_EQ(1, img.Load(Wide(tooLong).c_str()));
}

TEST_F(ImageFile, JpegRoundTripKeepsChannels) {
    CRawImage img;
    ASSERT_EQ(1, img.Init(16, 16, 24, 300));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) img.m_lpRows[y][3 * x] = 255;  // pure blue
    const std::string path = dir.file("blue.jpg");
    ASSERT_EQ(1, img.Save(Wide(path).c_str(), 0));
    CRawImage back;
    ASSERT_EQ(1, RawLoad(back, path, 0));
    EXPECT_EQ(24, back.m_nBitCount);
    // Byte 24 of the row is the blue value of pixel 8, and 25 and 26 are its green and red. Limits
    // are used because JPEG is lossy; swapped channels would put the 255 in byte 26.
    EXPECT_GT(back.m_lpRows[8][24], 240);
    EXPECT_LT(back.m_lpRows[8][25], 15);
    EXPECT_LT(back.m_lpRows[8][26], 15);
    // No density is written: the library's default 1:1 reads back.
    EXPECT_EQ(1, back.m_nXDpi);
    EXPECT_EQ(1, back.m_nYDpi);

    CRawImage gray;
    ASSERT_EQ(1, gray.Init(9, 7, 8, 300));
    ASSERT_EQ(1, gray.Save(Wide(path).c_str(), 0));
    ASSERT_EQ(0, back.Load(Wide(path).c_str()));
    EXPECT_EQ(8, back.m_nBitCount);
    EXPECT_EQ(9, back.m_nWidth);
    // The 1:1 density that the raw reader reported above becomes 300 once CRawImage::Load has
    // finished.
    EXPECT_EQ(300, back.m_nXDpi);
}

TEST_F(ImageFile, JpegFromMemoryMatchesTheFile) {
    // One component is gray, three are colour and four are CMYK. The last is converted to 24 bits
    // like colour, by the file loader and the memory loader alike.
    for (int comps : {1, 3, 4}) {
        pxtest::JpegOptions o;
        o.xDensity = 150;
        o.yDensity = 150;
        const std::string bytes = pxtest::JpegBytes(pxtest::PatternPicture(21, 13, comps), o);
        CRawImage fromFile, fromMemory;
        ASSERT_EQ(0, fromFile.Load(Wide(Write("m.jpg", bytes)).c_str())) << comps;
        ASSERT_EQ(0, fromMemory.Load(Bytes(bytes), static_cast<int>(bytes.size()), 0)) << comps;
        EXPECT_EQ(comps == 1 ? 8 : 24, fromMemory.m_nBitCount);
        EXPECT_EQ(fromFile.m_nXDpi, fromMemory.m_nXDpi);
        ASSERT_EQ(fromFile.m_nLineBytes, fromMemory.m_nLineBytes);
        EXPECT_EQ(0, std::memcmp(fromFile.m_lpBits, fromMemory.m_lpBits, static_cast<size_t>(13) * fromFile.m_nLineBytes));
    }
}

TEST_F(ImageFile, CmykJpegReadsByteOf255AsNoInk) {
    // All four channels carry the same value: 255 means no ink anywhere and gives white, 0 means
    // full ink and gives black. A reader with the opposite sense would swap the two results.
    struct Case { uint8_t value; uint8_t want; } cases[] = {{255, 255}, {0, 0}};
    for (const Case& c : cases) {
        pxtest::JpegOptions o;
        // The highest quality and a single flat colour leave no coding error, which allows an
        // exact comparison.
        o.quality = 100;
        const std::string bytes = pxtest::JpegBytes(pxtest::SolidPicture(16, 16, 4, {c.value, c.value, c.value, c.value}), o);
        CRawImage img;
        ASSERT_EQ(0, img.Load(Wide(Write("cmyk.jpg", bytes)).c_str()));
        EXPECT_EQ(24, img.m_nBitCount);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(c.want, img.m_lpRows[5][9 * 3 + i]) << int(c.value);
        ASSERT_EQ(0, img.Load(Bytes(bytes), static_cast<int>(bytes.size()), 0));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(c.want, img.m_lpRows[5][9 * 3 + i]) << int(c.value);
    }
}

TEST_F(ImageFile, WebpLoadsAt96Dpi) {
    const Picture p = pxtest::PatternPicture(7, 5, 3);
    CRawImage img;
    ASSERT_EQ(0, img.Load(Wide(Write("w.webp", pxtest::WebpBytes(p))).c_str()));
    EXPECT_EQ(24, img.m_nBitCount);
    EXPECT_EQ(96, img.m_nXDpi);
    EXPECT_EQ(96, img.m_nYDpi);
    // WebP loading sets the flag along with its fixed 96 dpi, while PNG loading leaves it alone.
    EXPECT_EQ(1, img.m_bHasResolution);
    Picture q = p;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // The exact comparison relies on WebpBytes encoding without loss. Channel 2 of the RGB
            // picture is found at offset 0, as rows are blue first.
            ASSERT_EQ(q.at(x, y, 2), img.m_lpRows[y][3 * x]);
            ASSERT_EQ(q.at(x, y, 0), img.m_lpRows[y][3 * x + 2]);
        }
    EXPECT_EQ(1, img.Load(Wide(dir.file("none.webp")).c_str()));
}

TEST_F(ImageFile, TruncatedPngFails) {
    const std::string png = pxtest::PngBytes(20, 20, pxtest::PatternPicture(20, 20, 3).samples, [] {
        pxtest::PngOptions o;
        o.colorType = 2;
        return o;
    }());
    // The cuts leave only the signature (8), end in the checksum of the header chunk (30), halve
    // the file, remove the 12-byte IEND chunk and one byte more, and take just the last byte of
    // IEND. Even the last must fail, although all pixels are present by then.
    for (size_t cut : {size_t(8), size_t(30), png.size() / 2, png.size() - 13, png.size() - 1}) {
        CRawImage img;
        EXPECT_EQ(1, img.Load(Wide(Write("t.png", png.substr(0, cut))).c_str())) << cut;
    }
    std::string badHeader = png;
    badHeader[1] = 'X';
    CRawImage img;
    EXPECT_EQ(1, img.Load(Wide(Write("h.png", badHeader)).c_str()));
}

TEST_F(ImageFile, PngCutInItsPixelsKeepsTheDecodedRowsAndZerosTheRest) {
    for (int colorType : {0, 2}) {
        const int components = colorType == 2 ? 3 : 1;
        // Noise-like samples compress little, so that half the file holds
        // only the first rows (libpng reads its data in pieces of 8 KB).
        const int w = 197, h = 160;
        Picture picture = pxtest::PatternPicture(w, h, components);
        uint32_t seed = 5;
        for (uint8_t& v : picture.samples) {
            // Takes the top byte of the generator, as the low bits of such a sequence repeat after
            // few steps and would compress well.
            seed = seed * 1103515245u + 12345u;
            v = static_cast<uint8_t>(seed >> 24);
        }
        pxtest::PngOptions o;
        o.colorType = colorType;
        const std::string png = pxtest::PngBytes(w, h, picture.samples, o);
        CRawImage img;
        // The load reports failure but keeps the bitmap, unlike the damaged BMP headers above,
        // which leave the image empty.
        ASSERT_EQ(1, img.Load(Wide(Write("cut.png", png.substr(0, png.size() / 2))).c_str()));
        ASSERT_EQ(h, img.m_nHeight) << colorType;
        const int bytes = w * components;
        for (int c = 0; c < components; ++c)  // the first pixel decoded (blue, green, red)
            EXPECT_EQ(picture.samples[static_cast<size_t>(components - 1 - c)], img.m_lpRows[0][c]) << colorType;
        // The last three rows lie far beyond what half the data can fill, so they show that
        // undecoded rows are zero and not leftover memory.
        for (int y = h - 3; y < h; ++y)
            for (int x = 0; x < bytes; ++x) ASSERT_EQ(0, img.m_lpRows[y][x]) << colorType << " row " << y;
    }
}

TEST_F(ImageFile, DamagedJpegAndWebpHeadersFail) {
    const Picture rgb = pxtest::PatternPicture(40, 40, 3);
    const std::string jpeg = pxtest::JpegBytes(rgb);
    std::string noSoi = jpeg;
    // The second byte of the start marker FF D8.
    noSoi[1] = 0;
    std::string webp = pxtest::WebpBytes(rgb);
    webp[0] = 'X';
    CRawImage img;
    EXPECT_EQ(1, img.Load(Wide(Write("h.jpg", noSoi)).c_str()));
    EXPECT_EQ(1, img.Load(Bytes(noSoi), static_cast<int>(noSoi.size()), 0));
    // The first 100 bytes do not get past the tables at the start, so there is no picture to fill
    // in and the load fails.
    EXPECT_EQ(1, img.Load(Wide(Write("h.jpg", jpeg.substr(0, 100))).c_str()));
    EXPECT_EQ(1, img.Load(Wide(Write("h.webp", webp)).c_str()));
    EXPECT_EQ(1, img.Load(Wide(Write("t.webp", pxtest::WebpBytes(rgb).substr(0, 40))).c_str()));
    // Cut inside the coded data, libjpeg warns and fills the rest: a success.
    EXPECT_EQ(0, img.Load(Wide(Write("cut.jpg", jpeg.substr(0, jpeg.size() * 2 / 3))).c_str()));
    // The full height is kept although a third of the file is gone.
    EXPECT_EQ(40, img.m_nHeight);
}

// Cut and flipped data of every format: any answer, but no crash, leak or
// out-of-bounds access (the sanitizer build checks).
TEST_F(ImageFile, DamagedDataNeverCrashes) {
    const Picture rgb = pxtest::PatternPicture(24, 18, 3);
    pxtest::PngOptions pngOptions;
    pngOptions.colorType = 2;
    pngOptions.interlaced = true;
    // memoryType is the kind handed to the in-memory Load: 0 for JPEG, 1 for BMP, 2 for JPEG 2000.
    // PNG and WebP have -1 and are loaded from a file only.
    struct Source { std::string name; std::string bytes; int memoryType; } sources[] = {
        {"d.jpg", pxtest::JpegBytes(rgb), 0},
        {"d.png", pxtest::PngBytes(24, 18, rgb.samples, pngOptions), -1},
        {"d.webp", pxtest::WebpBytes(rgb), -1},
        {"d.bmp", SmallBmp24(), 1},
        {"d.j2k", pxtest::Jpeg2000Bytes(rgb, false), 2},
        {"d.jp2", pxtest::Jpeg2000Bytes(pxtest::PatternPicture(24, 18, 1), true), 2},
    };
    // A fixed seed, so the same build tries the same variants on each run and a failure can be
    // repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (const Source& s : sources) {
        std::vector<std::string> variants;
        for (size_t cut : {size_t(1), size_t(2), size_t(20), s.bytes.size() / 3, s.bytes.size() / 2, s.bytes.size() - 2})
            variants.push_back(s.bytes.substr(0, cut));
        for (int round = 0; round < 24; ++round) {
            std::string v = s.bytes;
            const int flips = 1 + static_cast<int>(next() % 4);
            // The mask is between 1 and 255 and never 0, so each flip changes the byte it hits.
            for (int i = 0; i < flips; ++i) v[next() % v.size()] ^= static_cast<char>(1 + next() % 255);
            variants.push_back(v);
        }
        for (const std::string& v : variants) {
            CRawImage img;
            const int r = img.Load(Wide(Write(s.name, v)).c_str());
            EXPECT_TRUE(r == 0 || r == 1);
            if (s.memoryType >= 0) {
                const int m = img.Load(Bytes(v), static_cast<int>(v.size()), s.memoryType);
                EXPECT_TRUE(m == 0 || m == 1);
            }
        }
    }
}
