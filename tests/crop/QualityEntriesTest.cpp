// Quality measures and text direction on caller data through the exported
// entries: refusals, the buffer layouts, the scale steps of the skew and the
// glare rectangle's rules against the guide.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "cardfind/DetectDirectNew.h"
#include "cardfind/EvaluateBinary.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"
#include "image/geometry/ImageScale.h"
#include "image/measures/RegionGradient.h"
#include "image/measures/SkewEstimation.h"
#include "support/MeasuresDraw.h"
#include "support/Paint.h"

namespace {

// The gradient region, the guide and the loaded frame are held inside the library between calls.
// Without a reset on both sides, a test could pass or fail on what another one had set.
class QualityEntriesTest : public ::testing::Test {
protected:
    void SetUp() override { ImageProcessResetState(); }
    void TearDown() override { ImageProcessResetState(); }
};

// Rows packed one after another with the given stride.
std::vector<unsigned char> Pack(const CRawImage& image, int stride) {
    // The stride must be at least the row's bytes, or rows would overwrite each other and the last
    // would run past the end. Padding stays zero. Pixels count as one byte each unless the image
    // is 24-bit, so a 1-bit image does not belong here.
    std::vector<unsigned char> out(static_cast<size_t>(stride) * image.m_nHeight);
    const int bytes = image.m_nBitCount == 24 ? 3 * image.m_nWidth : image.m_nWidth;
    for (int y = 0; y < image.m_nHeight; ++y)
        std::copy(image.m_lpRows[y], image.m_lpRows[y] + bytes, out.begin() + static_cast<ptrdiff_t>(y) * stride);
    return out;
}

// The table points into the image's own rows, so the image must outlive it and must not be
// reallocated while the table is in use.
std::vector<unsigned char*> RowTable(CRawImage& image) {
    return std::vector<unsigned char*>(image.m_lpRows, image.m_lpRows + image.m_nHeight);
}

TEST_F(QualityEntriesTest, UnusableBuffersAreRefusedBeforeAnyRowIsRead) {
    // A single byte stands in for buffers described as up to 100 x 100, so an entry that read
    // pixels before checking would leave the memory it was given.
    unsigned char one = 0;
    unsigned char* rows[1] = {&one};
    unsigned char* nullRows[2] = {&one, nullptr};
    // A usable region is set first, so that the zeros below come from the buffer checks and not
    // from a missing region.
    IPSetGradientRegion(0, 0, 50, 50);
    const struct {
        unsigned char* buffer;
        unsigned char** table;
        int width, height, bits;
    } cases[] = {{nullptr, nullptr, 100, 100, 8}, {&one, rows, 0, 1, 8},   {&one, rows, 1, -3, 8},
                 {&one, rows, 100, 100, 32},      {&one, rows, 100, 100, 0}, {&one, nullRows, 1, 2, 8}};
    for (const auto& c : cases) {
        const int bits = c.bits;
        // The case with a null second row concerns entries that take a row table. The flat-buffer
        // entries are skipped: for them 1 x 2 pixels is a valid size and they would read a second
        // byte that does not exist.
        if (c.table != nullRows) {
            EXPECT_EQ(IPGetRegionGradient(c.buffer, c.width, c.height, bits, 0), 0);
        }
        // A refused call still writes its output: the preset 9 must become 0.
        float angle = 9.0f;
        EXPECT_EQ(IPSkewImage(c.table, c.width, c.height, bits, angle, 6), 0);
        EXPECT_EQ(angle, 0.0f);
        EXPECT_EQ(IPEvaluateBinary(c.table, c.width, c.height, bits, 6), -1);
        int direction = 7;
        if (c.table != nullRows) {
            EXPECT_EQ(IPJudgeTextDirect(c.buffer, c.width, c.height, bits, 1, direction), 0);
        }
        EXPECT_EQ(direction, c.table == nullRows ? 7 : 0);
    }
    // A 1-bit buffer is no gray for the sharpness measure.
    EXPECT_EQ(IPGetRegionGradient(&one, 100, 100, 1, 0), 0);
    // Kinds outside 1 to 3 answer at once: the single byte is never read.
    int direction = 5;
    // The answer here is 1, not the 0 of a refusal, with direction 0.
    EXPECT_EQ(IPJudgeTextDirect(&one, 1000, 1000, 8, 4, direction), 1);
    EXPECT_EQ(direction, 0);
}

TEST_F(QualityEntriesTest, SharpnessReadsUnpaddedGrayAndPaddedColourRows) {
    CRawImage gray;
    pxtest::RandomGray(gray, 101, 60, 11);
    IPSetGradientRegion(3, 4, 90, 55);
    CCalRegionGradient reference;
    // 101 bytes per row, not the 104 of a padded line.
    std::vector<unsigned char> packed = Pack(gray, 101);
    // Measure 17 is outside the range 0 to 4 used elsewhere, yet it gives a positive value like
    // the others, and the entry must pass it on unchanged.
    for (int measure : {0, 1, 2, 3, 4, 17}) {
        const int expected = reference.GetRegionGradient(gray, tagRECT{3, 4, 90, 55}, measure);
        EXPECT_GT(expected, 0) << measure;
        EXPECT_EQ(IPGetRegionGradient(packed.data(), 101, 60, 8, measure), expected) << measure;
    }
    // Measure 0 by hand: the mean of dx^2 + dy^2 of forward differences.
    int64_t sum = 0;
    // Right and bottom are exclusive, and each pixel needs a neighbour to the right and below
    // inside the region. Of 87 columns and 51 rows, 86 and 50 remain, which is the divisor below.
    for (int y = 4; y < 54; ++y)
        for (int x = 3; x < 89; ++x) {
            const int dx = gray.m_lpRows[y][x + 1] - gray.m_lpRows[y][x];
            const int dy = gray.m_lpRows[y + 1][x] - gray.m_lpRows[y][x];
            sum += dx * dx + dy * dy;
        }
    // The entry answers in whole numbers, so it may differ from the exact mean by up to 1.
    EXPECT_NEAR(IPGetRegionGradient(packed.data(), 101, 60, 8, 0), static_cast<double>(sum) / (86 * 50), 1.0);

    // 24-bit rows keep their padding (304 bytes for 101 pixels).
    CRawImage colour = pxtest::ColorImage(101, 60, [&](int x, int y) {
        // The three channels differ, so the result matches the reference only if the entry weights
        // them into gray in the same way.
        const uint8_t v = gray.m_lpRows[y][x];
        return pxtest::BGR{v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2)};
    });
    CRawImage colourGray;
    colour.TrueColorToGray(&colourGray, -1);
    // 101 pixels take 303 bytes, padded to 304, the next multiple of four.
    std::vector<unsigned char> padded = Pack(colour, 304);
    EXPECT_EQ(IPGetRegionGradient(padded.data(), 101, 60, 24, 0),
              reference.GetRegionGradient(colourGray, tagRECT{3, 4, 90, 55}, 0));
}

TEST_F(QualityEntriesTest, RegionsTwoPixelsWideOrHighMeasureZero) {
    CRawImage gray;
    pxtest::RandomGray(gray, 64, 64, 3);
    std::vector<unsigned char> packed = Pack(gray, 64);
    // IPGetRegionGradientEx takes no buffer and measures the loaded frame, so the same pixels are
    // loaded once for it.
    IPLoadImageData(gray.m_lpBits, 64, 64, 8);
    for (const tagRECT r : {tagRECT{10, 10, 12, 40}, tagRECT{10, 10, 40, 12}}) {
        IPSetGradientRegion(r.left, r.top, r.right, r.bottom);
        for (int measure = 0; measure <= 4; ++measure) {
            EXPECT_EQ(IPGetRegionGradient(packed.data(), 64, 64, 8, measure), 0) << measure;
            EXPECT_EQ(IPGetRegionGradientEx(measure), 0) << measure;
        }
    }
    // Three pixels each way is the smallest square that measures more than zero.
    IPSetGradientRegion(10, 10, 13, 13);
    EXPECT_GT(IPGetRegionGradient(packed.data(), 64, 64, 8, 0), 0);
}

// Lines of 32 x 24 character blocks whose tops rise to the right by the
// angle (radians): large enough to stay characters at a quarter size.
void DrawSkewedPage(CRawImage& page, int width, int height, double angle) {
    CRawImage binary;
    pxtest::MakeBinary(binary, width, height);
    // The 150 pixels kept free at the bottom hold the block's 32 and the drop of lines that slope
    // down: at -0.04 on a 900-pixel page that is about 33 more.
    for (int top0 = 120; top0 + 150 < height; top0 += 90)
        for (int x = 60; x + 84 < width; x += 40) {
            // Rows grow downwards, so subtracting makes a positive angle rise to the right.
            const int top = top0 - static_cast<int>(lround(x * tan(angle)));
            pxtest::FillBinaryRect(binary, x, top, x + 24, top + 32);
        }
    binary.BinToGray(&page);
}

// The angle of the word-line skew on the binarised page, scaled as the
// entry scales it.
double ExpectedSkew(CRawImage& page, int method, double factor) {
    CRawImage binary, scaled;
    // Binarising comes before scaling. The other order would threshold averaged grays and give
    // other pixels, and the exact comparison with the entry would no longer hold.
    page.GrayToBinary(&binary, method);
    if (factor != 1.0) {
        EXPECT_TRUE(CImageScale::ImageScale(&binary, &scaled, factor, factor, true));
        binary = scaled;
    }
    double angle = 0;
    CSkewCalculate().CalculateSkew(binary, angle);
    return angle;
}

TEST_F(QualityEntriesTest, SkewWorksOnTheScaledBinaryPage) {
    // The page is halved or quartered as it grows. At a quarter, the 24 x 32 blocks are still 6 x
    // 8 pixels.
    const struct {
        int width, height;
        double factor;
    } cases[] = {{1000, 1000, 1.0}, {1500, 1000, 0.5}, {2000, 2000, 0.25}};
    for (const auto& c : cases) {
        CRawImage page;
        DrawSkewedPage(page, c.width, c.height, 0.03);
        std::vector<unsigned char*> rows = RowTable(page);
        float angle = 0;
        EXPECT_EQ(IPSkewImage(rows.data(), c.width, c.height, 8, angle, 6), 0);
        EXPECT_FLOAT_EQ(angle, static_cast<float>(ExpectedSkew(page, 6, c.factor))) << c.width;
        // The reference uses the same skew code as the entry, so this compares with the angle
        // drawn, which neither of them knows.
        EXPECT_NEAR(angle, 0.03, 0.01) << c.width;
    }
    // A 24-bit page is turned to gray first; a 1-bit page is used as it is.
    CRawImage page;
    DrawSkewedPage(page, 900, 700, -0.04);
    CRawImage colour;
    page.GrayToTrueColor(&colour);
    std::vector<unsigned char*> rows = RowTable(colour);
    float angle = 0;
    IPSkewImage(rows.data(), 900, 700, 24, angle, 6);
    EXPECT_FLOAT_EQ(angle, static_cast<float>(ExpectedSkew(page, 6, 1.0)));
    CRawImage binary;
    page.GrayToBinary(&binary, 6);
    rows = RowTable(binary);
    IPSkewImage(rows.data(), 900, 700, 1, angle, 6);
    EXPECT_NEAR(angle, -0.04, 0.01);
}

TEST_F(QualityEntriesTest, BinarisationVerdictIsTheEvaluators) {
    CRawImage page;
    pxtest::DrawTextPage(page, 800, 600, 5);
    std::vector<unsigned char*> rows = RowTable(page);
    for (int method : {3, 6, 10}) {
        // The evaluator gets its own copy, so whatever it does to its image, the row table still
        // shows the page as drawn.
        CRawImage copy(page);
        EXPECT_EQ(IPEvaluateBinary(rows.data(), 800, 600, 8, method), CEvaluateBinary().Evaluelate(copy, method))
            << method;
    }
    EXPECT_EQ(IPEvaluateBinary(nullptr, 800, 600, 8, 6), -1);
}

// ---- Glare over the guide ----

class LightspotTest : public QualityEntriesTest {
protected:
    void SetUp() override {
        // The reset has to come first; after the load it would drop the frame again.
        QualityEntriesTest::SetUp();
        frame = pxtest::GrayImage(1280, 720, 100);
        pxtest::FillGray(frame, 600, 300, 640, 340, 255);
        IPLoadImageData(frame.m_lpBits, 1280, 720, 8);
        // The guide is the middle half of the frame each way, 320 to 960 and 180 to 540, and the
        // bright square of 40 pixels lies inside it.
        IPSetROI(320, 180, 960, 540);
    }
    // The entry writes the glare rectangle back into its four arguments. Taking the rectangle by
    // value keeps the caller's own unchanged; the result is handed out through spot.
    int Detect(tagRECT r, tagRECT* spot = nullptr) {
        const int answer = IPDetectLightspot(r.left, r.top, r.right, r.bottom);
        if (spot) *spot = r;
        return answer;
    }
    CRawImage frame;
};

TEST_F(LightspotTest, CallerRectangleMustHoldTheGuide) {
    tagRECT spot{};
    EXPECT_EQ(Detect(tagRECT{320, 180, 960, 540}, &spot), 1);
    EXPECT_EQ(spot.left, 600);
    EXPECT_EQ(spot.top, 300);
    EXPECT_EQ(spot.right, 640);
    EXPECT_EQ(spot.bottom, 340);
    // The first four each miss the guide by one pixel on one side, the fifth starts outside the
    // frame and the last has left and right swapped. A refusal leaves the arguments as they were.
    for (const tagRECT r : {tagRECT{321, 180, 960, 540}, tagRECT{320, 181, 960, 540}, tagRECT{320, 180, 959, 540},
                            tagRECT{320, 180, 960, 539}, tagRECT{-1, 0, 1280, 720}, tagRECT{500, 500, 400, 600}}) {
        tagRECT out = r;
        EXPECT_EQ(Detect(r, &out), -1) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_EQ(out.left, r.left);
        EXPECT_EQ(out.right, r.right);
    }
    // No spot at all.
    pxtest::FillGray(frame, 600, 300, 640, 340, 100);
    // The spot was painted over in the test's image, so the frame is loaded again before asking.
    IPLoadImageData(frame.m_lpBits, 1280, 720, 8);
    EXPECT_EQ(Detect(tagRECT{0, 0, 1280, 720}), 0);
}

TEST_F(LightspotTest, SpotTouchingTheGuideOverlapsOneBeyondLiesOutside) {
    // Sharing the coordinate 640 counts as overlap, answer 1; one pixel further the spot lies
    // outside, answer 2. The same holds downwards with 341 against the spot's bottom of 340.
    IPSetROI(640, 100, 900, 500);  // guide's left = spot's right
    EXPECT_EQ(Detect(tagRECT{0, 0, 1280, 720}), 1);
    IPSetROI(641, 100, 900, 500);
    EXPECT_EQ(Detect(tagRECT{0, 0, 1280, 720}), 2);
    IPSetROI(100, 341, 900, 500);  // below the spot
    EXPECT_EQ(Detect(tagRECT{0, 0, 1280, 720}), 2);
}

TEST_F(LightspotTest, NoFrameOrNoGuideIsRefused) {
    IPSetROI(0, 0, 0, 0);
    EXPECT_EQ(Detect(tagRECT{0, 0, 1280, 720}), -1);
    // The reset drops the frame that SetUp loaded, so setting a guide afterwards isolates the
    // missing frame as the cause.
    ImageProcessResetState();
    IPSetROI(320, 180, 960, 540);
    EXPECT_EQ(Detect(tagRECT{0, 0, 1280, 720}), -1);
}

// ---- Text direction ----

TEST_F(QualityEntriesTest, DarkCardsOfKindOneAreInvertedBeforeTheDirectionTest) {
    pxtest::CardQuadScene scene;
    scene.rows = pxtest::StandardBlobRows();
    // Light ink on a card darker than its ground, the case in which kind 1 inverts the image.
    scene.ground = 120;
    scene.card = 40;
    scene.ink = 220;
    CRawImage dark;
    std::vector<pxtest::PaintedBlob> blobs;
    pxtest::DrawCardQuadScene(dark, scene, &blobs);
    CRawImage inverted(dark);
    inverted.Invert(nullptr, tagRECT{0, 0, 0, 0});
    pxtest::BlobRecogScript script;
    // The script learns the characters from the upright inverted card, so this must come before
    // both images are turned.
    script.SetReference(inverted, blobs);
    script.Install();
    // Upside down: only a reading of the inverted card finds that out.
    dark.Rotate(nullptr, 2, 0.0);
    inverted.Rotate(nullptr, 2, 0.0);

    CRawImage bin;
    inverted.GrayToBinary(&bin, 6);
    // The expected direction comes from the inverted card and its own binary image, the plain one
    // from the dark card; the entry has to reproduce the first for kind 1 and the second for kind
    // 3.
    const int expected = CDetectDirectNew().CheckDirect2017(inverted, bin, false, 12);
    dark.GrayToBinary(&bin, 6);
    const int plain = CDetectDirectNew().CheckDirect2017(dark, bin, false, 7);

    std::vector<unsigned char> packed = Pack(dark, dark.m_nLineBytes);
    int direction = -5;
    EXPECT_EQ(IPJudgeTextDirect(packed.data(), 1280, 720, 8, 1, direction), 1);
    EXPECT_EQ(direction, expected);
    // Kind 3 takes the image as it is.
    EXPECT_EQ(IPJudgeTextDirect(packed.data(), 1280, 720, 8, 3, direction), 1);
    EXPECT_EQ(direction, plain);
    // Without this the test would prove nothing: if both readings gave the same direction, an
    // entry that never inverted would pass as well.
    EXPECT_NE(expected, plain);
}

}  // namespace
