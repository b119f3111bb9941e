// The facade's operations beside the exported entries, called directly:
// guide ratios, side lines of buffers, row tables and photos, the confirm
// and crop images with their post-processing, the measures on buffers and
// row tables, the colour helpers and the edge drawing.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <cstring>
#include <vector>

#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"
#include "image/measures/RegionGradient.h"
#include "image/measures/SkewEstimation.h"
#include "support/MeasuresDraw.h"
#include "support/Paint.h"

namespace {

// A guide of 574 x 372 pixels with its centre at (639, 360), close to the middle of the 1280 x 720
// frames used below.
constexpr tagRECT kGuide{352, 174, 926, 546};

// The facade is one process-wide object, not a member of its own, so guide, frame and crop lists
// would pass from test to test without the resets on both sides.
class FacadeOperationsTest : public ::testing::Test {
protected:
    void SetUp() override { ImageProcessResetState(); }
    void TearDown() override { ImageProcessResetState(); }
    static void Load(const CRawImage& frame) {
        // A failed assertion here leaves just this helper; the calling test goes on.
        ASSERT_EQ(IPLoadImageData(frame.m_lpBits, frame.m_nWidth, frame.m_nHeight, frame.m_nBitCount), 1);
    }
    CImageProcess& facade = m_gImageProcess;
};

// Copies the row pointers, not the pixels. The image must outlive the table, and a test may set an
// entry to null without touching the image.
std::vector<unsigned char*> RowTable(CRawImage& image) {
    return std::vector<unsigned char*>(image.m_lpRows, image.m_lpRows + image.m_nHeight);
}

// Shares the image's pixels, with the line length as step so that padding is skipped. Writing to
// the view writes to the image. Depths other than 24 are seen as one byte per pixel, so one-bit
// images do not fit.
cv::Mat View(const CRawImage& image) {
    const int type = image.m_nBitCount == 24 ? CV_8UC3 : CV_8UC1;
    return cv::Mat(image.m_nHeight, image.m_nWidth, type, image.m_lpBits, static_cast<size_t>(image.m_nLineBytes));
}

// A light card filling the guide on a textured darker ground.
CRawImage CardFrame() {
    pxtest::CardScene scene;
    scene.cx = (kGuide.left + kGuide.right) / 2.0;
    scene.cy = (kGuide.top + kGuide.bottom) / 2.0;
    scene.cardWidth = kGuide.right - kGuide.left;
    scene.cardHeight = kGuide.bottom - kGuide.top;
    // Leaves out the print, so no text line competes with the card's sides.
    scene.text = false;
    CRawImage frame;
    pxtest::DrawCardScene(frame, scene);
    return frame;
}

void ExpectNearGuide(const tagRECT& r, int tolerance) {
    EXPECT_NEAR(r.left, kGuide.left, tolerance);
    EXPECT_NEAR(r.top, kGuide.top, tolerance);
    EXPECT_NEAR(r.right, kGuide.right, tolerance);
    EXPECT_NEAR(r.bottom, kGuide.bottom, tolerance);
}

// ---- Guide ratios ----

TEST_F(FacadeOperationsTest, RatioSettersStoreFractionsWithinTheFrame) {
    EXPECT_EQ(facade.SetROI_Ratio(-0.1, 0.2, 1.2, 0.8), 1);
    EXPECT_EQ(facade.SetMinROI_Ratio(-0.1, 0.2, 1.2, 0.8), 1);
    EXPECT_EQ(facade.SetMaxROI_Ratio(0.1, -3.0, 0.9, 4.0), 1);
    // Three groups of left, top, right, bottom: the guide at 0, the smallest limits at 4, the
    // largest at 8. The guide keeps -0.1 and 1.2 as given, while both limits are held to 0..1, so
    // -3.0 becomes 0 and 4.0 becomes 1.
    const double want[12] = {-0.1, 0.2, 1.2, 0.8, 0.0, 0.2, 1.0, 0.8, 0.1, 0.0, 0.9, 1.0};
    for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(facade.m_dGuideRatio[i], want[i]) << i;
}

TEST_F(FacadeOperationsTest, NormalLimitsNeedAGuideAndAFrame) {
    // No guide: nothing derived.
    Load(pxtest::GrayImage(1920, 1080, 128));
    EXPECT_EQ(facade.SetCardNormalMinMaxROI_Ratio(), 0);
    EXPECT_EQ(facade.SetBussinessCardNormalMinMaxROI_Ratio(), 0);
    for (double v : facade.m_dGuideRatio) EXPECT_EQ(v, 0.0);
    // A guide but no frame to take fractions of.
    IPLoadImageData(nullptr, 0, 0, 8);
    // The guide is set after the frame has been emptied, so the missing frame is the one reason
    // left for the answer 0.
    IPSetROI(480, 270, 1440, 810);
    EXPECT_EQ(facade.SetCardNormalMinMaxROI_Ratio(), 0);
    for (double v : facade.m_dGuideRatio) EXPECT_EQ(v, 0.0);
}

TEST_F(FacadeOperationsTest, NormalLimitsAroundTheGuide) {
    // The limits are the guide's fractions moved by fixed offsets. A guide of 480..1440 in 1920
    // columns is 0.25..0.75; the first case moves its left side in by 0.11 to 0.36 and out by 0.07
    // to 0.18. In the last case the guide starts at 0.02, so 0.02 - 0.07 is held at 0, and 0.98 +
    // 0.04 at 1.
    const struct {
        int width, height;
        tagRECT guide;
        bool business;
        double min[4], max[4];
    } cases[] = {
        {1920, 1080, {480, 270, 1440, 810}, false, {0.36, 0.35, 0.61, 0.60}, {0.18, 0.19, 0.79, 0.81}},
        {1920, 1080, {480, 270, 1440, 810}, true, {0.375, 0.35, 0.625, 0.65}, {0.17, 0.17, 0.83, 0.83}},
        // Any other frame takes the plain business-card offsets.
        {1280, 720, {320, 180, 960, 540}, true, {0.35, 0.35, 0.65, 0.65}, {0.21, 0.21, 0.81, 0.81}},
        // A guide near the frame's edge: limits stay inside 0..1.
        {1000, 500, {20, 10, 980, 490}, false, {0.13, 0.12, 0.84, 0.83}, {0.0, 0.0, 1.0, 1.0}},
    };
    for (const auto& c : cases) {
        // Clears the ratios of the previous case, so a call that wrote nothing could not pass on
        // them.
        ImageProcessResetState();
        Load(pxtest::GrayImage(c.width, c.height, 128));
        IPSetROI(c.guide.left, c.guide.top, c.guide.right, c.guide.bottom);
        const int answer =
            c.business ? facade.SetBussinessCardNormalMinMaxROI_Ratio() : facade.SetCardNormalMinMaxROI_Ratio();
        EXPECT_EQ(answer, 1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(facade.m_dGuideRatio[4 + i], c.min[i], 1e-12) << c.width << " " << c.business << " " << i;
            EXPECT_NEAR(facade.m_dGuideRatio[8 + i], c.max[i], 1e-12) << c.width << " " << c.business << " " << i;
        }
        // The guide's own fractions are filled in by the same call.
        EXPECT_NEAR(facade.m_dGuideRatio[0], c.guide.left / static_cast<double>(c.width), 1e-12);
    }
}

// ---- Side lines ----

TEST_F(FacadeOperationsTest, SideLineVariantsRefuseUnusableInput) {
    // A single byte stands behind the buffers and rows here, so the refusal has to come before a
    // pixel is read.
    unsigned char one = 0;
    // The second entry is null: a table of height 2 is refused although its first row is usable.
    unsigned char* rows[2] = {&one, nullptr};
    float a[4] = {1, 2, 3, 4};
    facade.m_rcConfirm = tagRECT{1, 2, 3, 4};
    EXPECT_EQ(facade.ConfirmSideLine(nullptr, 64, 64, a[0], a[1], a[2], a[3]), 0);
    EXPECT_EQ(facade.ConfirmSideLine(&one, 0, 64, a[0], a[1], a[2], a[3]), 0);
    EXPECT_EQ(facade.ConfirmSideLineEx(nullptr, 64, 64, 8, a[0], a[1], a[2], a[3]), 0);
    EXPECT_EQ(facade.ConfirmSideLineEx(rows, 1, 2, 8, a[0], a[1], a[2], a[3]), 0);
    EXPECT_EQ(facade.ConfirmSideLineEx(rows, 1, 1, 16, a[0], a[1], a[2], a[3]), 0);
    EXPECT_EQ(facade.ConfirmPhotoSide(&one, 1, 1, 32, a[0], a[1], a[2], a[3]), 0);
    EXPECT_EQ(facade.ConfirmPhotoSide(nullptr, 64, 64, 8, a[0], a[1], a[2], a[3]), 0);
    // Nothing was read or written.
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[3], 4.0f);
    // A refused call leaves the earlier confirmed rectangle alone, unlike a search that runs and
    // finds nothing, which clears it.
    EXPECT_EQ(facade.m_rcConfirm.right, 3);
}

TEST_F(FacadeOperationsTest, BufferAndRowTableFindTheCardInTheGuide) {
    IPSetROI(kGuide.left, kGuide.top, kGuide.right, kGuide.bottom);
    // Both sizes are below those of the 574 x 372 card, and the third value is the card's exact
    // ratio of width to height.
    IPSetMinRegionInfo(400, 250, 574.0 / 372);
    CRawImage frame = CardFrame();
    // Starts at 9, so the check for an angle near 0 cannot pass on an untouched value.
    float a[4] = {9, 9, 9, 9};
    ASSERT_EQ(facade.ConfirmSideLine(frame.m_lpBits, 1280, 720, a[0], a[1], a[2], a[3]), 1);
    ExpectNearGuide(facade.m_rcConfirm, 8);
    EXPECT_NEAR(a[3], 0.0f, 1.0f);
    // The four frame lines lie along the card's sides.
    LIINE_INFO lines[4];
    // Success is 0 here, while the search itself answers 1. The lines come as left, top, right,
    // bottom.
    EXPECT_EQ(facade.GetFourLine(lines), 0);
    // The midpoint of the two ends is compared, so a slight tilt of the line cancels out.
    EXPECT_NEAR((lines[0].x1 + lines[0].x2) / 2, kGuide.left, 8);
    EXPECT_NEAR((lines[1].y1 + lines[1].y2) / 2, kGuide.top, 8);
    EXPECT_NEAR((lines[2].x1 + lines[2].x2) / 2, kGuide.right, 8);
    EXPECT_NEAR((lines[3].y1 + lines[3].y2) / 2, kGuide.bottom, 8);
    // Each list starts with a dummy entry; equal sizes afterwards show that the lists are replaced
    // and not extended.
    std::vector<LIINE_INFO> first{LIINE_INFO{}}, second{LIINE_INFO{}};
    EXPECT_EQ(facade.GetFrameLine(first, second), 0);
    EXPECT_EQ(first.size(), facade.m_vecFrameLines1.size());
    EXPECT_EQ(second.size(), facade.m_vecFrameLines2.size());

    // The same card as 24- and 1-bit row tables.
    CRawImage colour;
    frame.GrayToTrueColor(&colour);
    std::vector<unsigned char*> rows = RowTable(colour);
    // Wiped first, so the rectangle checked next must come from the row table.
    facade.m_rcConfirm = tagRECT{0, 0, 0, 0};
    EXPECT_EQ(facade.ConfirmSideLineEx(rows.data(), 1280, 720, 24, a[0], a[1], a[2], a[3]), 1);
    ExpectNearGuide(facade.m_rcConfirm, 8);

    // A plain frame: no lines, the confirmed rectangle cleared.
    CRawImage plain = pxtest::GrayImage(1280, 720, 128);
    EXPECT_EQ(facade.ConfirmSideLine(plain.m_lpBits, 1280, 720, a[0], a[1], a[2], a[3]), 0);
    // The rectangle of the search before is gone, so a caller cannot take an old card for a new
    // one.
    EXPECT_EQ(facade.m_rcConfirm.right, 0);
}

TEST_F(FacadeOperationsTest, PhotoSideCutsTheConfirmedCardIntoTheConfirmImage) {
    int w = -1, h = -1, bits = -1;
    // With no confirm image yet the answer is 0 and the sizes keep their values.
    EXPECT_EQ(facade.GetConfirmImage(nullptr, w, h, bits), 0);
    EXPECT_EQ(w, -1);

    IPSetROI(kGuide.left, kGuide.top, kGuide.right, kGuide.bottom);
    IPSetMinRegionInfo(400, 250, 574.0 / 372);
    CRawImage frame = CardFrame();
    CRawImage colour;
    frame.GrayToTrueColor(&colour);
    for (int method : {0, 3}) {
        IPSetDetectSideLineMethod(method);
        // The second method must make its own cut; the one from the first round would otherwise
        // still be there.
        facade.m_imgConfirm.Unload();
        float a[4];
        ASSERT_EQ(facade.ConfirmPhotoSide(colour.m_lpBits, 1280, 720, 24, a[0], a[1], a[2], a[3]), 1) << method;
        const tagRECT r = facade.m_rcConfirm;
        ExpectNearGuide(r, 12);
        // The cut is the photo's own pixels, in colour.
        ASSERT_EQ(facade.GetConfirmImage(nullptr, w, h, bits), 1);
        // A null row table asks for the sizes alone. The caller then provides rows of that size
        // and calls again for the pixels.
        EXPECT_EQ(w, r.right - r.left);
        EXPECT_EQ(h, r.bottom - r.top);
        EXPECT_EQ(bits, 24);
        // Pads each line to a multiple of 4 bytes: a width of 574 needs 3 * 574 = 1722 bytes and
        // gets 1724.
        std::vector<unsigned char> out(static_cast<size_t>((3 * w + 3) / 4 * 4) * h);
        std::vector<unsigned char*> rows(h);
        for (int y = 0; y < h; ++y) rows[y] = out.data() + static_cast<size_t>(y) * ((3 * w + 3) / 4 * 4);
        ASSERT_EQ(facade.GetConfirmImage(rows.data(), w, h, bits), 1);
        // Cut from the photo by the confirmed rectangle itself, so the bytes must agree exactly
        // even if the sides were found a few pixels off the guide.
        const cv::Mat want = View(colour)(cv::Rect(r.left, r.top, w, h));
        for (int y = 0; y < h; y += 37)
            EXPECT_EQ(std::memcmp(rows[y], want.ptr(y), static_cast<size_t>(3 * w)), 0) << method << " row " << y;
    }
}

// ---- Crop images ----

// A page with a distinct pattern in every crop rectangle.
CRawImage PatternPage() {
    // The cast keeps the low 8 bits. The unequal factors 7 and 13 stop the pattern from mirroring
    // itself across the diagonal, so a turn the wrong way shows up in the pixels.
    return pxtest::GrayImage(400, 300, [](int x, int y) { return static_cast<uint8_t>((x * 7 + y * 13) ^ (x * y)); });
}

TEST_F(FacadeOperationsTest, CropsAreTurnedByTheirKind) {
    CRawImage page = PatternPage();
    const tagRECT rects[] = {{10, 20, 110, 80}, {150, 30, 230, 70}, {250, 100, 300, 190}, {20, 150, 120, 260}};
    const int kinds[] = {2, 3, 4, 1};
    // OpenCV's turns: code 3 anticlockwise, 2 half, 1 clockwise; kind 1 none.
    const int turns[] = {cv::ROTATE_90_COUNTERCLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_CLOCKWISE, -1};
    for (int i = 0; i < 4; ++i) {
        // The three lists run in parallel: entry i of each describes the same crop, so they must
        // grow together.
        facade.m_vecCropRect.push_back(rects[i]);
        facade.m_vecCropKind.push_back(kinds[i]);
        facade.m_vecCropAngle.push_back(0.0f);
    }
    facade.CropPostProcess(page, false);
    ASSERT_EQ(facade.m_vecCropImage.size(), 4u);
    // The counter stays at 0 because none of these crops is of kind 0; the straightening test
    // below shows it rising for that kind.
    EXPECT_EQ(CImageProcess::m_nIDCount, 0);
    for (int i = 0; i < 4; ++i) {
        const tagRECT& r = rects[i];
        // The clone is needed: turning the view in place could write into the page, from which
        // later crops are still cut.
        cv::Mat want = View(page)(cv::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top)).clone();
        if (turns[i] >= 0) cv::rotate(want, want, turns[i]);
        const CRawImage& got = facade.m_vecCropImage[i];
        ASSERT_EQ(got.m_nWidth, want.cols) << i;
        ASSERT_EQ(got.m_nHeight, want.rows) << i;
        EXPECT_EQ(cv::norm(View(got), want, cv::NORM_INF), 0.0) << i;
        int w, h, bits, flag = -1;
        // Here 0 is success, while the confirm image's getter answers 1. The flag is 1 for these
        // four kinds and 0 for the crop of kind 0 in the next test.
        EXPECT_EQ(facade.GetCropImage(i, nullptr, w, h, bits, flag), 0);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(w, want.cols);
    }
    // Without the kind rule every crop gets the quarter turn of code 3, or
    // none with the flag.
    facade.CropPostProcessForDVL(page, false);
    // The rectangle is 80 x 40, so swapped sides show the quarter turn. By its kind this crop got
    // a half turn before, which kept the sides.
    EXPECT_EQ(facade.m_vecCropImage[1].m_nWidth, 40);
    EXPECT_EQ(facade.m_vecCropImage[1].m_nHeight, 80);
    facade.CropPostProcessForDVL(page, true);
    EXPECT_EQ(facade.m_vecCropImage[1].m_nWidth, 80);
    // The photo variant: the first rectangle only, into the confirm image.
    facade.PhotoCropPostProcess(page, true, 0);
    // The first rectangle is 100 x 60; the flag keeps it in its turn.
    EXPECT_EQ(facade.m_imgConfirm.m_nWidth, 100);
    EXPECT_EQ(facade.m_imgConfirm.m_nHeight, 60);
    // Its integer is the direction judge's mode: 1 turns the crop clockwise.
    facade.PhotoCropPostProcess(page, true, 1);
    cv::Mat want = View(page)(cv::Rect(10, 20, 100, 60)).clone();
    cv::rotate(want, want, cv::ROTATE_90_CLOCKWISE);
    ASSERT_EQ(facade.m_imgConfirm.m_nWidth, 60);
    EXPECT_EQ(cv::norm(View(facade.m_imgConfirm), want, cv::NORM_INF), 0.0);
}

TEST_F(FacadeOperationsTest, CropImageIndexOutsideTheListsIsRefused) {
    CRawImage page = PatternPage();
    facade.m_vecCropRect = {tagRECT{0, 0, 50, 40}, tagRECT{60, 60, 90, 100}};
    facade.m_vecCropKind = {1, 0};
    facade.m_vecCropAngle = {0.0f, 0.0f};
    IPSetTiltCorrectionInfo(0.3f, 0.5f, 1, 1);  // the flat crop is not turned
    facade.CropPostProcess(page, true);
    // Covers below the list, exactly one past its two entries, and far beyond.
    for (int index : {-1, 2, 1000}) {
        int w = 7, h = 7, bits = 7, flag = 7;
        EXPECT_EQ(facade.GetCropImage(index, nullptr, w, h, bits, flag), -1) << index;
        // Four outputs of 7 add up to 28, so a change to one of them would be noticed.
        EXPECT_EQ(w + h + bits + flag, 28);
    }
    int w, h, bits, flag = 7;
    ASSERT_EQ(facade.GetCropImage(1, nullptr, w, h, bits, flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(bits, 8);
    // A line of 30 gray pixels is padded to 32 bytes, hence 32 x 40 for the buffer and steps of 32
    // for its rows.
    std::vector<unsigned char> out(32 * 40, 0);
    std::vector<unsigned char*> rows(40);
    for (int y = 0; y < 40; ++y) rows[y] = out.data() + 32 * y;
    ASSERT_EQ(facade.GetCropImage(1, rows.data(), w, h, bits, flag), 0);
    for (int y = 0; y < 40; y += 13)
        for (int x = 0; x < 30; x += 7) EXPECT_EQ(rows[y][x], page.m_lpRows[60 + y][60 + x]);
}

// Measures on a black and white version of a copy, since the skew calculation takes a binary
// image. The angle is in radians, like the one SkewedPage is given.
double MeasuredSkew(const CRawImage& image) {
    CRawImage gray(image), binary;
    gray.GrayToBinary(&binary, 6);
    double angle = 0;
    CSkewCalculate().CalculateSkew(binary, angle);
    return angle;
}

// Lines of 24 x 32 character blocks whose tops rise to the right by the
// angle (radians).
CRawImage SkewedPage(int width, int height, double angle) {
    // Drawn in one bit and widened to gray at the end, because the facade's crops and MeasuredSkew
    // start from gray.
    CRawImage binary, page;
    pxtest::MakeBinary(binary, width, height);
    // The first row starts at 120 to leave room for the rise: with 900 columns and 0.04 radians
    // the last block, at x = 780, moves up by 31 pixels.
    for (int top0 = 120; top0 + 150 < height; top0 += 90)
        for (int x = 60; x + 84 < width; x += 40) {
            // Rows count downwards, so a rise to the right is subtracted. The blocks themselves
            // stay upright and climb in steps.
            const int top = top0 - static_cast<int>(std::lround(x * std::tan(angle)));
            pxtest::FillBinaryRect(binary, x, top, x + 24, top + 32);
        }
    binary.BinToGray(&page);
    return page;
}

TEST_F(FacadeOperationsTest, IdentityCardCropsAreStraightenedWithinTheLimits) {
    // A text page tilted by 0.04 radians, kept in its turn by the flag.
    CRawImage page = SkewedPage(900, 700, 0.04);
    // Checks the measuring tool first. If it read 0 on the tilted page, the check for a straight
    // result below would pass without a correction.
    ASSERT_NEAR(MeasuredSkew(page), 0.04, 0.01);
    facade.m_vecCropRect = {tagRECT{0, 0, 900, 700}};
    facade.m_vecCropKind = {0};
    facade.m_vecCropAngle = {0.0f};
    facade.CropPostProcess(page, true);
    ASSERT_EQ(facade.m_vecCropImage.size(), 1u);
    EXPECT_NEAR(MeasuredSkew(facade.m_vecCropImage[0]), 0.0, 0.01);
    // Counts the straightened crop of kind 0. The next run adds another although nothing is
    // corrected there, so the count follows the crops and not the corrections, and it carries on
    // from call to call.
    EXPECT_EQ(CImageProcess::m_nIDCount, 1);

    // Below the smallest correction: the crop stays as cut.
    IPSetTiltCorrectionInfo(0.2f, 0.5f, 1, 1);
    facade.CropPostProcess(page, true);
    // The rectangle covers the whole page, so the untouched crop must equal the page pixel by
    // pixel.
    EXPECT_EQ(cv::norm(View(facade.m_vecCropImage[0]), View(page), cv::NORM_INF), 0.0);
    EXPECT_EQ(CImageProcess::m_nIDCount, 2);

    // Without the flag the crop is first turned by code 3.
    facade.CropPostProcess(page, false);
    // 900 x 700 becomes 700 x 900 through the quarter turn.
    EXPECT_EQ(facade.m_vecCropImage[0].m_nWidth, 700);
    EXPECT_EQ(facade.m_vecCropImage[0].m_nHeight, 900);
}

// ---- Measures ----

TEST_F(FacadeOperationsTest, BufferGradientReadsLinesOfExactlyTheWidth) {
    // 101 pixels wide, unpadded; a ramp with dx = 2 and dy = 3 over the
    // region, so every forward difference gives 2² + 3² = 13.
    const int w = 101, h = 60;
    // 101 is no multiple of 4, so code that expected padded lines of 104 bytes would drift by 3
    // pixels a row and miss the constant difference.
    std::vector<unsigned char> buffer(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) buffer[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(std::min(255, 2 * x + 3 * y));
    // The largest value in the region stays below 2 * 60 + 3 * 40 = 240, so the clamp at 255 does
    // not disturb the ramp there.
    facade.SetGradientRegion(10, 10, 60, 40);
    EXPECT_EQ(facade.GetRegionGradient(buffer.data(), w, h, 0), 13);
    // Measure 4 is not served here: the squared differences again.
    EXPECT_EQ(facade.GetRegionGradient(buffer.data(), w, h, 4), 13);
    EXPECT_EQ(facade.GetRegionGradient(buffer.data(), w, h, -7), 13);
    // Measures 1 to 3 as on the same pixels in an image.
    CRawImage image = pxtest::GrayImage(w, h, [&](int x, int y) { return buffer[static_cast<size_t>(y) * w + x]; });
    for (int measure : {1, 2, 3})
        EXPECT_EQ(facade.GetRegionGradient(buffer.data(), w, h, measure),
                  CCalRegionGradient().GetRegionGradient(image, tagRECT{10, 10, 60, 40}, measure))
            << measure;
    // Regions under 3 pixels and unusable buffers give 0.
    facade.SetGradientRegion(10, 10, 12, 40);
    for (int measure : {0, 1, 2, 3, 4}) EXPECT_EQ(facade.GetRegionGradient(buffer.data(), w, h, measure), 0);
    facade.SetGradientRegion(10, 10, 60, 40);
    EXPECT_EQ(facade.GetRegionGradient(nullptr, w, h, 0), 0);
    EXPECT_EQ(facade.GetRegionGradient(buffer.data(), 0, h, 0), 0);
}

TEST_F(FacadeOperationsTest, RowTableGradientMeasuresAsTheCurrentFrame) {
    CRawImage gray;
    pxtest::DrawCard(gray, 320, 200, 5);
    CRawImage colour;
    gray.GrayToTrueColor(&colour);
    CRawImage binary;
    gray.GrayToBinary(&binary, 6);
    // Set once for the three depths; loading another frame in the loop must leave it in force.
    facade.SetGradientRegion(20, 15, 300, 190);
    for (CRawImage* image : {&gray, &colour, &binary}) {
        std::vector<unsigned char*> rows = RowTable(*image);
        // The same pixels become the current frame, so the measure without a table serves as the
        // reference for the one with it.
        Load(*image);
        for (int measure = 0; measure <= 4; ++measure)
            EXPECT_EQ(facade.GetRegionGradientEx(rows.data(), 320, 200, image->m_nBitCount, measure),
                      facade.GetRegionGradient(measure))
                << image->m_nBitCount << " " << measure;
    }
    std::vector<unsigned char*> rows = RowTable(gray);
    // A positive value, so the agreement above is not just 0 against 0 for this measure.
    EXPECT_GT(facade.GetRegionGradientEx(rows.data(), 320, 200, 8, 0), 0);
    // Row 7 lies above the region, which starts at 15. The table is refused all the same, so a
    // null row counts even where no measuring takes place.
    rows[7] = nullptr;
    EXPECT_EQ(facade.GetRegionGradientEx(rows.data(), 320, 200, 8, 0), 0);
    EXPECT_EQ(facade.GetRegionGradientEx(RowTable(gray).data(), 320, 200, 16, 0), 0);
    facade.SetGradientRegion(20, 15, 22, 190);
    EXPECT_EQ(facade.GetRegionGradientEx(RowTable(gray).data(), 320, 200, 8, 0), 0);
}

TEST_F(FacadeOperationsTest, YuvToRgbByTheIntegerCoefficients) {
    // Both u and v are signed and centred on 0. With y = 0 the second case is black although its v
    // would raise the red, and with y = 255 the third is white although its negative u would lower
    // the blue. In the fourth, green is 200 - 71 = 129 and red is held at 255.
    const struct {
        int y, u, v;
        int r, g, b;
    } cases[] = {
        // g = y - (3441 u + 7141 v) / 10000: 100 - 71 (with y inside the
        // sum it would be 28).
        {100, 0, 100, 240, 29, 100},
        {0, 50, 50, 0, 0, 0},
        {255, -80, 90, 255, 255, 255},
        {200, 0, 100, 255, 129, 200},
        {100, 100, 0, 100, 66, 255},
        // Truncation towards zero and clamping at 0.
        {20, -100, 0, 20, 54, 0},
        {50, 0, -100, 0, 121, 50},
    };
    for (const auto& c : cases) {
        // Starts at 1, a value that no case expects, so an output left unwritten would fail.
        unsigned char r = 1, g = 1, b = 1;
        EXPECT_EQ(CImageProcess::ConvertYUVtoRGB(c.y, c.u, c.v, r, g, b), 0);
        EXPECT_EQ(r, c.r) << c.y << " " << c.u << " " << c.v;
        EXPECT_EQ(g, c.g) << c.y << " " << c.u << " " << c.v;
        EXPECT_EQ(b, c.b) << c.y << " " << c.u << " " << c.v;
    }
}

TEST_F(FacadeOperationsTest, ColorSegmentTakesOnlyColourTables) {
    CRawImage colour;
    pxtest::MakeColor(colour, 30, 20, 10, 200, 30);
    std::vector<unsigned char*> rows = RowTable(colour);
    EXPECT_EQ(facade.ColorSegment(rows.data(), 30, 20, 24), 1);
    EXPECT_EQ(facade.ColorSegment(rows.data(), 30, 20, 8), -1);
    EXPECT_EQ(facade.ColorSegment(nullptr, 30, 20, 24), -1);
    EXPECT_EQ(facade.ColorSegment(rows.data(), 0, 20, 24), -1);
    EXPECT_EQ(facade.ColorSegment(rows.data(), 30, -1, 24), -1);
    // The last row alone is missing, so the table has to be checked to its end.
    rows[19] = nullptr;
    EXPECT_EQ(facade.ColorSegment(rows.data(), 30, 20, 24), -1);
    EXPECT_EQ(facade.SetKernalType(1, 7), 1);
}

TEST_F(FacadeOperationsTest, EdgeDrawingMarksTheLinesOverACopy) {
    // A dark square on a light colour image: its sides come out as lines.
    CRawImage gray = pxtest::GrayImage(320, 240, 220);
    // Lies well inside the image, so the square's four sides are visible edges, about 560 pixels
    // around.
    pxtest::FillGray(gray, 80, 60, 240, 180, 40);
    CRawImage colour;
    gray.GrayToTrueColor(&colour);
    CRawImage out;
    EXPECT_EQ(facade.EdgeDrawing(colour, 15, 20, out), 0);
    ASSERT_EQ(out.m_nBitCount, 24);
    ASSERT_EQ(out.m_nWidth, 320);
    int red = 0, green = 0, changed = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const unsigned char* p = out.m_lpRows[y] + 3 * x;
            const unsigned char* q = colour.m_lpRows[y] + 3 * x;
            // Bytes are in the order blue, green, red, so this is pure red and the next one pure
            // green.
            red += p[0] == 0 && p[1] == 0 && p[2] == 255;
            green += p[0] == 0 && p[1] == 255 && p[2] == 0;
            changed += std::memcmp(p, q, 3) != 0;
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(green, 100);
    // The source is gray throughout and holds neither colour, so equal counts mean that a changed
    // pixel is red or green and that the rest of the copy is intact.
    EXPECT_EQ(changed, red + green);
    // The source is not drawn on.
    EXPECT_EQ(colour.m_lpRows[60][3 * 150 + 2], 40);
    // An empty image gives an empty copy.
    CRawImage empty;
    // The image from the call before must be dropped and not left in the output, while the answer
    // is still 0.
    EXPECT_EQ(facade.EdgeDrawing(empty, 15, 20, out), 0);
    EXPECT_FALSE(out.HasPixels());
}

}  // namespace
