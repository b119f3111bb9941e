#include <gtest/gtest.h>

#include <vector>

#include "kernel/SVMRecog.h"

// The 288-value gradient feature of a 12 x 12 region (a dark nine on a light
// ground), against values worked out from the resampling, stretch, smoothing,
// gradient, cell and sub-sampling rules outside this code.
namespace {

const int kRegion[12][12] = {
    {235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235, 235},
    {235, 235, 235, 235, 235, 75, 82, 235, 235, 235, 235, 235},
    {235, 235, 235, 61, 68, 75, 82, 89, 96, 235, 235, 235},
    {235, 235, 54, 61, 235, 235, 235, 235, 96, 103, 235, 235},
    {235, 235, 54, 61, 235, 235, 235, 235, 96, 103, 235, 235},
    {235, 235, 54, 61, 235, 235, 235, 235, 96, 103, 235, 235},
    {235, 235, 235, 61, 68, 75, 82, 89, 43, 235, 235, 235},
    {235, 235, 235, 235, 235, 75, 82, 46, 235, 235, 235, 235},
    {235, 235, 235, 235, 235, 235, 49, 235, 235, 235, 235, 235},
    {235, 235, 235, 235, 235, 52, 235, 235, 235, 235, 235, 235},
    {235, 235, 235, 235, 55, 235, 235, 235, 235, 235, 235, 235},
    {120, 235, 235, 58, 235, 235, 235, 235, 235, 235, 235, 235},
};

const int kFeatures[72] = {
    66, 57, 37, 74, 62, 67, 44, 67, 26,
    68, 61, 0, 42, 49, 45, 54, 75, 33,
    36, 79, 69, 38, 84, 53, 47, 52, 25,
    10, 57, 63, 25, 48, 40, 30, 36, 16,
    33, 56, 41, 44, 78, 82, 30, 72, 56,
    33, 77, 37, 34, 75, 71, 38, 91, 65,
    10, 31, 37, 61, 56, 31, 40, 53, 27,
    0, 17, 29, 63, 53, 21, 47, 61, 25,
};

// Resampled to 48 x 48, source rows and columns 0 (x6), 1 (x4), 2 (x4), ...;
// inverted, the stretch runs from level 20 to level 200.

TEST(SVMFeatureHandValues, TwelveByTwelveRegion) {
    std::vector<unsigned char> pix(12 * 12);
    std::vector<const unsigned char*> rows;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) pix[y * 12 + x] = static_cast<unsigned char>(kRegion[y][x]);
    for (int y = 0; y < 12; ++y) rows.push_back(&pix[y * 12]);
    CSVMRecog recog;
    WM_GRAD_FEAT feat;
    ASSERT_EQ(recog.extract_feat(rows.data(), 12, 12, feat), 0);
    for (int i = 0; i < 72; ++i) EXPECT_EQ(feat.wFeat[i], kFeatures[i]) << "value " << i;
    for (int i = 72; i < 289; ++i) ASSERT_EQ(feat.wFeat[i], 0) << "value " << i;
}

}  // namespace
