// The binarisation dispatcher, the strip form and the image facades.
#include <string.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "image/binarise/AutoBright.h"
#include "image/binarise/BlockBinary.h"
#include "image/binarise/ConThld.h"
#include "image/binarise/FuzzBinary.h"
#include "image/binarise/GrayToBinary.h"
#include "image/binarise/Niblack.h"
#include "image/binarise/Otsu.h"
#include "image/binarise/Sauvola.h"
#include "image/binarise/StrokeBinary.h"
#include "image/binarise/Willner.h"
#include "image/core/RawImage.h"
#include "support/BinarImages.h"
#include "support/Paint.h"

using binartest::BitRows;
using binartest::GrayRows;
using pxtest::BlackAt;
using pxtest::GrayImage;

namespace {

// Sums BlackAt over the pixels, so an image without rows or columns counts 0. The tests use a
// count of 0 to check that a destination was cleared to white.
int CountBlack(const CRawImage& img) {
    int n = 0;
    for (int y = 0; y < img.m_nHeight; ++y)
        for (int x = 0; x < img.m_nWidth; ++x) n += BlackAt(img, x, y);
    return n;
}

// The page's gray buffer holds w entries per row with no padding, hence the index y * w + x; the
// cast widens y before the multiplication.
CRawImage TextImage(int w, int h) {
    const binartest::TextPage page = binartest::DrawTextPage(w, h, 5);
    return GrayImage(w, h, [&](int x, int y) { return page.gray[static_cast<size_t>(y) * w + x]; });
}

// Runs the dispatcher itself, as opposed to RunNamedBinariser, and hands back its return value.
// The method has to be set before ProcessTo. What dst holds beforehand matters to some tests, so
// it is passed through untouched.
int Binarize(CRawImage& src, CRawImage& dst, int method) {
    CGrayToBinary op(&src);
    op.SetMethod(method);
    return op.ProcessTo(&dst);
}

// Works for each binariser that has this pair of setters and returns it so that the next call can
// be chained. The output size comes from out, not from src, so the caller must create out with the
// source's dimensions. CConThld names its setters differently and is fed by hand in case 1.
template <typename B>
B& Fed(B& b, CRawImage& src, BitRows& out) {
    b.SetGrayImgBuf(src.m_nWidth, src.m_nHeight, src.m_lpRows);
    b.SetBzImgBuf(out.width(), out.height(), out.rows());
    return b;
}

// What each method number names, written out as its own call sequence.
int RunNamedBinariser(int method, CRawImage& src, BitRows& out) {
    // The value returned is what the dispatcher should report, not always what the binariser said.
    // Cases 0, 3, 7, 9, 10 and 11 drop the binariser's own result and give 1, cases 1, 2, 5 and 6
    // reduce it to 0 or 1, and case 8 passes it on as it is.
    switch (method) {
    case 0: {
        CAutoBright b;
        // CAutoBright also has a Binarize with a different rule, so the two are not
        // interchangeable; method 0 is the histogram walk of Binarize1.
        Fed(b, src, out).Binarize1();
        return 1;
    }
    case 1: {
        CConThld b;
        b.SetInImgBuf(src.m_nWidth, src.m_nHeight, src.m_lpRows);
        b.SetOutImgBuf(out.width(), out.height(), out.rows());
        b.SetProMode(0);
        return b.Binarize() != 0;
    }
    case 2: {
        CImgPro b;
        // Mode 0 has to be set before the run: once CImgPro has binarised, its mode reads 1 and a
        // further Binarize leaves the output as it was.
        Fed(b, src, out).SetProMode(0);
        return b.Binarize(4, 20.0f) != 0;
    }
    case 3: {
        CNiblackBinary b;
        // SetThreshold needs both buffers, so it follows Fed, and it flattens the background of
        // the binariser's own copy. Leaving it out would threshold the raw gray levels and give a
        // different image.
        Fed(b, src, out).SetThreshold();
        b.Binarize();
        return 1;
    }
    // Method 4 runs no binariser. The comparison with the dispatcher's white image therefore rests
    // on a new BitRows being white.
    case 4:
        return 1;
    case 5: {
        CFuzz b;
        return Fed(b, src, out).Binarize() != 0;
    }
    case 6: {
        CBlockBinary b;
        return Fed(b, src, out).Binarize() != 0;
    }
    case 7: {
        COtsu b;
        // The flattening matters to the result: with bright highlights on the paper, plain Otsu
        // can split paper from highlights instead of ink from paper.
        Fed(b, src, out).SetThreshold();
        b.Binarize();
        return 1;
    }
    case 8: {
        CSauvolaBinary b;
        return Fed(b, src, out).Binarize();
    }
    case 9: {
        CNiblackBinaryLab b;
        Fed(b, src, out).Binarize();
        return 1;
    }
    case 10: {
        CNiblackBinaryLayout b;
        Fed(b, src, out).Binarize();
        return 1;
    }
    case 11: {
        CWillnerBinary b;
        Fed(b, src, out).Binarize();
        return 1;
    }
    }
    // The dispatcher answers unknown numbers with 0, so -1 cannot be mistaken for one of its
    // results if a method is added to the loop but not to this switch.
    return -1;
}

// The format and size are compared first, so an image left gray counts as different and the pixel
// loop stays inside both images.
bool SameAs(const CRawImage& img, const BitRows& bits) {
    if (img.m_nBitCount != 1 || img.m_nWidth != bits.width() || img.m_nHeight != bits.height()) return false;
    for (int y = 0; y < img.m_nHeight; ++y)
        for (int x = 0; x < img.m_nWidth; ++x)
            if (BlackAt(img, x, y) != bits.black(x, y)) return false;
    return true;
}

}  // namespace

// Each method runs three ways: directly, through the dispatcher into a new image, and through the
// dispatcher onto its own source. Both the return values and the pixels have to agree. The direct
// results are kept for the pairwise comparison at the end.
TEST(BinarDispatch, EachMethodRunsTheBinariserItNames) {
    // The text page with grain, a dark band and faint strokes, on which the
    // methods' outputs differ from one another.
    const binartest::TextPage page = binartest::DrawTextPage(160, 120, 5);
    uint32_t state = 11;
    CRawImage text = GrayImage(160, 120, [&](int x, int y) {
        int v = page.gray[static_cast<size_t>(y) * 160 + x];
        if (y >= 60 && y < 80) v -= 90;                       // a dark band
        if (x < 40 && page.stroke[static_cast<size_t>(y) * 160 + x]) v += 80;  // faint strokes
        // The remainder is 0 to 40, so the grain shifts a level by -20 to 20.
        v += static_cast<int>(binartest::NextRandom(state) % 41) - 20;
        // Without the clamp a level could wrap when stored in 8 bits: 250 + 20 = 270 would become
        // 14, a nearly black speck on bright paper.
        return std::min(std::max(v, 0), 255);
    });
    std::vector<BitRows> direct;
    for (int m = 0; m <= 11; ++m) {
        direct.emplace_back(text.m_nWidth, text.m_nHeight);
        // The direct run gets its own copy, so nothing it does to its source can reach the
        // dispatcher runs, which start from text.
        CRawImage src = text;
        const int expected = RunNamedBinariser(m, src, direct.back());
        CRawImage dst;
        EXPECT_EQ(expected, Binarize(text, dst, m)) << "method " << m;
        EXPECT_TRUE(SameAs(dst, direct.back())) << "method " << m;
        // Into the source itself the answer is the method's too.
        CRawImage self = text;
        CGrayToBinary op(&self);
        op.SetMethod(m);
        EXPECT_EQ(expected, op.ProcessTo(&self)) << "method " << m;
        EXPECT_TRUE(SameAs(self, direct.back())) << "method " << m;
    }
    // The page tells the methods apart, so two swapped would show.
    for (int a = 0; a <= 11; ++a)
        for (int b = a + 1; b <= 11; ++b)
            EXPECT_FALSE(direct[a] == direct[b]) << "methods " << a << " and " << b << " agree";
}

// Only the return value tells method 4 from an unknown number. In both cases the destination
// becomes a 1-bit image of the source's size with nothing black.
TEST(BinarDispatch, NoneAndUnknownMethodsLeaveWhiteImages) {
    struct Case {
        int method, result;
    } cases[] = {{4, 1}, {12, 0}, {-1, 0}, {1000, 0}};
    CRawImage src = pxtest::NoiseGray(40, 30);
    for (const Case& c : cases) {
        CRawImage dst;
        EXPECT_EQ(c.result, Binarize(src, dst, c.method)) << c.method;
        ASSERT_EQ(1, dst.m_nBitCount);
        ASSERT_EQ(40, dst.m_nWidth);
        ASSERT_EQ(30, dst.m_nHeight);
        EXPECT_EQ(0, CountBlack(dst)) << c.method;
    }
}

TEST(BinarDispatch, WhichBinariserResultsCount) {
    // An image without columns: the Niblack forms and the integral mean
    // fail, yet the dispatcher reports 1; the background-surface result is
    // passed through.
    CRawImage empty;
    // With 8 bits per pixel this still passes as a gray source and reaches the binarisers, unlike
    // the default-constructed image in OnlyGraySourcesAreTaken.
    ASSERT_EQ(1, empty.Init(0, 5, 8, 300));
    struct Case {
        int method, result;
    } cases[] = {{3, 1}, {9, 1}, {10, 1}, {11, 1}, {8, 0}, {6, 1}, {0, 1}};
    for (const Case& c : cases) {
        CRawImage dst;
        EXPECT_EQ(c.result, Binarize(empty, dst, c.method)) << c.method;
    }

    // 4 rows: the two-window form refuses (2), the dispatcher still says 1;
    // the layout form answers 0 on success, also reported as 1.
    CRawImage low = pxtest::NoiseGray(50, 4);
    CRawImage dst;
    EXPECT_EQ(1, Binarize(low, dst, 9));
    // As the return value hides the refusal, the white image is the only sign of it here.
    EXPECT_EQ(0, CountBlack(dst));
    CRawImage text = TextImage(120, 90);
    for (int m : {8, 10}) EXPECT_EQ(1, Binarize(text, dst, m)) << m;
}

TEST(BinarDispatch, OnlyGraySourcesAreTaken) {
    CRawImage colour = pxtest::NoiseColor(20, 10);
    CRawImage binary = pxtest::NoiseBinary(20, 10);
    for (CRawImage* src : {&colour, &binary}) {
        // The destination differs from the sources in size and depth, so setting it up before the
        // source is checked would show in the comparison.
        CRawImage dst = pxtest::NoiseGray(7, 3);
        const CRawImage before = dst;
        EXPECT_EQ(0, Binarize(*src, dst, 6));
        EXPECT_TRUE(pxtest::SamePixels(before, dst));
        CGrayToBinaryBlock block(src);
        block.SetParam(2, 6);
        EXPECT_EQ(0, block.ProcessTo(&dst));
        EXPECT_TRUE(pxtest::SamePixels(before, dst));
    }
    // A source with no image at all is turned away as well, and the destination stays empty
    // instead of becoming a white image.
    CRawImage none;
    CRawImage dst;
    EXPECT_EQ(0, Binarize(none, dst, 6));
    EXPECT_TRUE(dst.IsEmpty());
}

TEST(BinarDispatch, DestinationResolution) {
    CRawImage src = pxtest::NoiseGray(30, 20, 3);
    // The two resolutions differ on purpose: a new destination takes the horizontal 200 for both
    // directions, and the source's 400 is not carried over.
    src.m_nXDpi = 200;
    src.m_nYDpi = 400;
    CRawImage fresh;
    Binarize(src, fresh, 6);
    EXPECT_EQ(200, fresh.m_nXDpi);
    EXPECT_EQ(200, fresh.m_nYDpi);

    // This destination already is a 1-bit image of the right size, so it keeps its own 150 and
    // 170. Its 5 x 20 = 100 black pixels must still go, and method 4 adds none, so a pixel found
    // black later would be an old one.
    CRawImage kept = pxtest::BinaryImage(30, 20, [](int x, int) { return x < 5; }, 150);
    kept.m_nYDpi = 170;
    Binarize(src, kept, 4);
    EXPECT_EQ(150, kept.m_nXDpi);
    EXPECT_EQ(170, kept.m_nYDpi);
    EXPECT_EQ(0, CountBlack(kept));  // cleared
}

TEST(BinarDispatch, InPlaceAndFacades) {
    CRawImage text = TextImage(120, 90);
    CRawImage expected;
    ASSERT_EQ(1, Binarize(text, expected, 6));

    CRawImage inPlace = text;
    // A null destination makes the image replace itself with its binarised form.
    EXPECT_EQ(1, inPlace.GrayToBinary(nullptr, 6));
    EXPECT_TRUE(pxtest::SamePixels(expected, inPlace)) << pxtest::FirstDifference(expected, inPlace);

    CRawImage viaFacade;
    EXPECT_EQ(1, text.GrayToBinary(&viaFacade, 6));
    EXPECT_TRUE(pxtest::SamePixels(expected, viaFacade));

    // The facade says 1 whatever happens; an unknown method in place leaves
    // a white 1-bit image, a colour image is left alone.
    CRawImage blank = text;
    EXPECT_EQ(1, blank.GrayToBinary(nullptr, 12));
    EXPECT_EQ(1, blank.m_nBitCount);
    EXPECT_EQ(0, CountBlack(blank));
    CRawImage colour = pxtest::NoiseColor(10, 10);
    const CRawImage before = colour;
    // For a colour source ProcessTo returns 0 but the facade returns 1, so a caller who needs to
    // know whether the conversion took place has to look at m_nBitCount.
    EXPECT_EQ(1, colour.GrayToBinary(nullptr, 6));
    EXPECT_TRUE(pxtest::SamePixels(before, colour));

    // The same image as source and destination works like in place.
    CRawImage self = text;
    CGrayToBinary op(&self);
    op.SetMethod(6);
    EXPECT_EQ(1, op.ProcessTo(&self));
    EXPECT_TRUE(pxtest::SamePixels(expected, self));
}

TEST(BinarStrips, ThreeStripsLeaveTheRemainderWhite) {
    // Method 0 turns each 33-column strip of a black image all black.
    CRawImage src = GrayImage(100, 50, 0);
    CRawImage dst;
    CGrayToBinaryBlock op(&src);
    // The strip count comes first, then the method. The strip width is the integer quotient 100 /
    // 3 = 33, so the strips cover columns 0 to 98 and column 99 belongs to none.
    op.SetParam(3, 0);
    ASSERT_EQ(1, op.ProcessTo(&dst));
    ASSERT_EQ(100, dst.m_nWidth);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(x < 99, BlackAt(dst, x, y)) << x << "," << y;

    // Each strip is binarised alone: method 6's border rows and the border
    // columns of every strip follow from the strip, not the whole image.
    CRawImage text = TextImage(100, 60);
    // Assigning a new object switches the source to text; the strip count and method are then set
    // afresh.
    op = CGrayToBinaryBlock(&text);
    op.SetParam(3, 6);
    ASSERT_EQ(1, op.ProcessTo(&dst));
    for (int i = 0; i < 3; ++i) {
        CRawImage strip, alone;
        // The right edge is exclusive: strip 2 runs from column 66 up to, but not including, 99.
        text.Crop(&strip, tagRECT{33 * i, 0, 33 * i + 33, 60});
        strip.GrayToBinary(&alone, 6);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 33; ++x) ASSERT_EQ(BlackAt(alone, x, y), BlackAt(dst, 33 * i + x, y));
    }

    // No strips: failure, white; more strips than columns: nothing binarised.
    op.SetParam(0, 6);
    // dst still holds the output of the previous run, so the count also shows that a failing call
    // clears it.
    EXPECT_EQ(0, op.ProcessTo(&dst));
    EXPECT_EQ(0, CountBlack(dst));
    // 100 / 101 gives a strip width of 0. Unlike a strip count of 0 this is reported as success,
    // although the image stays white.
    op.SetParam(101, 0);
    EXPECT_EQ(1, op.ProcessTo(&dst));
    EXPECT_EQ(0, CountBlack(dst));
}

TEST(BinarStrips, OneStripEqualsTheWholeImageForEveryMethod) {
    CRawImage text = TextImage(120, 90);
    // The range goes one past the valid numbers at both ends, so unknown methods are compared too;
    // both facades return 1 for them.
    for (int m = -1; m <= 12; ++m) {
        CRawImage whole, strips;
        EXPECT_EQ(1, text.GrayToBinary(&whole, m));
        EXPECT_EQ(1, text.GrayToBinaryBlock(&strips, 1, m));
        EXPECT_TRUE(pxtest::SamePixels(whole, strips)) << m << ": " << pxtest::FirstDifference(whole, strips);
    }
    CRawImage inPlace = text, expected;
    text.GrayToBinaryBlock(&expected, 2, 6);
    EXPECT_EQ(1, inPlace.GrayToBinaryBlock(nullptr, 2, 6));
    EXPECT_TRUE(pxtest::SamePixels(expected, inPlace));
}

TEST(BinarDispatch, EveryMethodOnDegenerateShapes) {
    // Exact-length rows: reading past a row end is caught under
    // AddressSanitizer. The padded image gives the same result whatever
    // its padding holds.
    struct Shape {
        // A value of -1 selects the varying pattern instead of a uniform level. The 12 x 900 shape
        // is one for which the lab form's small window (109) exceeds its large one (5), so it
        // refuses.
        int width, height, value;
    } shapes[] = {{40, 30, 128}, {40, 30, 0}, {1, 40, -1}, {40, 1, -1}, {1, 1, 90}, {12, 900, -1}, {7, 7, -1}};
    for (const Shape& s : shapes) {
        // For example, pixel (3, 2) gets 111 + 22 = 133 in the pattern.
        auto paint = [&](int x, int y) { return s.value >= 0 ? s.value : (x * 37 + y * 11) % 256; };
        GrayRows rows = GrayRows::Painted(s.width, s.height, paint);
        CRawImage padded = GrayImage(s.width, s.height, [&](int x, int y) { return static_cast<uint8_t>(paint(x, y)); });
        for (int y = 0; y < s.height; ++y)
            for (int i = s.width; i < padded.m_nLineBytes; ++i) padded.m_lpRows[y][i] = 0xA5;
        for (int m = 0; m <= 11; ++m) {
            BitRows out(s.width, s.height);
            // BinarizeRows works on bare rows without a CRawImage, so its result and pixels serve
            // as the reference for the padded image that goes through ProcessTo.
            const int r = CGrayToBinary::BinarizeRows(m, s.width, s.height, rows.rows(), out.rows());
            CRawImage dst;
            EXPECT_EQ(r, Binarize(padded, dst, m)) << m;
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    ASSERT_EQ(out.black(x, y), BlackAt(dst, x, y)) << "method " << m << " " << s.width << "x" << s.height;
        }
    }
}

TEST(BinarDispatch, TextPageKeepsStrokesAndCleanPaper) {
    // Strokes 2 or 3 pixels wide, 120 levels below paper that a shadow
    // darkens by 24 levels per 16 pixels. The paper judged is the paper not
    // touching a stroke: its edge pixels are shared with the 3 x 3 smoothing.
    const binartest::TextPage page = binartest::DrawTextPage(400, 240, 7);
    CRawImage src = GrayImage(page.width, page.height, [&](int x, int y) { return page.gray[y * page.width + x]; });
    for (int m : {6, 8}) {
        CRawImage dst;
        ASSERT_EQ(1, src.GrayToBinary(&dst, m));
        // Stroke numbers start at 1 and 0 marks paper, so the vectors have one extra entry and
        // index 0 stays unused.
        std::vector<int> pixels(page.strokes + 1), black(page.strokes + 1);
        int paper = 0, white = 0;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                const int id = page.stroke[y * page.width + x];
                if (id) {
                    ++pixels[id];
                    black[id] += BlackAt(dst, x, y);
                    continue;
                }
                bool touches = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        // The bounds are tested before the lookup, so paper at the image edge does
                        // not index outside the stroke map.
                        if (xx >= 0 && yy >= 0 && xx < page.width && yy < page.height && page.stroke[yy * page.width + xx])
                            touches = true;
                    }
                if (touches) continue;
                ++paper;
                white += !BlackAt(dst, x, y);
            }
        for (int id = 1; id <= page.strokes; ++id) {
            if (pixels[id]) {
                // At least 90 % of each stroke must be black, in integers: 50 pixels need 45, as
                // 450 >= 450. Judging strokes one by one keeps a lost stroke from being hidden by
                // the others.
                EXPECT_GE(10 * black[id], 9 * pixels[id]) << "method " << m << " stroke " << id;
            }
        }
        EXPECT_GE(100.0 * white, 99.0 * paper) << "method " << m;
    }
}
