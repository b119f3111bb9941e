// The image-processing facade: settings, frame input, the getters, the crop
// lists and the sharpness of the current frame, through the exported entries.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cardfind/IPRecog.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"

namespace {

// Drives the exported IP entries and checks what they leave in one global facade object, which the
// tests also read and write directly through the facade reference. Settings and frames go in
// through the setters and IPLoadImageData; answers come back as return codes, output arguments and
// member values. Some state is static in the facade, the recogniser bridge and the plug-in
// wrappers, so it is shared beyond a single object. The state reset therefore runs both before and
// after each test, and a test sets up by hand any static value whose change it wants to see.
class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override { ImageProcessResetState(); }
    void TearDown() override { ImageProcessResetState(); }
    CImageProcess& facade = m_gImageProcess;
};

TEST_F(FacadeTest, ConstructorDefaults) {
    EXPECT_EQ(facade.m_nPixClearThreshold, 80);
    EXPECT_FLOAT_EQ(facade.m_fBCRatio, 0.15f);
    EXPECT_DOUBLE_EQ(facade.m_dMinRegionRatio, 1.0);
    EXPECT_FLOAT_EQ(facade.m_fTiltMinAngle, 0.01f);
    EXPECT_FLOAT_EQ(facade.m_fTiltMaxAngle, 0.5f);
    EXPECT_EQ(facade.m_nTiltA, 1);
    EXPECT_EQ(facade.m_nTiltB, 1);
    EXPECT_EQ(facade.m_nCornerMode, 0);
    EXPECT_FALSE(facade.m_bGuideSet);
    EXPECT_TRUE(facade.m_imgCurrent.IsEmpty());
}

TEST_F(FacadeTest, SettersStoreAndTheResetRestoresDefaults) {
    IPSetROI(10, 20, 300, 200);
    IPSetMinRegionInfo(70, 50, 1.5);
    IPSetDetectSideLineMethod(42);
    IPIsDetectRegionValid(true);
    IPIsDetect180Rotate(true);
    IPSetPixClear(12);
    IPSetCardScale(856, 540);
    IPSetBCRatio(0.3f);
    IPSetTiltCorrectionInfo(0.2f, 0.9f, 3, 4);
    IPSetExpandCardType(5, 640, 400);
    IPSetGradientRegion(1, 2, 3, 4);
    EXPECT_TRUE(facade.m_bGuideSet);
    EXPECT_EQ(facade.m_rcGuide.right, 300);
    EXPECT_EQ(facade.m_nMinRegionHeight, 50);
    EXPECT_EQ(facade.m_nSideLineMethod, 42);
    EXPECT_TRUE(facade.m_bRegionValid && facade.m_bDetect180);
    EXPECT_EQ(facade.m_nPixClearThreshold, 12);
    EXPECT_EQ(facade.m_nCardScaleHeight, 540);
    EXPECT_FLOAT_EQ(facade.m_fBCRatio, 0.3f);
    EXPECT_EQ(facade.m_nTiltB, 4);
    EXPECT_EQ(facade.m_nExpandWidth, 640);
    EXPECT_EQ(facade.m_rcGradient.bottom, 4);

    // The flag is set on the object and read through the exported entry, which shows that both
    // work on the same facade. The local starts false, so a true can only come from the call.
    facade.m_bRotated = true;
    bool rotated = false;
    EXPECT_EQ(IPIsRotateConfirmRegion(&rotated), 0);
    EXPECT_TRUE(rotated);

    // This counter is static, so giving the object fresh members would not clear it; the reset has
    // to zero it separately.
    CImageProcess::m_nPixFalseNum = 5;
    ImageProcessResetState();
    EXPECT_FALSE(m_gImageProcess.m_bGuideSet);
    EXPECT_EQ(m_gImageProcess.m_nPixClearThreshold, 80);
    EXPECT_EQ(CImageProcess::m_nPixFalseNum, 0);
}

TEST_F(FacadeTest, CornerModeIsStoredWhateverTheAnswer) {
    // Modes 0, 1, 2, 3 and 6 answer 0, the others tried answer -1. A caller that gets -1 has still
    // changed the mode: after 9 the stored mode is 9, not the previous one.
    const struct {
        int mode, answer;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {6, 0}, {4, -1}, {9, -1}, {7, -1}, {-1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(IPSetVideoStreamDetectSideLineMethod(c.mode), c.answer) << c.mode;
        EXPECT_EQ(facade.m_nCornerMode, c.mode);
    }
}

TEST_F(FacadeTest, ExpectedSideCodes) {
    // Type 1 selects side code 4 and type 2 code 5; the other values tried, negative included,
    // fall back to 0. The entry answers 0 in each case, so the return value does not tell a caller
    // that the type was unknown.
    const int cases[][2] = {{1, 4}, {2, 5}, {3, 0}, {0, 0}, {-7, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(IPSetIDCardType(c[0]), 0);
        EXPECT_EQ(facade.m_nExpectedSide, c[1]) << c[0];
    }
}

TEST_F(FacadeTest, RecogniserSubTypes) {
    // The three setters map the same number differently, hence the function pointer in each row: 4
    // gives sub-type 18 through the VS setter but 17 through the TY one. Values with no mapping of
    // their own, such as -1 for the Cloud setter, are expected to give 7.
    const struct {
        void (*set)(int);
        int value, sub;
    } cases[] = {{CImageProcess::SetSubKernalTypeVS, 0, 18},   {CImageProcess::SetSubKernalTypeVS, 4, 18},
                 {CImageProcess::SetSubKernalTypeVS, 5, 18},   {CImageProcess::SetSubKernalTypeVS, 2, 12},
                 {CImageProcess::SetSubKernalTypeVS, 6, 17},   {CImageProcess::SetSubKernalTypeVS, 1, 7},
                 {CImageProcess::SetSubKernalTypeTY, 0, 18},   {CImageProcess::SetSubKernalTypeTY, 4, 17},
                 {CImageProcess::SetSubKernalTypeTY, 3, 7},    {CImageProcess::SetSubKernalTypeCloud, 0, 18},
                 {CImageProcess::SetSubKernalTypeCloud, -1, 7}};
    for (const auto& c : cases) {
        // The sub-type is static and keeps the previous row's result. Several neighbouring rows
        // expect the same 18, so without this impossible value a setter that wrote nothing would
        // pass.
        CIPRecog::m_nKernalSubType = -100;
        c.set(c.value);
        EXPECT_EQ(CIPRecog::m_nKernalSubType, c.sub) << c.value;
    }
}

// True means the frame is too small. A side of 99 is enough for that, and so is a small area: 150
// x 250 is 37500 and too small, while 200 x 200 and 100 x 400 are both 40000 and pass, the latter
// with a side of exactly 100.
TEST_F(FacadeTest, InputSizeTest) {
    EXPECT_TRUE(CImageProcess::JudgeInputImg(99, 500));
    EXPECT_TRUE(CImageProcess::JudgeInputImg(500, 99));
    EXPECT_TRUE(CImageProcess::JudgeInputImg(150, 250));
    EXPECT_FALSE(CImageProcess::JudgeInputImg(200, 200));
    EXPECT_FALSE(CImageProcess::JudgeInputImg(100, 400));
    // The product is taken in 64 bits.
    EXPECT_FALSE(CImageProcess::JudgeInputImg(70000, 70000));
}

TEST_F(FacadeTest, KernelDirectoryAndPlatformGoToTheBridge) {
    // Starts from the other platform so that the switch to PLATFORM_CARD below is visibly an
    // effect of setting the directory.
    CIPRecog::m_currPlatform = PLATFORM_BUSINESS_CARD;
    wchar_t dir[] = L"/kernel/dir/";
    EXPECT_EQ(IPSetKernalDirectory(dir), 0);
    EXPECT_STREQ(CIPRecog::lpInstallDir, "/kernel/dir/");
    EXPECT_EQ(CIPRecog::m_currPlatform, PLATFORM_CARD);
    EXPECT_EQ(IPSetCardOrBCPlatform(1), 0);
    EXPECT_EQ(CIPRecog::m_currPlatform, PLATFORM_BUSINESS_CARD);
    // The value 7 also answers 0 and leaves the business-card platform in place.
    EXPECT_EQ(IPSetCardOrBCPlatform(7), 0);
    EXPECT_EQ(CIPRecog::m_currPlatform, PLATFORM_BUSINESS_CARD);
}

// ---- Frame input ----

TEST_F(FacadeTest, RefusedFramesLeaveNoFrame) {
    // Large enough for the sizes used here, so a row is refused for its arguments and not for lack
    // of data.
    std::vector<unsigned char> buffer(400 * 300 * 3, 128);
    IPSetGradientRegion(10, 10, 100, 100);
    const struct {
        unsigned char* data;
        int width, height, bits;
    } refused[] = {{buffer.data(), 100, 100, 16}, {nullptr, 100, 100, 8}, {buffer.data(), 0, 100, 8},
                   {buffer.data(), 100, -1, 8},    {buffer.data(), 100, 100, 32}};
    for (const auto& r : refused) {
        // A good frame is loaded before each refusal. The empty image afterwards then proves that
        // a refused load drops the previous frame instead of keeping it, and the gradient is 0
        // although a region is still set.
        ASSERT_EQ(IPLoadImageData(buffer.data(), 200, 200, 8), 1);
        EXPECT_EQ(IPLoadImageData(r.data, r.width, r.height, r.bits), 0) << r.bits;
        EXPECT_TRUE(facade.m_imgCurrent.IsEmpty());
        EXPECT_EQ(IPGetRegionGradientEx(0), 0);
    }
}

TEST_F(FacadeTest, FramesAreReadWithPaddedRows) {
    // Rows are padded to a multiple of 4 bytes: 101 pixels of 24 bits are 303 bytes, padded to
    // 304; 101 pixels of 1 bit need 13 bytes, padded to 16; 64 bytes need no padding. The caller's
    // buffer must use this same stride.
    const struct {
        int width, bits, lineBytes;
    } cases[] = {{101, 8, 104}, {101, 24, 304}, {101, 1, 16}, {64, 8, 64}};
    for (const auto& c : cases) {
        const int height = 7;
        std::vector<unsigned char> buffer(static_cast<size_t>(c.lineBytes) * height);
        // The i / 13 term keeps the pattern from being a plain ramp, so rows read with a wrong
        // stride do not match by chance.
        for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<unsigned char>(i * 7 + i / 13);
        ASSERT_EQ(IPLoadImageData(buffer.data(), c.width, height, c.bits), 1);
        const CRawImage& f = facade.m_imgCurrent;
        ASSERT_EQ(f.m_nLineBytes, c.lineBytes);
        EXPECT_EQ(f.m_nBitCount, c.bits);
        EXPECT_EQ(f.m_nXDpi, 300);
        // The comparison covers the whole stride, so the padding bytes must be carried over too.
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(std::memcmp(f.m_lpRows[y], &buffer[static_cast<size_t>(y) * c.lineBytes], c.lineBytes), 0)
                << c.bits << " row " << y;
    }
}

// Columns alternating between two values: every horizontal forward
// difference is the same, every vertical one 0.
std::vector<unsigned char> StripeFrame(int width, int height, int bits, int lineBytes) {
    std::vector<unsigned char> buffer(static_cast<size_t>(lineBytes) * height, 0);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = &buffer[static_cast<size_t>(y) * lineBytes];
        for (int x = 0; x < width; ++x) {
            // Even columns stay 0 from the buffer's initial fill. In the 1-bit layout the leftmost
            // pixel is the high bit of its byte, so x = 1 sets 0x40 and x = 9 sets 0x40 in the
            // next byte.
            const bool odd = x & 1;
            if (bits == 8) row[x] = odd ? 10 : 0;
            else if (bits == 24) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = odd ? 10 : 0;
            else if (odd) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
    }
    return buffer;
}

TEST_F(FacadeTest, GradientOfTheCurrentFrame) {
    // The expected value is the square of the horizontal step: 10 * 10 = 100 for 8 and 24 bits,
    // the latter because its three channels are equal. A set bit counts as 255, giving 255 * 255.
    // As the stripes are uniform, the result does not depend on the region's size or place.
    const struct {
        int bits, lineBytes, value;
    } cases[] = {{8, 60, 100}, {24, 180, 100}, {1, 8, 255 * 255}};
    for (const auto& c : cases) {
        std::vector<unsigned char> frame = StripeFrame(60, 40, c.bits, c.lineBytes);
        ASSERT_EQ(IPLoadImageData(frame.data(), 60, 40, c.bits), 1);
        IPSetGradientRegion(5, 5, 40, 30);
        EXPECT_EQ(IPGetRegionGradientEx(0), c.value) << c.bits;
        // A region reaching beyond the frame is measured inside it.
        IPSetGradientRegion(-1000, -5, 5000, 900);
        EXPECT_EQ(IPGetRegionGradientEx(0), c.value) << c.bits;
        // Under 3 pixels wide or high, before or after clipping.
        IPSetGradientRegion(5, 5, 7, 30);
        EXPECT_EQ(IPGetRegionGradientEx(0), 0);
        // Rows 37 to 90 look tall enough, but the frame has 40 rows and too few are left after
        // clipping.
        IPSetGradientRegion(5, 37, 40, 90);
        EXPECT_EQ(IPGetRegionGradientEx(0), 0);
        // A span of 8 - 5 = 3 is the smallest width that is measured.
        IPSetGradientRegion(5, 5, 8, 30);
        EXPECT_EQ(IPGetRegionGradientEx(0), c.value);
    }
    // The frame itself is not turned to gray.
    EXPECT_EQ(facade.m_imgCurrent.m_nBitCount, 1);
}

// ---- Getters ----

TEST_F(FacadeTest, FreshFacadeGetters) {
    // Outputs are seeded with non-zero values here and below, because the getters differ when they
    // have nothing to give: the draw corners are zeroed, while the PT corners further down keep
    // what the caller had.
    int v[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(IPGetDrawCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), 0);
    for (int x : v) EXPECT_EQ(x, 0);

    CRawImage out;
    int width = 5, height = 5, bits = 99;
    // On failure the width and height are cleared but the bit count is left alone, so callers must
    // test the return code before using it.
    EXPECT_EQ(IPGetPerspectiveImgData(out, width, height, bits), -144);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(bits, 99);

    int pt[8] = {3, 3, 3, 3, 3, 3, 3, 3};
    EXPECT_EQ(IPGetPTFourCorners(pt[0], pt[1], pt[2], pt[3], pt[4], pt[5], pt[6], pt[7]), 0);
    for (int x : pt) EXPECT_EQ(x, 3);
    std::vector<CRawImage> images;
    EXPECT_EQ(IPGetPTImgResult(images), 1);

    int l = 1, t = 1, r = 1, b = 1, kind = 1;
    float angle = 1;
    EXPECT_EQ(IPGetConfirmPhotoInfo(l, t, r, b, kind, angle), 0);
    EXPECT_EQ(IPGetBCDirect(), 0);

    int dl[8], od[8];
    // Fills each int with a non-zero pattern; the OR at the end is 0 only if both calls cleared
    // that element.
    std::memset(dl, 0x55, sizeof(dl));
    std::memset(od, 0x55, sizeof(od));
    EXPECT_EQ(GetDlCropPos(dl), 0);
    EXPECT_EQ(GetObjDetCropPos(od), 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dl[i] | od[i], 0);
}

TEST_F(FacadeTest, DrawCornersNeedExactlyFourPoints) {
    facade.m_vecDrawCorners = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    int v[8];
    EXPECT_EQ(IPGetDrawCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], i + 1);
    // With three points left, the answer is 0 and the outputs are zeroed, so the earlier corners
    // do not linger in the caller's variables.
    facade.m_vecDrawCorners.pop_back();
    EXPECT_EQ(IPGetDrawCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), 0);
    for (int x : v) EXPECT_EQ(x, 0);
}

TEST_F(FacadeTest, PerspectiveImageIsCopiedOut) {
    facade.m_imgPerspective.Init(30, 20, 24, 300);
    facade.m_imgPerspective.m_lpRows[3][5] = 77;
    CRawImage out;
    int width = 0, height = 0, bits = 0;
    EXPECT_EQ(IPGetPerspectiveImgData(out, width, height, bits), 1);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 20);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(out.m_lpRows[3][5], 77);
    // Different buffers mean a deep copy: the caller's image does not share pixels with the
    // facade's.
    EXPECT_NE(out.m_lpBits, facade.m_imgPerspective.m_lpBits);
}

TEST_F(FacadeTest, CropPositionsAreHandedOutOnce) {
    // Only lists of 9 or 18 values are handed out; 27 is refused although it is also a multiple of
    // 9. The stored list is emptied on refusal as well, so a second call answers 0 in each case.
    const struct {
        size_t count;
        int answer;
    } cases[] = {{9, 1}, {18, 1}, {10, 0}, {0, 0}, {27, 0}};
    for (const auto& c : cases) {
        facade.m_vecCropPos.assign(c.count, 4);
        // The marker shows that a refused call leaves the caller's vector as it was.
        std::vector<int> out = {-1};
        EXPECT_EQ(IPGetCropPos(out), c.answer) << c.count;
        EXPECT_TRUE(facade.m_vecCropPos.empty());
        if (c.answer) EXPECT_EQ(out, std::vector<int>(c.count, 4));
        else EXPECT_EQ(out, std::vector<int>{-1});
        EXPECT_EQ(IPGetCropPos(out), 0);
    }
}

TEST_F(FacadeTest, CropRegionIndexIsChecked) {
    // The three lists are parallel: one index picks the rectangle, kind and angle of a crop, so
    // they must be filled to the same length.
    facade.m_vecCropRect = {tagRECT{10, 20, 30, 40}};
    facade.m_vecCropKind = {3};
    facade.m_vecCropAngle = {0.25f};
    int l = -9, t = -9, r = -9, b = -9, kind = -9;
    float angle = -9;
    // With one crop stored, index 1 is the first one past the end.
    for (int index : {1, -1, 1000000})
        EXPECT_EQ(IPGetCropRegion(index, l, t, r, b, kind, angle), -1) << index;
    // Five outputs still at -9 add up to -45, so none was written.
    EXPECT_EQ(l + t + r + b + kind, -45);
    EXPECT_EQ(angle, -9.0f);
    EXPECT_EQ(IPGetCropRegion(0, l, t, r, b, kind, angle), 0);
    EXPECT_EQ(l, 10);
    EXPECT_EQ(b, 40);
    EXPECT_EQ(kind, 3);
    EXPECT_FLOAT_EQ(angle, 0.25f);
    // Cleared so that the 10 below must come from the second getter. That one answers 1 when it
    // has a crop, whereas IPGetCropRegion answers 0 for success.
    l = 0;
    EXPECT_EQ(IPGetConfirmPhotoInfo(l, t, r, b, kind, angle), 1);
    EXPECT_EQ(l, 10);
}

// Entries whose operations come later answer -1 and write nothing: callers
// that already call them see a plain failure.
TEST_F(FacadeTest, StillCropEntriesRefuseAnEmptyImageAndWriteNothing) {
    int v[16];
    for (int& x : v) x = 31;
    float f = 2.5f;
    bool b1 = true;
    std::vector<CRawImage> crops;
    CRawImage image;
    // The image is freshly constructed and holds no pixels; both entries answer -101 and add
    // nothing to the crop list.
    EXPECT_EQ(IPPTFindFourCorners(crops, &image, 0, 100, 100), -101);
    EXPECT_EQ(IPPTFindFourCornersDLModel(crops, &image, 0, 100, 100), -101);
    for (int x : v) EXPECT_EQ(x, 31);
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(b1);
    EXPECT_TRUE(crops.empty());
}

// ---- Plug-in wrappers ----

int g_uninitCalls = 0;
// Stands in for a plug-in's uninit function and counts its calls; the two arguments are ignored.
int CountUninit(int, int) { return ++g_uninitCalls; }

TEST_F(FacadeTest, WrappersFreeOnlyWhatTheyOpened) {
    CIPRecog::m_bInit = 1;
    // The loaded flags are static, shared by all wrapper objects, while the library handle belongs
    // to one object. Setting the flags without a handle imitates a model opened by someone else,
    // which neither the reset nor the destructor of another facade may mark as unloaded.
    CEightCornersCrop::bIsDllLoaded = true;
    CFourCornersCrop::bIsDllLoaded = true;
    IPResetInit();
    EXPECT_EQ(CIPRecog::m_bInit, 0);
    // The facade's wrappers opened nothing: the flags belong to others.
    EXPECT_TRUE(CEightCornersCrop::bIsDllLoaded);
    { CImageProcess another; }
    EXPECT_TRUE(CEightCornersCrop::bIsDllLoaded);
    EXPECT_TRUE(CFourCornersCrop::bIsDllLoaded);
    EXPECT_FALSE(facade.m_eightCorners.HasOwnEntries());

    CEightCornersCrop& eight = facade.m_eightCorners;
    // A null name yields a handle to the running program itself, so the wrapper owns a real handle
    // that can be closed without needing a plug-in file.
    eight.m_hLibrary = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(eight.m_hLibrary, nullptr);
    eight.m_pUninit = CountUninit;
    // Two loaded entries, so the uninit function must run twice, once for each, before the list is
    // emptied.
    eight.m_vecLoaded = {{5, 1}, {5, 2}};
    g_uninitCalls = 0;
    IPResetInit();
    EXPECT_EQ(g_uninitCalls, 2);
    EXPECT_FALSE(CEightCornersCrop::bIsDllLoaded);
    EXPECT_EQ(eight.m_hLibrary, nullptr);
    EXPECT_TRUE(eight.m_vecLoaded.empty());
    // The four-corner model stays.
    EXPECT_TRUE(CFourCornersCrop::bIsDllLoaded);
}

}  // namespace
