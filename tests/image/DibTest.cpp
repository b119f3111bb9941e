/*
 * Pins down how CDib and CRawImage lay out, copy, adopt, load and save pixel buffers. A typical
 * test sizes an image with Init or InitYUY2, writes through the row table m_lpRows or the flat
 * buffer m_lpBits, runs one operation and compares bytes and fields. Paint supplies
 * position-dependent bytes, SamePixels compares whole buffers and Bit reads one binary pixel.
 * Return codes differ by operation: Init, Copy and Save answer 1 for success, while Load answers
 * 0. The tests share no state, and those that touch files work in a temporary directory of their
 * own.
 */
#include <climits>
#include <cstring>
#include <cwchar>

#include <gtest/gtest.h>

#include "image/core/RawImage.h"
#include "support/ImageFiles.h"
#include "support/TestSupport.h"

namespace {

// Widens char by char without decoding UTF-8, so it fits ASCII paths; the test with a non-ASCII
// file name hands the narrow string to Save and Load instead.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Fills every pixel byte with a value that depends on its position.
void Paint(CDib& img) {
    // Runs over m_nLineBytes rather than the width, so padding at the row ends is filled too.
    // Values wrap at 256: row 2, byte 5 gets 67, and row 9, byte 0 gets 279 - 256 = 23.
    for (int y = 0; y < img.m_nHeight; ++y)
        for (int i = 0; i < img.m_nLineBytes; ++i) img.m_lpRows[y][i] = static_cast<unsigned char>(y * 31 + i);
}

bool SamePixels(const CDib& a, const CDib& b) {
    // Height and line bytes are checked first, so memcmp runs over two blocks of equal size. It
    // reads from m_lpBits and bypasses m_lpRows, and padding counts as well. Width, bit count and
    // kind are not compared.
    return a.m_nHeight == b.m_nHeight && a.m_nLineBytes == b.m_nLineBytes &&
           std::memcmp(a.m_lpBits, b.m_lpBits, static_cast<size_t>(a.m_nHeight) * a.m_nLineBytes) == 0;
}

// Binary pixels are packed from the high bit down: x = 9 lies in byte 1 under the mask 0x80 >> 1 =
// 0x40. A set bit means black.
bool Bit(const CDib& img, int x, int y = 0) { return (img.m_lpRows[y][x >> 3] & (0x80 >> (x & 7))) != 0; }

}  // namespace

TEST(Dib, NewImageIsEmptyWithDefaults) {
    CRawImage img;
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_EQ(0, img.m_nWidth);
    EXPECT_EQ(0, img.m_nLineBytes);
    EXPECT_EQ(1, img.m_nKind);
    EXPECT_EQ(0, img.m_bHasResolution);
    EXPECT_EQ(300, img.m_nXDpi);
    EXPECT_EQ(300, img.m_nYDpi);
    EXPECT_EQ(1, img.m_nLightType);
    EXPECT_EQ(0, img.m_szPath[0]);
    ASSERT_NE(nullptr, img.m_pReaderWriter);
}

TEST(Dib, InitLayoutFollowsBitCount) {
    // Lines are padded to a multiple of four bytes. For 101 pixels of 24 bits that is 303 bytes,
    // rounded up to 304; for 33 pixels of 1 bit it is 5 bytes, rounded up to 8.
    struct Case { int w, h, bits, lineBytes; } cases[] = {{100, 50, 1, 16}, {100, 50, 8, 100}, {101, 50, 24, 304},
                                                          {1, 1, 1, 4},     {33, 2, 1, 8},     {3, 1, 8, 4}};
    for (const Case& c : cases) {
        CDib img;
        ASSERT_EQ(1, img.Init(c.w, c.h, c.bits, 200)) << c.w << "x" << c.h << "x" << c.bits;
        EXPECT_EQ(c.lineBytes, img.m_nLineBytes);
        EXPECT_EQ(200, img.m_nXDpi);
        EXPECT_EQ(200, img.m_nYDpi);
        // Row 0 sits at the start of the buffer and the rows follow top-down without gaps. The
        // copy tests rely on this when they address m_lpBits directly.
        for (int r = 0; r < c.h; ++r) ASSERT_EQ(img.m_lpBits + r * c.lineBytes, img.m_lpRows[r]);
        for (int i = 0; i < c.h * c.lineBytes; ++i) ASSERT_EQ(0, img.m_lpBits[i]);
    }
}

TEST(Dib, InitRefusesBadGeometryCleanly) {
    CDib img;
    // Starts from a valid image, so the refusal below has to drop an existing buffer and reset the
    // fields, not just leave a new object empty.
    ASSERT_EQ(1, img.Init(8, 8, 8, 300));
    EXPECT_EQ(0, img.Init(10, 10, 4, 300));
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_EQ(0, img.m_nWidth);
    EXPECT_EQ(0, img.m_nBitCount);
    // Over INT_MAX bytes, negative sizes and line bytes that overflow int.
    EXPECT_EQ(0, img.Init(70000, 70000, 24, 300));
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_EQ(0, img.Init(-1, 10, 8, 300));
    EXPECT_EQ(0, img.Init(10, -1, 8, 300));
    EXPECT_EQ(0, img.Init(INT_MAX, 1, 24, 300));
    EXPECT_TRUE(img.IsEmpty());
    // Zero width or height stays legal.
    EXPECT_EQ(1, img.Init(0, 10, 8, 300));
    EXPECT_FALSE(img.IsEmpty());
    EXPECT_EQ(1, img.Init(10, 0, 24, 300));
}

TEST(Dib, InitSameGeometryOnlyClears) {
    CDib img;
    ASSERT_EQ(1, img.Init(20, 10, 8, 150));
    unsigned char* bits = img.m_lpBits;
    Paint(img);
    img.m_nLightType = 2;
    // Same width, height and bit count: the buffer is kept and zeroed, and the new resolution of
    // 600 is ignored. Pointers into the pixels therefore survive such a call, but a caller who
    // wants another resolution must set it separately.
    ASSERT_EQ(1, img.Init(20, 10, 8, 600));
    EXPECT_EQ(bits, img.m_lpBits);
    EXPECT_EQ(150, img.m_nXDpi);
    EXPECT_EQ(2, img.m_nLightType);
    for (int i = 0; i < 10 * img.m_nLineBytes; ++i) ASSERT_EQ(0, img.m_lpBits[i]);
}

TEST(Dib, InitYUY2PacksTwoBytesPerPixel) {
    CDib img;
    ASSERT_EQ(1, img.InitYUY2(7, 3, 16));
    EXPECT_EQ(2, img.m_nKind);
    // YUY2 lines are not padded: 7 pixels of 2 bytes give 14, where the four-byte rule of Init
    // would give 16. Row 2 therefore starts at byte 28.
    EXPECT_EQ(14, img.m_nLineBytes);
    EXPECT_EQ(img.m_lpBits + 28, img.m_lpRows[2]);
    EXPECT_EQ(0, img.InitYUY2(70000, 70000, 16));
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_EQ(0, img.InitYUY2(-2, 3, 16));
}

TEST(Dib, UnloadKeepsPathResolutionAndLight) {
    CDib img;
    ASSERT_EQ(1, img.Init(4, 4, 24, 200));
    img.m_nLightType = 4;
    std::wcscpy(img.m_szPath, L"/x.jpg");
    // Unload drops the buffer and the geometry but leaves the descriptive fields, so an image can
    // be refilled without losing its path or resolution.
    img.Unload();
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_EQ(0, img.m_nHeight);
    EXPECT_EQ(0, img.m_nLineBytes);
    EXPECT_EQ(200, img.m_nXDpi);
    EXPECT_EQ(4, img.m_nLightType);
    EXPECT_STREQ(L"/x.jpg", img.m_szPath);
}

TEST(Dib, AssignmentAndCopy) {
    CRawImage src;
    ASSERT_EQ(1, src.Init(9, 5, 24, 250));
    Paint(src);
    // Differs from the horizontal value, so a copy that used one resolution for both axes would be
    // noticed.
    src.m_nYDpi = 260;
    src.m_nLightType = 2;
    src.m_bHasResolution = 1;
    std::wcscpy(src.m_szPath, L"/src.png");

    CRawImage assigned;
    assigned = src;
    EXPECT_TRUE(SamePixels(src, assigned));
    EXPECT_EQ(250, assigned.m_nXDpi);
    EXPECT_EQ(260, assigned.m_nYDpi);
    EXPECT_EQ(2, assigned.m_nLightType);
    // The flag is not carried over although both resolution values are; the copy constructor and
    // Copy behave the same way.
    EXPECT_EQ(0, assigned.m_bHasResolution);
    EXPECT_STREQ(L"/src.png", assigned.m_szPath);
    // Each image keeps its own reader/writer object; the pointer must not be taken over with the
    // other fields.
    EXPECT_NE(src.m_pReaderWriter, assigned.m_pReaderWriter);

    CRawImage constructed(src);
    EXPECT_TRUE(SamePixels(src, constructed));
    EXPECT_EQ(0, constructed.m_bHasResolution);

    CRawImage copied;
    // Copy differs from assignment here: it leaves the target's path alone, while assignment takes
    // the path of the source.
    std::wcscpy(copied.m_szPath, L"/mine.jpg");
    EXPECT_EQ(1, copied.Copy(&src));
    EXPECT_TRUE(SamePixels(src, copied));
    EXPECT_EQ(260, copied.m_nYDpi);
    EXPECT_EQ(2, copied.m_nLightType);
    EXPECT_EQ(0, copied.m_bHasResolution);
    EXPECT_STREQ(L"/mine.jpg", copied.m_szPath);

    // Self-assignment and self-copy keep the pixels.
    CRawImage& alias = copied;
    copied = alias;
    EXPECT_TRUE(SamePixels(src, copied));
    EXPECT_EQ(1, copied.Copy(&copied));
    EXPECT_TRUE(SamePixels(src, copied));

    // From an empty image: the target is emptied; Copy answers 0.
    CRawImage empty;
    std::wcscpy(empty.m_szPath, L"/empty");
    // Assignment still takes the path when there are no pixels to take, so the target ends up
    // empty but renamed.
    assigned = empty;
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_STREQ(L"/empty", assigned.m_szPath);
    EXPECT_EQ(0, copied.Copy(&empty));
    EXPECT_TRUE(copied.IsEmpty());
    EXPECT_STREQ(L"/mine.jpg", copied.m_szPath);
    EXPECT_EQ(0, copied.Copy(nullptr));
}

// Whether a copy holds the same rows as its source: only for the layout
// Init makes (a copy lays the buffer out anew).
TEST(Dib, LayoutPredicates) {
    CDib empty;
    EXPECT_FALSE(empty.RowsInOneBuffer());
    EXPECT_FALSE(empty.HasInitLayout());
    CDib plain;
    ASSERT_EQ(1, plain.Init(9, 5, 24, 300));
    EXPECT_TRUE(plain.RowsInOneBuffer());
    EXPECT_TRUE(plain.HasInitLayout());
    CDib packed;
    ASSERT_EQ(1, packed.InitYUY2(9, 5, 16));
    EXPECT_TRUE(packed.RowsInOneBuffer());
    // Nine YUY2 pixels take 18 bytes a line, while Init would pad 16-bit lines to 20. The rows are
    // contiguous, yet the layout is not that of Init.
    EXPECT_FALSE(packed.HasInitLayout());

    CDib reversed;
    ASSERT_EQ(1, reversed.Init(9, 5, 8, 300));
    Paint(reversed);
    // Only the row table is turned upside down; the bytes in the buffer stay where Paint put them.
    for (int y = 0; y < 5; ++y) reversed.m_lpRows[y] = reversed.m_lpBits + (4 - y) * reversed.m_nLineBytes;
    EXPECT_FALSE(reversed.RowsInOneBuffer());
    EXPECT_FALSE(reversed.HasInitLayout());
    CDib copy;
    copy = reversed;
    // Assignment copies the buffer as a block and builds a fresh top-down row table. Row 0 of the
    // copy starts with 0, while row 0 of the source points at painted row 4, which starts with 4 *
    // 31 = 124.
    EXPECT_NE(0, std::memcmp(copy.m_lpRows[0], reversed.m_lpRows[0], 9));
}

// A source with shorter lines than Init gives: the copy's bytes past what
// it holds are cleared, not left stale.
TEST(Dib, CopyOfShorterLinesClearsTheRest) {
    CDib src;
    ASSERT_EQ(1, src.Init(9, 5, 24, 300));
    Paint(src);
    // 9 pixels of 3 bytes fill 27 bytes; Init padded them to 28. The copy is laid out with 28
    // again.
    src.m_nLineBytes = 27;
    CDib dst;
    ASSERT_EQ(1, dst.Init(9, 5, 24, 300));
    std::memset(dst.m_lpBits, 0xA5, 5 * 28);
    dst = src;
    // The source block of 5 * 27 = 135 bytes arrives in one piece, not row by row, so the unfilled
    // bytes are the last five of the buffer, 135 to 139, and not one at the end of each row.
    EXPECT_EQ(0, std::memcmp(dst.m_lpBits, src.m_lpBits, 5 * 27));
    for (int i = 5 * 27; i < 5 * 28; ++i) EXPECT_EQ(0, dst.m_lpBits[i]) << i;
}

// A source whose geometry cannot be allocated: Copy answers 0, not 1.
TEST(Dib, CopyReportsAllocationFailure) {
    CDib src;
    ASSERT_EQ(1, src.Init(2, 2, 24, 300));
    // Only the fields are changed; the buffer still belongs to a 2 x 2 image. Copy must fail on
    // the claimed size before it reads any pixels.
    src.m_nWidth = 70000;
    src.m_nHeight = 70000;
    CDib dst;
    EXPECT_EQ(0, dst.Copy(&src));
    EXPECT_TRUE(dst.IsEmpty());
    ASSERT_EQ(1, dst.Init(3, 3, 8, 300));
    dst = src;
    EXPECT_TRUE(dst.IsEmpty());
    // Puts the true geometry back so that the fields fit the buffer again when src is destroyed.
    src.m_nWidth = 2;
    src.m_nHeight = 2;
}

TEST(Dib, CopyKeepsYUY2Kind) {
    CDib src;
    ASSERT_EQ(1, src.InitYUY2(6, 4, 16));
    Paint(src);
    CDib dst;
    ASSERT_EQ(1, dst.Copy(&src));
    EXPECT_EQ(2, dst.m_nKind);
    EXPECT_TRUE(SamePixels(src, dst));
}

TEST(Dib, CopyRegionFromClipsToBothImages) {
    CDib src;
    ASSERT_EQ(1, src.Init(20, 10, 8, 300));
    // Values run from 1 to 200 without repeats, so a copied pixel is never mistaken for the zeros
    // of a freshly initialised target.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) src.m_lpRows[y][x] = static_cast<unsigned char>(y * 20 + x + 1);

    // x = -5 skips the first five source columns.
    CDib dst;
    ASSERT_EQ(1, dst.Init(8, 8, 8, 300));
    // The right and bottom edges are exclusive. Of columns 2 to 11 the first five fall left of the
    // target, so columns 7 to 11 land in 0 to 4, and rows 1 to 3 land in 0 to 2.
    dst.CopyRegionFrom(src, tagRECT{2, 1, 12, 4}, -5, 0);
    EXPECT_EQ(src.m_lpRows[1][7], dst.m_lpRows[0][0]);
    EXPECT_EQ(src.m_lpRows[3][11], dst.m_lpRows[2][4]);
    EXPECT_EQ(0, dst.m_lpRows[0][5]);
    EXPECT_EQ(0, dst.m_lpRows[3][0]);

    // A region wider than the room to the right: only what fits.
    ASSERT_EQ(1, dst.Init(8, 8, 8, 300));
    // Target columns 5 to 7 take source columns 0 to 2, and the remaining seven columns are cut
    // off.
    dst.CopyRegionFrom(src, tagRECT{0, 0, 10, 2}, 5, 6);
    EXPECT_EQ(src.m_lpRows[0][0], dst.m_lpRows[6][5]);
    EXPECT_EQ(src.m_lpRows[1][2], dst.m_lpRows[7][7]);

    // A rectangle reaching outside the source reads nothing outside it.
    ASSERT_EQ(1, dst.Init(8, 8, 8, 300));
    // Clipping the rectangle does not shift the picture: source pixel (0, 0) lies 2 right and 1
    // down from the rectangle's corner, so it lands at column 2, row 1 of the target.
    dst.CopyRegionFrom(src, tagRECT{-2, -1, 30, 40}, 0, 0);
    EXPECT_EQ(0, dst.m_lpRows[0][0]);
    EXPECT_EQ(0, dst.m_lpRows[0][1]);
    EXPECT_EQ(src.m_lpRows[0][0], dst.m_lpRows[1][2]);
    EXPECT_EQ(src.m_lpRows[6][5], dst.m_lpRows[7][7]);

    // Different bit counts copy nothing.
    CDib color;
    ASSERT_EQ(1, color.Init(8, 8, 24, 300));
    color.CopyRegionFrom(src, tagRECT{0, 0, 8, 8}, 0, 0);
    for (int i = 0; i < 8 * color.m_nLineBytes; ++i) ASSERT_EQ(0, color.m_lpBits[i]);
}

TEST(Dib, CopyRegionFromOrsBinaryPixels) {
    CDib src;
    ASSERT_EQ(1, src.Init(16, 2, 1, 300));
    src.m_lpRows[0][0] = 0xF0;  // columns 0..3 black
    src.m_lpRows[0][1] = 0x01;  // column 15 black
    CDib dst;
    ASSERT_EQ(1, dst.Init(10, 1, 1, 300));
    dst.m_lpRows[0][0] = 0x01;  // column 7 black stays
    // Source column 1 lands in column 0, so black columns 1 to 3 become 0 to 2. Target column 7
    // meets a white source pixel and stays black, because bits are combined with OR. Source column
    // 15 would land in 14, past the width of 10.
    dst.CopyRegionFrom(src, tagRECT{1, 0, 16, 1}, 0, 0);
    EXPECT_TRUE(Bit(dst, 0));
    EXPECT_TRUE(Bit(dst, 2));
    EXPECT_FALSE(Bit(dst, 3));
    EXPECT_TRUE(Bit(dst, 7));
    EXPECT_FALSE(Bit(dst, 9));
    // Nothing written past the width.
    EXPECT_EQ(0, dst.m_lpRows[0][1] & 0x3F);

    ASSERT_EQ(1, dst.Init(10, 1, 1, 300));
    // The shift by seven makes the source bits straddle a byte boundary: columns 0 to 2 land in 7
    // to 9, and black column 3 would land in 10 and is dropped.
    dst.CopyRegionFrom(src, tagRECT{0, 0, 16, 1}, 7, 0);
    EXPECT_TRUE(Bit(dst, 7));
    EXPECT_TRUE(Bit(dst, 9));
    EXPECT_EQ(0, dst.m_lpRows[0][1] & 0x3F);
}

TEST(Dib, StatePredicates) {
    CDib none;
    EXPECT_FALSE(none.HasBuffer());
    EXPECT_FALSE(none.HasPixels());
    CDib noColumns;
    ASSERT_EQ(1, noColumns.Init(0, 5, 8, 300));
    // For a zero-width image the test only asks that the two predicates agree; HasPixels is the
    // one that tells whether there is anything to read.
    EXPECT_EQ(noColumns.HasBuffer(), !noColumns.IsEmpty());
    EXPECT_FALSE(noColumns.HasPixels());
    EXPECT_TRUE(noColumns.IsGray());
    CDib bits;
    ASSERT_EQ(1, bits.Init(3, 2, 1, 300));
    EXPECT_TRUE(bits.HasPixels());
    EXPECT_TRUE(bits.Is1Bit());
    EXPECT_FALSE(bits.IsGray());
}

TEST(Dib, AdoptPixelsMovesWithoutCopying) {
    CDib from;
    ASSERT_EQ(1, from.Init(7, 4, 8, 150));
    from.m_nYDpi = 120;
    from.m_nLightType = 3;
    from.m_lpRows[3][6] = 42;
    // Remembered so that the check after AdoptPixels can prove the buffer itself changed hands.
    // The target's former 2 x 2 color image is replaced, and the source is left empty.
    unsigned char* const bits = from.m_lpBits;
    CDib to;
    ASSERT_EQ(1, to.Init(2, 2, 24, 300));
    to.AdoptPixels(from);
    EXPECT_EQ(bits, to.m_lpBits);
    EXPECT_EQ(7, to.m_nWidth);
    EXPECT_EQ(4, to.m_nHeight);
    EXPECT_EQ(8, to.m_nBitCount);
    EXPECT_EQ(150, to.m_nXDpi);
    EXPECT_EQ(120, to.m_nYDpi);
    EXPECT_EQ(3, to.m_nLightType);
    EXPECT_EQ(42, to.m_lpRows[3][6]);
    EXPECT_TRUE(from.IsEmpty());
    // Adopting itself keeps the image.
    to.AdoptPixels(to);
    EXPECT_EQ(bits, to.m_lpBits);
    EXPECT_EQ(42, to.m_lpRows[3][6]);
}

TEST(RawImage, GetBincolorClamps) {
    CRawImage img;
    ASSERT_EQ(1, img.Init(10, 4, 1, 300));
    img.m_lpRows[3][0] = 0x80;
    bool black = false;
    // Takes x first, then y. Here -3 becomes column 0 and 8 becomes row 3, the one black pixel;
    // 100 in the next call becomes column 9.
    EXPECT_EQ(1, img.GetBincolor(-3, 8, &black));
    EXPECT_TRUE(black);
    EXPECT_EQ(1, img.GetBincolor(100, 0, &black));
    EXPECT_FALSE(black);
    EXPECT_EQ(1, img.GetBincolor(img.m_lpRows, -1, 3, &black));
    EXPECT_TRUE(black);
    EXPECT_EQ(0, img.GetBincolor(nullptr, 0, 0, &black));

    CRawImage gray;
    ASSERT_EQ(1, gray.Init(4, 4, 8, 300));
    black = true;
    // An image that is not binary is refused and the output is left untouched, so a caller must
    // check the result before using it.
    EXPECT_EQ(0, gray.GetBincolor(0, 0, &black));
    EXPECT_TRUE(black);
}

TEST(RawImage, SetpointcolorRowFirst) {
    CRawImage color;
    ASSERT_EQ(1, color.Init(4, 3, 24, 300));
    // Takes the row first, the reverse of GetBincolor. Row 2, column 1 starts at byte 3, and the
    // bytes are stored from the high end of the color value down: FF, 00, 00.
    EXPECT_EQ(1, color.Setpointcolor(2, 1, 0x00FF0000ul));
    EXPECT_EQ(255, color.m_lpRows[2][3]);
    EXPECT_EQ(0, color.m_lpRows[2][4]);
    EXPECT_EQ(0, color.m_lpRows[2][5]);
    EXPECT_EQ(1, color.Setpointcolor(0, 0, 0x00123456ul));
    EXPECT_EQ(0x12, color.m_lpRows[0][0]);
    EXPECT_EQ(0x34, color.m_lpRows[0][1]);
    EXPECT_EQ(0x56, color.m_lpRows[0][2]);
    EXPECT_EQ(1, color.Setpointcolor(3, 0, 0x00FFFFFFul));  // outside: unchanged

    CRawImage gray;
    ASSERT_EQ(1, gray.Init(4, 3, 8, 300));
    gray.m_lpRows[1][2] = 9;
    EXPECT_EQ(1, gray.Setpointcolor(1, 2, 0x00FF0000ul));
    EXPECT_EQ(0, gray.m_lpRows[1][2]);
    // The bool form is refused for a gray image, while the color form above accepts all three
    // depths used here.
    EXPECT_EQ(0, gray.Setpointcolor(1, 2, true));

    CRawImage bin;
    ASSERT_EQ(1, bin.Init(12, 2, 1, 300));
    EXPECT_EQ(1, bin.Setpointcolor(1, 9, true));
    EXPECT_TRUE(Bit(bin, 9, 1));
    EXPECT_EQ(1, bin.Setpointcolor(1, 9, false));
    EXPECT_FALSE(Bit(bin, 9, 1));
    EXPECT_EQ(1, bin.Setpointcolor(0, 0, 0x00FFFFFFul));
    EXPECT_FALSE(Bit(bin, 0, 0));
}

TEST(Dib, LoadAppliesResolutionRule) {
    pxtest::TempDir dir;
    // The horizontal density decides for both axes: 72 and 1300 are replaced by 300 x 300, even
    // where the vertical 96 would do alone, while 96 x 2000 is kept whole. m_bHasResolution is 1
    // in the replaced cases too.
    struct Case { int x, y, wantX, wantY; } cases[] = {{72, 72, 300, 300}, {96, 96, 96, 96}, {96, 2000, 96, 2000},
                                                       {1300, 96, 300, 300}};
    for (const Case& c : cases) {
        pxtest::JpegOptions options;
        options.xDensity = c.x;
        options.yDensity = c.y;
        const std::string path = dir.file("d.jpg");
        ASSERT_TRUE(pxtest::WriteFileBytes(path, pxtest::JpegBytes(pxtest::PatternPicture(8, 8, 3), options)));
        CRawImage img;
        ASSERT_EQ(0, img.Load(Wide(path).c_str()));
        EXPECT_EQ(c.wantX, img.m_nXDpi) << c.x << "/" << c.y;
        EXPECT_EQ(c.wantY, img.m_nYDpi) << c.x << "/" << c.y;
        EXPECT_EQ(1, img.m_bHasResolution);
        EXPECT_STREQ(Wide(path).c_str(), img.m_szPath);
    }
}

TEST(Dib, LoadStoresPathEvenOnFailure) {
    pxtest::TempDir dir;
    const std::wstring missing = Wide(dir.file("missing.jpg"));
    // A constructor whose load fails leaves the path empty, unlike a direct call to Load, which
    // stores the path and also discards the pixels held before.
    CRawImage img(missing.c_str());
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_EQ(0, img.m_szPath[0]);
    ASSERT_EQ(1, img.Init(4, 4, 8, 300));
    EXPECT_EQ(1, img.Load(missing.c_str()));
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_STREQ(missing.c_str(), img.m_szPath);

    // Long paths are stored cut to 255 characters.
    const std::wstring longPath(400, L'a');
    EXPECT_EQ(1, img.Load(longPath.c_str()));
    EXPECT_EQ(255u, std::wcslen(img.m_szPath));
}

TEST(Dib, LoadAndSaveByUtf8Path) {
    pxtest::TempDir dir;
    const std::string path = dir.file("\xe4\xb8\xad.jpg");  // U+4E2D
    CRawImage img;
    ASSERT_EQ(1, img.Init(16, 8, 8, 300));
    Paint(img);
    ASSERT_EQ(1, img.Save(path.c_str(), 0));
    CRawImage back;
    ASSERT_EQ(0, back.Load(path.c_str()));
    EXPECT_EQ(16, back.m_nWidth);
    EXPECT_EQ(8, back.m_nBitCount);
    // The character five from the end stands just before ".jpg". Finding U+4E2D there shows that
    // the three UTF-8 bytes were decoded into one wide character.
    EXPECT_EQ(0x4E2D, back.m_szPath[std::wcslen(back.m_szPath) - 5]);
}

TEST(Dib, FixedAnswersOfTheUnusedEntries) {
    CDib img;
    EXPECT_EQ(1, img.LoadThumbnail(L"/x.jpg", 10, 10));
    EXPECT_EQ(0, CDib::GetPageCount(L"/x.pdf"));
    int a = 7, b = 7, c = 7, d = 7, e = 7, f = 7;
    EXPECT_EQ(1, CDib::ReadImageInfo(L"/x.jpg", a, b, c, d, e, f));
    EXPECT_EQ(7, a + b + c + d + e + f - 35);
}
