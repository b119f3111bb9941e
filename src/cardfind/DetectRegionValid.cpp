/*
 * Judges a region by the boxes of its connected components, without reading any character.
 * DetectValid hands the lower third of the rectangle, and on request the upper third, to
 * TestThird, which binarises it, filters the boxes by size and passes them to IsIDCardBack or
 * IsHaveJiduma. Both rely on SplitRows to form rows. CDetectMRCode works on its own: it widens the
 * rectangle, chains neighbouring boxes into lines and derives the code from the number of lines
 * and their lengths.
 */
#include "cardfind/DetectRegionValid.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

#include "image/components/ConnectAnalyzer.h"
#include "image/components/ImageTool.h"

namespace {

// The boxes keep the analyzer's order, and a failed analysis gives an empty list, which the
// callers treat like an image without components.
std::vector<tagRECT> ComponentBoxes(CRawImage& bin) {
    std::vector<tagRECT> boxes;
    CConnectAnalyzer analyzer(&bin);
    if (!analyzer.Analyse(nullptr)) return boxes;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        boxes.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
    return boxes;
}

int CentreX(const tagRECT& r) { return static_cast<int>((static_cast<int64_t>(r.left) + r.right) / 2); }
int CentreY(const tagRECT& r) { return static_cast<int>((static_cast<int64_t>(r.top) + r.bottom) / 2); }

// Chains the row's boxes (sorted by left) and answers whether the row ends
// with a chain of minLen to maxLen boxes; a chain breaks at a gap of at
// least limit or a box starting at or below its predecessor's bottom.
bool RowHasChain(std::vector<tagRECT> row, size_t minLen, size_t maxLen, int limitNum, int limitDen) {
    // The row must not be empty, since row[2 * n / 3] is read unchecked; both callers ask for at
    // least minLen boxes first. That box, two thirds along from the left, sets the scale: at 30
    // pixels high and a factor of 2/3, a gap of 20 breaks the chain.
    std::stable_sort(row.begin(), row.end(), CDetectRegionValid::CompareL);
    const size_t n = row.size();
    const tagRECT& ref = row[2 * n / 3];
    const int limit = limitNum * (ref.bottom - ref.top) / limitDen;
    size_t chain = 1;
    for (size_t i = 1; i < n; ++i) {
        const int64_t gap = static_cast<int64_t>(row[i].left) - row[i - 1].right;
        if (gap >= limit || row[i].top >= row[i - 1].bottom) {
            // The first chain that reaches minLen settles the answer and the rest of the row is
            // not looked at. With limits of 16 and 20, a chain of 16 followed by a break passes
            // whatever comes after, while a chain of 21 fails. A shorter chain is dropped and
            // counting starts again.
            if (chain >= minLen) break;
            chain = 1;
        } else {
            ++chain;
        }
    }
    return chain >= minLen && chain <= maxLen;
}

}  // namespace

bool CDetectRegionValid::CompareL(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
// Descending, so the rightmost box comes first; pass 1 of IsIDCardBack builds its labels from that
// end.
bool CDetectRegionValid::CompareR(const tagRECT& a, const tagRECT& b) { return a.right > b.right; }
bool CDetectRegionValid::CompareT(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }

// Nothing is sorted here, so the boxes should arrive from top to bottom. A new row opens when a
// box starts more than 2 pixels below the lowest bottom so far: after a bottom of 20, a top of 22
// stays in the row and 23 opens the next. A box that comes late, with a small top, joins the
// current row.
std::vector<std::vector<tagRECT>> CDetectRegionValid::SplitRows(const std::vector<tagRECT>& boxes) {
    std::vector<std::vector<tagRECT>> rows;
    int64_t maxBottom = 0;
    for (const tagRECT& b : boxes) {
        if (rows.empty() || b.top > maxBottom + 2) rows.emplace_back();
        maxBottom = std::max<int64_t>(maxBottom, b.bottom);
        rows.back().push_back(b);
    }
    return rows;
}

float CDetectRegionValid::CalAngle(const std::vector<tagRECT>& label) {
    if (label.size() < 2) return 0.0f;
    std::vector<float> slopes;
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        const int dx = CentreX(label[i + 1]) - CentreX(label[i]);
        const int dy = CentreY(label[i]) - CentreY(label[i + 1]);
        slopes.push_back(dx == 0 ? 1.5707965f : static_cast<float>(dy) / static_cast<float>(dx));
    }
    std::sort(slopes.begin(), slopes.end());
    const float median = slopes[slopes.size() / 2];
    return static_cast<float>(atan(median) * 180.0 / 3.141593);
}

// Looks for two rows of 7 or more boxes whose first few boxes form labels that line up. Pass 0
// builds the labels from the left, pass 1 from the right for a card that is upside down. The angle
// is written only on success, as the mean of both labels.
bool CDetectRegionValid::IsIDCardBack(const std::vector<tagRECT>& boxes, float& angle, int pass) {
    std::vector<std::vector<tagRECT>> rows;
    for (std::vector<tagRECT>& row : SplitRows(boxes))
        if (row.size() >= 7) rows.push_back(row);
    if (rows.size() != 2) return false;
    std::vector<tagRECT> labels[2];
    for (int r = 0; r < 2; ++r) {
        std::vector<tagRECT>& row = rows[static_cast<size_t>(r)];
        std::stable_sort(row.begin(), row.end(), pass == 0 ? CompareL : CompareR);
        const tagRECT& middle = row[row.size() / 2];
        // Half the height of the box in the middle of the row is the widest gap inside a label.
        // With a height of 24, a gap of 11 goes on and one of 12 ends the label. It also ends at 6
        // boxes.
        const int half = (middle.bottom - middle.top) / 2;
        std::vector<tagRECT>& label = labels[r];
        label.push_back(row[0]);
        for (size_t i = 1; i < row.size() && label.size() < 6; ++i) {
            const tagRECT& last = label.back();
            const int64_t gap = pass == 0 ? static_cast<int64_t>(row[i].left) - last.right
                                          : static_cast<int64_t>(last.left) - row[i].right;
            if (gap >= half) break;
            label.push_back(row[i]);
        }
        if (label.size() < 2) return false;
    }
    const std::vector<tagRECT>& a = labels[0];
    const std::vector<tagRECT>& b = labels[1];
    bool accepted;
    if (pass == 0) {
        accepted = abs(a.front().left - b.front().left) <= 9 && abs(a.back().right - b.back().right) < 10;
    } else {
        // Mirror of pass 0: the labels start at their right edges and end at their left ones. Both
        // ends must agree within 9 pixels in either pass.
        accepted = abs(a.front().right - b.front().right) <= 9 && abs(a.back().left - b.back().left) <= 9;
        for (std::vector<tagRECT>& l : labels) std::stable_sort(l.begin(), l.end(), CompareL);
    }
    if (accepted) angle = (CalAngle(labels[0]) + CalAngle(labels[1])) / 2.0f;
    return accepted;
}

bool CDetectRegionValid::IsHaveJiduma(const std::vector<tagRECT>& boxes) {
    // The size test comes first because RowHasChain needs a row that is not empty. A chain must
    // have 40 to 50 boxes, with gaps smaller than the height of the reference box.
    for (const std::vector<tagRECT>& row : SplitRows(boxes))
        if (row.size() >= 40 && RowHasChain(row, 40, 50, 1, 1)) return true;
    return false;
}

bool CDetectRegionValid::IsHaveID(const std::vector<tagRECT>& boxes) {
    // As in IsHaveJiduma, but for 16 to 20 boxes and with gaps below two thirds of the reference
    // height.
    for (const std::vector<tagRECT>& row : SplitRows(boxes))
        if (row.size() >= 16 && RowHasChain(row, 16, 20, 2, 3)) return true;
    return false;
}

bool CDetectRegionValid::TestThird(CRawImage& image, tagRECT rect, int mode, float& angle, int pass) {
    CRawImage crop;
    image.Crop(&crop, rect);
    // The member is reused for each strip, so after DetectValid it holds the last one tested.
    m_workImage.Unload();
    crop.ReduceImage(&m_workImage, 2);
    m_workImage.GrayToBinary(nullptr, 6);
    if (!m_workImage.HasPixels() || !m_workImage.Is1Bit()) return false;
    const int cropWidth = m_workImage.m_nWidth;
    std::vector<tagRECT> boxes;
    for (const tagRECT& b : ComponentBoxes(m_workImage)) {
        const int w = b.right - b.left, h = b.bottom - b.top;
        const int64_t area = static_cast<int64_t>(w) * h;
        // Checking w before dividing keeps h / w from a division by zero. The ratio is a whole
        // number, so a box 5 wide passes at 19 high (3) and fails at 20 (4).
        if (h <= 4 || area <= 14 || area > 1000 || w <= 0 || h / w > 3) continue;
        // In mode 0, boxes within 9 pixels of the strip's left or right edge are ignored.
        if (mode == 0 && !(b.left > 9 && cropWidth - b.right > 9)) continue;
        boxes.push_back(b);
    }
    // In mode 2 neither angle nor pass is used, so the angle stays at the 0 set by DetectValid and
    // both thirds are tested alike.
    if (mode == 2) return IsHaveJiduma(boxes);
    return IsIDCardBack(boxes, angle, pass);
}

int CDetectRegionValid::DetectValid(CRawImage& image, tagRECT rect, int mode, float& angle, bool& upsideDown) {
    angle = 0.0f;
    // For the other modes upsideDown is not written, so it keeps the caller's value.
    if (mode != 0 && mode != 2) return 1;
    upsideDown = false;
    // For a rectangle from 100 to 400 the third is 100, so the strips are 300 to 400 and then 100
    // to 200. The difference is taken in 64 bits to hold for extreme coordinates.
    const int64_t third = (static_cast<int64_t>(rect.bottom) - rect.top) / 3;
    const int32_t lower = static_cast<int32_t>(rect.bottom - third);
    const int32_t upper = static_cast<int32_t>(rect.top + third);
    if (TestThird(image, tagRECT{rect.left, lower, rect.right, rect.bottom}, mode, angle, 0)) return 1;
    if (!m_bCheckUpsideDown) return 0;
    // Reached only after the lower third has failed, so a card that passes both ways counts as
    // upright.
    if (TestThird(image, tagRECT{rect.left, rect.top, rect.right, upper}, mode, angle, 1)) {
        upsideDown = true;
        return 1;
    }
    return 0;
}

bool CDetectMRCode::sort_x(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }

bool CDetectMRCode::IsNeighbour(const tagRECT& a, const tagRECT& b) {
    const int ha = a.bottom - a.top, hb = b.bottom - b.top;
    // Half the smaller height bounds both the height difference and the offset of the centres. For
    // heights 20 and 24, f is 10, so the difference of 4 passes, and the gap may reach 23, just
    // below 1.2 * 20. Box a must be the left one. Overlapping boxes give a negative gap and pass.
    const int f = std::min(ha / 2, hb / 2);
    if (abs(ha - hb) >= f) return false;
    if (static_cast<int64_t>(b.left) - a.right >= static_cast<int>(1.2 * ha)) return false;
    return abs(CentreY(a) - CentreY(b)) <= f;
}

int CDetectMRCode::DetectCode(CRawImage& image, tagRECT rect, tagRECT& codeRect, float& angle) {
    codeRect = rect;
    angle = 0.0f;
    // Caller rectangles may lie anywhere.
    auto clamp = [](int64_t v, int64_t hi) { return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, 0), hi)); };
    // The 20 extra pixels let in characters that reach over the caller's rectangle.
    const tagRECT wide{clamp(static_cast<int64_t>(rect.left) - 20, image.m_nWidth),
                       clamp(static_cast<int64_t>(rect.top) - 20, image.m_nHeight),
                       clamp(static_cast<int64_t>(rect.right) + 20, image.m_nWidth),
                       clamp(static_cast<int64_t>(rect.bottom) + 20, image.m_nHeight)};
    CRawImage crop;
    if (!image.Crop(&crop, wide) || !crop.HasPixels()) return 0;
    crop.GrayToBinary(nullptr, 6);
    std::vector<tagRECT> boxes;
    for (const tagRECT& b : ComponentBoxes(crop)) {
        const int w = b.right - b.left, h = b.bottom - b.top;
        const int64_t area = static_cast<int64_t>(w) * h;
        if (h > 9 && area >= 30 && area <= 2000 && w > 0 && h / w <= 3) boxes.push_back(b);
    }
    std::vector<tagRECT> bands;
    libPelvarodinex::CImageTool tool;
    tool.CalWordLinePos(crop, boxes, bands);
    std::vector<std::vector<tagRECT>> lines;
    for (const tagRECT& band : bands) {
        std::vector<tagRECT> inBand;
        // Bands only assign the boxes to lines: any overlap is enough, so a box that touches two
        // bands is taken into both.
        for (const tagRECT& b : boxes)
            if (std::min(b.right, band.right) > std::max(b.left, band.left) &&
                std::min(b.bottom, band.bottom) > std::max(b.top, band.top))
                inBand.push_back(b);
        std::stable_sort(inBand.begin(), inBand.end(), sort_x);
        size_t i = 0;
        while (i < inBand.size()) {
            size_t j = i + 1;
            while (j < inBand.size() && IsNeighbour(inBand[j - 1], inBand[j])) ++j;
            // Runs below 29 boxes are dropped. A line of 30 may thus have lost one box and still
            // count.
            if (j - i >= 29)
                lines.emplace_back(inBand.begin() + static_cast<std::ptrdiff_t>(i),
                                   inBand.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    if (!lines.empty() && lines[0].size() >= 5) {
        std::vector<double> slopes;
        // The slope comes from the bottoms of the first and last box of up to three lines. The
        // median is taken, which for two lines is the larger. It is positive for a line rising to
        // the right.
        for (size_t l = 0; l < lines.size() && l < 3; ++l) {
            const tagRECT& a = lines[l].front();
            const tagRECT& b = lines[l].back();
            const double run = std::max(CentreX(b) - CentreX(a), 1);
            slopes.push_back((static_cast<double>(a.bottom) - b.bottom) / run);
        }
        std::sort(slopes.begin(), slopes.end());
        angle = static_cast<float>(atan(slopes[slopes.size() / 2]));
    }
    // With a single line the angle is already set, but the code is 0 and codeRect remains the
    // caller's rectangle.
    if (lines.size() < 2) return 0;

    const std::vector<tagRECT>& first = lines.front();
    const std::vector<tagRECT>& last = lines.back();
    tagRECT r;
    // In the crop's coordinates, with margins of 40 at the sides and 20 above and below. The outer
    // characters of the first and last line are enough, as the lines are in band order and each is
    // sorted by x.
    r.left = std::max(0, std::min(first.front().left, last.front().left) - 40);
    r.top = std::max(0, std::min(first.front().top, first.back().top) - 20);
    r.right = std::min(crop.m_nWidth, std::max(first.back().right, last.back().right) + 40);
    r.bottom = std::min(crop.m_nHeight, std::max(last.front().bottom, last.back().bottom) + 20);

    int code = 0;
    const int n0 = static_cast<int>(first.size());
    if (lines.size() == 3) {
        const int n1 = static_cast<int>(lines[1].size()), n2 = static_cast<int>(lines[2].size());
        // The first line may differ from 30 by one here, because the middle one must match
        // exactly.
        if (abs(n1 - n0) <= 1 && abs(n2 - n0) <= 1 && n1 == 30) code = 1033;
    } else if (lines.size() == 2) {
        const int n1 = static_cast<int>(lines[1].size());
        // Here the first line must match exactly and the second may be off by one: 44 and 43 give
        // 1034, 43 and 44 give 0.
        if (abs(n1 - n0) <= 1) code = n0 == 44 ? 1034 : n0 == 36 ? 1036 : 0;
    }
    // Back into the image's coordinates.
    codeRect.left = std::max(0, wide.left + r.left - 20);
    codeRect.top = r.top + wide.top;
    codeRect.right = std::min(image.m_nWidth, wide.left + r.right + 20);
    codeRect.bottom = r.bottom + wide.top;
    return code;
}
