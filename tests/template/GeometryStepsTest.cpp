// The border, skew, fixed-crop, shape and quarter-turn steps, read through
// their holders and run over the images of one card.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/Paint.h"
#include "template/steps/AutoStepTesting.h"
#include "template/steps/GeometrySteps.h"
#include "template/steps/ProcessImage.h"
#include "template/TemplateTesting.h"
#include "TemplateXml.h"

namespace {

using namespace libPelvarodinex;
using pxtest::XmlElement;

// Resets the template and auto-step state before reading, so that each test starts from the same
// point, then wraps the step's element in a CProcessImage element and reads it. The checks are
// EXPECT because ASSERT works only in functions returning void.
CProcessImage ReadStep(int type, const XmlElement& element, const char* enable = "3") {
    ResetTemplateStateForTesting();
    ResetAutoStepStateForTesting();
    CMarkup xml;
    pxtest::OpenElements(xml, {XmlElement("CProcessImage").Attr("processType", type).Attr("nEnable", enable).Child(element)});
    CProcessImage holder;
    EXPECT_TRUE(holder.Read(xml));
    EXPECT_NE(holder.pProcess, nullptr) << type;
    return holder;
}

template <class Step>
Step& As(CProcessImage& holder) {
    // A processType that yields a step of another class turns into null here and fails the
    // expectation, where a static_cast would hand back a mistyped reference.
    Step* step = dynamic_cast<Step*>(holder.pProcess);
    EXPECT_NE(step, nullptr);
    return *step;
}

// Fills imgSource alone. The work images come from running a step, so comparing imgWork with
// imgSource afterwards shows whether that step changed the picture.
std::vector<CRawImagePlus> Card(std::vector<CRawImage> images) {
    std::vector<CRawImagePlus> list(images.size());
    for (size_t i = 0; i < images.size(); ++i) list[i].imgSource = images[i];
    return list;
}

// A gray picture whose pixel tells its position.
uint8_t Pattern(int x, int y) { return static_cast<uint8_t>(100 + (x * 7 + y * 13) % 120); }

TEST(EraseBlackBorder, BothRectanglesComeFromTheFirstRectAndCropEveryImage) {
    CProcessImage holder = ReadStep(3, XmlElement("CEraseBlackBorderEx")
                                           .Child(pxtest::XmlRect(100, 200, 9000, 9000))
                                           .Child(pxtest::XmlRect(1, 2, 3, 4)));
    CEraseBlackBorderEx& step = As<CEraseBlackBorderEx>(holder);
    EXPECT_EQ(step.rcLimit.right, 9000);
    // Rectangles are in ten-thousandths of the image size: left is 100 * 1000 / 10000 = 10, top
    // 200 * 600 / 10000 = 12, bottom 9000 * 600 / 10000 = 540. rcLimit takes its values from the
    // first rectangle, so 1, 2, 3, 4 plays no part.
    holder.Convert(1000, 600);
    EXPECT_EQ(step.rcProcess.left, 10);
    EXPECT_EQ(step.rcLimit.top, 12);
    EXPECT_EQ(step.rcLimit.bottom, 540);
    // The second picture is one flat colour with no edges to find, so its crop has to come from
    // the area measured on image 0.
    std::vector<CRawImagePlus> card =
        Card({pxtest::GrayImage(1000, 600, Pattern), pxtest::ColorImage(1000, 600, pxtest::BGR{1, 2, 3})});
    const CRawImage source = card[0].imgSource;
    EXPECT_EQ(holder.ProcessImageALL(card, 0), 0);
    // Right and bottom are exclusive: the width is 999 - 10 = 989, the height 599 - 12 = 587, and
    // the last pixel kept is source (998, 598).
    const tagRECT expected = {10, 12, 999, 599};
    tagRECT area = {};
    step.GetArea(area);
    EXPECT_EQ(area.left, expected.left);
    EXPECT_EQ(area.top, expected.top);
    EXPECT_EQ(area.right, expected.right);
    EXPECT_EQ(area.bottom, expected.bottom);
    for (const CRawImagePlus& image : card) {
        EXPECT_EQ(image.imgWork.m_nWidth, 989);
        EXPECT_EQ(image.imgWork.m_nHeight, 587);
    }
    EXPECT_EQ(pxtest::GrayAt(card[0].imgWork, 0, 0), Pattern(10, 12));
    EXPECT_EQ(pxtest::GrayAt(card[0].imgWork, 988, 586), Pattern(998, 598));
    tagPOINT point = {5, 6};
    // Mapping back adds the crop's origin to a point of the work image: 5 + 10 = 15 and 6 + 12 =
    // 18.
    EXPECT_EQ(holder.InverseMappingPoint(card, point), 1);
    EXPECT_EQ(point.x, 15);
    EXPECT_EQ(point.y, 18);
    // A second run leaves the recorded images alone.
    EXPECT_EQ(holder.ProcessImageALL(card, 0), 0);
    EXPECT_EQ(card[1].imgWork.m_nWidth, 989);
}

TEST(EraseBlackBorder, NoAreaLeavesEveryImageOfTheCard) {
    struct Case {
        const char* what;
        CRawImage first;
    };
    // A first image without a usable area is no error: ProcessImageALL returns 0 and each imgWork
    // equals its imgSource. The second picture has the pattern that was cropped above, yet stays
    // whole because image 0 decides for the card.
    const Case cases[] = {
        {"dark centre", pxtest::GrayImage(300, 200, 40)},
        {"bright centre", pxtest::GrayImage(300, 200, 252)},
        {"1-bit", pxtest::BinaryImage(300, 200, [](int x, int) { return x < 3; })},
    };
    for (const Case& c : cases) {
        CProcessImage holder = ReadStep(3, XmlElement("CEraseBlackBorderEx").Child(pxtest::XmlRect(500, 500, 9000, 9000)));
        holder.Convert(300, 200);
        std::vector<CRawImagePlus> card = Card({c.first, pxtest::GrayImage(300, 200, Pattern)});
        EXPECT_EQ(holder.ProcessImageALL(card, 0), 0) << c.what;
        EXPECT_TRUE(pxtest::SamePixels(card[0].imgWork, c.first)) << c.what;
        EXPECT_TRUE(pxtest::SamePixels(card[1].imgWork, card[1].imgSource)) << c.what;
        EXPECT_EQ(As<CEraseBlackBorderEx>(holder).IsHaveProcessed(1), 1) << c.what;
    }
    // Called directly, without Read or Convert, Process answers 1 for a 1-bit image and for one
    // without pixels. Through the holder, the 1-bit case above came out as 0.
    CEraseBlackBorderEx step;
    CRawImage bits = pxtest::BinaryImage(20, 20, [](int, int) { return true; });
    EXPECT_EQ(step.Process(bits), 1);
    CRawImage empty;
    EXPECT_EQ(step.Process(empty), 1);
}

TEST(EraseBlackBorder, ScanRangesKeepToTheImage) {
    // Far outside the image either way: every scan stays inside it.
    CProcessImage holder = ReadStep(3, XmlElement("CEraseBlackBorderEx").Child(pxtest::XmlRect(-5000, -5000, 30000, 30000)));
    // Scaled to 200 x 100 the rectangle runs from (-100, -50) to (600, 300), past the image on
    // every side. The area must still end at 199 and 99.
    holder.Convert(200, 100);
    CRawImage image = pxtest::GrayImage(200, 100, Pattern);
    tagRECT area = {};
    EXPECT_EQ(As<CEraseBlackBorderEx>(holder).Process(image, area), 0);
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 199);
    EXPECT_EQ(area.bottom, 99);
    // Reversed ranges that would scan from the far side inward.
    CProcessImage reversed = ReadStep(3, XmlElement("CEraseBlackBorderEx").Child(pxtest::XmlRect(30000, 30000, -5000, -5000)));
    reversed.Convert(200, 100);
    CRawImage second = pxtest::GrayImage(200, 100, Pattern);
    // Left is now 600 and right -100, so the ends of the scans are swapped. The checks ask for
    // edges inside the image and not for exact positions.
    EXPECT_EQ(As<CEraseBlackBorderEx>(reversed).Process(second, area), 0);
    EXPECT_GE(area.left, 0);
    EXPECT_LE(area.right, 199);
    EXPECT_LE(area.bottom, 99);
}

TEST(GeometrySteps, EnableZeroStopsTheBorderAndTiltSteps) {
    for (int type : {3, 8}) {
        // The border element repeats the rectangle that crops in the first test, so an unchanged
        // picture is due to nEnable and not to the settings.
        const XmlElement element = type == 3 ? XmlElement("CEraseBlackBorderEx").Child(pxtest::XmlRect(100, 200, 9000, 9000))
                                             : XmlElement("CTiltCorrection").Attr("nMinAngle", "0").Attr("nMaxAngle", "3");
        CProcessImage holder = ReadStep(type, element, "0");
        holder.Convert(300, 200);
        std::vector<CRawImagePlus> card = Card({pxtest::GrayImage(300, 200, Pattern)});
        holder.ProcessImageALL(card, 0);
        EXPECT_TRUE(pxtest::SamePixels(card[0].imgWork, card[0].imgSource)) << type;
        EXPECT_EQ(holder.pProcess->IsHaveProcessed(0), 1);
    }
}

// Text-like bars tilted by `angle` on white.
CRawImage TiltedBars(double angle) {
    // v is the distance below a line through (400, 0) with slope tan(angle). Bands are 30 rows
    // high and even ones carry ink in their first 14 rows: at (400, 70) v is 70, band 2, offset
    // 10, so ink. The x / 9 test breaks the bars into runs of 27 pixels with gaps of 9. Above the
    // line std::floor matters, since a plain cast would put v = -10 in band 0 and paint it.
    return pxtest::GrayImage(800, 600, [angle](int x, int y) {
        const double v = y - (x - 400) * std::tan(angle);
        const int band = static_cast<int>(std::floor(v / 30.0));
        const bool ink = band % 2 == 0 && v - band * 30.0 < 14 && x > 60 && x < 740 && (x / 9) % 4 != 3;
        return static_cast<uint8_t>(ink ? 20 : 235);
    });
}

TEST(TiltCorrection, AngleWindowDecidesForTheWholeCard) {
    const XmlElement element = XmlElement("CTiltCorrection").Attr("bSameSize", 1).Attr("nFilledType", 1).Attr("nMinAngle", "0.01").Attr("nMaxAngle", "0.3");
    {
        CProcessImage holder = ReadStep(8, element);
        CTiltCorrection& step = As<CTiltCorrection>(holder);
        EXPECT_TRUE(step.bSameSize);
        EXPECT_DOUBLE_EQ(step.dMaxAngle, 0.3);
        // A tilt of 0.005 radians is under nMinAngle, so neither image is rotated and points map
        // back to themselves.
        std::vector<CRawImagePlus> card = Card({TiltedBars(0.005), pxtest::GrayImage(800, 600, Pattern)});
        EXPECT_EQ(holder.ProcessImageALL(card, 0), 0);
        EXPECT_LT(std::fabs(step.dAngle), 0.01);
        EXPECT_TRUE(pxtest::SamePixels(card[0].imgWork, card[0].imgSource));
        EXPECT_TRUE(pxtest::SamePixels(card[1].imgWork, card[1].imgSource));
        tagPOINT point = {123, 45};
        EXPECT_EQ(holder.InverseMappingPoint(card, point), 1);
        EXPECT_EQ(point.x, 123);
        EXPECT_EQ(point.y, 45);
    }
    CProcessImage holder = ReadStep(8, element);
    CTiltCorrection& step = As<CTiltCorrection>(holder);
    std::vector<CRawImagePlus> card = Card({TiltedBars(0.05), pxtest::GrayImage(800, 600, Pattern)});
    EXPECT_EQ(holder.ProcessImageALL(card, 0), 0);
    // The measured tilt may miss the drawn 0.05 by up to 0.02 either way, and its sign is left
    // open.
    EXPECT_GT(std::fabs(step.dAngle), 0.03);
    EXPECT_LT(std::fabs(step.dAngle), 0.07);
    double applied = 0;
    step.GetPosAngle(applied);
    EXPECT_EQ(applied, step.dAngle);
    // The second image got exactly one rotation by the measured angle.
    CRawImage expected = card[1].imgSource;
    // Rotating a fresh copy of the source and comparing pixels catches a second rotation as well
    // as an angle measured anew on image 1.
    expected.RotateEx(nullptr, 0, step.dAngle, 1, 1, 1);
    EXPECT_TRUE(pxtest::SamePixels(card[1].imgWork, expected)) << pxtest::FirstDifference(card[1].imgWork, expected);
    EXPECT_FALSE(pxtest::SamePixels(card[0].imgWork, card[0].imgSource));
    const CRawImage once = card[1].imgWork;
    EXPECT_EQ(holder.ProcessImageALL(card, 0), 0);
    EXPECT_TRUE(pxtest::SamePixels(card[1].imgWork, once));
    // Index 2 lies past the two images and gives 1, while a card without images is accepted with
    // 0.
    EXPECT_EQ(step.ProcessImageALL(card, 2), 1);
    std::vector<CRawImagePlus> none;
    EXPECT_EQ(step.ProcessImageALL(none, 0), 0);
}

TEST(TiltCorrection, InverseMappingByHand) {
    CTiltCorrection step;
    std::vector<CRawImagePlus> card = Card({pxtest::GrayImage(11, 7, 0)});
    tagPOINT point = {2, 1};
    // Until dAngle and vecProcessed are set the mapping returns 0 and leaves the point at (2, 1),
    // which the second call starts from.
    EXPECT_EQ(step.InverseMappingPoint(card, point), 0);
    step.SetParams(0.0, 2.0, 0);
    // A quarter turn makes the cosine 0 and the sine 1, so the result can be worked out on paper.
    // W and H are the sizes less one, and the sums 3.5 and 6.5 are truncated to 3 and 6.
    step.dAngle = std::acos(-1.0) / 2;
    step.vecProcessed.push_back(0);
    card[0].imgWork = card[0].imgSource;
    EXPECT_EQ(step.InverseMappingPoint(card, point), 1);
    // c = 0, s = 1, W = 10, H = 6: x = 1 - 3 + 5 + 0.5, y = -2 + 5 + 3 + 0.5.
    EXPECT_EQ(point.x, 3);
    EXPECT_EQ(point.y, 6);
    step.RemoveTemporaryData();
    EXPECT_EQ(step.dAngle, 0.0);
    EXPECT_TRUE(step.vecProcessed.empty());
}

TEST(CropImage, MinimumSizeInThousandthsOfAnInch) {
    CProcessImage holder = ReadStep(9, XmlElement("CCropImage").Attr("nMinSrcWidth", 6000).Attr("nUnitType", 0).Attr("nRotateType", 2).Child(pxtest::XmlRect(1000, 1000, 5000, 5000)));
    CCropImage& step = As<CCropImage>(holder);
    EXPECT_EQ(step.nMinSrcHeight, 0);
    EXPECT_EQ(step.nRotateType, 2);
    // Without resolutions nothing is converted.
    holder.Convert(2000, 1000);
    EXPECT_EQ(step.nMinSrcWidth, 6000);
    holder.SetResolution(300, 300);
    // At 300 dots per inch, 6000 thousandths are 6 * 300 = 1800 pixels. nUnitType then becomes 1,
    // and the next Convert must not scale 1800 again to 540. The rectangle is likewise computed
    // from its original values: right stays 5000 * 2000 / 10000 = 1000 and does not shrink to 200.
    holder.Convert(2000, 1000);
    EXPECT_EQ(step.nMinSrcWidth, 1800);
    EXPECT_EQ(step.nUnitType, 1);
    EXPECT_EQ(step.rcProcess.right, 1000);
    holder.Convert(2000, 1000);
    EXPECT_EQ(step.nMinSrcWidth, 1800);
    EXPECT_EQ(step.rcProcess.right, 1000);

    // The first image decides: 1799 misses the minimum by one pixel, so the 1900 wide image is not
    // cropped either.
    std::vector<CRawImagePlus> narrow = Card({pxtest::GrayImage(1799, 600, Pattern), pxtest::GrayImage(1900, 600, Pattern)});
    EXPECT_EQ(holder.ProcessImageALL(narrow, 0), 0);
    EXPECT_EQ(narrow[0].imgWork.m_nWidth, 1799);
    EXPECT_EQ(narrow[1].imgWork.m_nWidth, 1900);
    // Exactly 1800 passes, and the 1700 wide image is cropped along with it although it is below
    // the minimum itself.
    std::vector<CRawImagePlus> wide = Card({pxtest::GrayImage(1800, 600, Pattern), pxtest::GrayImage(1700, 600, Pattern)});
    EXPECT_EQ(holder.ProcessImageALL(wide, 0), 0);
    for (const CRawImagePlus& image : wide) {
        // The crop runs from 200 to 1000 across and from 100 to 500 down.
        EXPECT_EQ(image.imgWork.m_nWidth, 800);
        EXPECT_EQ(image.imgWork.m_nHeight, 400);
    }
    EXPECT_EQ(pxtest::GrayAt(wide[0].imgWork, 0, 0), Pattern(200, 100));
    CRawImage small = pxtest::GrayImage(1000, 600, 9);
    EXPECT_EQ(holder.ProcessImage(small), 0);
    EXPECT_EQ(small.m_nWidth, 1000);
}

TEST(RotateEx, QuarterAndHalfTurns) {
    const CRawImage source = pxtest::GrayImage(400, 300, Pattern);
    // Code 1 turns clockwise, 2 by half, 3 counterclockwise, and 5 leaves the picture as it is.
    // The source's corners hold 100, 133, 147 and 180, so a wrong turn shows at the one pixel
    // checked.
    const struct {
        int code, width, height;
        int x, y;  // where the source's (0, 0) lands
    } cases[] = {{2, 400, 300, 399, 299}, {1, 300, 400, 299, 0}, {3, 300, 400, 0, 399}, {5, 400, 300, 0, 0}};
    for (const auto& c : cases) {
        CProcessImage holder = ReadStep(12, XmlElement("CRotateEx").Attr("nRotateType", c.code));
        std::vector<CRawImagePlus> card = Card({source});
        EXPECT_EQ(holder.ProcessImageALL(card, 0), 0);
        const CRawImage& out = card[0].imgWork;
        EXPECT_EQ(out.m_nWidth, c.width) << c.code;
        EXPECT_EQ(out.m_nHeight, c.height) << c.code;
        EXPECT_EQ(pxtest::GrayAt(out, c.x, c.y), Pattern(0, 0)) << c.code;
    }
}

TEST(CorrectImgShape, OneBitImageStays) {
    CProcessImage holder = ReadStep(11, XmlElement("CCorrectImgShape"));
    const CRawImage bits = pxtest::NoiseBinary(600, 400);
    CRawImage image = bits;
    EXPECT_EQ(holder.ProcessImage(image), 0);
    EXPECT_TRUE(pxtest::SamePixels(image, bits));
    CRawImage gray = pxtest::GrayImage(600, 400, Pattern);
    // For a gray image neither the return value nor the exact outcome is fixed here; it must
    // merely still have pixels.
    holder.ProcessImage(gray);
    EXPECT_TRUE(gray.HasPixels());
}

}  // namespace
