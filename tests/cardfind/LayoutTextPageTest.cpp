// Lines of real text, rendered with FreeType and turned 2 degrees, must come
// out one text line each, boxed like the union of their character-sized
// components as OpenCV labels them.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cardfind/AutoLayout.h"
#include "image/core/RawImage.h"
#include "support/KernalTextRender.h"

namespace {

const int kWidth = 1400;
const int kHeight = 900;

// A line of text with the size it is rendered at, which also sets its word gap.
struct TextLine {
    const char* text;
    int size;
};

// No punctuation and no letters thinner than the 5-pixel component floor
// (i, j, l).
const TextLine kLines[] = {
    {"Northern hamsters bask under warm sun", 26},
    {"Seven oak trees stand near the road", 32},
    {"Gray bears hunt at dawn", 40},
    {"Heavy carts thunder over the stones", 28},
    {"Copper pots rest on the stove", 36},
};

// Gray page with only line k (or all lines for k < 0), turned 2 degrees.
cv::Mat DrawPage(int only) {
    // Positions advance for lines that are not drawn too, so line k lands on the same pixels
    // whether it is drawn alone or with the rest. The test relies on this to compare a single-line
    // page with the full one.
    cv::Mat page(kHeight, kWidth, CV_8UC1, cv::Scalar(255));
    int y = 60;
    for (int k = 0; k < static_cast<int>(sizeof(kLines) / sizeof(kLines[0])); ++k) {
        std::vector<std::string> words;
        std::string text = kLines[k].text;
        // Splits at single spaces; the last word has no space after it, which sets `at` to npos
        // and ends the loop.
        for (size_t at = 0; at != std::string::npos;) {
            const size_t space = text.find(' ', at);
            words.push_back(text.substr(at, space == std::string::npos ? std::string::npos : space - at));
            at = space == std::string::npos ? space : space + 1;
        }
        // Letters one by one, their ink 5 pixels apart, words a quarter of
        // the size: none touch, and word gaps stay well below the x-height.
        int pen = 80, height = 0;
        for (const std::string& w : words) {
            for (char c : w) {
                const pxtest::GrayLine glyph = pxtest::RenderLine(std::string(1, c), kLines[k].size);
                EXPECT_TRUE(glyph.ok());
                cv::Mat src(glyph.height, glyph.width, CV_8UC1, const_cast<unsigned char*>(glyph.pixels.data()));
                cv::Mat cols;
                // The column minimum is the darkest pixel in each column, so the first and last
                // values below 128 mark where the glyph's ink starts and ends inside its canvas.
                cv::reduce(src, cols, 0, cv::REDUCE_MIN);
                int first = 0, last = glyph.width - 1;
                while (first < glyph.width && cols.at<unsigned char>(0, first) >= 128) ++first;
                while (last > first && cols.at<unsigned char>(0, last) >= 128) --last;
                if (only < 0 || only == k) {
                    // Shifting by first puts the ink, not the canvas edge, at pen. Canvases may
                    // then overlap, and taking the minimum keeps the neighbour's ink from being
                    // painted over with white.
                    cv::Mat dst = page(cv::Rect(pen - first, y, glyph.width, glyph.height));
                    cv::min(dst, src, dst);
                }
                pen += last - first + 1 + 5;
                height = std::max(height, glyph.height);
            }
            // Takes back the letter gap of 5 and adds a quarter of the size: at size 26 the words
            // end up 6 pixels apart, at size 40 they are 10 apart.
            pen += kLines[k].size / 4 - 5;
        }
        // A turn of 2 degrees shifts a line by at most about 49 pixels over the full width of
        // 1400, so with 90 pixels between them the upright boxes of neighbouring lines stay apart.
        y += height + 90;
    }
    cv::Mat turned;
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(kWidth / 2.0f, kHeight / 2.0f), 2.0, 1.0);
    // Corners uncovered by the turn are filled with white; black ones would become ink at the
    // threshold.
    cv::warpAffine(page, turned, m, page.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
    cv::Mat ink;
    cv::threshold(turned, ink, 128, 255, cv::THRESH_BINARY_INV);
    return ink;
}

// Union of the components that pass the analyser's size filter on a
// rectangle of rw x rh pixels.
cv::Rect KeptUnion(const cv::Mat& ink, int rw, int rh) {
    // Label 0 is the background, so the loop starts at 1. Connectivity 8 joins diagonal
    // neighbours, as the analyser does.
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
    cv::Rect u;
    bool any = false;
    for (int i = 1; i < n; ++i) {
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        const int64_t area = static_cast<int64_t>(w) * h;
        if (!(w >= 5 && h >= 5 && area >= 16 && area <= 22000 && 3 * w <= rw && 3 * h <= rh && w < 3 * h &&
              h <= 5 * w))
            continue;
        const cv::Rect r(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), w, h);
        // The first box replaces the empty rectangle instead of being joined to it, so the origin
        // cannot stretch the union. If nothing passes, the result has area 0, which the caller
        // rejects.
        u = any ? (u | r) : r;
        any = true;
    }
    return u;
}

// Checks both directions: each drawn line meets exactly one text line of attribute 4, and no such
// text line is left without a drawn one.
TEST(LayoutTextPage, EachTurnedLineIsOneTextLine) {
    const cv::Mat ink = DrawPage(-1);
    CRawImage page;
    ASSERT_TRUE(page.Init(kWidth, kHeight, 1, 300));
    // Packs the ink to one bit per pixel, leftmost pixel in the highest bit: x = 10 goes to byte 1
    // with mask 0x80 >> 2 = 0x20.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (ink.at<unsigned char>(y, x)) page.m_lpRows[y][x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    libIPLayout::CAutoLayout lay;
    const tagRECT rc{0, 0, kWidth - 1, kHeight - 1};
    ASSERT_EQ(lay.Analyze(page, rc, 300), 0);
    const int count = static_cast<int>(sizeof(kLines) / sizeof(kLines[0]));
    std::vector<int> used(lay.m_vecTextLines.size(), 0);
    for (int k = 0; k < count; ++k) {
        // The size filter gets the same rectangle sides as the analyser, 1399 x 899, because its
        // one-third limits depend on them.
        const cv::Rect want = KeptUnion(DrawPage(k), rc.right - rc.left, rc.bottom - rc.top);
        ASSERT_GT(want.area(), 0);
        int found = 0;
        for (size_t i = 0; i < lay.m_vecTextLines.size(); ++i) {
            const libIPLayout::TextLineInfo& l = lay.m_vecTextLines[i];
            if (l.m_nAttr != 4) continue;
            const cv::Rect got(l.m_rcLine.left, l.m_rcLine.top, l.m_rcLine.right - l.m_rcLine.left,
                               l.m_rcLine.bottom - l.m_rcLine.top);
            // Any overlap counts as a match, so a line broken into two pieces gives found = 2 and
            // fails below.
            if ((got & want).area() == 0) continue;
            ++found;
            used[i] = 1;
            EXPECT_LE(std::abs(got.x - want.x), 3) << kLines[k].text;
            EXPECT_LE(std::abs(got.y - want.y), 3) << kLines[k].text;
            EXPECT_LE(std::abs(got.br().x - want.br().x), 3) << kLines[k].text;
            EXPECT_LE(std::abs(got.br().y - want.br().y), 3) << kLines[k].text;
        }
        EXPECT_EQ(found, 1) << kLines[k].text;
    }
    for (size_t i = 0; i < lay.m_vecTextLines.size(); ++i)
        EXPECT_FALSE(lay.m_vecTextLines[i].m_nAttr == 4 && !used[i]) << "text line " << i << " outside the drawn lines";
}

}  // namespace
