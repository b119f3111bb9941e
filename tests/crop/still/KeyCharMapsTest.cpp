// Key-character maps and the card-back rectangle from the title and the
// two labels of an identity-card back.
#include <gtest/gtest.h>

#include <vector>

#include "cardfind/IPRecogTesting.h"
#include "crop/still/CloudGeneral.h"
#include "support/MeasuresDraw.h"

using libIPLayout::TextLineInfo;

namespace {

const uint16_t kTitle[7] = {0x4E2D, 0x534E, 0x4EBA, 0x6C11, 0x5171, 0x548C, 0x56FD};
const uint16_t kAuthority[4] = {0x7B7E, 0x53D1, 0x673A, 0x5173};
const uint16_t kValidity[4] = {0x6709, 0x6548, 0x671F, 0x9650};

OCR_RESULT Char(uint16_t code, int left, int top, int right, int bottom) {
    OCR_RESULT r{};
    r.rc = tagRECT{left, top, right, bottom};
    r.wCode[0] = code;
    return r;
}

CCloudGeneral::KeyCharMap MapOf(const std::vector<OCR_RESULT>& entries, int mark = 1) {
    CCloudGeneral::KeyCharMap map;
    for (const OCR_RESULT& r : entries) map.emplace_back(r, mark);
    return map;
}

TEST(KeyCharMaps, BackMapAndMatching) {
    CCloudGeneral::KeyCharMap map;
    CCloudGeneral::SetMap(map);
    ASSERT_EQ(map.size(), 15u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(map[static_cast<size_t>(i)].first.wCode[0], kTitle[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(map[static_cast<size_t>(7 + i)].first.wCode[0], kAuthority[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(map[static_cast<size_t>(11 + i)].first.wCode[0], kValidity[i]);
    for (const auto& e : map) EXPECT_EQ(e.second, 0);

    // The validity label read with one top 6 or 7 pixels off its neighbour.
    for (int offset : {6, 7}) {
        CCloudGeneral::KeyCharMap label = MapOf({Char(kValidity[0], 0, 0, 0, 0), Char(kValidity[1], 0, 0, 0, 0),
                                                 Char(kValidity[2], 0, 0, 0, 0), Char(kValidity[3], 0, 0, 0, 0)},
                                                0);
        std::vector<OCR_RESULT> chars = {Char(0x41, 0, 100, 20, 120), Char(kValidity[0], 10, 100, 30, 120),
                                         Char(kValidity[1], 40, 100, 60, 120), Char(kValidity[2], 70, 100 + offset, 90, 120),
                                         Char(kValidity[3], 100, 100 + offset, 120, 120)};
        const int matched = CCloudGeneral::MatchMapChar(chars, label, 0);
        EXPECT_EQ(matched, offset == 6 ? 1 : 0) << offset;
        if (matched) {
            EXPECT_EQ(label[2].first.rc.left, 70);
            EXPECT_EQ(label[3].second, 1);
        } else {
            EXPECT_TRUE(label.empty());
        }
    }
    std::vector<OCR_RESULT> none;
    CCloudGeneral::KeyCharMap empty;
    EXPECT_EQ(CCloudGeneral::MatchMapChar(none, empty, 0), 0);
}

TEST(KeyCharMaps, MeansOverEveryEntry) {
    // Two found of four: sums 60 wide, 80 high, left 110, top 40, over 4.
    CCloudGeneral::KeyCharMap map = MapOf({Char(1, 10, 10, 40, 50), Char(2, 100, 30, 130, 70), Char(3, 0, 0, 90, 90),
                                           Char(4, 0, 0, 90, 90)});
    map[2].second = map[3].second = 0;
    int w = 1, h = 2, x = 3, y = 4;
    CCloudGeneral::GetMapCharAvg(map, w, h, x, y);
    EXPECT_EQ(w, 1 + 60 / 4);
    EXPECT_EQ(h, 2 + 80 / 4);
    EXPECT_EQ(x, 3 + 110 / 4);
    EXPECT_EQ(y, 4 + 40 / 4);
}

TEST(KeyCharMaps, OneRowKept) {
    // Six entries, two rows of three of equal height: the later (lower) row
    // has most members and, being the lowest too, is kept.
    CCloudGeneral::KeyCharMap map;
    for (int i = 0; i < 3; ++i) map.emplace_back(Char(1, 100 + 30 * i, 100, 124 + 30 * i, 124), 1);
    for (int i = 0; i < 3; ++i) map.emplace_back(Char(2, 100 + 30 * i, 200, 124 + 30 * i, 224), 1);
    CCloudGeneral cg;
    cg.FilterKeyWords(map, 6);
    EXPECT_EQ(cg.m_fCharHeight, 24.0f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(map[static_cast<size_t>(i)].second, i < 3 ? 0 : 1) << i;

    // The same rows with the upper one taller by 6 (n = 6): the tallest wins.
    map.clear();
    for (int i = 0; i < 3; ++i) map.emplace_back(Char(1, 100 + 30 * i, 100, 124 + 30 * i, 130), 1);
    for (int i = 0; i < 3; ++i) map.emplace_back(Char(2, 100 + 30 * i, 200, 124 + 30 * i, 224), 1);
    cg.FilterKeyWords(map, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(map[static_cast<size_t>(i)].second, i < 3 ? 1 : 0) << i;

    // Equal rows, the lower one taller: the tallest has most members, the
    // highest is the other; n = 13 takes the highest, other n the tallest.
    for (int n : {13, 12}) {
        map.clear();
        for (int i = 0; i < 3; ++i) map.emplace_back(Char(1, 100 + 30 * i, 100, 124 + 30 * i, 124), 1);
        for (int i = 0; i < 3; ++i) map.emplace_back(Char(2, 100 + 30 * i, 200, 124 + 30 * i, 230), 1);
        cg.FilterKeyWords(map, n);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(map[static_cast<size_t>(i)].second, (i < 3) == (n == 13) ? 1 : 0) << n << " " << i;
    }
}

TEST(KeyCharMaps, TwoLinesForLicences) {
    // Rows of five and four characters (pitch 30, width 24): both kept,
    // the second marked 2; a stray character far right is dropped.
    CCloudGeneral::KeyCharMap map;
    for (int i = 0; i < 5; ++i) map.emplace_back(Char(1, 100 + 30 * i, 100, 124 + 30 * i, 124), 1);
    for (int i = 0; i < 4; ++i) map.emplace_back(Char(2, 100 + 30 * i, 200, 124 + 30 * i, 224), 1);
    map.emplace_back(Char(3, 900, 400, 924, 424), 1);
    CCloudGeneral cg;
    bool two = false;
    cg.FilterKeyWordsForDL(map, 10, two);
    EXPECT_TRUE(two);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(map[static_cast<size_t>(i)].second, i < 5 ? 1 : i < 9 ? 2 : 0) << i;

    // A second row of three: one line only.
    map.erase(map.begin() + 8);
    for (auto& e : map) e.second = 1;
    cg.FilterKeyWordsForDL(map, static_cast<int>(map.size()), two);
    EXPECT_FALSE(two);
    for (size_t i = 0; i < map.size(); ++i) EXPECT_EQ(map[i].second, i < 5 ? 1 : 0) << i;
}

// The blob script behind the bridge, recording the selection it was given.
struct Selection {
    static int& Sub() {
        static int v = 0;
        return v;
    }
    static int& Filter() {
        static int v = 0;
        return v;
    }
    static int Init(int, int sub, const char*) {
        Sub() = sub;
        return 0;
    }
    static int Set(int, int, int filter, int) {
        Filter() = filter;
        return 0;
    }
};

// A gray card back with dark squares for the characters; each line of
// boxes becomes a text line.
struct BackScene {
    CRawImage gray;
    pxtest::BlobRecogScript script;
    std::vector<TextLineInfo> lines;

    BackScene() { pxtest::MakeGray(gray, 1600, 1000, 220); }
    void AddLine(const std::vector<pxtest::PaintedBlob>& blobs) {
        TextLineInfo line;
        for (const pxtest::PaintedBlob& b : blobs) {
            pxtest::FillGrayRect(gray, b.left, b.top, b.right, b.bottom, 30);
            script.blobs.push_back(b);
            line.m_vecBlocks.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
        }
        lines.push_back(line);
    }
    int Run(CCloudGeneral& cg, tagRECT& rc) {
        IPRecogResetState();
        script.Install();
        IPRecogSetKernelCalls(IPRecogKernelCalls{Selection::Init, Selection::Set, pxtest::BlobRecogScript::RecogChar});
        const int r = cg.GetBackRectFast(lines, gray, rc);
        IPRecogResetState();
        return r;
    }
};

pxtest::PaintedBlob Blob(uint16_t code, int left, int top, int w, int h) {
    return pxtest::PaintedBlob{code, left, top, left + w, top + h};
}

TEST(KeyCharMaps, BackRectFromTitle) {
    // Title characters 30 x 36 at pitch 42 read only at indexes 1 and 5:
    // x0 = 442 - 42 = 400, x1 = 640 + 42 = 682, tw = 282, th = 36.
    BackScene scene;
    scene.AddLine({Blob(kTitle[1], 100, 50, 30, 36), Blob(0x41, 140, 50, 30, 36)});  // found earlier, replaced
    scene.AddLine({Blob(kTitle[1], 442, 200, 30, 36), Blob(0x41, 500, 200, 30, 36), Blob(kTitle[5], 610, 200, 30, 36)});
    CCloudGeneral cg;
    tagRECT rc{};
    ASSERT_EQ(scene.Run(cg, rc), 1);
    EXPECT_EQ(Selection::Sub(), 18);
    EXPECT_EQ(Selection::Filter(), 257);
    EXPECT_EQ(rc.left, static_cast<int>(400 - 0.66 * 282));
    EXPECT_EQ(rc.top, 200 - 36);
    EXPECT_EQ(rc.right, static_cast<int>(682 + 0.3 * 282));
    EXPECT_EQ(rc.bottom, static_cast<int>(236 + 7.7 * 36));
    EXPECT_EQ(cg.m_nBottomLineMinY, static_cast<int>(rc.bottom - 1.5 * 36));

    // A validity label out of order beside the title in order: the title
    // estimate as without it.
    BackScene disordered;
    disordered.AddLine({Blob(kTitle[1], 442, 200, 30, 36), Blob(kTitle[5], 610, 200, 30, 36)});
    disordered.AddLine({Blob(kValidity[0], 700, 600, 30, 30), Blob(kValidity[3], 400, 600, 30, 30)});
    tagRECT rc2{};
    CCloudGeneral cg2;
    ASSERT_EQ(disordered.Run(cg2, rc2), 1);
    EXPECT_EQ(rc2.bottom, rc.bottom);
    EXPECT_EQ(cg2.m_nBottomLineMinY, cg.m_nBottomLineMinY);
}

TEST(KeyCharMaps, TitleProportionBounds) {
    // First at index 0, last at index 6: tw = 270; th 30 gives 9, 45 gives 6.
    struct Case {
        int lastLeft, height, result;
    } cases[] = {{340, 30, 0}, {340, 45, 0}, {339, 30, 1}, {341, 45, 1}};
    for (const Case& c : cases) {
        BackScene scene;
        scene.AddLine({Blob(kTitle[0], 100, 300, 30, c.height), Blob(kTitle[6], c.lastLeft, 300, 30, c.height)});
        CCloudGeneral cg;
        tagRECT rc{};
        EXPECT_EQ(scene.Run(cg, rc), c.result) << c.lastLeft << " " << c.height;
    }
    // No line at all.
    CCloudGeneral cg;
    std::vector<TextLineInfo> none;
    CRawImage gray;
    tagRECT rc{};
    EXPECT_EQ(cg.GetBackRect8Recog(none, gray, rc), 0);
}

TEST(KeyCharMaps, BackRectFromLabels) {
    // Authority read at indexes 1 and 2 (pitch 33 = 1.1 x 30), validity at
    // 0 and 3, no title: aL = vL = 400, aR = vR = 529, gw = 129, lh = 30.
    BackScene scene;
    scene.AddLine({Blob(kAuthority[1], 433, 600, 30, 30), Blob(kAuthority[2], 466, 600, 30, 30)});
    scene.AddLine({Blob(kValidity[0], 400, 660, 30, 30), Blob(kValidity[3], 499, 660, 30, 30)});
    CCloudGeneral cg;
    tagRECT rc{};
    ASSERT_EQ(scene.Run(cg, rc), 1);
    EXPECT_EQ(rc.left, 400 - 2 * 129);
    EXPECT_EQ(rc.right, static_cast<int>(529 + 4.5 * 129));
    EXPECT_EQ(rc.top, static_cast<int>(600 - 3.5 * 129));
    EXPECT_EQ(rc.bottom, static_cast<int>(690 + 2.5 * 30));
    EXPECT_EQ(cg.m_nBottomLineMinY, rc.bottom - 30);

    // The labels a character apart: no estimate and no title to fall back on.
    BackScene apart;
    apart.AddLine({Blob(kAuthority[1], 433, 600, 30, 30), Blob(kAuthority[2], 466, 600, 30, 30)});
    apart.AddLine({Blob(kValidity[0], 440, 660, 30, 30), Blob(kValidity[3], 539, 660, 30, 30)});
    EXPECT_EQ(apart.Run(cg, rc), 0);
}

}  // namespace
