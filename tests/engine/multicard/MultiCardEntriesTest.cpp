// The fixed-crop driver, the recognition of a card cut by the corner
// model, and the drivers on the real image-processing entries and road.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crop/IP.h"
#include "engine/multicard/MultiCardFixture.h"

namespace {

using namespace multicardtest;
using Answer = ScriptedRoad::Answer;

TEST_F(MultiCardEngine, FixedCropClassifiesTheLastCardWithItsOwnModel) {
    struct Case {
        const char* name;
        size_t cards;
        std::string verdict;
        int expected, loadedWidth;
        size_t predictions;
    } cases[] = {
        {"two cards", 2, "verdict 3 1\n", 3, 50, 1},
        // The loaded image has no working copy for the model to judge.
        {"no card", 0, "verdict 3 1\n", -5, 200, 0},
        {"classifier fails", 2, "verdict 3 1 0\n", -5, 50, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({3}, c.verdict);
        Request({3});
        MainProcess.m_vecRecogResult.clear();
        std::vector<CRawImage> cards = {Card(60, 40), Card(50, 30)};
        cards.resize(c.cards);
        CropGives(cards);
        ip.log.clear();
        EXPECT_EQ(RecogIDCardIDW(), c.expected);
        EXPECT_EQ(ip.log, std::vector<std::string>{"IPPTFindFourCorners(99,896,569)"});
        const std::vector<std::string> predicted = Predictions();
        ASSERT_EQ(predicted.size(), c.predictions);
        for (const std::string& line : predicted) EXPECT_EQ(line.substr(line.rfind(' ') + 1), "1005");
        ASSERT_EQ(MainProcess.m_vecImages.size(), 1u);
        EXPECT_EQ(MainProcess.m_vecImages[0].imgSource.m_nWidth, c.loadedWidth);
        // The driver reads through the road itself, not the refinement seam.
        EXPECT_TRUE(road.calls.empty());
        EXPECT_EQ(RecordIDs(), c.expected > 0 ? std::vector<int>{3} : std::vector<int>{});
        FreeIDCard();
    }
}

TEST_F(MultiCardEngine, CardCutByTheCornerModel) {
    // A 100 x 60 card in a 200 x 100 frame: strips larger than 4500 pixels
    // leave the card too little of the frame.
    struct Case {
        const char* name;
        std::vector<double> corners;
        Answer read;
        int expected;
        std::vector<tagRECT> margins;
    } cases[] = {
        {"centred", {30, 10, 170, 10, 30, 90, 170, 90}, Answer{2, {L"x"}, 6}, 1,
         {{0, 0, 30, 100}, {170, 0, 200, 100}, {0, 0, 200, 10}, {0, 90, 200, 100}}},
        {"small", {50, 20, 150, 20, 50, 80, 150, 80}, Answer{2, {L"x"}, 6}, -1,
         {{0, 0, 50, 100}, {150, 0, 200, 100}, {0, 0, 200, 20}, {0, 80, 200, 100}}},
        {"beyond the frame", {-10, -5, 210, -5, -10, 120, 210, 120}, Answer{2, {L"x"}, 6}, 1,
         {{0, 0, 0, 100}, {200, 0, 200, 100}, {0, 0, 200, 0}, {0, 100, 200, 100}}},
        {"wider bottom first", {40, 10, 160, 10, 40, 50, 160, 50}, Answer{2, {L"x"}, 6}, -1,
         {{0, 50, 200, 100}, {0, 0, 40, 100}, {160, 0, 200, 100}, {0, 0, 200, 10}}},
        {"other kind", {30, 10, 170, 10, 30, 90, 170, 90}, Answer{3, {L"x"}, 6}, -2, {}},
        {"low confidence", {30, 10, 170, 10, 30, 90, 170, 90}, Answer{2, {L"x"}, 6, 34}, -2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start({2}, "verdict 2 1\n");
        // The per-card texts outlive a tear-down.
        MainProcess.m_vecRecogResult.clear();
        ip.outputs["GetDlCropPos"] = {c.corners};
        road.calls.clear();
        road.answers = {c.read};
        CRawImage head = Card(3, 3);
        std::vector<tagRECT> margins = {{1, 1, 2, 2}};
        EXPECT_EQ(MainProcess.ProcessImgAfterDlCrop(Card(100, 60), 200, 100, head, margins), c.expected);
        ASSERT_EQ(road.calls.size(), 1u);
        EXPECT_EQ(road.calls[0].mainID, 2);
        EXPECT_EQ(road.calls[0].subID, 0);
        EXPECT_EQ(road.calls[0].cardWidth, 100);
        ASSERT_EQ(margins.size(), c.margins.size());
        for (size_t i = 0; i < margins.size(); ++i) {
            EXPECT_EQ(margins[i].left, c.margins[i].left) << i;
            EXPECT_EQ(margins[i].top, c.margins[i].top) << i;
            EXPECT_EQ(margins[i].right, c.margins[i].right) << i;
            EXPECT_EQ(margins[i].bottom, c.margins[i].bottom) << i;
        }
        const bool read = c.expected != -2;
        EXPECT_EQ(head.m_nWidth, read ? 6 : 0);
        EXPECT_EQ(RecordIDs(), read ? std::vector<int>{2} : std::vector<int>{});
        EXPECT_TRUE(MainProcess.m_vecImages.empty());
        FreeIDCard();
    }

    // An empty card touches nothing.
    Start({2}, "verdict 2 1\n");
    road.calls.clear();
    CRawImage head = Card(3, 3);
    std::vector<tagRECT> margins = {{1, 1, 2, 2}};
    EXPECT_EQ(MainProcess.ProcessImgAfterDlCrop(CRawImage(), 200, 100, head, margins), -2);
    EXPECT_TRUE(road.calls.empty());
    EXPECT_EQ(margins.size(), 1u);
    EXPECT_EQ(head.m_nWidth, 3);
    EXPECT_EQ(MainProcess.m_vecImages.size(), 1u);
}

// Only what the drivers decide, on the real entries: a crop that finds no
// card answers by its count, and the whole image goes through the road.
TEST_F(MultiCardBase, RealEntries) {
    Start({3}, "verdict 3 1\n");
    Request({3});
    MainProcess.LoadNamedKind(115);
    SetParameter(1, 115);
    CRawImage photo = MainProcess.m_vecImages.at(0).imgSource;
    std::vector<CRawImage> crops;
    const int found = IPPTFindFourCorners(crops, &photo, 99, 500, 300);
    const int expected = found < 0 ? -2 : found == 0 ? -3 : 3;
    EXPECT_EQ(RecogIDCardID(), expected);
    EXPECT_EQ(MainProcess.m_nAutoProcessMode, -1);

    LoadPhoto();
    MainProcess.LoadNamedKind(80);
    SetParameter(1, 80);
    EXPECT_EQ(RecogIDCardID(), 3);
    EXPECT_EQ(RecordIDs(), std::vector<int>{3});
    EXPECT_EQ(MainProcess.m_vecRegionPos.at(0).vecImages.at(0).imgSource.m_nWidth, 200);
    EXPECT_EQ(GetSubID(), 1);
}

}  // namespace
