// The object-locator crops, the second-card search, the plug-in failures
// and the wrapper members, against the scripted doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "ModelCropSupport.h"
#include "crop/still/CloudGeneral.h"

namespace {

using modeltest::CountWord;
using modeltest::Gradient;
using modeltest::IsOpen;
using modeltest::PluginDir;
using modeltest::Preloaded;

class ObjectLocator : public modeltest::KernelFolder {
protected:
    std::string ModelPath() const { return dir.path() + "/ObjectDetect/model"; }
};

TEST_F(ObjectLocator, PairedTypesLoadBothModelsOnce) {
    LocateScript("locate 28 * 0 10 10 300 10 300 200 10 200\nlocate 5 * 0 10 10 300 10 300 200 10 200\n");
    CRawImage picture;
    Gradient(picture, 400, 300);
    EXPECT_EQ(Locate(picture, 28), 1);
    EXPECT_EQ(Locate(picture, 5), 1);
    const std::vector<std::string> log = LocateLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "load " + ModelPath() + " 5");
    EXPECT_EQ(log[1], "load " + ModelPath() + " 28");
    EXPECT_EQ(CountWord(log, "load"), 2);
    // Consecutive rows, top first: the last row's first byte is
    // (299 x 13) % 5 = 2.
    EXPECT_EQ(log.back(), "locate 5 400 300 24 1200 2");
}

TEST_F(ObjectLocator, LoadAnswersDecideWhatIsRecorded) {
    CRawImage picture;
    Gradient(picture, 400, 300);
    LocateScript("load 2 -3\nlocate 2 * 0 10 10 300 10 300 200 10 200\n");
    EXPECT_EQ(Locate(picture, 2), -100);
    LocateScript("locate 2 * 0 10 10 300 10 300 200 10 200\n");
    EXPECT_EQ(Locate(picture, 2), 1);  // tried again
    EXPECT_EQ(CountWord(LocateLog(), "load"), 2);
    // Nothing loaded: ready, but the type is not recorded and the locate
    // step refuses it without calling the plug-in.
    LocateScript("load 3 0\n");
    EXPECT_EQ(Locate(picture, 3), -3);
    EXPECT_EQ(CountWord(LocateLog(), "locate"), 1);
    EXPECT_EQ(Locate(picture, 1), -100);
    EXPECT_EQ(Locate(picture, 2, 0, 540), -101);
}

TEST_F(ObjectLocator, SmallBoxAndFailedLocate) {
    CRawImage picture;
    Gradient(picture, 400, 300);
    LocateScript("locate 2 1 0 10 10 100 10 100 200 10 200\nlocate 2 2 -7\n");
    EXPECT_EQ(Locate(picture, 2), -2);  // 90 wide
    EXPECT_TRUE(crops.empty());
    EXPECT_EQ(Locate(picture, 2), -7);
}

// A card of exactly half the picture leaves room for its partner; a card
// over half does not.
TEST_F(ObjectLocator, SecondCardSearchByAreaShare) {
    CRawImage picture;
    Gradient(picture, 1000, 600);
    struct Case {
        int right;
        size_t crops;
    } cases[] = {{500, 2}, {501, 1}};
    for (const Case& c : cases) {
        ImageProcessResetState();
        std::remove(dir.file("ObjectDetect/vorlocate_log.txt").c_str());
        const std::string r = std::to_string(c.right);
        LocateScript("locate 5 * 0 0 0 " + r + " 0 " + r + " 600 0 600\nlocate 28 * 0 10 20 490 20 490 590 10 590\n");
        EXPECT_EQ(Locate(picture, 5), static_cast<int>(c.crops)) << c.right;
        EXPECT_EQ(crops.size(), c.crops);
        int corners[8];
        EXPECT_EQ(GetObjDetCropPos(corners), 0);
        if (c.crops == 2) {
            // The partner's corners, in the strip's pixels.
            const int expected[8] = {10, 20, 490, 20, 490, 590, 10, 590};
            for (int i = 0; i < 8; ++i) EXPECT_EQ(corners[i], expected[i]) << i;
            EXPECT_EQ(LocateLog().back(), "locate 28 500 600 24 1500 " +
                                              std::to_string(std::min(255, 500 / 4 + (500 * 7 + 599 * 13) % 5)));
        } else {
            EXPECT_EQ(corners[2], c.right);
        }
    }
}

TEST_F(ObjectLocator, PhoneEntryOnlyLocates) {
    CRawImage picture;
    Gradient(picture, 400, 300);
    LocateScript("locate 2 * 0 10 10 300 10 300 200 10 200\n");
    EXPECT_EQ(IPPTFindFourCornersObjDetPhone(&kernel[0], &picture, 4, 856, 540), -100);
    EXPECT_EQ(IPPTFindFourCornersObjDetPhone(&kernel[0], &picture, 2, 0, 540), -101);
    EXPECT_EQ(IPPTFindFourCornersObjDetPhone(&kernel[0], &picture, 2, 856, 540), 0);
    int corners[8];
    GetObjDetCropPos(corners);
    EXPECT_EQ(corners[4], 300);
    EXPECT_EQ(corners[5], 200);
}

// ---- The strip chooser ----

// A strip of value v0 with every fifth-by-two column v1: a deviation of
// d x sqrt(p (1 - p)) with p the share of v1.
void PaintStrip(CRawImage& gray, tagRECT rc, int v0, int v1, int every, int of) {
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) gray.m_lpRows[y][x] = static_cast<unsigned char>(x % of < every ? v1 : v0);
}

TEST(SecondStrip, RunningBestIsHeldTruncated) {
    CRawImage gray;
    gray.Init(1000, 1000, 8, 300);
    const tagRECT box{300, 400, 700, 600};
    // Above: d 26, p 0.4 -> 12.74; below: d 25, p 0.5 -> 12.5.
    PaintStrip(gray, {0, 0, 1000, 400}, 100, 126, 2, 5);
    PaintStrip(gray, {0, 600, 1000, 1000}, 100, 125, 1, 2);
    const double above = 26 * std::sqrt(0.4 * 0.6), below = 25 * 0.5;
    ASSERT_TRUE(above > below && below > 12 && above < 13);
    tagRECT strip{};
    ASSERT_TRUE(CCloudGeneral::ChooseSecondStrip(gray, box, 0.9f, strip));
    EXPECT_EQ(strip.top, 600);
    EXPECT_EQ(strip.bottom, 1000);
    // Above a whole unit higher (d 28, p 0.5 -> 14): it stays.
    PaintStrip(gray, {0, 0, 1000, 400}, 100, 128, 1, 2);
    ASSERT_TRUE(CCloudGeneral::ChooseSecondStrip(gray, box, 0.9f, strip));
    EXPECT_EQ(strip.top, 0);
    // Flat strips: none chosen.
    gray.Init(1000, 1000, 8, 300);
    EXPECT_FALSE(CCloudGeneral::ChooseSecondStrip(gray, box, 0.9f, strip));
}

TEST(SecondStrip, RightStripFactorByModel) {
    CRawImage picture;
    Gradient(picture, 780, 600);
    // 400 wide, 380 left to its right: 0.95 of the card.
    const tagRECT box{0, 100, 400, 400};
    tagRECT strip{};
    ASSERT_TRUE(CCloudGeneral::ChooseSecondStrip(picture, box, 0.9f, strip));
    EXPECT_EQ(strip.left, 400);
    EXPECT_EQ(strip.right, 780);
    EXPECT_FALSE(CCloudGeneral::ChooseSecondStrip(picture, box, 1.0f, strip));
}

// ---- Plug-in failures ----

class PluginFailures : public modeltest::KernelFolder {};

TEST_F(PluginFailures, BrokenLibrariesRefuseTheirEntries) {
    DeepScript("ep 1.2 * 0 -1 8 8 120 8 120 120 8 120\nfu 1.3 * 0 0 100 100 900 100 900 700 100 700\n");
    LocateScript("locate 2 * 0 10 10 300 10 300 200 10 200\n");
    CRawImage picture;
    Gradient(picture, 1000, 800);
    IPSetPixClear(-1);
    {
        Preloaded broken(PluginDir("broken-ep") + "libvordeep.so");
        ASSERT_TRUE(broken.ok());
        CImageProcess::m_nBeforeDLFalseNum = 5;
        EXPECT_EQ(Eight(picture), -301);
        CImageProcess::m_nBeforeDLFalseNum = 5;
        EXPECT_EQ(Four(picture), 1);  // its own three entries are there
        m_gImageProcess.m_fourCorners.Free();
    }
    {
        Preloaded broken(PluginDir("broken-fu") + "libvordeep.so");
        ASSERT_TRUE(broken.ok());
        CImageProcess::m_nBeforeDLFalseNum = 5;
        EXPECT_EQ(Four(picture), -301);
    }
    {
        Preloaded broken(PluginDir("broken") + "libvorlocate.so");
        ASSERT_TRUE(broken.ok());
        EXPECT_EQ(Locate(picture, 2), -100);
        EXPECT_EQ(m_gImageProcess.m_objectDetect.InitObjectDetect(kernel.c_str(), 2), -2);
    }
    EXPECT_FALSE(IsOpen("libvorlocate.so"));
    EXPECT_EQ(Locate(picture, 2), 1);  // the good one, on the next call
}

TEST_F(PluginFailures, AnotherFacadeClosesNothingItDidNotOpen) {
    DeepScript("ep 1.2 * 0 -1 8 8 120 8 120 120 8 120\n");
    CRawImage picture;
    Gradient(picture, 1000, 800);
    IPSetPixClear(-1);
    CImageProcess::m_nBeforeDLFalseNum = 5;
    EXPECT_EQ(Eight(picture), 1);
    CRawImage warped;
    CCloudGeneral::ToBigAngle(picture, warped, 540, 856);  // a facade of its own, gone again
    { CImageProcess other; }
    EXPECT_TRUE(IsOpen("libvordeep.so"));
    EXPECT_TRUE(CEightCornersCrop::bIsDllLoaded);
    CImageProcess::m_nBeforeDLFalseNum = 5;
    EXPECT_EQ(Eight(picture), 1);
    EXPECT_EQ(CountWord(DeepLog(), "init_ep"), 1);
    EXPECT_EQ(CountWord(DeepLog(), "uninit_ep"), 0);
}

// ---- Wrapper members no export reaches ----

class ModelWrappers : public modeltest::KernelFolder {};

TEST_F(ModelWrappers, CreatKeyInSinglePrecision) {
    struct Case {
        int a, b, key;
    } cases[] = {{5000, 7, 50000008}, {12, 3, 1203}, {5, 2, 52}, {999, 1, 999001}, {0, 4, 4}, {-5, 4, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(CEightCornersCrop::CreatKey(c.a, c.b), c.key) << c.a << " " << c.b;
        EXPECT_EQ(CFourCornersCrop::CreatKey(c.a, c.b), c.key) << c.a << " " << c.b;
    }
}

TEST_F(ModelWrappers, UnloadKeepsTypesAndTheNextLocateReloads) {
    LocateScript("locate 2 * 0 10 10 300 10 300 200 10 200\n");
    CRawImage picture;
    Gradient(picture, 400, 300);
    EXPECT_EQ(Locate(picture, 2), 1);
    CObjectDetect& detect = m_gImageProcess.m_objectDetect;
    EXPECT_TRUE(CObjectDetect::bIsInit);
    EXPECT_EQ(detect.UnloadObjDetect(), 0);
    EXPECT_FALSE(CObjectDetect::bIsInit);
    for (int v : detect.m_nCorners) EXPECT_EQ(v, 0);
    EXPECT_EQ(detect.m_vecLoadedTypes, std::vector<int>{2});
    int corners[8] = {};
    EXPECT_EQ(detect.LocateProcess(picture, 2, corners), -3);  // no entry to call
    EXPECT_EQ(Locate(picture, 2), 1);
    EXPECT_EQ(CountWord(LocateLog(), "load"), 2);
    EXPECT_EQ(detect.m_vecLoadedTypes, std::vector<int>{2});  // recorded once
}

std::vector<unsigned char> g_planes;
int g_channels = 0;

int FakeCrop(unsigned char** planes, int width, int height, int channels, int* corners) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    g_planes.assign(planes[0], planes[0] + n);
    g_planes.insert(g_planes.end(), planes[1], planes[1] + n);
    g_planes.insert(g_planes.end(), planes[2], planes[2] + n);
    g_channels = channels;
    // A card on the left half, leaving its width to the right.
    const int c[8] = {0, 0, width / 2, 0, 0, height, width / 2, height};
    for (int i = 0; i < 8; ++i) corners[i] = c[i];
    return 1;
}

TEST_F(ModelWrappers, SegmentationCropOnInstalledEntries) {
    CSIDDLCrop& seg = m_gImageProcess.m_segCrop;
    int corners[8] = {};
    EXPECT_EQ(seg.AutoCrop(nullptr, 2, 1, 3, corners), -3);  // not initialised
    seg.m_pCrop = FakeCrop;
    CSIDDLCrop::bIsInit = true;
    unsigned char row[6] = {1, 2, 3, 4, 5, 6};
    unsigned char* rows[1] = {row};
    EXPECT_EQ(seg.AutoCrop(rows, 2, 1, 3, corners), 1);
    EXPECT_EQ(g_planes, (std::vector<unsigned char>{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(g_channels, 3);
    EXPECT_EQ(seg.AutoCrop(rows, 2, 1, 1, corners), 1);
    EXPECT_EQ(g_planes, (std::vector<unsigned char>{1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(seg.m_nCorners[2], 1);
    // Through the export: the first card and its partner in the strip to
    // the right, which is exactly the card's width.
    CRawImage picture;
    Gradient(picture, 800, 400);
    EXPECT_EQ(IPPTFindFourCornersDL(&kernel[0], crops, &picture, 0, 856, 540), 2);
    int last[8];
    GetDlCropPos(last);
    EXPECT_EQ(last[2], 200);  // half of the 400-wide strip
    seg.m_pCrop = nullptr;
}

}  // namespace
