/*
 * Rates how well an image binarises, or which of two methods does it better. Both forms of
 * Evaluelate work on a gray copy and take component boxes from the binary image. The first groups
 * the boxes into text lines, gives each line a verdict from its characters and specks, and
 * combines the verdicts into 1 or 0. The second compares the gray-level gradient under the black
 * pixels of components found by both methods. The remaining functions measure variance, mean and
 * contrast of regions.
 */
#include "cardfind/EvaluateBinary.h"

#include <stdlib.h>

#include <algorithm>
#include <functional>

#include "image/components/ConnectAnalyzer.h"
#include "image/components/ImageTool.h"
#include "image/core/RawImage.h"

namespace {

// Strict comparison, so boxes that merely share an edge do not overlap; IsOverlabRegion below
// counts them.
bool Overlaps(const tagRECT& a, const tagRECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

namespace {

// The gray copy both evaluations work on; false when there is none.
bool GrayCopy(CRawImage& image, CRawImage& gray) {
    if (image.IsEmpty()) return false;
    int ok = 0;
    switch (image.m_nBitCount) {
        case 24: ok = image.TrueColorToGray(&gray, 0); break;
        case 8: ok = gray.Copy(&image); break;
        case 1: ok = image.BinToGray(&gray); break;
        default: return false;
    }
    if (!ok || gray.IsEmpty() || gray.m_nBitCount != 8) return false;
    // Images above 1,009,999 pixels are reduced: 1280 x 960 is, 1000 x 1000 is not. The box
    // coordinates, and the pixel limits applied to them, therefore refer to this copy and not to
    // the caller's image.
    if (static_cast<int64_t>(image.m_nWidth) * image.m_nHeight > 1009999) gray.ReduceImage(&gray, 2);
    return !gray.IsEmpty();
}

// The pixels of rect inside the image.
bool Clip(const CRawImage& image, const tagRECT& rect, int& x0, int& y0, int& x1, int& y1) {
    // Gives half-open ranges, x0 to x1 and y0 to y1, that may index the rows directly. False also
    // covers an empty intersection, which keeps callers from dividing by a zero area.
    x0 = std::max<int>(rect.left, 0);
    y0 = std::max<int>(rect.top, 0);
    x1 = std::min<int>(rect.right, image.m_nWidth);
    y1 = std::min<int>(rect.bottom, image.m_nHeight);
    return x0 < x1 && y0 < y1 && image.HasPixels() && image.IsGray();
}

bool Black(const CRawImage& binary, int x, int y) {
    // A set bit is black and the leftmost pixel is the high bit: x = 10 reads byte 1 with mask
    // 0x20. There is no bounds check, so callers clip first.
    return (binary.m_lpRows[y][x >> 3] & (0x80u >> (x & 7))) != 0;
}

}  // namespace

int CEvaluateBinary::Evaluelate(CRawImage& image, int method) {
    CRawImage gray;
    if (!GrayCopy(image, gray)) return 0;
    CRawImage binary;
    if (!gray.GrayToBinary(&binary, method) || binary.IsEmpty() || binary.m_nBitCount != 1) return 0;
    std::vector<tagRECT> characters, specks, lines;
    CalConnectedComponents(binary, characters, specks);
    CalWordLinePos(binary, characters, lines);
    // An image without usable lines ends as 0, the same answer as a failed conversion.
    return EvaluateLine(lines, characters, specks);
}

void CEvaluateBinary::CalConnectedComponents(CRawImage& binary, std::vector<tagRECT>& characters,
                                             std::vector<tagRECT>& specks) {
    characters.clear();
    specks.clear();
    CConnectAnalyzer analyzer(&binary);
    if (!analyzer.Analyse(nullptr)) return;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        const tagRECT box{b.left, b.top, b.right, b.bottom};
        const int h = b.bottom - b.top, w = b.right - b.left;
        // Under 6 high or 4 wide is a speck, up to 40 high and 50 wide a character. Anything
        // larger, such as a frame or a picture, goes into neither list.
        if (h < 6 || w < 4)
            specks.push_back(box);
        else if (h <= 40 && w <= 50)
            characters.push_back(box);
    }
}

int CEvaluateBinary::CalWordLinePos(CRawImage& binary, std::vector<tagRECT>& characters, std::vector<tagRECT>& lines) {
    libPelvarodinex::CImageTool tool;
    return tool.CalWordLinePos(binary, characters, lines);
}

int CEvaluateBinary::CalWordLinePos(double* rowValues, int count, int width, std::vector<tagRECT>& lines) {
    libPelvarodinex::CImageTool tool;
    return tool.CalWordLinePos(rowValues, count, width, lines);
}

int CEvaluateBinary::mid(int a, int b, int c) { return libPelvarodinex::CImageTool::mid(a, b, c); }

// Joins boxes whose horizontal ranges meet, whatever their heights, so the separate parts of one
// character become one box. The ranges 0-10, 8-20 and 25-30 give 0-20 and 25-30. Only the last
// merged box can grow.
std::vector<tagRECT> CEvaluateBinary::MergeRegion(const std::vector<tagRECT>& boxes) {
    std::vector<tagRECT> merged;
    if (boxes.empty()) return merged;
    std::vector<unsigned char> absorbed(boxes.size(), 0);
    merged.push_back(boxes[0]);
    absorbed[0] = 1;
    // A pass that absorbs boxes into the last merged box is repeated before
    // box i opens a new one, so that box i is never left out.
    for (size_t i = 1; i < boxes.size(); ++i) {
        if (absorbed[i]) continue;
        bool any = false;
        // Starting at i is enough, since all boxes before it have been absorbed.
        for (size_t k = i; k < boxes.size(); ++k) {
            tagRECT& m = merged.back();
            if (absorbed[k] || boxes[k].left > m.right || boxes[k].right < m.left) continue;
            m = tagRECT{std::min(m.left, boxes[k].left), std::min(m.top, boxes[k].top),
                        std::max(m.right, boxes[k].right), std::max(m.bottom, boxes[k].bottom)};
            absorbed[k] = 1;
            any = true;
        }
        if (any) {
            // Undoes the loop's increment to repeat the pass, because the grown box may now reach
            // boxes it missed. It ends because each repeat has absorbed at least one more box; i
            // is at least 1, so it cannot wrap.
            --i;
        } else {
            merged.push_back(boxes[i]);
            absorbed[i] = 1;
        }
    }
    return merged;
}

int CEvaluateBinary::EvaluateLine(const tagRECT& line, const std::vector<tagRECT>& characters,
                                  const std::vector<tagRECT>& specks, int& specksOut) {
    const int hL = line.bottom - line.top;
    std::vector<tagRECT> in;
    for (const tagRECT& b : characters)
        if (Overlaps(b, line)) in.push_back(b);
    const std::vector<tagRECT> merged = MergeRegion(in);
    const int centre = (line.top + line.bottom) / 2;
    int good = 0;
    for (const tagRECT& m : merged) {
        const int h = m.bottom - m.top;
        if (h >= hL - hL / 3 && abs((m.top + m.bottom) / 2 - centre) < hL / 5) ++good;
    }
    // Appended, not replaced, so the member gathers the boxes of successive lines.
    m_vecMergedBoxes.insert(m_vecMergedBoxes.end(), merged.begin(), merged.end());
    specksOut = 0;
    for (const tagRECT& s : specks)
        if (Overlaps(s, line)) ++specksOut;
    const int c = static_cast<int>(in.size()), n = static_cast<int>(merged.size());
    // Specks and the pieces joined by merging, c - n, count against the line. With 12 boxes merged
    // to 10, 8 of them good and 6 specks, 16 >= 8 and 8 >= 5 give 1. A line with neither
    // characters nor specks also gives 1.
    return 2 * good >= specksOut + (c - n) && good >= n / 2 ? 1 : 0;
}

// Both vectors run in parallel, one entry for each line. Fewer than 10 specks on the worst line is
// a pass at once, whatever the verdicts. Otherwise the three noisiest lines decide.
int CEvaluateBinary::CombineLines(const std::vector<int>& speckCounts, const std::vector<int>& verdicts) {
    if (speckCounts.empty()) return 0;
    std::vector<int> sorted(speckCounts);
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    if (sorted[0] < 10) return 1;
    const size_t top = std::min<size_t>(3, sorted.size());
    int sum = 0;
    std::vector<int> noisy;
    for (size_t i = 0; i < top; ++i) {
        // A top line with few specks adds one point without its verdict. Noisy counts are kept
        // once each, because the loop below adds the verdict of every line with such a count and
        // would otherwise add it twice.
        if (sorted[i] < 10)
            ++sum;
        else if (std::find(noisy.begin(), noisy.end(), sorted[i]) == noisy.end())
            noisy.push_back(sorted[i]);
    }
    for (size_t i = 0; i < speckCounts.size(); ++i)
        if (std::find(noisy.begin(), noisy.end(), speckCounts[i]) != noisy.end()) sum += verdicts[i];
    // Two points are needed. Counts 12, 4, 15 with verdicts 1, 0, 0 give one point for the 4 and
    // one for the verdict of the 12, so the answer is 1. A single noisy line cannot pass.
    return sum > 1 ? 1 : 0;
}

int CEvaluateBinary::EvaluateLine(const std::vector<tagRECT>& lines, const std::vector<tagRECT>& characters,
                                  const std::vector<tagRECT>& specks) {
    std::vector<int> counts, verdicts;
    for (const tagRECT& l : lines) {
        const int h = l.bottom - l.top;
        // Lines outside 10 to 40 pixels are skipped in both vectors, which keeps their indexes in
        // step.
        if (h < 10 || h > 40) continue;
        int s = 0;
        verdicts.push_back(EvaluateLine(l, characters, specks, s));
        counts.push_back(s);
    }
    return CombineLines(counts, verdicts);
}

// ---- Comparison of two methods ----

int CEvaluateBinary::Evaluelate(CRawImage& image, int firstMethod, int secondMethod) {
    CRawImage gray;
    if (!GrayCopy(image, gray)) return -1;
    CRawImage first, second;
    gray.GrayToBinary(&first, firstMethod);
    gray.GrayToBinary(&second, secondMethod);
    std::vector<tagRECT> chars1, chars2, specks;
    // A method that yields no 1-bit image leaves its list empty and is then judged by the box
    // counts below. The specks are not used in this comparison.
    if (first.Is1Bit()) CalConnectedComponents(first, chars1, specks);
    if (second.Is1Bit()) CalConnectedComponents(second, chars2, specks);
    std::vector<tagRECT> same1, same2;
    CalSameComponents(chars1, chars2, same1, same2);
    // With no component in common, the method with more characters wins; a tie goes to the second,
    // as it does for the gradients.
    if (same1.empty() || same2.empty()) return chars1.size() > chars2.size() ? firstMethod : secondMethod;
    // Restricting both sums to shared components keeps noise found by one method alone from adding
    // to its score.
    const int64_t g1 = CalGradient(gray, first, same1);
    const int64_t g2 = CalGradient(gray, second, same2);
    return g1 > g2 ? firstMethod : secondMethod;
}

bool CEvaluateBinary::IsOverlabRegion(const tagRECT& a, const tagRECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

void CEvaluateBinary::CalSameComponents(const std::vector<tagRECT>& a, const std::vector<tagRECT>& b,
                                        std::vector<tagRECT>& outA, std::vector<tagRECT>& outB) {
    outA.clear();
    outB.clear();
    // Marks keep a box of b that meets several boxes of a from entering outB twice. So outA and
    // outB may differ in length, and their entries are not pairs.
    std::vector<bool> takenB(b.size(), false);
    for (const tagRECT& ra : a) {
        bool any = false;
        for (size_t j = 0; j < b.size(); ++j) {
            if (!IsOverlabRegion(ra, b[j])) continue;
            any = true;
            if (!takenB[j]) {
                takenB[j] = true;
                outB.push_back(b[j]);
            }
        }
        if (any) outA.push_back(ra);
    }
}

void CEvaluateBinary::CalSameComponents(const std::vector<tagRECT>& a, const std::vector<tagRECT>& b,
                                        std::vector<tagRECT>& out) {
    out.clear();
    auto area = [](const tagRECT& r) { return static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top); };
    for (const tagRECT& ra : a)
        for (const tagRECT& rb : b)
            if (IsOverlabRegion(ra, rb)) {
                // Keeps the larger box of the first overlapping pair, or ra when the areas are
                // equal. A box of b may appear several times here.
                out.push_back(area(rb) > area(ra) ? rb : ra);
                break;
            }
}

int CEvaluateBinary::CalRegionGradient(CRawImage& gray, CRawImage& binary, const tagRECT& rect) {
    if (!gray.HasPixels() || !gray.IsGray() || !binary.HasPixels() || !binary.Is1Bit()) return 0;
    // Inner pixels, with both neighbours inside the rectangle and both images.
    const int x0 = std::max<int>(rect.left + 1, 1), y0 = std::max<int>(rect.top + 1, 1);
    const int x1 = std::min<int>({rect.right - 1, gray.m_nWidth - 1, binary.m_nWidth - 1});
    const int y1 = std::min<int>({rect.bottom - 1, gray.m_nHeight - 1, binary.m_nHeight - 1});
    double sum = 0;
    int64_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (!Black(binary, x, y)) continue;
            const int dv = gray.m_lpRows[y + 1][x] - gray.m_lpRows[y - 1][x];
            const int dh = gray.m_lpRows[y][x + 1] - gray.m_lpRows[y][x - 1];
            // Central differences, halved because the neighbours are two pixels apart. With dv =
            // 40 and dh = -20 the pixel adds 20 + 10 = 30.
            sum += abs(dv) / 2.0 + abs(dh) / 2.0;
            ++n;
        }
    // The mean is scaled by 100 to keep two decimals in a whole number, so a mean of 30 gives
    // 3000. A region without black pixels gives 0.
    return n ? static_cast<int>(sum / static_cast<double>(n) * 100.0) : 0;
}

int64_t CEvaluateBinary::CalGradient(CRawImage& gray, CRawImage& binary, const std::vector<tagRECT>& rects) {
    int64_t sum = 0;
    // A sum and not a mean, so a longer list of boxes weighs more.
    for (const tagRECT& r : rects) sum += CalRegionGradient(gray, binary, r);
    return sum;
}

int CEvaluateBinary::CalOneRegionUnformity(CRawImage& gray, CRawImage& binary, const tagRECT& rect, double& inVar,
                                           double& outVar, double& between) {
    inVar = outVar = between = 0;
    int x0, y0, x1, y1;
    if (!Clip(gray, rect, x0, y0, x1, y1) || !binary.HasPixels() || !binary.Is1Bit()) return 0;
    x1 = std::min<int>(x1, binary.m_nWidth);
    y1 = std::min<int>(y1, binary.m_nHeight);
    double s[2] = {0, 0}, q[2] = {0, 0};
    int64_t n[2] = {0, 0};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Class 0 is black, class 1 the rest. Sum, sum of squares and count are enough to get
            // both variances in one pass, as the mean square minus the squared mean.
            const int k = Black(binary, x, y) ? 0 : 1;
            const double v = gray.m_lpRows[y][x];
            s[k] += v;
            q[k] += v * v;
            ++n[k];
        }
    const int64_t total = n[0] + n[1];
    if (!total) return 0;
    double mean[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
        if (n[k]) mean[k] = s[k] / static_cast<double>(n[k]);
    if (n[0]) inVar = q[0] / static_cast<double>(n[0]) - mean[0] * mean[0];
    if (n[1]) outVar = q[1] / static_cast<double>(n[1]) - mean[1] * mean[1];
    const double w0 = static_cast<double>(n[0]) / static_cast<double>(total), w1 = 1.0 - w0;
    // Variance between the classes: equal halves with means 50 and 150 give 0.25 * 100 * 100 =
    // 2500. If one class is empty its weight is 0, so its placeholder mean has no effect.
    between = w0 * w1 * (mean[0] - mean[1]) * (mean[0] - mean[1]);
    return 1;
}

double CEvaluateBinary::CalOneRegionUnformity(CRawImage& gray, const tagRECT& rect, double mean) {
    int x0, y0, x1, y1;
    if (!Clip(gray, rect, x0, y0, x1, y1)) return 0;
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double d = gray.m_lpRows[y][x] - mean;
            // The total of squared deviations from the given mean, not divided by the number of
            // pixels.
            sum += d * d;
        }
    return sum;
}

double CEvaluateBinary::CalInUniformity(CRawImage& gray, CRawImage& binary, const std::vector<tagRECT>& rects) {
    // -1 marks an empty list, since 0 is a valid result for regions of even gray.
    if (rects.empty()) return -1;
    double sum = 0;
    for (const tagRECT& r : rects) {
        double in = 0, out = 0, between = 0;
        CalOneRegionUnformity(gray, binary, r, in, out, between);
        // A region that cannot be measured adds 0 but still counts in the divisor.
        sum += in;
    }
    return sum / static_cast<double>(rects.size());
}

int CEvaluateBinary::CalOneRegionAver(CRawImage& gray, const tagRECT& rect, int64_t& sum, int64_t& mean) {
    sum = mean = 0;
    int x0, y0, x1, y1;
    if (!Clip(gray, rect, x0, y0, x1, y1)) return 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += gray.m_lpRows[y][x];
    // In thousandths of a gray level: 4 pixels with a sum of 510 give 127500, that is 127.5. Clip
    // has ensured that the area is not zero.
    mean = sum * 1000 / (static_cast<int64_t>(x1 - x0) * (y1 - y0));
    return 1;
}

void CEvaluateBinary::CalRegionAver(CRawImage& gray, const std::vector<tagRECT>& rects, std::vector<int64_t>& means) {
    means.clear();
    for (const tagRECT& r : rects) {
        int64_t sum = 0, mean = 0;
        CalOneRegionAver(gray, r, sum, mean);
        // A failed region adds a 0, so that means[i] still belongs to rects[i].
        means.push_back(mean);
    }
}

double CEvaluateBinary::CalOnePairContrast(double a, double b) {
    const double s = a + b;
    // Two zero values have no contrast, and the check avoids dividing by zero. Otherwise 100 and
    // 50 give 50 / 150, about 0.33.
    if (s == 0) return 0;
    return (a > b ? a - b : b - a) / s;
}

double CEvaluateBinary::CalContrast(const double* values, int n) {
    if (!values || n < 1) return 0;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) sum += CalOnePairContrast(values[i], values[j]);
    // Divided by the number of values, not of pairs: 100, 50, 50 give (0.33 + 0.33 + 0) / 3, about
    // 0.22.
    return sum / n;
}
