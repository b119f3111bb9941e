#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/card/PXLineDetector.h"
#include "support/MeasuresDraw.h"

namespace {

using namespace pxtest;

LIINE_INFO Line(int x1, int y1, int x2, int y2) {
    LIINE_INFO l{};
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
    return l;
}

void ExpectRect(const tagRECT& r, int left, int top, int right, int bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

const SIDE_INFO kNone = {-1, -1, -1, -1, -1};

// Blends the shapes of scene into image with the given gray (anti-aliased).
void Overlay(CRawImage& image, const GrayScene& scene, int value) {
    CRawImage cover;
    scene.Render(cover, 0, 255);
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x) {
            const int c = cover.m_lpRows[y][x];
            unsigned char& p = image.m_lpRows[y][x];
            p = static_cast<unsigned char>(p + (value - p) * c / 255);
        }
}

// A 540 x 324 business card turned by 1 degree on a table: two long table
// edges (light strokes) kept well away from the card's corners and from
// each other, and a printed rule 45 pixels below the card's top edge.
struct TableScene {
    CardScene card;
    CRawImage image;
    TableScene() {
        card.width = 1000;
        card.height = 700;
        card.cx = 500;
        card.cy = 340;
        card.cardWidth = 540;
        card.cardHeight = 324;
        card.angle = 1;
        card.text = false;
        DrawCardScene(image, card);
        GrayScene table(card.width, card.height);
        table.Stroke(400, 650, 980, 652, 3);
        table.Stroke(80, 40, 81, 420, 3);
        Overlay(image, table, 235);
        GrayScene rule(card.width, card.height);
        const double a = card.angle * M_PI / 180.0, v = -card.cardHeight / 2 + 45;
        auto at = [&](double u, double& x, double& y) {
            x = card.cx + u * std::cos(a) + v * std::sin(a);
            y = card.cy - u * std::sin(a) + v * std::cos(a);
        };
        double x0, y0, x1, y1;
        at(-card.cardWidth / 2 + 12, x0, y0);
        at(card.cardWidth / 2 - 12, x1, y1);
        rule.Stroke(x0, y0, x1, y1, 3);
        Overlay(image, rule, 40);
    }
    // The card's inner edges: the innermost coordinate of each side.
    tagRECT Inner() const {
        double x[4], y[4];
        card.Corners(x, y);
        return {static_cast<int>(std::lround(std::max(x[0], x[3]))), static_cast<int>(std::lround(std::max(y[0], y[1]))),
                static_cast<int>(std::lround(std::min(x[1], x[2]))),
                static_cast<int>(std::lround(std::min(y[2], y[3])))};
    }
};

}  // namespace

TEST(BusinessCardRegion, CardOnATableGivesItsInnerEdges) {
    TableScene s;
    CPXLineDetector d;
    tagRECT region = {-5, -5, -5, -5};
    EXPECT_EQ(d.pxdetectFrameLineBusinessCardEx(s.image, tagRECT{100, 100, 900, 600}, 0.5, region), 1);
    const tagRECT inner = s.Inner();
    EXPECT_NEAR(region.left, inner.left, 6);
    EXPECT_NEAR(region.top, inner.top, 6);  // not the printed rule below it
    EXPECT_NEAR(region.right, inner.right, 6);
    EXPECT_NEAR(region.bottom, inner.bottom, 6);
    EXPECT_EQ(d.m_dZoom, 0.5);
    EXPECT_EQ(d.GetGuideRegion().right, 900);
    std::vector<LIINE_INFO> hor, ver;
    d.pxGetFrameLine(hor, ver);
    EXPECT_GE(hor.size(), 3u);  // top, rule, bottom, table
    EXPECT_GE(ver.size(), 2u);
    for (const LIINE_INFO& l : hor) EXPECT_EQ(l.length, CPXLineDetector::pxgetDistance({l.x1, l.y1}, {l.x2, l.y2}));

    // A 24-bit copy is read through a gray copy; the image stays 24-bit.
    CRawImage colour;
    ASSERT_EQ(s.image.GrayToTrueColor(&colour), 1);
    CPXLineDetector c;
    tagRECT fromColour = {};
    EXPECT_EQ(c.pxdetectFrameLineBusinessCardEx(colour, tagRECT{100, 100, 900, 600}, 0.5, fromColour), 1);
    EXPECT_EQ(colour.m_nBitCount, 24);
    ExpectRect(fromColour, region.left, region.top, region.right, region.bottom);
}

TEST(BusinessCardRegion, ImagesWithoutLinesOrGrayRowsGiveTheWholeImage) {
    CRawImage flat;
    MakeGray(flat, 300, 200, 128);
    CRawImage binary;
    MakeBinary(binary, 300, 200);
    for (CRawImage* image : {&flat, &binary}) {
        CPXLineDetector d;
        tagRECT region = {7, 7, 7, 7};
        EXPECT_EQ(d.pxdetectFrameLineBusinessCardEx(*image, tagRECT{0, 0, 300, 200}, 0.5, region), 1);
        ExpectRect(region, 0, 0, 300, 200);
        std::vector<LIINE_INFO> hor(1), ver(1);
        d.pxGetFrameLine(hor, ver);
        EXPECT_TRUE(hor.empty());
        EXPECT_TRUE(ver.empty());
    }
    // An empty list leaves the region as it is.
    std::vector<LIINE_INFO> hor = {Line(10, 10, 200, 10)}, none;
    tagRECT region = {1, 2, 3, 4};
    EXPECT_EQ(CPXLineDetector::pxGetBusinessCardRegion(hor, none, 20, region), 0);
    EXPECT_EQ(CPXLineDetector::pxGetBusinessCardRegion(none, hor, 20, region), 0);
    ExpectRect(region, 1, 2, 3, 4);
}

TEST(BusinessCardRegion, FourMeetingLinesAndASecondTopCandidate) {
    // Top, bottom (sorted by y1) and left, right (sorted by x1), slightly
    // slanted, meeting at their ends.
    const struct {
        int candidateY;  // a shorter top line below the top; 0 for none
        int tolerance;
        int top;
    } cases[] = {
        {0, 20, 102},
        {112, 20, 112},  // lower score but within the tolerance, ends 11 away: taken
        {125, 40, 102},  // ends 24 away: the top stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.candidateY);
        std::vector<LIINE_INFO> hor = {Line(101, 98, 499, 102)};
        if (c.candidateY) hor.push_back(Line(105, c.candidateY, 495, c.candidateY));
        hor.push_back(Line(99, 402, 501, 398));
        std::vector<LIINE_INFO> ver = {Line(98, 101, 102, 399), Line(501, 99, 497, 401)};
        tagRECT region = {0, 0, 1000, 1000};
        EXPECT_EQ(CPXLineDetector::pxGetBusinessCardRegion(hor, ver, c.tolerance, region), 1);
        ExpectRect(region, 102, c.top, 497, 398);
        EXPECT_EQ(hor[0].length, CPXLineDetector::pxgetDistance({101, 98}, {499, 102}));
    }
}

TEST(BusinessCardRegion, MissingMatchesAreNeverRead) {
    // Index -1 never equals another match and is never read: the rule after
    // it applies, or the side keeps its value. Under the sanitizers a read
    // of index -1 fails the test.
    const std::vector<LIINE_INFO> hor = {Line(100, 200, 500, 200), Line(100, 600, 480, 600)};
    const std::vector<LIINE_INFO> ver = {Line(100, 150, 100, 600), Line(500, 150, 500, 600)};
    const struct {
        const char* name;
        SIDE_INFO left, top, right, bottom;
        tagRECT expected;
    } cases[] = {
        // Left and right doubly matched; the top's matches -1 and 0 with no
        // best: midy(0) lies too low, the other match is missing, so the
        // top keeps its value; the bottom's two missing matches are not
        // equal. The last stage then spans the vertical lines.
        {"left and right", {-1, 0, -1, 0, 0}, kNone, {-1, -1, -1, 1, 1}, kNone, {100, 150, 500, 600}},
        // Left only, its upper match missing and no top best: the top keeps
        // its value, and so does the right (no best, no outer, and one of
        // the two lines of its fallback is missing).
        {"left only", {-1, -1, 1, 0, 0}, kNone, kNone, kNone, {100, 0, 1000, 600}},
        // Left and bottom: the top line is missing (L.first and T.best -1),
        // the right comes from R.best.
        {"left and bottom", {-1, -1, 1, 0, 0}, kNone, {-1, -1, -1, 1, -1}, {-1, 0, -1, 1, 1},
         {100, 150, 500, 600}},
        // Nothing doubly matched and nothing found: every side keeps its value.
        {"none", kNone, kNone, kNone, kNone, {0, 0, 1000, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tagRECT region = {0, 0, 1000, 1000};
        CPXLineDetector::pxGetRegionBySideInfo(hor, ver, c.left, c.top, c.right, c.bottom, 20, region);
        ExpectRect(region, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
}

TEST(BusinessCardRegion, PostProcessReachesLineEndsBeyondTheSides) {
    // Top and bottom reach 60 pixels left of the left line's middle: the
    // left side moves out to them; the right line is missing, so the right
    // side is the lines' far end.
    const std::vector<LIINE_INFO> hor = {Line(40, 200, 520, 200), Line(45, 600, 530, 600)};
    const std::vector<LIINE_INFO> ver = {Line(100, 150, 100, 600)};
    tagRECT region = {100, 200, 999, 600};
    CPXLineDetector::pxBusinessCardPostProcess(hor, ver, 0, 0, -1, 1, 20, region);
    ExpectRect(region, 40, 200, 530, 600);
    // Left and right present, top missing: the top is the upper line end.
    const std::vector<LIINE_INFO> ver2 = {Line(100, 150, 100, 600), Line(500, 140, 500, 610)};
    region = {100, 999, 500, 999};
    CPXLineDetector::pxBusinessCardPostProcess(hor, ver2, 0, -1, 1, -1, 20, region);
    ExpectRect(region, 100, 140, 500, 610);
}
