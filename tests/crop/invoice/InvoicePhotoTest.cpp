// A kind-1 invoice painted to its upright layout template in a photo, found
// through the export: upright, and turned by 180 degrees, where the
// direction judge reads the text.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/invoice/CloudVAT.h"
#include "support/KernalTextRender.h"
#include "support/MeasuresDraw.h"

namespace {

const int kPageW = 2390, kPageH = 1400;
const int kLineTops[8] = {340, 420, 500, 640, 720, 800, 960, 1060};
const int kCharLeft = 320, kSpacing = 14;
const char* const kText[8] = {"INV48213", "TAXK7052", "BUYER916", "SELLR304", "AMNT7281", "PRCE5093", "DATE2610",
                              "CODE8437"};

// Eight text lines of eight DejaVu capitals and digits, each glyph set
// apart so that it is a component of its own, clear of the rules.
struct InvoiceText {
    InvoiceText() {
        for (int line = 0; line < 8; ++line) {
            int left = kCharLeft;
            for (int k = 0; k < 8; ++k) {
                glyphs[line][k] = pxtest::RenderLine(std::string(1, kText[line][k]), 80, 0);
                lefts[line][k] = left;
                left += glyphs[line][k].width + kSpacing;
            }
        }
    }
    pxtest::GrayLine glyphs[8][8];
    int lefts[8][8];
    // Glyph box in page units.
    cv::Rect2d Box(int line, int k) const {
        const pxtest::GrayLine& g = glyphs[line][k];
        return cv::Rect2d(lefts[line][k], kLineTops[line], g.width, g.height);
    }
    bool Ink(double u, double v) const {
        for (int line = 0; line < 8; ++line)
            for (int k = 0; k < 8; ++k) {
                const pxtest::GrayLine& g = glyphs[line][k];
                const int x = static_cast<int>(std::floor(u)) - lefts[line][k];
                const int y = static_cast<int>(std::floor(v)) - kLineTops[line];
                if (x >= 0 && y >= 0 && x < g.width && y < g.height)
                    return g.pixels[static_cast<size_t>(y) * g.width + x] < 128;
            }
        return false;
    }
};

// Frame (200, 300)-(2200, 1250) with two inner rules, in page units.
bool Rule(double u, double v) {
    const double t = 1.5;
    const bool inFrameX = u >= 200 - t && u <= 2200 + t, inFrameY = v >= 300 - t && v <= 1250 + t;
    if (inFrameY && (std::fabs(u - 200) <= t || std::fabs(u - 2200) <= t)) return true;
    if (inFrameX && (std::fabs(v - 300) <= t || std::fabs(v - 1250) <= t)) return true;
    return inFrameX && (std::fabs(v - 600) <= t || std::fabs(v - 900) <= t);
}

// paper: where the page's LT, RT, RB, LB land in the photo.
void PaintPhoto(const InvoiceText& text, std::vector<unsigned char>& pixels, int W, int H, const cv::Point2f paper[4]) {
    const cv::Point2f page[4] = {{0, 0}, {kPageW, 0}, {kPageW, kPageH}, {0, kPageH}};
    const cv::Mat toPage = cv::getPerspectiveTransform(paper, page);
    const double* m = toPage.ptr<double>(0);
    const int line = (W + 3) / 4 * 4;
    pixels.assign(static_cast<size_t>(line) * H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double w = m[6] * x + m[7] * y + m[8];
            const double u = (m[0] * x + m[1] * y + m[2]) / w, v = (m[3] * x + m[4] * y + m[5]) / w;
            unsigned char value = static_cast<unsigned char>(70 + ((x * 7 + y * 13) % 23));  // table
            if (u >= 0 && u < kPageW && v >= 0 && v < kPageH) value = (Rule(u, v) || text.Ink(u, v)) ? 25 : 235;
            pixels[static_cast<size_t>(y) * line + x] = value;
        }
}

void ExpectPaperCorners(const int v[8], const cv::Point2f paper[4], double tolerance) {
    const cv::Point2f expected[4] = {paper[0], paper[1], paper[3], paper[2]};  // reading order
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[2 * i], expected[i].x, tolerance) << i;
        EXPECT_NEAR(v[2 * i + 1], expected[i].y, tolerance) << i;
    }
}

TEST(InvoicePhoto, PaperCornersOfAnUprightInvoice) {
    ImageProcessResetState();
    const InvoiceText text;
    const int W = 1600, H = 1000;
    const cv::Point2f paper[4] = {{110, 95}, {1478, 108}, {1490, 902}, {98, 890}};
    std::vector<unsigned char> pixels;
    PaintPhoto(text, pixels, W, H, paper);
    int v[8] = {};
    ASSERT_EQ(IPVATCloud(pixels.data(), W, H, 8, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), 1);
    ExpectPaperCorners(v, paper, 6);
}

// Turned by 180 degrees: the recogniser reads the glyphs well only in the
// upright copy of the finder's working page, so the judge finds direction
// 2 and the first corner is the paper's upper-left one, at the photo's
// lower right.
TEST(InvoicePhoto, TurnedInvoiceStartsAtItsUpperLeftCorner) {
    ImageProcessResetState();
    const InvoiceText text;
    const int W = 1600, H = 1000;
    const cv::Point2f paper[4] = {{1490, 902}, {98, 890}, {110, 95}, {1478, 108}};
    std::vector<unsigned char> pixels;
    PaintPhoto(text, pixels, W, H, paper);
    // The finder's working page: the photo brought to a long side of 2000.
    CRawImage photo;
    photo.Init(W, H, 8, 300);
    for (int y = 0; y < H; ++y) std::copy_n(&pixels[static_cast<size_t>(y) * ((W + 3) / 4 * 4)], W, photo.m_lpRows[y]);
    CloudVAT vat;
    vat.m_imgWork = photo;
    bool scaled = false;
    float factor = 0;
    ASSERT_EQ(vat.PreScale(scaled, factor), 0);
    ASSERT_TRUE(scaled);
    CRawImage work = vat.m_imgWork, upright;
    work.Rotate(&upright, 2, 0.0);
    // Glyph boxes in the working page, then turned with it.
    const cv::Point2f page[4] = {{0, 0}, {kPageW, 0}, {kPageW, kPageH}, {0, kPageH}};
    const cv::Mat toPhoto = cv::getPerspectiveTransform(page, paper);
    std::vector<pxtest::PaintedBlob> blobs;
    for (int line = 0; line < 8; ++line)
        for (int k = 0; k < 8; ++k) {
            const cv::Rect2d b = text.Box(line, k);
            std::vector<cv::Point2f> in{{float(b.x), float(b.y)}, {float(b.x + b.width), float(b.y + b.height)}}, out;
            cv::perspectiveTransform(in, out, toPhoto);
            pxtest::PaintedBlob p;
            p.code = static_cast<uint16_t>(kText[line][k]);
            p.left = static_cast<int>(std::min(out[0].x, out[1].x) * factor);
            p.right = static_cast<int>(std::max(out[0].x, out[1].x) * factor) + 1;
            p.top = static_cast<int>(std::min(out[0].y, out[1].y) * factor);
            p.bottom = static_cast<int>(std::max(out[0].y, out[1].y) * factor) + 1;
            blobs.push_back(p);
        }
    pxtest::BlobRecogScript script;
    script.SetReference(upright, pxtest::TurnBlobs(blobs, work.m_nWidth, work.m_nHeight, 2));
    script.Install();
    int v[8] = {};
    ASSERT_EQ(IPVATCloud(pixels.data(), W, H, 8, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), 1);
    EXPECT_GT(script.recognitions, 0);
    ExpectPaperCorners(v, paper, 12);
}

}  // namespace
