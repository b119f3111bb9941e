// The crop object's state, pre-scaling and size rules, the corner mapping,
// the front/back choice and the big-angle fallback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cardfind/ScriptedKernel.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"
#include "crop/still/CloudGeneral.h"
#include "image/geometry/ImageScale.h"
#include "support/MeasuresDraw.h"

namespace {

// Exercises CCloudGeneral on small synthetic pictures, following a photo's path: shrinking or
// enlarging the working image, testing it against the target proportion, mapping corners back to
// the source, making a gray and binary pair, choosing front and back crops, and warping a strongly
// turned card. Most tests fill public fields directly and then call one step, so the fields a step
// reads are its preconditions. The front/back tests replace recognition with a scripted kernel
// that answers by strip width. The big-angle tests touch process-wide state, which their fixture
// resets before and after each one.
TEST(CloudState, ConstructionAndReset) {
    CCloudGeneral cg;
    EXPECT_TRUE(cg.m_imgWork.IsEmpty());
    EXPECT_EQ(cg.m_fScale, 1.0f);
    EXPECT_EQ(cg.m_fCharHeight, 10.0f);
    EXPECT_EQ(cg.m_fCharWidth, 7.0f);
    EXPECT_FALSE(cg.m_bDstRatio);
    EXPECT_TRUE(cg.m_vecCropPos.empty());

    // Every field checked after the reset first gets a value unlike its default, so a field the
    // reset skipped would show up.
    pxtest::MakeGray(cg.m_imgWork, 40, 30, 9);
    pxtest::MakeGray(cg.m_imgSrc, 40, 30, 9);
    cg.m_vecKeyLineRects.push_back(tagRECT{1, 2, 3, 4});
    cg.m_nWorkWidth = cg.m_nWorkHeight = cg.m_nDstWidth = cg.m_nDstHeight = cg.m_nDirect = 5;
    cg.m_nBottomLineMinY = 5;
    cg.m_fDstRatio = cg.m_fAngle = 1.5f;
    cg.m_bDstRatio = cg.m_bPageUpsideDown = cg.m_bWarped = cg.m_bBigAngle = cg.m_bMRZTop = true;
    cg.m_fScale = 0.5f;
    cg.m_fCharHeight = 20.0f;
    cg.m_bDeskewed = true;
    cg.m_fCharWidth = 3.0f;
    cg.m_vecCropPos = {2, 1, 1, 1, 1, 1, 1, 1, 1};
    cg.ResetTemporary();
    EXPECT_TRUE(cg.m_imgWork.IsEmpty());
    EXPECT_TRUE(cg.m_imgSrc.IsEmpty());
    EXPECT_TRUE(cg.m_vecKeyLineRects.empty());
    for (int v : {cg.m_nWorkWidth, cg.m_nWorkHeight, cg.m_nDstWidth, cg.m_nDstHeight, cg.m_nDirect,
                  cg.m_nBottomLineMinY})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(cg.m_fDstRatio, 0.0f);
    EXPECT_EQ(cg.m_fAngle, 0.0f);
    for (bool b : {cg.m_bDstRatio, cg.m_bPageUpsideDown, cg.m_bWarped, cg.m_bBigAngle, cg.m_bMRZTop}) EXPECT_FALSE(b);
    EXPECT_EQ(cg.m_fScale, 1.0f);
    EXPECT_EQ(cg.m_fCharHeight, 10.0f);
    // Left alone.
    EXPECT_TRUE(cg.m_bDeskewed);
    // Width keeps the 3.0 set above while height returns to 10.0, so an object used again after a
    // reset does not have its full construction state.
    EXPECT_EQ(cg.m_fCharWidth, 3.0f);
    EXPECT_EQ(cg.m_vecCropPos.size(), 9u);
}

// Each threshold is tried at its exact value and one pixel below, which fixes the lower bound as
// inclusive: 2010000 pixels give 0.9, 2009999 give 1.0. The last entry is above the 32-bit range,
// so the count has to be passed as 64 bits.
TEST(CloudPreScale, TableBoundaries) {
    const struct {
        int64_t pixels;
        float scale;
    } cases[] = {
        {15010000, 0.2f}, {15009999, 0.25f}, {10010000, 0.25f}, {10009999, 0.3f}, {7010000, 0.3f},
        {7009999, 0.5f},  {5010000, 0.5f},   {5009999, 0.6f},   {3010000, 0.6f},  {3009999, 0.9f},
        {2010000, 0.9f},  {2009999, 1.0f},   {700000, 1.0f},    {699999, 1.2f},   {600000, 1.2f},
        {599999, 1.5f},   {400000, 1.5f},    {399999, 1.8f},    {300000, 1.8f},   {299999, 2.0f},
        {1, 2.0f},        {INT64_C(5000000000), 0.2f},
    };
    for (const auto& c : cases) EXPECT_EQ(CCloudGeneral::PreScaleFor(c.pixels), c.scale) << c.pixels;
}

TEST(CloudPreScale, ScalesAndTurnsGrayAtTheBoundaries) {
    // The 1675 case depends on precision: 0.9f is slightly below 0.9, so 1675 x 0.9f + 0.5 is
    // about 1507.99996 and truncates to 1507. Rounding the product to float first would make it
    // 1507.5 and the width 1508.
    const struct {
        int width, height;
        float scale;
        int bits, outWidth, outHeight;
    } cases[] = {
        {2009999, 1, 1.0f, 24, 2009999, 1},  // kept, colour kept
        // Sides become trunc(0.5 + side x the float factor).
        {1675, 1200, 0.9f, 8, 1507, 1080},   // 2,010,000 pixels
        {2521, 119, 2.0f, 8, 5042, 238},     // 299,999
        {600, 500, 1.8f, 8, 1080, 900},      // 300,000
    };
    for (const auto& c : cases) {
        CCloudGeneral cg;
        pxtest::MakeColor(cg.m_imgWork, c.width, c.height, 10, 20, 30);
        cg.m_nDstWidth = 1000;
        cg.m_nDstHeight = 400;
        bool resized = false;
        float scale = 0;
        EXPECT_EQ(cg.PreProcess(resized, scale), 0);
        EXPECT_EQ(scale, c.scale) << c.width;
        // A factor of exactly 1.0 means no resize, and also no gray conversion: that case stays at
        // 24 bits while the scaled ones come out with 8.
        EXPECT_EQ(resized, c.scale != 1.0f);
        EXPECT_EQ(cg.m_imgWork.m_nBitCount, c.bits) << c.width;
        EXPECT_EQ(cg.m_nWorkWidth, c.outWidth);
        EXPECT_EQ(cg.m_nWorkHeight, c.outHeight);
        // Ratio 2.5 is out of range.
        EXPECT_FALSE(cg.m_bDstRatio);
        EXPECT_EQ(cg.m_fDstRatio, 0.0f);
    }
    // Without a working image the call fails with -1 but still sets the scale to 1.0, replacing
    // the 0 passed in, so a caller can divide by it.
    CCloudGeneral empty;
    bool resized = false;
    float scale = 0;
    EXPECT_EQ(empty.PreProcess(resized, scale), -1);
    EXPECT_EQ(scale, 1.0f);
}

TEST(CloudPreScale, SameAsGrayInPlaceThenResize) {
    pxtest::CardQuadScene scene;
    scene.width = 600, scene.height = 500;  // scale 1.8
    scene.colour = true;
    scene.rows = pxtest::StandardBlobRows();
    CRawImage photo;
    pxtest::DrawCardQuadScene(photo, scene);
    CCloudGeneral cg;
    cg.m_imgWork = photo;
    bool resized = false;
    float scale = 0;
    ASSERT_EQ(cg.PreProcess(resized, scale), 0);
    // The expected picture is built by hand in the order gray, then resize. Interpolating the
    // colour channels first could round differently, and the comparison below allows no difference
    // at all.
    CRawImage plain = photo;
    plain.TrueColorToGray(nullptr, -1);
    CImageScale::ResizeImage(&plain, scale);
    ASSERT_EQ(cg.m_imgWork.m_nWidth, plain.m_nWidth);
    ASSERT_EQ(cg.m_imgWork.m_nHeight, plain.m_nHeight);
    ASSERT_EQ(cg.m_imgWork.m_nBitCount, 8);
    // Only the visible width of each row is compared, because the padding bytes at a row's end are
    // not part of the picture.
    for (int y = 0; y < plain.m_nHeight; ++y)
        ASSERT_EQ(memcmp(cg.m_imgWork.m_lpRows[y], plain.m_lpRows[y], static_cast<size_t>(plain.m_nWidth)), 0) << y;
}

TEST(CloudPreScale, TargetRatioAndCroppedTests) {
    CCloudGeneral cg;
    const struct {
        int w, h;
        bool set;
        float ratio;
    } ratios[] = {{856, 540, true, 856.0f / 540.0f}, {1000, 500, true, 2.0f}, {500, 1000, true, 0.5f},
                  {1000, 400, false, 0}, {0, 540, false, 0}, {856, 0, false, 0}};
    // One object serves all the cases, so the rejected sizes also prove that an old ratio is
    // cleared: 1000 x 400 follows a valid 0.5 and must end at false and 0. Ratios of 0.5 and 2.0
    // themselves are accepted.
    for (const auto& r : ratios) {
        cg.m_nDstWidth = r.w, cg.m_nDstHeight = r.h;
        cg.GetCGRatio();
        EXPECT_EQ(cg.m_bDstRatio, r.set) << r.w << "x" << r.h;
        EXPECT_FLOAT_EQ(cg.m_fDstRatio, r.ratio);
    }

    cg.m_nDstWidth = 856, cg.m_nDstHeight = 540;
    cg.GetCGRatio();
    EXPECT_FALSE(cg.CheckRaito());  // no source image
    pxtest::MakeGray(cg.m_imgSrc, 856, 540, 200);
    EXPECT_TRUE(cg.CheckRaito());
    const std::vector<tagRECT> four(4, tagRECT{0, 0, 5, 5});
    // For type 0 the matching source proportion is enough; the empty text box and the empty
    // rectangle list do not matter.
    EXPECT_TRUE(cg.CheckIsCropedRect(tagRECT{0, 0, 0, 0}, {}, 0));
    // Types 14 and 25 judge by the text box even at the target proportion.
    cg.m_nWorkWidth = 856, cg.m_nWorkHeight = 540;
    EXPECT_FALSE(cg.CheckIsCropedRect(tagRECT{0, 0, 0, 0}, four, 14));
    // The limit is inclusive: 856 x 324 = 277344 is exactly 0.6 of 856 x 540 = 462240, and one row
    // less, as tried below with 323, is refused.
    const tagRECT big{0, 0, 856, 324};  // 60 % of the working image
    EXPECT_TRUE(cg.CheckIsCropedRect(big, four, 14));
    EXPECT_TRUE(cg.CheckIsCropedRect(big, four, 25));
    EXPECT_FALSE(cg.CheckIsCropedRect(tagRECT{0, 0, 856, 323}, four, 14));
    // The same box fails with three rectangles where four passed, so the text box counts only when
    // enough rectangles support it.
    EXPECT_FALSE(cg.CheckIsCropedRect(big, std::vector<tagRECT>(3), 14));
    EXPECT_FALSE(cg.CheckIsCropedRect(tagRECT{0, 0, 856, 9}, four, 14));
    cg.m_nWorkWidth = 540, cg.m_nWorkHeight = 856;  // text box rule, wrong proportion
    EXPECT_FALSE(cg.CheckIsCropedRect(tagRECT{0, 0, 540, 856}, four, 14));
    cg.m_imgSrc.Unload();
    // The same sides swapped do not match: the proportion check tells a standing picture from a
    // lying one.
    pxtest::MakeGray(cg.m_imgSrc, 540, 856, 200);
    EXPECT_FALSE(cg.CheckRaito());

    tagRECT rc{};
    // After the image size come four x, y pairs. Their bounding box is -5 to 120 by 10 to 90,
    // clipped to the 100 x 80 image; the right and bottom limits are the width and height
    // themselves, not the last pixel.
    EXPECT_EQ(CCloudGeneral::GetDLCropRect(100, 80, -5, 10, 120, 12, 30, 90, 40, 20, rc), 0);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 10);
    EXPECT_EQ(rc.right, 100);
    EXPECT_EQ(rc.bottom, 80);
}

TEST(CloudPreScale, CornersBackToTheSource) {
    CCloudGeneral cg;
    cg.m_nWorkWidth = 200, cg.m_nWorkHeight = 100;
    FOUR_POINTS src{};
    src.points[0] = tagPOINT{10, 20};
    src.points[1] = tagPOINT{150, 25};
    src.points[2] = tagPOINT{12, 90};
    src.points[3] = tagPOINT{199, 99};
    // Independent statement of the expected mapping for a 200 x 100 working image. Directions 1
    // and 3 swap the axes, so x is mirrored against 200 and y against 100. For direction 1, (10,
    // 20) becomes (20, 189), and dividing by the scale 0.5 gives (40, 378).
    const auto map = [](int direct, tagPOINT p) -> tagPOINT {
        switch (direct) {
            case 1: return tagPOINT{p.y, 200 - 1 - p.x};
            case 2: return tagPOINT{200 - 1 - p.x, 100 - 1 - p.y};
            case 3: return tagPOINT{100 - 1 - p.y, p.x};
            default: return p;
        }
    };
    for (int direct = 0; direct < 4; ++direct) {
        cg.m_nDirect = direct;
        FOUR_POINTS dst{};
        // The flag is set beforehand to show that only the points are written.
        dst.flag = 77;
        EXPECT_EQ(cg.PointGetDirectPoints(dst, 0.5f, src), 0);
        for (int i = 0; i < 4; ++i) {
            const tagPOINT m = map(direct, src.points[i]);
            EXPECT_EQ(dst.points[i].x, m.x * 2) << direct << " " << i;
            EXPECT_EQ(dst.points[i].y, m.y * 2) << direct << " " << i;
        }
        EXPECT_EQ(dst.flag, 77);
    }
    // Truncation after the single-precision division.
    cg.m_nDirect = 0;
    FOUR_POINTS dst{};
    cg.PointGetDirectPoints(dst, 0.3f, src);
    EXPECT_EQ(dst.points[0].x, static_cast<int>(10.0f / 0.3f));
    // A direction outside 0 to 3 still returns 0 but writes no points, so the return value does
    // not tell a caller that the corners were mapped.
    for (int direct : {-1, 4, 9}) {
        cg.m_nDirect = direct;
        FOUR_POINTS untouched{};
        untouched.points[0] = tagPOINT{-3, -4};
        EXPECT_EQ(cg.PointGetDirectPoints(untouched, 0.5f, src), 0);
        EXPECT_EQ(untouched.points[0].x, -3);
        EXPECT_EQ(untouched.points[1].x, 0);
    }
}

TEST(CloudPreScale, GrayAndBinaryPair) {
    CCloudGeneral cg;
    CRawImage gray, bin;
    // With no working image the call returns without producing a gray picture.
    cg.GetGrayBinImgDV(gray, bin);
    EXPECT_TRUE(gray.IsEmpty());
    // The output pair is reused for all three depths, so each call must replace what the previous
    // one left. The dark patch covers columns 10 to 29 and rows 10 to 19: (20, 15) lies inside it
    // and (50, 40) outside.
    for (int bits : {24, 8, 1}) {
        cg.m_imgWork.Unload();
        if (bits == 24) pxtest::MakeColor(cg.m_imgWork, 64, 48, 250, 250, 250);
        else if (bits == 8) pxtest::MakeGray(cg.m_imgWork, 64, 48, 250);
        else pxtest::MakeBinary(cg.m_imgWork, 64, 48);
        if (bits == 24)
            for (int y = 10; y < 20; ++y)
                for (int x = 10; x < 30; ++x) cg.m_imgWork.m_lpRows[y][3 * x] = cg.m_imgWork.m_lpRows[y][3 * x + 1] = cg.m_imgWork.m_lpRows[y][3 * x + 2] = 0;
        if (bits == 8) pxtest::FillGrayRect(cg.m_imgWork, 10, 10, 30, 20, 0);
        if (bits == 1) pxtest::FillBinaryRect(cg.m_imgWork, 10, 10, 30, 20);
        cg.GetGrayBinImgDV(gray, bin);
        ASSERT_EQ(gray.m_nBitCount, 8) << bits;
        ASSERT_EQ(bin.m_nBitCount, 1) << bits;
        EXPECT_LT(gray.m_lpRows[15][20], 50) << bits;
        EXPECT_GT(gray.m_lpRows[40][50], 200) << bits;
        EXPECT_TRUE(pxtest::IsBlack(bin, 20, 15)) << bits;
        EXPECT_FALSE(pxtest::IsBlack(bin, 50, 40)) << bits;
    }
}

// ---- One front and one back ----

class FrontBackChoice : public cardfindtest::ScriptedKernelTest {
protected:
    void SetUp() override {
        ScriptedKernelTest::SetUp();
        // The back check reads the label column (256 wide): the two keys of
        // its first label; every other strip reads digits.
        kernel.recog = [this](const OCR_REGION& region, OCR_RESULT& r) {
            // Label strips are answered alternately, the first key on even calls and the second on
            // odd ones. The counter runs on across cards, so an odd number of label reads for one
            // card would swap the keys for the next.
            const uint16_t code = region.nWidth == 256 ? (backCalls++ % 2 ? u'发' : u'签') : u'3';
            cardfindtest::SetResult(r, code, 100, 1000);
            return 0;
        };
    }
    // Draws n black boxes on a white 856 x 540 card, each step pixels right of the last. Front
    // boxes span columns 440 to 805 and back boxes 180 to 399, so the two layouts never share a
    // column.
    static CRawImage Boxes(int n, int x, int y, int w, int h, int step, int tag) {
        CRawImage card;
        pxtest::MakeGray(card, 856, 540, 255);
        for (int i = 0; i < n; ++i) pxtest::FillGrayRect(card, x + i * step, y, x + i * step + w, y + h, 0);
        card.m_lpRows[0][0] = static_cast<unsigned char>(tag);  // tells the copies apart
        return card;
    }
    // Fifteen digits in the bottom quarter, right of the back's label column;
    // six labels in that column.
    static CRawImage Front(int tag) { return Boxes(15, 440, 450, 16, 24, 25, tag); }
    static CRawImage Back(int tag) { return Boxes(6, 180, 400, 20, 24, 40, tag); }
    size_t backCalls = 0;
};

TEST_F(FrontBackChoice, KeepsOneOfEachInOrder) {
    CCloudGeneral cg;
    std::vector<CRawImage> crops = {Back(1), Front(2), Back(3)};
    // Mode 2 keeps only the front, and the vector is rewritten in place.
    EXPECT_EQ(cg.IDCardExcluDst(crops, 2), 0);
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(crops[0].m_lpRows[0][0], 2);

    crops = {Back(1), Front(2)};
    // Mode 0 keeps both sides and puts the front first, although the back came first in the input.
    EXPECT_EQ(cg.IDCardExcluDst(crops, 0), 0);
    ASSERT_EQ(crops.size(), 2u);
    EXPECT_EQ(crops[0].m_lpRows[0][0], 2);
    EXPECT_EQ(crops[1].m_lpRows[0][0], 1);

    // Back only: a front is never taken, the first back wins.
    crops = {Front(2), CRawImage(), Back(3), Back(4)};
    // In mode 3 the empty image is skipped rather than ending the search, and the later back
    // tagged 4 is dropped.
    EXPECT_EQ(cg.IDCardExcluDst(crops, 3), 0);
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(crops[0].m_lpRows[0][0], 3);

    std::vector<CRawImage> none;
    EXPECT_EQ(cg.IDCardExcluDst(none, 0), -6);
    CRawImage blank;
    pxtest::MakeGray(blank, 856, 540, 255);
    std::vector<CRawImage> unknown = {blank, CRawImage()};
    EXPECT_EQ(cg.IDCardExcluDst(unknown, 0), -6);
    // Failure also empties the vector, so the caller's crops are gone after -6.
    EXPECT_TRUE(unknown.empty());
}

// ---- Big-angle fallback ----

class BigAngle : public ::testing::Test {
protected:
    // These tests write static flags, counters and the shared image processor, so without a reset
    // on both sides one test's settings would reach the next.
    void SetUp() override { ImageProcessResetState(); }
    void TearDown() override { ImageProcessResetState(); }
    // A card of the target proportion turned by 30 degrees clockwise, its
    // text inside.
    static CRawImage TiltedDocument() {
        pxtest::CardQuadScene s;
        s.width = 1280, s.height = 720;
        const double a = -30 * M_PI / 180, w = 560, h = w * 540 / 856, cx = 640, cy = 360;
        // Unit vectors along the card's width and height. Image y grows downward, so a = -30
        // degrees gives a width direction of about (0.87, 0.5), which looks clockwise. Corners go
        // left-top, right-top, left-bottom, right-bottom; the first lands near (486, 67), inside
        // the picture.
        const double ux = std::cos(a), uy = -std::sin(a), vx = std::sin(a), vy = std::cos(a);
        const double sx[4] = {-w / 2, w / 2, -w / 2, w / 2}, sy[4] = {-h / 2, -h / 2, h / 2, h / 2};
        for (int i = 0; i < 4; ++i) s.x[i] = cx + sx[i] * ux + sy[i] * vx, s.y[i] = cy + sx[i] * uy + sy[i] * vy;
        s.rows = pxtest::StandardBlobRows();
        CRawImage image;
        pxtest::DrawCardQuadScene(image, s);
        return image;
    }
};

TEST_F(BigAngle, WarpsATiltedDocumentAndLeavesTheSharedFacadeAlone) {
    // The values planted from here on differ from what a fresh state or the call's own work would
    // leave, so any write to the shared processor or the loaded flags is visible afterwards.
    IPSetVideoStreamDetectSideLineMethod(1);
    IPSetPixClear(55);
    CRawImage current;
    pxtest::MakeGray(current, 320, 240, 90);
    ASSERT_EQ(IPLoadImageData(current.m_lpBits, 320, 240, 8), 1);
    CEightCornersCrop::bIsDllLoaded = CFourCornersCrop::bIsDllLoaded = CSIDDLCrop::bIsInit = true;
    CImageProcess::m_nPixFalseNum = 2;

    CRawImage card;
    // The target size is passed as 540, 856, yet the card comes out 856 wide and 540 high.
    EXPECT_EQ(CCloudGeneral::ToBigAngle(TiltedDocument(), card, 540, 856), 1);
    EXPECT_EQ(card.m_nWidth, 856);
    EXPECT_EQ(card.m_nHeight, 540);
    // Card all the way into its corners: the finder's corner order went
    // into the warp unchanged.
    for (const auto& p : {tagPOINT{12, 12}, tagPOINT{843, 12}, tagPOINT{12, 527}, tagPOINT{843, 527}, tagPOINT{428, 250}})
        EXPECT_GT(card.m_lpRows[p.y][p.x], 150) << p.x << "," << p.y;
    // Its clarity gate passed and cleared the shared counters.
    EXPECT_EQ(CImageProcess::m_nPixFalseNum, 0);

    EXPECT_EQ(m_gImageProcess.m_nCornerMode, 1);
    EXPECT_EQ(m_gImageProcess.m_nPixClearThreshold, 55);
    EXPECT_EQ(m_gImageProcess.m_imgCurrent.m_nWidth, 320);
    EXPECT_TRUE(CEightCornersCrop::bIsDllLoaded);
    EXPECT_TRUE(CFourCornersCrop::bIsDllLoaded);
    EXPECT_TRUE(CSIDDLCrop::bIsInit);
}

TEST_F(BigAngle, AFailingCallForgetsTheStoredFrame) {
    CRawImage frame = TiltedDocument();
    ASSERT_EQ(IPLoadImageData(frame.m_lpBits, frame.m_nWidth, frame.m_nHeight, 8), 1);
    IPSetVideoStreamDetectSideLineMethod(1);
    int v[8];
    // The call reports -202 but still leaves a remembered result and gray method 3 behind. The two
    // assertions after it confirm that, since otherwise the later checks for cleared state would
    // prove nothing.
    EXPECT_EQ(IPGetFourCornersRT(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), -202);
    ASSERT_TRUE(CConfirmIDCardCorners::m_bLastExist);
    ASSERT_EQ(g_nCornerGrayMethod, 3);

    CRawImage blank, dst;
    // A uniform gray picture has no edges, so no corners can be found and the fallback returns 0
    // with the destination left empty.
    pxtest::MakeGray(blank, 640, 480, 128);
    EXPECT_EQ(CCloudGeneral::ToBigAngle(blank, dst, 540, 856), 0);
    EXPECT_TRUE(dst.IsEmpty());
    EXPECT_FALSE(CConfirmIDCardCorners::m_bLastExist);
    EXPECT_EQ(g_nCornerGrayMethod, 1);
    EXPECT_EQ(CIPRecog::m_nKernalSubType, 7);
    EXPECT_EQ(CCloudGeneral::ToBigAngle(CRawImage(), dst, 540, 856), 0);
}

}  // namespace
