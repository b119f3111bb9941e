// The filter, enhancement and resizing steps, read through their holders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Paint.h"
#include "template/IDCardTemplate.h"
#include "template/ProcessImage.h"
#include "template/TemplateTesting.h"
#include "template/steps/Clahe.h"
#include "template/steps/FilterSteps.h"
#include "template/steps/ResizeSteps.h"
#include "TemplateXml.h"

namespace {

using namespace libPelvarodinex;
using pxtest::XmlElement;
using pxtest::XmlList;

// The holder of `type` read from a "CProcessImage" around `element`.
CProcessImage ReadStep(int type, const XmlElement& element) {
    // The template state is shared between tests, so it is reset before each read.
    ResetTemplateStateForTesting();
    CMarkup xml;
    pxtest::OpenElements(xml, {XmlElement("CProcessImage").Attr("processType", type).Attr("nEnable", "3").Child(element)});
    CProcessImage holder;
    // The checks here are EXPECT and not ASSERT because a fatal assertion needs a function
    // returning void, and this one returns the holder.
    EXPECT_TRUE(holder.Read(xml));
    EXPECT_NE(holder.pProcess, nullptr) << type;
    return holder;
}

// Gives the holder's step as its concrete class and checks the class on the way, since
// dynamic_cast yields null for a different one. The reference points into the holder and is good
// only while the holder lives.
template <class Step>
Step& As(CProcessImage& holder) {
    Step* step = dynamic_cast<Step*>(holder.pProcess);
    EXPECT_NE(step, nullptr);
    return *step;
}

// Fills only imgSource. The tests then look for the results in imgWork, which ProcessImageALL
// writes.
std::vector<CRawImagePlus> Inputs(std::vector<CRawImage> images) {
    std::vector<CRawImagePlus> list(images.size());
    for (size_t i = 0; i < images.size(); ++i) list[i].imgSource = images[i];
    return list;
}

TEST(FilterSteps, TypeCodesAndTheirElements) {
    CProcessImage gray = ReadStep(1, XmlElement("CTrueColorToGrayEx").Attr("nFilter", 5));
    EXPECT_EQ(As<CTrueColorToGrayEx>(gray).nFilter, 5);
    // The binarisation settings are nested one level deeper than the others: the fusion method
    // belongs to the list element, the method and block count to each entry in it.
    CProcessImage binary = ReadStep(2, XmlElement("CGrayToBinaryEx").Child(XmlElement("vecBinaryParam").Attr("nFusionMethod", 4).Child(XmlElement("BINARYPARAM").Attr("nMethod", 3).Attr("nBlockNum", 2))));
    ASSERT_EQ(As<CIDGrayToBinaryEx>(binary).vecBinaryParam.size(), 1u);
    EXPECT_EQ(As<CIDGrayToBinaryEx>(binary).vecBinaryParam[0].nMethod, 3);
    EXPECT_EQ(As<CIDGrayToBinaryEx>(binary).nFusionMethod, 4);
    CProcessImage blur = ReadStep(6, XmlElement("CBlurAverage").Attr("nType", 1));
    EXPECT_EQ(As<CBlurAverage>(blur).nType, 1);
    CProcessImage median = ReadStep(7, XmlElement("CMedianFilterEx"));
    // The call itself is the check, as the class has no setting to compare.
    As<CMedianFilterEx>(median);
    CProcessImage invert = ReadStep(13, XmlElement("CInvertImage").Child(pxtest::XmlRect(1, 2, 3, 4)));
    EXPECT_EQ(As<CInvertImage>(invert).rcProcess.bottom, 4);
    CProcessImage gauss = ReadStep(15, XmlElement("CGaussianFilter").Attr("fSigma", "1.5"));
    // Sigma is read as a whole number: "1.5" arrives as 1.0. The contrast setting further down
    // keeps its fraction and reads as 2.5.
    EXPECT_EQ(As<CGaussianFilter>(gauss).fSigma, 1.0);
    CProcessImage equal = ReadStep(18, XmlElement("CHistogramEqualization"));
    EXPECT_EQ(As<CHistogramEqualization>(equal).nType, 0);
    CProcessImage resize = ReadStep(19, XmlElement("CReSizeImage").Attr("nWidth", 800));
    EXPECT_EQ(As<CReSizeImage>(resize).nWidth, 800);
    // The element is there but the attribute is not, so the height reads 0 and the constructor's
    // value is lost. Compare the case below where the whole element is missing.
    EXPECT_EQ(As<CReSizeImage>(resize).nHeight, 0);
    CProcessImage clahe = ReadStep(20, XmlElement("COptimizeImageOnClahe").Attr("fContrastType", "2.5"));
    EXPECT_EQ(As<COptimizeImageOnClahe>(clahe).fContrastType, 2.5f);
    CProcessImage resizeEx = ReadStep(22, XmlElement("CReSizeImageEx"));
    EXPECT_EQ(As<CReSizeImageEx>(resizeEx).nWidth, 0);
    CProcessImage resizer = ReadStep(23, XmlElement("CResizeImage").Attr("nScaleX", 50).Attr("nScaleY", 200));
    // The file holds percentages and the step holds factors: 50 becomes 0.5 and 200 becomes 2.
    EXPECT_EQ(As<CImageResizer>(resizer).fScaleX, 0.5f);
    EXPECT_EQ(As<CImageResizer>(resizer).fScaleY, 2.0f);
    // Elements missing: the constructor's values stay.
    CProcessImage bare = ReadStep(19, XmlElement("Other"));
    EXPECT_EQ(As<CReSizeImage>(bare).nWidth, 1280);
    CProcessImage bareGray = ReadStep(1, XmlElement("Other"));
    EXPECT_EQ(As<CTrueColorToGrayEx>(bareGray).nFilter, -1);
    CMarkup xml;
    // The automatic holder reads the same step class from the same element; only the outer
    // element's name and the reading method differ.
    pxtest::OpenElements(xml, {XmlElement("CAutoProcess").Attr("processType", 1).Child(XmlElement("CTrueColorToGrayEx").Attr("nFilter", 2))});
    CAutoProcess automatic;
    ASSERT_TRUE(automatic.ReadAutoProcess(xml));
    ASSERT_NE(dynamic_cast<CTrueColorToGrayEx*>(automatic.pProcess), nullptr);
    // The copy is read through its own pProcess, which shows that cloning keeps the settings of
    // the derived class and not just those of the base.
    const CAutoProcess copy(automatic);
    EXPECT_EQ(dynamic_cast<CTrueColorToGrayEx*>(copy.pProcess)->nFilter, 2);
}

TEST(FilterSteps, BareGrayToBinaryElementLeavesTheCursorAtItsLevel) {
    ResetTemplateStateForTesting();
    CMarkup xml;
    // The first step has a rectangle but no vecBinaryParam. A reader that went down a level
    // looking for the list and did not come back would miss the second CProcessImage.
    pxtest::OpenElements(
        xml, {XmlList("vecProcessImage",
                      {XmlElement("CProcessImage").Attr("processType", 2).Child(XmlElement("CGrayToBinaryEx").Child(pxtest::XmlRect(1, 1, 2, 2))),
                       XmlElement("CProcessImage").Attr("processType", 13).Child(XmlElement("CInvertImage"))})});
    std::vector<CProcessImage> steps;
    CProcessImage working;
    ASSERT_TRUE(working.ReadAllProcessInfo(xml, steps));
    // Two steps, with code 13 in second place, prove that the cursor was back among the siblings
    // after the first was read.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_TRUE(As<CIDGrayToBinaryEx>(steps[0]).vecBinaryParam.empty());
    EXPECT_EQ(steps[1].processType, 13);
    // Without parameters the image stays.
    CRawImage image = pxtest::NoiseGray(9, 5);
    const CRawImage before = image;
    steps[0].ProcessImage(image);
    EXPECT_TRUE(pxtest::SamePixels(image, before));
}

TEST(FilterSteps, BinarisationsFuseToBlackOnlyWhereAllAreBlack) {
    // The pattern runs through gray levels in both directions, which gives different thresholds
    // something to disagree on.
    const CRawImage gray = pxtest::GrayImage(41, 23, [](int x, int y) { return static_cast<uint8_t>((x * 13 + y * 29) % 256); });
    // Each case pairs two binarisations. A block count of 0 in the last one means that the
    // attribute is left out of the XML.
    const struct {
        int method0, blocks0, method1, blocks1;
    } cases[] = {{0, 1, 2, 3}, {1, 2, 6, 1}, {0, 1, 0, 0}};
    for (const auto& c : cases) {
        CRawImage b0, b1;
        // Each method is run by itself on a temporary copy, so the gray source stays unchanged for
        // the second method and for the fused run.
        CRawImage(gray).GrayToBinaryBlock(&b0, c.blocks0, c.method0);
        CRawImage(gray).GrayToBinaryBlock(&b1, c.blocks1, c.method1);
        XmlElement params("vecBinaryParam");
        params.Child(XmlElement("BINARYPARAM").Attr("nMethod", c.method0).Attr("nBlockNum", c.blocks0));
        XmlElement second("BINARYPARAM");
        second.Attr("nMethod", c.method1);
        if (c.blocks1) second.Attr("nBlockNum", c.blocks1);
        params.Child(second);
        CProcessImage holder = ReadStep(2, XmlElement("CGrayToBinaryEx").Child(params));
        CRawImage image = gray;
        holder.ProcessImage(image);
        ASSERT_TRUE(image.Is1Bit());
        int differ = 0, black = 0;
        for (int y = 0; y < gray.m_nHeight; ++y)
            for (int x = 0; x < gray.m_nWidth; ++x) {
                const bool k0 = pxtest::BlackAt(b0, x, y), k1 = pxtest::BlackAt(b1, x, y);
                differ += k0 != k1;
                black += k0 && k1;
                // The fusion is a logical AND on black: a pixel that only one method calls black
                // comes out white.
                EXPECT_EQ(pxtest::BlackAt(image, x, y), k0 && k1) << x << "," << y;
            }
        // The two methods must disagree somewhere. If they gave the same picture, returning either
        // one alone would pass the comparison above.
        EXPECT_GT(differ, 0) << c.method0;
        // A missing block count whitens the whole result.
        if (!c.blocks1) {
            EXPECT_EQ(black, 0);
        }
    }
    // Not a gray image: left alone.
    CProcessImage holder = ReadStep(2, XmlElement("CGrayToBinaryEx").Child(XmlElement("vecBinaryParam").Child(XmlElement("BINARYPARAM").Attr("nMethod", 0).Attr("nBlockNum", 1))));
    CRawImage color = pxtest::NoiseColor(8, 8);
    const CRawImage before = color;
    holder.ProcessImage(color);
    EXPECT_TRUE(pxtest::SamePixels(color, before));
}

TEST(FilterSteps, GrayConversionOnlyOfTrueColorImages) {
    CProcessImage holder = ReadStep(1, XmlElement("CTrueColorToGrayEx").Attr("nFilter", -1));
    // The gray image is at index 0 and the colour image at index 1, so a single call for index 0
    // shows whether the rest of the list is converted too.
    std::vector<CRawImagePlus> images =
        Inputs({pxtest::GrayImage(4, 3, 77), pxtest::ColorImage(4, 3, pxtest::BGR{10, 100, 200})});
    EXPECT_EQ(holder.pProcess->ProcessImageALL(images, 0), 0);
    EXPECT_EQ(images[0].imgWork.m_nBitCount, 8);
    EXPECT_EQ(pxtest::GrayAt(images[0].imgWork, 1, 1), 77);
    ASSERT_EQ(images[1].imgWork.m_nBitCount, 8);
    // The weights 77, 150 and 29 for red, green and blue add up to 256, so the shift by 8 divides
    // by their sum. Here 15400 + 15000 + 290 = 30690, which gives 119.
    EXPECT_EQ(pxtest::GrayAt(images[1].imgWork, 2, 1), (77 * 200 + 150 * 100 + 29 * 10) >> 8);
    // Only the converted image is recorded: index 1 is in the list, index 0, already gray, is not.
    EXPECT_EQ(holder.pProcess->vecProcessed, std::vector<int32_t>{1});
    // Puts the colour picture back to show that a recorded index is skipped: the second call
    // leaves it at 24 bits and adds no second entry.
    images[1].imgWork = images[1].imgSource;
    holder.pProcess->ProcessImageALL(images, 0);
    EXPECT_EQ(images[1].imgWork.m_nBitCount, 24);
    EXPECT_EQ(holder.pProcess->vecProcessed, std::vector<int32_t>{1});
    // Index 2 is one past the end of the two images and is answered with 1.
    EXPECT_EQ(holder.pProcess->ProcessImageALL(images, 2), 1);
    CRawImage gray = pxtest::GrayImage(3, 3, 5);
    EXPECT_EQ(holder.pProcess->Process(gray), 0);
}

// Integer part of the mean of the clipped (2r+1) x (2r+1) window.
CRawImage BoxMean(const CRawImage& src, int r) {
    // Starts as a copy to get the size and depth; each pixel is then overwritten, while the sums
    // read from src and so never see a smoothed value.
    CRawImage out = src;
    for (int y = 0; y < src.m_nHeight; ++y)
        for (int x = 0; x < src.m_nWidth; ++x) {
            // n counts the pixels that lie inside the image, so the divisor shrinks at the
            // borders. With r = 3 the corner pixel averages 4 x 4 = 16 values, an inner one 49.
            long sum = 0, n = 0;
            for (int v = std::max(0, y - r); v <= std::min(src.m_nHeight - 1, y + r); ++v)
                for (int u = std::max(0, x - r); u <= std::min(src.m_nWidth - 1, x + r); ++u, ++n) sum += pxtest::GrayAt(src, u, v);
            pxtest::SetGray(out, x, y, static_cast<uint8_t>(sum / n));
        }
    return out;
}

TEST(FilterSteps, BoxSmoothingByHalfWidthThreeSigma) {
    const CRawImage noise = pxtest::NoiseGray(23, 17, 5);
    // "1.5" and "1" share a half width of 3 because the fraction is dropped on reading. For "9",
    // the half width reaches past the 23 x 17 image from each pixel, so the result is the mean of
    // the whole picture, as for a half width of 22 or more.
    const struct {
        const char* sigma;
        int r;
    } cases[] = {{"1.5", 3}, {"1", 3}, {"2", 6}, {"9", 40}};
    for (const auto& c : cases) {
        CProcessImage holder = ReadStep(15, XmlElement("CGaussianFilter").Attr("fSigma", c.sigma));
        CRawImage image = noise;
        holder.ProcessImage(image);
        EXPECT_EQ(pxtest::FirstDifference(image, BoxMean(noise, c.r)), "") << c.sigma;
    }
    // Exact means of a flat window stay exact.
    CProcessImage flat = ReadStep(15, XmlElement("CGaussianFilter").Attr("fSigma", "1"));
    CRawImage level = pxtest::GrayImage(9, 9, 200);
    flat.ProcessImage(level);
    EXPECT_EQ(pxtest::GrayAt(level, 4, 4), 200);
    // A sigma of zero or below switches the smoothing off and leaves the pixels as they are.
    for (const char* sigma : {"0", "-2"}) {
        CProcessImage none = ReadStep(15, XmlElement("CGaussianFilter").Attr("fSigma", sigma));
        CRawImage image = noise;
        none.ProcessImage(image);
        EXPECT_TRUE(pxtest::SamePixels(image, noise)) << sigma;
    }
    // A 1-bit image is passed over even with a valid sigma.
    CRawImage binary = pxtest::NoiseBinary(30, 10);
    const CRawImage before = binary;
    CProcessImage holder = ReadStep(15, XmlElement("CGaussianFilter").Attr("fSigma", "1"));
    holder.ProcessImage(binary);
    EXPECT_TRUE(pxtest::SamePixels(binary, before));
}

TEST(FilterSteps, HistogramEqualisation) {
    CProcessImage stretch = ReadStep(18, XmlElement("CHistogramEqualization").Attr("nType", 2));
    // The darkest and brightest pixels are 50 and 205. Stretching that range over 0..255 takes 128
    // to 78 * 255 / 155 = 128.3, hence 128.
    CRawImage image = pxtest::GrayImage(3, 1, [](int x, int) { return static_cast<uint8_t>(x == 0 ? 50 : x == 1 ? 205 : 128); });
    // The return value is 0 although the pixels change, so it cannot be used to tell whether the
    // step did something.
    EXPECT_EQ(stretch.pProcess->Process(image), 0);
    EXPECT_EQ(pxtest::GrayAt(image, 0), 0);
    EXPECT_EQ(pxtest::GrayAt(image, 1), 255);
    EXPECT_EQ(pxtest::GrayAt(image, 2), 128);
    CRawImage color = pxtest::NoiseColor(5, 5);
    const CRawImage before = color;
    stretch.ProcessImage(color);
    EXPECT_TRUE(pxtest::SamePixels(color, before));
    // Half 10, a quarter 100, a quarter 200: cumulative 0.5, 0.75, 1.
    CProcessImage equalise = ReadStep(18, XmlElement("CHistogramEqualization").Attr("nType", 0));
    // Four of the eight pixels are 10, two are 100 and two are 200. The cumulative shares times
    // 255 are 127.5, 191.25 and 255, which round to 128, 191 and 255.
    CRawImage two = pxtest::GrayImage(4, 2, [](int x, int) { return static_cast<uint8_t>(x < 2 ? 10 : x == 2 ? 100 : 200); });
    equalise.ProcessImage(two);
    EXPECT_EQ(pxtest::GrayAt(two, 0), 128);
    EXPECT_EQ(pxtest::GrayAt(two, 2), 191);
    EXPECT_EQ(pxtest::GrayAt(two, 3), 255);
}

TEST(FilterSteps, ContrastLimitedEqualisation) {
    CRawImage noise = pxtest::NoiseGray(40, 30, 3);
    // A contrast limit of 1 turns the step off: it returns 0 before changing a pixel.
    CProcessImage off = ReadStep(20, XmlElement("COptimizeImageOnClahe").Attr("fContrastType", "1"));
    CRawImage image = noise;
    EXPECT_EQ(off.pProcess->Process(image), 0);
    EXPECT_TRUE(pxtest::SamePixels(image, noise));
    CProcessImage on = ReadStep(20, XmlElement("COptimizeImageOnClahe").Attr("fContrastType", "2.0"));
    COptimizeImageOnClahe& step = As<COptimizeImageOnClahe>(on);
    // A width of 41 cannot be split into equal regions. The step still returns 1, so the refusal
    // shows only in nLastResult, with the picture untouched.
    CRawImage odd = pxtest::NoiseGray(41, 30, 3);
    const CRawImage oddBefore = odd;
    EXPECT_EQ(step.Process(odd), 1);
    EXPECT_EQ(step.nLastResult, -3);
    EXPECT_TRUE(pxtest::SamePixels(odd, oddBefore));
    // In a flat image the lowest and highest gray are equal, and the kernel refuses such an empty
    // range with -6.
    CRawImage flat = pxtest::GrayImage(40, 30, 90);
    EXPECT_EQ(step.Process(flat), 1);
    EXPECT_EQ(step.nLastResult, -6);
    EXPECT_EQ(pxtest::GrayAt(flat, 3, 3), 90);
    image = noise;
    EXPECT_EQ(step.Process(image), 1);
    EXPECT_EQ(step.nLastResult, 0);
    EXPECT_FALSE(pxtest::SamePixels(image, noise));
    CRawImage binary = pxtest::NoiseBinary(40, 30);
    // A 1-bit image gets 0 back, in contrast to the 1 for a refused gray image above.
    EXPECT_EQ(step.Process(binary), 0);
    // 24-bit: the planes are equalised apart; a gray picture in colour
    // gives the gray result in every channel.
    CRawImage gray = noise;
    step.Process(gray);
    CRawImage color = pxtest::ColorImage(40, 30, [&](int x, int y) {
        const uint8_t v = pxtest::GrayAt(noise, x, y);
        return pxtest::BGR{v, v, v};
    });
    EXPECT_EQ(step.Process(color), 1);
    EXPECT_EQ(pxtest::ColorAt(color, 7, 9), (pxtest::BGR{pxtest::GrayAt(gray, 7, 9), pxtest::GrayAt(gray, 7, 9), pxtest::GrayAt(gray, 7, 9)}));
}

TEST(ClaheKernel, GeometryCodesAndUnplaceableExcess) {
    std::vector<unsigned char> data(60 * 60);
    // The values span 20..219, the range that the successful calls below pass as minimum and
    // maximum.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>((i * 7919) % 200 + 20);
    CClahe clahe;
    // The checks run on one 60 x 60 buffer, with one argument made unacceptable at a time so that
    // each code can be tied to its cause.
    EXPECT_EQ(clahe.OptimizeImg(nullptr, 60, 60, 0, 255, 2, 2, 128, 2.0f), -1000);
    EXPECT_EQ(clahe.OptimizeImg(data.data(), 60, 60, 0, 255, 17, 2, 128, 2.0f), -1);
    EXPECT_EQ(clahe.OptimizeImg(data.data(), 60, 60, 0, 255, 2, 17, 128, 2.0f), -2);
    // 7 does not divide 60, so the regions would be unequal. The width gives -3 and the height, in
    // the next call, -4.
    EXPECT_EQ(clahe.OptimizeImg(data.data(), 60, 60, 0, 255, 7, 2, 128, 2.0f), -3);
    EXPECT_EQ(clahe.OptimizeImg(data.data(), 60, 60, 0, 255, 2, 7, 128, 2.0f), -4);
    EXPECT_EQ(clahe.OptimizeImg(data.data(), 60, 60, 9, 9, 2, 2, 128, 2.0f), -6);
    // A single region across is refused as well, since 1 divides 60 and would otherwise get
    // through the check for equal regions.
    EXPECT_EQ(clahe.OptimizeImg(data.data(), 60, 60, 0, 255, 1, 2, 128, 2.0f), -7);
    const std::vector<unsigned char> before = data;
    // A limit of exactly 1 counts as success but changes nothing; the copy taken just before
    // proves it.
    EXPECT_EQ(clahe.OptimizeImg(data.data(), 60, 60, 20, 219, 2, 2, 128, 1.0f), 0);
    EXPECT_EQ(data, before);
    // 900 pixels per region and a limit of 7 per bin hold only 896: the
    // last counts have nowhere to go, and the run still ends.
    EXPECT_EQ(clahe.OptimizeImg(data.data(), 60, 60, 20, 219, 2, 2, 128, 1.001f), 0);
    // The output has to stay inside the minimum and maximum given, even when some counts could not
    // be placed.
    for (unsigned char v : data) {
        EXPECT_GE(v, 20);
        EXPECT_LE(v, 219);
    }
}

// A positive ratio enlarges and a negative one shrinks: 640 to 1280 is 2, and 3000 x 2000 is more
// than twice the target both ways, which gives -2. Ratios of 1 and -1 are reported but leave the
// size as it is, just like 0.
TEST(FilterSteps, ResizeTowardTargetSize) {
    const struct {
        int w, h, ratio, outW, outH;
    } cases[] = {{640, 480, 2, 1280, 960},   {3000, 2000, -2, 1500, 1000}, {1000, 800, 0, 1000, 800},
                 {883, 662, 1, 883, 662},    {1700, 1250, -1, 1700, 1250}};
    for (const auto& c : cases) {
        CProcessImage holder = ReadStep(19, XmlElement("CReSizeImage").Attr("nWidth", 1280).Attr("nHeight", 960));
        std::vector<CRawImagePlus> images = Inputs({pxtest::GrayImage(c.w, c.h, 60)});
        // The target is only aimed at, not met: 3000 x 2000 halves to 1500 x 1000, which is still
        // larger than 1280 x 960.
        EXPECT_EQ(holder.ProcessImageALL(images, 0), 0);
        EXPECT_EQ(holder.GetRatio(), c.ratio) << c.w;
        EXPECT_EQ(images[0].imgWork.m_nWidth, c.outW) << c.w;
        EXPECT_EQ(images[0].imgWork.m_nHeight, c.outH) << c.w;
        // The index is already recorded as processed, so a second run returns 1 and does not scale
        // the image again.
        EXPECT_EQ(holder.pProcess->ProcessImageALL(images, 0), 1);
    }
    // Missing targets read 0: nothing changes.
    CProcessImage missing = ReadStep(19, XmlElement("CReSizeImage"));
    CRawImage image = pxtest::GrayImage(3000, 2000, 60);
    missing.ProcessImage(image);
    EXPECT_EQ(missing.GetRatio(), 0);
    EXPECT_EQ(image.m_nWidth, 3000);
    // Enlarging blends right and lower neighbours with weight (x / k) - x0.
    CReSizeImage step;
    // The factor k is 2 for this 2 x 1 image. Output pixel 1 lies at 0.5, halfway between 0 and
    // 200, and gives 100; pixel 3 lies at 1.5, has no right neighbour and repeats 200.
    step.SetParams(4, 2);
    CRawImage two = pxtest::GrayImage(2, 1, [](int x, int) { return static_cast<uint8_t>(x ? 200 : 0); });
    step.Process(two);
    EXPECT_EQ(step.GetRatio(), 2);
    ASSERT_EQ(two.m_nWidth, 4);
    EXPECT_EQ(pxtest::GrayAt(two, 1), 100);
    EXPECT_EQ(pxtest::GrayAt(two, 3), 200);
}

TEST(FilterSteps, ResizeToTargetWidth) {
    CProcessImage holder = ReadStep(22, XmlElement("CReSizeImageEx").Attr("nWidth", 2048).Attr("nHeight", 1440));
    // 2000 is close enough to the target of 2048 to be left alone.
    CRawImage near = pxtest::GrayImage(2000, 10, 60);
    holder.ProcessImage(near);
    EXPECT_EQ(near.m_nWidth, 2000);
    // The width alone sets the factor: 1024 to 2048 is 2, so the height goes from 10 to 20 and not
    // to 1440.
    CRawImage half = pxtest::GrayImage(1024, 10, [](int x, int) { return static_cast<uint8_t>(x % 2 ? 200 : 0); });
    holder.ProcessImage(half);
    EXPECT_EQ(half.m_nWidth, 2048);
    EXPECT_EQ(half.m_nHeight, 20);
    EXPECT_EQ(pxtest::GrayAt(half, 1), 100);
    EXPECT_EQ(pxtest::GrayAt(half, 2), 200);
    // The height plays no part in the factor, yet it must be given: without it the attribute reads
    // 0 and the image is not resized.
    CProcessImage none = ReadStep(22, XmlElement("CReSizeImageEx").Attr("nWidth", 2048));
    CRawImage kept = pxtest::GrayImage(1024, 10, 1);
    none.ProcessImage(kept);
    EXPECT_EQ(kept.m_nWidth, 1024);
}

TEST(FilterSteps, ScalerOfAllDepths) {
    CImageScaleIDCard scaler;
    // The four pixels are 0 and 100 above 50 and 150, with a mean of 75.
    CRawImage gray = pxtest::GrayImage(2, 2, [](int x, int y) { return static_cast<uint8_t>(x * 100 + y * 50); });
    CRawImage out;
    EXPECT_EQ(scaler.ImageScaleIDCard(gray, out, 2.0, 2.0, 1), 1);
    ASSERT_EQ(out.m_nWidth, 4);
    // (0.5, 0.5): the four neighbours' mean; last column repeats itself.
    EXPECT_EQ(pxtest::GrayAt(out, 1, 1), 75);
    EXPECT_EQ(pxtest::GrayAt(out, 3, 0), 100);
    // With 0 as the last argument there is no blending: output pixel (1, 1), at (0.5, 0.5) in the
    // source, takes the value 0 of source pixel (0, 0).
    EXPECT_EQ(scaler.ImageScaleIDCard(gray, out, 2.0, 2.0, 0), 1);
    EXPECT_EQ(pxtest::GrayAt(out, 1, 1), 0);
    // Only blue varies, from 0 to 90, so the midpoint must be 45 while the two constant channels
    // come through unchanged.
    CRawImage color = pxtest::ColorImage(2, 1, [](int x, int) { return pxtest::BGR{static_cast<uint8_t>(x * 90), 7, 255}; });
    EXPECT_EQ(scaler.ImageScaleIDCard(color, out, 2.0, 1.0, 1), 1);
    EXPECT_EQ(pxtest::ColorAt(out, 1, 0), (pxtest::BGR{45, 7, 255}));
    CRawImage binary = pxtest::BinaryImage(5, 1, [](int x, int) { return x == 0; });
    EXPECT_EQ(scaler.ImageScaleIDCard(binary, out, 5.0, 1.0, 1), 1);
    // Blend of black 1 and white 0 above 0.2: the first 0.8 of the way.
    EXPECT_TRUE(pxtest::BlackAt(out, 3, 0));
    // Pixel 3 lies at 0.6 and keeps a black share of 0.4. Pixel 4 lies at 0.8, and its share of
    // 0.2 does not exceed the limit, so it turns white.
    EXPECT_FALSE(pxtest::BlackAt(out, 4, 0));
    CRawImage empty;
    // An image that was never initialised is refused with 0.
    EXPECT_EQ(scaler.ImageScaleIDCard(empty, out, 2.0, 2.0, 1), 0);
}

TEST(FilterSteps, ResizeByPercent) {
    // The two axes scale independently: 40 columns at 50 % and 10 rows at 200 % make 20 x 20.
    CProcessImage holder = ReadStep(23, XmlElement("CResizeImage").Attr("nScaleX", 50).Attr("nScaleY", 200));
    std::vector<CRawImagePlus> images = Inputs({pxtest::NoiseGray(40, 10)});
    EXPECT_EQ(holder.ProcessImageALL(images, 0), 0);
    EXPECT_EQ(holder.pProcess->ProcessImageALL(images, 0), 1);
    EXPECT_EQ(images[0].imgWork.m_nWidth, 20);
    EXPECT_EQ(images[0].imgWork.m_nHeight, 20);
    // Halving: (x + 0.5) * 2 - 0.5 = 2x + 0.5, an even blend.
    CRawImage ramp = pxtest::GrayImage(4, 1, [](int x, int) { return static_cast<uint8_t>(x * 60); });
    CProcessImage half = ReadStep(23, XmlElement("CResizeImage").Attr("nScaleX", 50).Attr("nScaleY", 100));
    half.ProcessImage(ramp);
    ASSERT_EQ(ramp.m_nWidth, 2);
    EXPECT_EQ(pxtest::GrayAt(ramp, 0), 30);
    EXPECT_EQ(pxtest::GrayAt(ramp, 1), 150);
    // Enlarging 500 %: the first positions lie before pixel 0, the weights
    // overshoot; the values stay in 0..255.
    CProcessImage five = ReadStep(23, XmlElement("CResizeImage").Attr("nScaleX", 500).Attr("nScaleY", 500));
    // Both orders of black and white are tried. The first position is 0.5 / 5 - 0.5 = -0.4, with
    // weights of 1.4 and -0.4: white on the left would rise above 255, black on the left would
    // fall below 0, and each has to be held at its limit.
    for (int left : {0, 255}) {
        CRawImage edge = pxtest::GrayImage(2, 2, [&](int x, int) { return static_cast<uint8_t>(x ? 255 - left : left); });
        EXPECT_EQ(five.pProcess->Process(edge), 0);
        ASSERT_EQ(edge.m_nWidth, 10);
        EXPECT_EQ(pxtest::GrayAt(edge, 0, 0), left) << left;
        // Position 1.4: weights 1228 and 819, which sum to 2047.
        EXPECT_EQ(pxtest::GrayAt(edge, 9, 9), (2047 * 2047 * (255 - left)) >> 22) << left;
    }
    CRawImage binary = pxtest::NoiseBinary(16, 4);
    // Unlike the other steps here, this one answers a 1-bit image with -1, and the image keeps its
    // size.
    EXPECT_EQ(five.pProcess->Process(binary), -1);
    EXPECT_EQ(binary.m_nWidth, 16);
    // One percent of 50 columns is half a column, which truncates to a width of 0. The image is
    // kept instead of becoming empty.
    CProcessImage zero = ReadStep(23, XmlElement("CResizeImage").Attr("nScaleX", 1).Attr("nScaleY", 100));
    CRawImage small = pxtest::GrayImage(50, 3, 9);
    zero.ProcessImage(small);
    EXPECT_EQ(small.m_nWidth, 50);
}

// The percent resizer's rule pixel by pixel: four-term 64-bit sum,
// truncated, limited to 0..255; positions outside the source keep 0.
CRawImage ResizerReference(const CRawImage& src, float sx, float sy) {
    // The size is cut off, not rounded: 37 columns at 33 % are 12.21 and become 12.
    const int w = static_cast<int>(static_cast<float>(src.m_nWidth) * sx);
    const int h = static_cast<int>(static_cast<float>(src.m_nHeight) * sy);
    CRawImage out;
    out.Init(w, h, 8, 300);
    // Finds the two source pixels and their weights for one output coordinate, the same way for
    // both axes. The return value says whether the first pixel lies inside the source.
    auto tap = [](int i, float scale, int length, int& i0, int& i1, int& w0, int& w1) {
        const double s = (i + 0.5) / scale - 0.5;
        // The cast truncates toward zero, so a position of -0.4 belongs to pixel 0 and not to
        // pixel -1. That gives the second weight a negative value.
        i0 = static_cast<int>(s);
        // At the far edge the second pixel is the last one again, so both weights fall on the same
        // value.
        i1 = std::min(i0 + 1, length - 1);
        // Each weight is cut to a whole number by itself, so the pair can add up to 2047 instead
        // of 2048. The reference has to lose the same fraction to agree exactly.
        w0 = static_cast<int>((1 - (s - i0)) * 2048);
        w1 = static_cast<int>((s - i0) * 2048);
        return i0 >= 0 && i0 < length;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int x0, x1, wx0, wx1, y0, y1, wy0, wy1;
            if (!tap(x, sx, src.m_nWidth, x0, x1, wx0, wx1) || !tap(y, sy, src.m_nHeight, y0, y1, wy0, wy1)) continue;
            const int64_t v = int64_t{wy0} * (int64_t{wx0} * pxtest::GrayAt(src, x0, y0) + int64_t{wx1} * pxtest::GrayAt(src, x1, y0)) +
                              int64_t{wy1} * (int64_t{wx0} * pxtest::GrayAt(src, x0, y1) + int64_t{wx1} * pxtest::GrayAt(src, x1, y1));
            // Each axis scales by 2048, or 2 to the 11th, so the product of two weights carries a
            // factor of 2 to the 22nd. Division truncates a negative sum toward zero, where a
            // shift would round it down.
            const int64_t q = v / (int64_t{1} << 22);
            pxtest::SetGray(out, x, y, static_cast<uint8_t>(q < 0 ? 0 : q > 255 ? 255 : q));
        }
    return out;
}

TEST(FilterSteps, PercentResizerAgreesWithItsRule) {
    const CRawImage noise = pxtest::NoiseGray(37, 23, 9);
    // The pairs mix enlarging and shrinking in one image, include factors that leave fractions,
    // and have 100 % for both axes, where the positions fall on whole pixels and the result is a
    // plain copy.
    const int scales[][2] = {{200, 200}, {50, 50}, {500, 30}, {33, 700}, {100, 100}, {137, 91}};
    for (const auto& sc : scales) {
        XmlElement e("CResizeImage");
        e.Attr("nScaleX", sc[0]).Attr("nScaleY", sc[1]);
        CProcessImage holder = ReadStep(23, e);
        CRawImage image = noise;
        holder.ProcessImage(image);
        // FirstDifference gives an empty text when the images match, so a failure prints where
        // they first part.
        EXPECT_EQ(pxtest::FirstDifference(image, ResizerReference(noise, sc[0] / 100.0f, sc[1] / 100.0f)), "")
            << sc[0] << "x" << sc[1];
    }
}

TEST(FilterSteps, InvertMedianAndBlur) {
    // Without a rectangle the whole image is inverted: 255 - 30 = 225 in both opposite corners.
    CProcessImage whole = ReadStep(13, XmlElement("CInvertImage"));
    CRawImage image = pxtest::GrayImage(5, 4, 30);
    EXPECT_EQ(whole.pProcess->Process(image), 1);
    EXPECT_EQ(pxtest::GrayAt(image, 0, 0), 225);
    EXPECT_EQ(pxtest::GrayAt(image, 4, 3), 225);
    // The rectangle's right edge is exclusive: with right = 3, columns 1 and 2 are inverted and
    // column 3 keeps its 30.
    CProcessImage part = ReadStep(13, XmlElement("CInvertImage").Child(pxtest::XmlRect(1, 1, 3, 2)));
    image = pxtest::GrayImage(5, 4, 30);
    part.ProcessImage(image);
    EXPECT_EQ(pxtest::GrayAt(image, 1, 1), 225);
    EXPECT_EQ(pxtest::GrayAt(image, 3, 1), 30);
    CProcessImage median = ReadStep(7, XmlElement("CMedianFilterEx"));
    const CRawImage noise = pxtest::NoiseGray(12, 9);
    CRawImage expected;
    // The expected picture comes from the image class's own median filter, run on a temporary
    // copy, so the step is required to add nothing to it.
    CRawImage(noise).MedianFilter(&expected);
    image = noise;
    EXPECT_EQ(median.pProcess->Process(image), 0);
    EXPECT_TRUE(pxtest::SamePixels(image, expected));
    CProcessImage blur = ReadStep(6, XmlElement("CBlurAverage").Attr("nType", 1));
    CRawImage color = pxtest::NoiseColor(8, 8);
    // Only the return value is tested for the blur; the pixels are not compared.
    EXPECT_EQ(blur.pProcess->Process(color), 1);
}

TEST(FilterSteps, CopiedTemplateOwnsItsSteps) {
    CIDCardTemplate source;
    // The rectangle is in ten-thousandths of the image size until Convert turns it into pixels.
    source.vecProcessImage.push_back(ReadStep(13, XmlElement("CInvertImage").Child(pxtest::XmlRect(100, 200, 5000, 10000))));
    CIDCardTemplate copy(source);
    ASSERT_EQ(copy.vecProcessImage.size(), 1u);
    // Convert rewrites the step's rectangle in place, so a step shared by the two templates would
    // be changed in both.
    ASSERT_NE(copy.vecProcessImage[0].pProcess, source.vecProcessImage[0].pProcess);
    // For a 1000 x 500 image the right edge becomes 5000 * 1000 / 10000 = 500 and the bottom 10000
    // * 500 / 10000 = 500.
    copy.vecProcessImage[0].Convert(1000, 500);
    EXPECT_EQ(copy.vecProcessImage[0].pProcess->rcProcess.right, 500);
    EXPECT_EQ(copy.vecProcessImage[0].pProcess->rcProcess.bottom, 500);
    // The source still holds its unconverted values, so it can be copied and converted again for
    // an image of another size.
    EXPECT_EQ(source.vecProcessImage[0].pProcess->rcProcess.right, 5000);
    EXPECT_EQ(source.vecProcessImage[0].pProcess->rcProcess.top, 200);
}

}  // namespace
