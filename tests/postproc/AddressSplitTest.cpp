// Two digits of a house number read as one wide glyph before 号: split and
// read again with a gray kernel.
#include <gtest/gtest.h>

#include "image/core/BitPixels.h"
#include "locate/LocateSupport.h"
#include "postproc/PostprocFields.h"
#include "postproc/address/Address.h"

using namespace libPelvarodinex;
using posttest::UnitText;

namespace {

// Builds a field whose page image, binary image and character records agree, so that the address
// check can cut the wide glyph out and recognise it again.
class AddressDigitSplit : public locatetest::KernelTest {
protected:
    // 路, one glyph box over "12", 号; the wide glyph was read as 啊 with
    // the given confidence.
    COutPutResult Field(int unsplitConfidence) {
        CRawImage page = pxtest::GrayImage(200, 60, 235);
        locatetest::PaintText(page, "12", 40, 60, 5);
        const tagRECT ink = locatetest::InkBox(page, {50, 0, 150, 60});
        CRawImage binary;
        binary.Init(200, 60, 1, 300);
        // The binary image has the page's size and origin, so one box fits both. The 235
        // background becomes white, and pixels darker than 128 become black.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x) {
                if (pxtest::GrayAt(page, x, y) < 128) pxbits::SetBlack(binary.m_lpRows[y], x);
                else pxbits::SetWhite(binary.m_lpRows[y], x);
            }
        CRecogUnit unit;
        CRecogInfo& record = unit.recogInfo;
        record.imgGray = page;
        record.locateInfo.imgWork = binary;
        record.locateInfo.nMinWidth = 1;
        CKernalInfo k;
        k.kernalMainType = 1;
        k.nKernalSubType = 23;
        k.nFilterType = 511;
        k.nRecogType = 1;
        k.nRecogImgeType = 0;
        CCharRatio any;
        any.charType = 0;
        any.nWHRatio = 60;
        k.vecCharRatio = {any};
        record.vecKernal = {k};
        // The middle box comes from the painted ink, less 1 at the right and bottom, so it spans
        // both digits. The outer two only borrow its height; no glyph is painted for them.
        const tagRECT boxes[3] = {{10, ink.top, 40, ink.bottom - 1},
                                  {ink.left, ink.top, ink.right - 1, ink.bottom - 1},
                                  {160, ink.top, 190, ink.bottom - 1}};
        const wchar_t codes[3] = {L'路', L'啊', L'号'};
        // The rectangles, results and confidences are parallel vectors: index i must mean the same
        // character in all three.
        for (int i = 0; i < 3; ++i) {
            record.locateInfo.vecLocateRect.push_back(boxes[i]);
            OCR_RESULT c{};
            c.rc = boxes[i];
            c.wCode[0] = static_cast<uint16_t>(codes[i]);
            c.wScore[0] = 100;
            c.wScore[1] = 400;
            record.vecResult.push_back(c);
            KERNALINDEX index;
            // The neighbours stay at 90, so only the wide glyph's confidence decides between the
            // two outcomes.
            index.nConfidence = i == 1 ? unsplitConfidence : 90;
            record.vecKernalIndex.push_back(index);
        }
        COutPutResult field;
        field.vecRecogUnit.push_back(unit);
        return field;
    }
};

}  // namespace

TEST_F(AddressDigitSplit, SplitOnlyWhenThePiecesReadBetter) {
    COutPutResult field = Field(10);
    CAddress().CheckAlphanumericChar(field);
    EXPECT_EQ(UnitText(field), L"路12号");
    // One character became two, so the parallel vectors must both grow from 3 to 4.
    EXPECT_EQ(field.vecRecogUnit[0].recogInfo.vecKernalIndex.size(), 4u);
    EXPECT_EQ(field.vecRecogUnit[0].recogInfo.locateInfo.vecLocateRect.size(), 4u);

    // No two pieces can beat 100 each.
    field = Field(100);
    CAddress().CheckAlphanumericChar(field);
    EXPECT_EQ(UnitText(field), L"路啊号");
}
