// Driving- and vehicle-licence title search on painted square characters
// read by a scripted recogniser.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "cardfind/ScriptedKernel.h"
#include "crop/still/CloudGeneral.h"
#include "support/MeasuresDraw.h"

using libIPLayout::TextLineInfo;

namespace {

const wchar_t kDL[] = L"\u4e2d\u534e\u4eba\u6c11\u5171\u548c\u56fd\u673a\u52a8\u8f66\u9a7e\u9a76\u8bc1";
const wchar_t kVL[] = L"\u4e2d\u534e\u4eba\u6c11\u5171\u548c\u56fd\u673a\u52a8\u8f66\u884c\u9a76\u8bc1";

class TitleSearch : public cardfindtest::ScriptedKernelTest {
protected:
    void SetUp() override {
        cardfindtest::ScriptedKernelTest::SetUp();
        kernel.recog = [this](const OCR_REGION& region, OCR_RESULT& r) {
            auto it = codes.find(std::make_pair(region.rc.left, region.rc.top));
            if (it == codes.end()) return 1;
            cardfindtest::SetResult(r, it->second, 100, 200);
            return 0;
        };
        pxtest::MakeBinary(bin, W, H);
        pxtest::MakeGray(gray, W, H, 255);
        cloud.m_nWorkWidth = W;
        cloud.m_nWorkHeight = H;
    }
    // Characters size x size at the pitch from x; the i-th reads text[i].
    // The recogniser sees the crop of the text box at origin.
    void Row(const std::wstring& text, int x, int y, const std::vector<int>& tops = {}, int size = 20,
             int pitch = 25, tagPOINT origin = tagPOINT{0, 0}) {
        for (size_t i = 0; i < text.size(); ++i) {
            const int left = x + pitch * static_cast<int>(i);
            const int top = i < tops.size() ? tops[i] : y;
            pxtest::FillBinaryRect(bin, left, top, left + size, top + size);
            codes[std::make_pair(left - origin.x, top - origin.y)] = static_cast<uint16_t>(text[i]);
        }
    }
    static constexpr int W = 700, H = 900;
    const tagRECT U{0, 0, W, H};
    std::map<std::pair<int, int>, uint16_t> codes;
    CRawImage bin, gray;
    CCloudGeneral cloud;
};

TEST_F(TitleSearch, DrivingLicenceWithItsSecondPage) {
    Row(kDL, 100, 100);
    // Four characters of the second page's title further down.
    Row(std::wstring(kDL, 4), 100, 500);
    tagRECT first{0, 0, 0, 0}, second{0, 0, 0, 0};
    ASSERT_EQ(cloud.GetDLCardNameRect(gray, bin, U, first, second, false), 1);
    // Mean bottoms 120 and 520, mean height 20: 14 and 15 heights below.
    EXPECT_EQ(first.bottom, 120 + 14 * 20);
    EXPECT_EQ(first.top, 120 - 30);
    EXPECT_EQ(second.bottom, 520 + 15 * 20);
    EXPECT_EQ(second.top, 520 - 30);
    // Title 100 .. 420 with pitch 26: a quarter left, a third right.
    EXPECT_EQ(first.left, 100 - 320 / 4);
    EXPECT_EQ(first.right, 420 + 320 / 3);
    // The second title's end extrapolated for thirteen characters.
    const int end = 195 + 9 * 26;
    EXPECT_EQ(second.left, 1);
    EXPECT_EQ(second.right, end + (end - 100) / 3);
    EXPECT_EQ(kernel.initSubs.back(), 18);
    // The key line: the title box and its thirteen characters.
    ASSERT_EQ(cloud.m_vecKeyLineRects.size(), 14u);
    EXPECT_EQ(cloud.m_vecKeyLineRects[0].left, 100);
    EXPECT_EQ(cloud.m_vecKeyLineRects[0].right, 420);
}

TEST_F(TitleSearch, OneTitleCharacterGivesTheTextBox) {
    const tagRECT box{50, 60, 650, 800};
    Row(std::wstring(kDL, 1), 300, 300, {}, 20, 25, tagPOINT{box.left, box.top});
    tagRECT first{0, 0, 0, 0}, second{0, 0, 0, 0};
    ASSERT_EQ(cloud.GetDLCardNameRect(gray, bin, box, first, second, true), 1);
    EXPECT_EQ(first.left, box.left);
    EXPECT_EQ(first.top, box.top);
    EXPECT_EQ(first.right, box.right);
    EXPECT_EQ(first.bottom, box.bottom);
}

TEST_F(TitleSearch, CharacterOffTheRunningRowIsPassedOver) {
    // Three characters 60 high on one row, the fourth 40 or 25 pixels
    // lower (both within a character height, so the row filter keeps it).
    for (int offset : {40, 25}) {
        codes.clear();
        pxtest::MakeBinary(bin, W, H);
        Row(std::wstring(kDL, 4), 100, 100, {100, 100, 100, 100 + offset}, 60, 70);
        CCloudGeneral c;
        c.m_nWorkWidth = W;
        c.m_nWorkHeight = H;
        tagRECT first{0, 0, 0, 0}, second{0, 0, 0, 0};
        c.GetDLCardNameRect(gray, bin, U, first, second, true);
        EXPECT_EQ(c.m_vecKeyLineRects.size(), offset == 40 ? 4u : 5u) << offset;
    }
}

TEST_F(TitleSearch, VehicleLicenceFrontNeverMatchesPerson) {
    std::vector<TextLineInfo> lines(1);
    const struct {
        uint16_t code;
        int found;
    } cases[] = {{0x4EBA, 0}, {0x4E2D, 1}};
    for (const auto& c : cases) {
        codes.clear();
        pxtest::MakeBinary(bin, W, H);
        pxtest::FillBinaryRect(bin, 300, 300, 320, 320);
        codes[std::make_pair(300, 300)] = c.code;
        CCloudGeneral v;
        v.m_nWorkWidth = W;
        v.m_nWorkHeight = H;
        tagRECT front{0, 0, 0, 0};
        EXPECT_EQ(v.GetCardNameRect(lines, gray, bin, U, front), c.found) << c.code;
        if (c.found) {
            EXPECT_EQ(front.bottom, U.bottom);
        }
    }
    // Thirteen title characters: 15 heights below the mean bottom.
    codes.clear();
    pxtest::MakeBinary(bin, W, H);
    Row(kVL, 200, 100);
    tagRECT front{0, 0, 0, 0};
    ASSERT_EQ(cloud.GetCardNameRect(lines, gray, bin, U, front), 1);
    EXPECT_EQ(front.bottom, 120 + 15 * 20);
    // The title filter trims the row's far end; the extrapolated title
    // still reaches past the painted one.
    EXPECT_LT(front.left, 200);
    EXPECT_GT(front.right, 520);
}

TEST_F(TitleSearch, VehicleLicenceBackFromTheLabelOrFromTheFront) {
    std::vector<TextLineInfo> lines;
    // The label "inspection valid until", six characters.
    Row(L"\u68c0\u9a8c\u6709\u6548\u671f\u81f3", 200, 600);
    tagRECT text = U, front{0, 0, 0, 0}, back{0, 0, 0, 0};
    ASSERT_EQ(cloud.GetVLCardBackRectFast(gray, bin, text, front, back, lines, false), 1);
    EXPECT_EQ(kernel.initSubs.back(), 17);
    // Pitch 20 + 4, title 200 .. 345, width 145; mean bottom 620, height 20.
    EXPECT_EQ(back.left, static_cast<int>(std::max(1.0, 200 - 0.65 * 145)));
    EXPECT_EQ(back.right, static_cast<int>(std::min(699.0, 345 + 2.35 * 145)));
    EXPECT_EQ(back.top, 620 - 14 * 20);
    EXPECT_EQ(back.bottom, std::min(899, 620 + 5 * 20));

    // No label read, a front found: the back beside the front.
    codes.clear();
    CRawImage scene;
    pxtest::MakeGray(scene, W, H, 230);
    pxtest::FillGrayRect(scene, 360, 80, 680, 300, 60);
    CRawImage blank;
    pxtest::MakeBinary(blank, W, H);
    front = tagRECT{40, 100, 330, 280};
    tagRECT expected{0, 0, 0, 0};
    CCloudGeneral reference;
    reference.m_nWorkWidth = W;
    reference.m_nWorkHeight = H;
    const int direct = reference.GetDVCardBackRect(scene, front, expected);
    back = tagRECT{0, 0, 0, 0};
    EXPECT_EQ(cloud.GetVLCardBackRectFast(scene, blank, text, front, back, lines, true), direct);
    EXPECT_EQ(back.left, expected.left);
    EXPECT_EQ(back.right, expected.right);
    EXPECT_EQ(cloud.GetVLCardBackRectFast(scene, blank, text, front, back, lines, false), 0);
}

}  // namespace
