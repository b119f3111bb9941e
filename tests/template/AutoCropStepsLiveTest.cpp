// The template's automatic crop through the real image-processing entries
// (no scripted answers): a scan with two cards is cut to the first card the
// scan auto-crop reports.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../cardfind/autocrop/ScanPage.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "template/steps/AutoCropSteps.h"
#include "template/steps/AutoStepTesting.h"

using namespace libPelvarodinex;

TEST(AutoCropStepsLive, TemplateCropCutsTheFirstCardOfAScan) {
    ResetAutoStepStateForTesting();
    ImageProcessResetState();
    autocroptest::ScanPageLayout layout;
    CRawImage page;
    autocroptest::DrawScanPage(layout, page);

    CAutoCropInTemplate step;
    step.nCropType = 2;  // identity card
    ASSERT_EQ(step.Process(page), 0);
    // The facade kept what the step asked for; the image is that region.
    int left, top, right, bottom, kind;
    float angle;
    ASSERT_EQ(IPGetCropRegion(0, left, top, right, bottom, kind, angle), 0);
    EXPECT_EQ(page.m_nWidth, right - left);
    EXPECT_EQ(page.m_nHeight, bottom - top);
    // The card found first is the turned one with its number line.
    const tagRECT e = layout.Extent(1);
    EXPECT_LE(std::abs(left - e.left), 8);
    EXPECT_LE(std::abs(top - e.top), 8);
    EXPECT_LE(std::abs(right - e.right), 8);
    EXPECT_LE(std::abs(bottom - e.bottom), 8);
    ImageProcessResetState();
}
