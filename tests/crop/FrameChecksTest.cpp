// Checks of a stable camera-frame candidate by document mode: the licence
// turned the right way up, the business-card and BL directions read from the
// text, each for a card lying flat and one standing in the frame.
#include <gtest/gtest.h>

#include <vector>

#include "cardfind/IPRecogTesting.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "support/FrontCardScene.h"
#include "support/MeasuresDraw.h"

namespace {

class FrameChecksTest : public ::testing::Test {
protected:
    void SetUp() override { ImageProcessResetState(); }
    void TearDown() override { ImageProcessResetState(); }
};

FOUR_POINTS WholeImage(const CRawImage& image, int landscape) {
    FOUR_POINTS q{};
    const int r = image.m_nWidth - 1, b = image.m_nHeight - 1;
    q.points[0] = tagPOINT{0, 0}, q.points[1] = tagPOINT{r, 0};
    q.points[2] = tagPOINT{0, b}, q.points[3] = tagPOINT{r, b};
    q.flag = landscape;
    return q;
}

// The frame in which a card stands upright: its warp from P2, P0, P3, P1
// gives the card back.
CRawImage Standing(const CRawImage& card) {
    CRawImage standing;
    CRawImage(card).Rotate(&standing, 3, 0.0);
    return standing;
}

// ---- Licence ----

// Title characters are 30 wide, the issue-date label's 24: the reader tells
// them apart by width only, so a card read upside down finds the label's
// characters where the title should be.
const wchar_t kTitle[] = L"中华人民共和国机动车行驶证";

struct LicenceReader {
    static int Init(int, int, const char*) { return 0; }
    static int SetParameter(int, int, int, int) { return 0; }
    static int Recog(const OCR_REGION* region, OCR_RESULT* r) {
        const int w = region->rc.right - region->rc.left;
        r->wCode[0] = w >= 28 ? static_cast<uint16_t>(kTitle[((region->rc.left + 10) / 60) % 13])
                              : static_cast<uint16_t>(u'发');
        r->wScore[0] = 100;
        r->wScore[1] = 1000;
        return 0;
    }
    static void Install() { IPRecogSetKernelCalls(IPRecogKernelCalls{Init, SetParameter, Recog}); }
};

CRawImage LicenceCard() {
    CRawImage card;
    pxtest::MakeGray(card, 880, 600, 255);
    for (int i = 0; i < 10; ++i) pxtest::FillGrayRect(card, 150 + 60 * i, 30, 180 + 60 * i, 70, 0);
    for (int i = 0; i < 4; ++i) pxtest::FillGrayRect(card, 520 + 40 * i, 520, 544 + 40 * i, 556, 0);
    return card;
}

TEST_F(FrameChecksTest, LicenceIsTurnedUprightAndItsDirectionCounted) {
    LicenceReader::Install();
    const CRawImage upright = LicenceCard();
    CRawImage upsideDown;
    CRawImage(upright).Rotate(&upsideDown, 2, 0.0);
    const struct {
        const char* name;
        CRawImage frame;
        int landscape, direct;
    } table[] = {{"flat upright", upright, 1, 0},
                 {"flat upside down", upsideDown, 1, 2},
                 {"standing upright", Standing(upright), 0, 1},
                 {"standing upside down", Standing(upsideDown), 0, 3}};
    for (const auto& row : table) {
        CConfirmIDCardCorners finder;
        const std::vector<FOUR_POINTS> q = {WholeImage(row.frame, row.landscape)};
        EXPECT_EQ(finder.RTDrivingProcess(row.frame, q), 6) << row.name;
        EXPECT_EQ(finder.m_nCardDirect, row.direct) << row.name;
        ASSERT_EQ(finder.m_imgPT.m_nWidth, 880) << row.name;
        ASSERT_EQ(finder.m_imgPT.m_nHeight, 600) << row.name;
        // The upright card: title at the top, label at the bottom right.
        EXPECT_LT(finder.m_imgPT.m_lpRows[50][165], 60) << row.name;
        EXPECT_LT(finder.m_imgPT.m_lpRows[538][532], 60) << row.name;
        EXPECT_GT(finder.m_imgPT.m_lpRows[550][160], 200) << row.name;
        ASSERT_EQ(finder.m_vecCorners.size(), 4u) << row.name;
        EXPECT_EQ(finder.m_vecCorners[3].x, q[0].points[3].x) << row.name;
        EXPECT_EQ(finder.m_vecCorners[3].y, q[0].points[3].y) << row.name;
    }
}

TEST_F(FrameChecksTest, LicenceWithoutTheLabelIsNotConfirmed) {
    LicenceReader::Install();
    CRawImage card;
    pxtest::MakeGray(card, 880, 600, 255);
    for (int i = 0; i < 10; ++i) pxtest::FillGrayRect(card, 150 + 60 * i, 30, 180 + 60 * i, 70, 0);
    CConfirmIDCardCorners finder;
    EXPECT_EQ(finder.RTDrivingProcess(card, {WholeImage(card, 1)}), -139);
    EXPECT_TRUE(finder.m_imgPT.IsEmpty());
    EXPECT_EQ(finder.RTDrivingProcess(card, {}), -1);
}

// ---- Business card and BL document ----

// A card whose text reads horizontally when upright: landscape (856 x 540)
// for the directions 0 and 2, portrait (540 x 856) for 1 and 3, which the
// judge reads after turning the warp a quarter clockwise.
struct TextCard {
    CRawImage upright;
    std::vector<pxtest::PaintedBlob> blobs;
};

TextCard PaintTextCard(bool portrait) {
    pxtest::CardQuadScene scene;
    scene.width = portrait ? 540 : 856;
    scene.height = portrait ? 856 : 540;
    const double r = scene.width - 1, b = scene.height - 1;
    const double x[4] = {0, r, 0, r}, y[4] = {0, 0, b, b};
    for (int i = 0; i < 4; ++i) scene.x[i] = x[i], scene.y[i] = y[i];
    scene.blur = 0.8;
    if (portrait) {
        // Template units squeezed across and stretched down: short, wide
        // boxes come out about character shaped.
        std::vector<pxtest::BlobRow> rows(4);
        for (int i = 0; i < 4; ++i) {
            rows[i].x = 80, rows[i].y = 60 + 110 * i;
            rows[i].charWidth = 34, rows[i].charHeight = 20, rows[i].pitch = 46;
        }
        rows[0].codes = "ABCDEFGHIJKLMNO";
        rows[1].codes = "PQRSTUVWXYZ";
        rows[2].codes = "0123456789012";
        rows[3].codes = "3456789ABCDEF";
        scene.rows = rows;
    } else {
        scene.rows = pxtest::StandardBlobRows();
    }
    TextCard card;
    pxtest::DrawCardQuadScene(card.upright, scene, &card.blobs);
    return card;
}

// The warp content whose judged direction is o.
CRawImage CardJudged(const TextCard& card, int o) {
    CRawImage out;
    const int turn[4] = {0, 3, 2, 1};  // 1: anticlockwise, so a clockwise quarter restores it
    if (turn[o] == 0) return card.upright;
    CRawImage(card.upright).Rotate(&out, turn[o], 0.0);
    return out;
}

struct DirectionCase {
    int o, landscape, direct, bcFlag;
};
// Landscape: the judged o; standing: (o + 1) mod 4. The flag is 0 for 0, 2.
const DirectionCase kDirections[] = {{0, 1, 0, 0}, {1, 1, 1, 1}, {2, 1, 2, 0}, {3, 1, 3, 1},
                                     {0, 0, 1, 0}, {1, 0, 2, 1}, {2, 0, 3, 0}, {3, 0, 0, 1}};

template <class Check>
void RunDirections(int mode, Check check) {
    const TextCard cards[2] = {PaintTextCard(false), PaintTextCard(true)};
    for (const DirectionCase& row : kDirections) {
        const TextCard& card = cards[row.o % 2];
        pxtest::BlobRecogScript script;
        script.SetReference(card.upright, card.blobs);
        script.Install();
        const CRawImage judged = CardJudged(card, row.o);
        ASSERT_EQ(judged.m_nWidth, 856);
        {
            CConfirmIDCardCorners judge;
            ASSERT_EQ(judge.VsBCNewDirectY(judged), row.o) << "fixture " << row.o;
        }
        const CRawImage frame = row.landscape ? judged : Standing(judged);
        CConfirmIDCardCorners finder;
        finder.m_nBCDirect = -7;
        EXPECT_EQ(check(finder, frame, std::vector<FOUR_POINTS>{WholeImage(frame, row.landscape)}), mode)
            << row.o << " " << row.landscape;
        EXPECT_EQ(finder.m_nCardDirect, row.direct) << row.o << " " << row.landscape;
        EXPECT_EQ(finder.m_nBCDirect, mode == 2 ? row.bcFlag : -7) << row.o << " " << row.landscape;
        EXPECT_EQ(finder.m_imgPT.m_nWidth, 856);
        EXPECT_EQ(finder.m_imgPT.m_nHeight, 540);
    }
}

TEST_F(FrameChecksTest, BusinessCardDirectionAndFlagFromTheJudgedText) {
    RunDirections(2, [](CConfirmIDCardCorners& f, const CRawImage& frame, const std::vector<FOUR_POINTS>& q) {
        return f.RTBCProcess(frame, q, 2);
    });
}

TEST_F(FrameChecksTest, BLDocumentDirectionFromTheJudgedTextWithoutTheFlag) {
    RunDirections(8, [](CConfirmIDCardCorners& f, const CRawImage& frame, const std::vector<FOUR_POINTS>& q) {
        return f.RTBLProcess(frame, q, 8);
    });
}

// Light print on a dark card: the business card judges an inverted copy but
// hands out the warp as it is.
TEST_F(FrameChecksTest, BusinessCardKeepsTheWarpUninverted) {
    pxtest::CardQuadScene scene;
    scene.width = 856, scene.height = 540;
    const double x[4] = {0, 855, 0, 855}, y[4] = {0, 0, 539, 539};
    for (int i = 0; i < 4; ++i) scene.x[i] = x[i], scene.y[i] = y[i];
    scene.card = 40, scene.ink = 220;
    scene.rows = pxtest::StandardBlobRows();
    CRawImage frame;
    pxtest::DrawCardQuadScene(frame, scene);
    CConfirmIDCardCorners finder;
    EXPECT_EQ(finder.RTBCProcess(frame, {WholeImage(frame, 1)}, 2), 2);
    EXPECT_LT(finder.m_imgPT.m_lpRows[300][20], 80);
    EXPECT_EQ(finder.RTBCProcess(frame, {}, 2), -1);
    EXPECT_EQ(finder.RTBLProcess(frame, {}, 8), -1);
}

}  // namespace

// ---- Video-stream identity card ----

namespace vs {

// Reads an upright back's label row: the six boxes at x = 205 + 20 i of the
// card are characters of both labels; counts what it is asked.
struct BackReader {
    static int& Calls() {
        static int calls = 0;
        return calls;
    }
    static int Init(int, int, const char*) { return 0; }
    static int SetParameter(int, int, int, int) { return 0; }
    static int Recog(const OCR_REGION* region, OCR_RESULT* r) {
        ++Calls();
        static const char16_t keys[] = u"签有发机效期";
        const int i = (region->rc.left + 5) / 20;  // the band starts at x = 200
        r->wCode[0] = i >= 0 && i < 6 ? static_cast<uint16_t>(keys[i]) : u'1';
        r->wScore[0] = 100;
        r->wScore[1] = 1000;
        return 0;
    }
    static void Install() {
        Calls() = 0;
        IPRecogSetKernelCalls(IPRecogKernelCalls{Init, SetParameter, Recog});
    }
};

TEST_F(FrameChecksTest, VideoStreamFrontOnlyLeavesABackUnconfirmedWithoutReadingIt) {
    BackReader::Install();
    CRawImage card;
    pxtest::MakeGray(card, 856, 540, 255);
    for (int i = 0; i < 6; ++i) pxtest::FillGrayRect(card, 205 + 20 * i, 390, 219 + 20 * i, 414, 0);
    FOUR_POINTS q{};
    q.points[0] = tagPOINT{0, 0}, q.points[1] = tagPOINT{856, 0};
    q.points[2] = tagPOINT{0, 540}, q.points[3] = tagPOINT{856, 540};
    q.flag = 1;
    const struct {
        int side, result, calls;
    } table[] = {{4, -139, 0}, {0, 5, 6}, {5, 5, 6}};
    for (const auto& row : table) {
        BackReader::Calls() = 0;
        CConfirmIDCardCorners finder;
        EXPECT_EQ(finder.VsIDCardProcess(card, {q}, row.side), row.result) << row.side;
        EXPECT_EQ(BackReader::Calls(), row.calls) << row.side;
        if (row.result == 5) {
            EXPECT_EQ(finder.m_nCardDirect, 0) << row.side;
            EXPECT_EQ(finder.m_vecCorners.size(), 4u) << row.side;
        }
    }
}

// A front in slight perspective inside the guide, found and confirmed in
// one frame: document code 2.
TEST_F(FrameChecksTest, VideoStreamFrontThroughTheEntry) {
    pxtest::FrontRowReader::Install();
    const pxtest::CardQuadScene scene = pxtest::GuideFrontScene();
    CRawImage frame;
    pxtest::DrawCardQuadScene(frame, scene);
    ASSERT_EQ(IPLoadImageData(frame.m_lpBits, frame.m_nWidth, frame.m_nHeight, frame.m_nBitCount), 1);
    IPSetROI(330, 165, 945, 570);
    IPSetVideoStreamDetectSideLineMethod(0);
    IPSetIDCardType(1);  // front
    IPSetPixClear(0);
    int v[8] = {};
    EXPECT_EQ(IPGetFourCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[2 * i], scene.x[i], 4) << i;
        EXPECT_NEAR(v[2 * i + 1], scene.y[i], 4) << i;
    }
}

}  // namespace vs
