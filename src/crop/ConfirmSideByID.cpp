/*
 * Finds a card's number line in a grey image, works out from it where the card must lie, and
 * accepts or rejects that against a guide rectangle. Both ConfirmSide forms run the same chain:
 * StripComponents cuts a band and returns boxes in full-image pixels, CalIDPos picks one run of
 * them, and ResizeRegionByID scales the card from the run's box heights. The forms differ in where
 * tilt comes from: one measures skew over the whole guide or rectangle, the other calls CalAngle
 * on the run. The order matters, since the run's first element is the horizontal anchor of the
 * card. The two settings are only read here.
 */
#include "crop/ConfirmSideByID.h"

#include <math.h>
#include <stdint.h>

#include <algorithm>

#include "image/components/ConnectAnalyzer.h"
#include "image/geometry/ImageScale.h"
#include "image/measures/SkewEstimation.h"

bool CompareLeft(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
bool CompareRight(const tagRECT& a, const tagRECT& b) { return a.right > b.right; }
bool CompareTop(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }

namespace {

constexpr double kDegreesPerRadian = 180 / 3.141593;

// Saturates instead of wrapping, so a guide near the int32 limits gives a strip edge at the limit
// rather than one with the opposite sign.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// Strips about the guide or a card rectangle, in 64 bits: the guide is the
// caller's.
tagRECT Strip(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    return tagRECT{Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)};
}

// Halved, binarised copy of the rectangle; empty when nothing is left.
void HalfBinary(CRawImage& gray, tagRECT rect, bool scaler, CRawImage& binary, tagPOINT& origin) {
    // Unloading first means that each early return below leaves binary empty, which is how callers
    // detect failure.
    binary.Unload();
    // Crop clamps to the image; the pieces start at the clamped corner.
    origin = tagPOINT{std::max<int32_t>(rect.left, 0), std::max<int32_t>(rect.top, 0)};
    CRawImage piece, half;
    if (!gray.Crop(&piece, rect) || piece.IsEmpty()) return;
    if (scaler) {
        if (!CImageScale::ImageScale(&piece, &half, 0.5, 0.5, true)) return;
    } else {
        piece.ReduceImage(&half, 2);
    }
    if (half.IsEmpty() || half.m_nWidth < 1 || half.m_nHeight < 1) return;
    half.GrayToBinary(&binary, 6);
}

}  // namespace

void CConfirmSideByID::StripComponents(CRawImage& gray, tagRECT strip, bool scaler,
                                       std::vector<tagRECT>& components) {
    components.clear();
    CRawImage binary;
    tagPOINT origin;
    HalfBinary(gray, strip, scaler, binary, origin);
    if (binary.IsEmpty()) return;
    CConnectAnalyzer analyzer(&binary);
    if (!analyzer.Analyse(nullptr)) return;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        const int w = b.right - b.left, h = b.bottom - b.top;
        if (h < 5 || w < 1) continue;
        const int64_t area = static_cast<int64_t>(w) * h;
        // Limits are in halved pixels. The ratio is an integer division, so a box 10 wide and 39
        // high gives 3 and stays, while 10 by 40 gives 4 and is dropped.
        if (area < 50 || area > 500 || h / w >= 4) continue;
        // Undoes the halving and adds the crop corner: with origin.x 100, a box at left 30 in the
        // half image lands at 160.
        components.push_back(tagRECT{origin.x + 2 * b.left, origin.y + 2 * b.top, origin.x + 2 * b.right,
                                     origin.y + 2 * b.bottom});
    }
}

bool CConfirmSideByID::AlongGuide(const tagRECT& card, const tagRECT& guide, int divisor) {
    if (divisor < 1) return false;
    // The tolerance scales with the guide: 400 wide and divisor 8 lets the left and right sides be
    // off by up to 50 pixels. Top and bottom use the height in the same way.
    const int64_t tx = (static_cast<int64_t>(guide.right) - guide.left) / divisor;
    const int64_t ty = (static_cast<int64_t>(guide.bottom) - guide.top) / divisor;
    auto within = [](int64_t a, int64_t b, int64_t t) { return (a > b ? a - b : b - a) <= t; };
    return within(card.left, guide.left, tx) && within(card.right, guide.right, tx) &&
           within(card.top, guide.top, ty) && within(card.bottom, guide.bottom, ty);
}

int CConfirmSideByID::ConfirmSide(CRawImage& gray, tagRECT guide, int divisor, tagRECT& rect, float& angle,
                                  bool& rotated, bool useGuide) {
    rotated = false;
    if (gray.IsEmpty()) return 0;
    const int64_t h = static_cast<int64_t>(guide.bottom) - guide.top;
    // For a guide 240 high with bottom at 300, the strip runs from 230 to 330: 70 above the edge
    // and 30 beyond it, leaving room for a card held slightly low. Without the guide, nothing
    // below rect is searched.
    tagRECT strip = useGuide ? Strip(guide.left, guide.bottom - 7 * h / 24, guide.right, guide.bottom + h / 8)
                             : Strip(rect.left, rect.bottom - 7 * h / 24, rect.right, rect.bottom);
    std::vector<tagRECT> components, line;
    StripComponents(gray, strip, false, components);
    CalIDPos(components, line, 0);
    if (line.empty()) {
        if (!m_bUpsideDownRetry) return 0;
        // Mirror image of the first strip, measured from the top edge. Direction 1 then orders the
        // run from the right, as ResizeRegionByID expects when rotated is true.
        strip = useGuide ? Strip(guide.left, guide.top - h / 8, guide.right, guide.top + 7 * h / 24)
                         : Strip(rect.left, rect.top, rect.right, rect.top + 7 * h / 24);
        StripComponents(gray, strip, false, components);
        CalIDPos(components, line, 1);
        if (line.empty()) return 0;
        rotated = true;
    }
    // Work on a copy, so that rect is still the caller's when a later check returns 1.
    tagRECT card = rect;
    ResizeRegionByID(line, gray.m_nWidth, gray.m_nHeight, card, rotated);

    CRawImage binary;
    tagPOINT origin;
    // Skew is taken over the whole guide or rect, not just the number strip. If no binary image
    // results, skew stays 0 and the tilt test passes.
    HalfBinary(gray, useGuide ? guide : rect, false, binary, origin);
    double skew = 0.0;
    if (!binary.IsEmpty()) CSkewCalculate().CalculateSkew(binary, skew);
    angle = static_cast<float>(skew);
    // The angle is in radians and the limit in degrees, hence the conversion; 0.06 radians is
    // about 3.4 degrees and fails a limit of 3.
    if (fabs(skew) * kDegreesPerRadian > m_fMaxTilt) return 1;

    if (!useGuide) return 2;
    if (!AlongGuide(card, guide, divisor)) return 1;
    rect = card;
    return 2;
}

bool CConfirmSideByID::ConfirmSide(CRawImage& gray, tagRECT guide, int corners[4][2], int divisor, float& angle) {
    const int64_t h = static_cast<int64_t>(guide.bottom) - guide.top;
    const tagRECT strip = Strip(guide.left, guide.bottom - 7 * h / 24, guide.right, guide.bottom + h / 8);
    std::vector<tagRECT> components, line;
    if (!gray.IsEmpty()) StripComponents(gray, strip, true, components);
    CalIDPos(components, line, 0);
    tagRECT card{0, 0, 0, 0};
    // With an empty line this leaves card all zero and CalAngle gives 0, so there is no separate
    // "not found" result: the zero card goes on to the guide comparison.
    ResizeRegionByID(line, gray.m_nWidth, gray.m_nHeight, card, false);
    CalAngle(line, angle);
    const int c[4][2] = {{card.left, card.top}, {card.right, card.top}, {card.right, card.bottom},
                         {card.left, card.bottom}};
    // Corners are written before the checks, so the caller gets them even when the result is
    // false.
    for (int i = 0; i < 4; ++i) corners[i][0] = c[i][0], corners[i][1] = c[i][1];
    if (fabs(angle) * kDegreesPerRadian > m_fMaxTilt) return false;
    return AlongGuide(card, guide, divisor);
}

void CConfirmSideByID::CalIDPos(const std::vector<tagRECT>& components, std::vector<tagRECT>& line,
                                int direction) {
    line.clear();
    // Rows in the order given: a component more than 5 pixels below the
    // lowest bottom so far starts the next one.
    std::vector<std::vector<tagRECT>> rows;
    int64_t lowest = 0;
    for (const tagRECT& c : components) {
        const bool first = rows.empty();
        // With lowest at 120, a top of 125 stays in the row and 126 opens a new one. Only the
        // newest row is ever extended, so the grouping relies on components arriving roughly from
        // top to bottom.
        if (first || c.top > lowest + 5) rows.emplace_back();
        rows.back().push_back(c);
        lowest = first ? c.bottom : std::max<int64_t>(lowest, c.bottom);
    }
    for (std::vector<tagRECT>& row : rows) {
        if (row.size() < 16) continue;
        std::stable_sort(row.begin(), row.end(), direction == 0 ? CompareLeft : CompareRight);
        const size_t n = row.size();
        // One box two thirds along the sorted row sets the permitted gap: a height of 20 allows
        // gaps below 12. Overlapping boxes have a negative gap and therefore always join.
        const tagRECT& ref = row[2 * n / 3];
        const int64_t limit = (static_cast<int64_t>(ref.bottom) - ref.top) * 3 / 5;
        // The run carries over from the row before.
        line.push_back(row[0]);
        for (size_t i = 1; i < n; ++i) {
            const int64_t gap = direction == 0 ? static_cast<int64_t>(row[i].left) - row[i - 1].right
                                               : static_cast<int64_t>(row[i - 1].left) - row[i].right;
            if (gap < limit) {
                line.push_back(row[i]);
            } else if (line.size() >= 16) {
                break;
            } else {
                line.clear();
                line.push_back(row[i]);
            }
        }
        // The first row to leave a run of acceptable length wins; later rows are not examined.
        if (line.size() >= 16 && line.size() <= 19) return;
    }
    if (line.size() < 16 || line.size() > 19) line.clear();
}

int CConfirmSideByID::CalIDRegionElem(const std::vector<tagRECT>& line, int& maxHeight, int& maxWidth,
                                      int& meanWidth, int& meanHeight) {
    maxHeight = maxWidth = meanWidth = meanHeight = 0;
    if (line.size() < 2) return 0;
    int64_t sumW = 0, sumH = 0;
    for (const tagRECT& r : line) {
        const int w = r.right - r.left, h = r.bottom - r.top;
        maxWidth = std::max(maxWidth, w);
        maxHeight = std::max(maxHeight, h);
        sumW += w;
        sumH += h;
    }
    const int64_t n = static_cast<int64_t>(line.size());
    meanWidth = static_cast<int>(sumW / n);
    meanHeight = static_cast<int>(sumH / n);
    return 1;
}

void CConfirmSideByID::ResizeRegionByID(const std::vector<tagRECT>& line, int width, int height, tagRECT& card,
                                        bool rotated) {
    if (line.empty()) return;
    int maxH, maxW, meanW, meanH;
    CalIDRegionElem(line, maxH, maxW, meanW, meanH);
    // Adding maximum and mean height evens out a single tall box. Maximum 22 and mean 20 give H =
    // 42 * 540 / 58 = 391, and then W = 391 * 85 / 55 = 604.
    const int64_t H = (static_cast<int64_t>(maxH) + meanH) * 540 / 58;
    const int64_t W = H * 85 / 55;
    const tagRECT& middle = line[line.size() / 2];
    int64_t l, t, r, b;
    if (!rotated) {
        // The top is set from the middle box and the left from the first one. With H 391 and W
        // 604, they lie 319 above and 213 to the left. The far sides are derived from the already
        // clamped near ones, so clamping at 1 shifts the card, while the image's far edge cuts it
        // short.
        t = std::max<int64_t>(1, middle.top - 45 * H / 55);
        l = std::max<int64_t>(1, line[0].left - 30 * W / 85);
        b = std::min<int64_t>(height - 1, t + H);
        r = std::min<int64_t>(width - 1, l + W);
    } else {
        // Turned around, the bottom and right sides are the anchors. line[0] must be the rightmost
        // box here, which direction 1 in CalIDPos ensures.
        b = std::min<int64_t>(height - 1, middle.bottom + 45 * H / 55);
        r = std::min<int64_t>(width - 1, line[0].right + 30 * W / 85);
        l = std::max<int64_t>(1, r - W);
        t = std::max<int64_t>(1, b - H);
    }
    card = tagRECT{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
                   static_cast<int32_t>(b)};
}

int CConfirmSideByID::CalAngle(const std::vector<tagRECT>& line, float& angle) {
    angle = 0.0f;
    if (line.size() < 16) return 0;
    std::vector<double> slopes;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const int64_t x0 = (static_cast<int64_t>(line[i].left) + line[i].right) / 2;
        const int64_t y0 = (static_cast<int64_t>(line[i].top) + line[i].bottom) / 2;
        const int64_t x1 = (static_cast<int64_t>(line[i + 1].left) + line[i + 1].right) / 2;
        const int64_t y1 = (static_cast<int64_t>(line[i + 1].top) + line[i + 1].bottom) / 2;
        // Image y grows downward, so y0 - y1 makes a line rising to the right positive.
        slopes.push_back(x1 == x0 ? 1.5707965 : static_cast<double>(y0 - y1) / static_cast<double>(x1 - x0));
    }
    std::sort(slopes.begin(), slopes.end());
    // The median keeps a few badly placed boxes from swinging the angle. A run of 18 boxes has 17
    // slopes, and index 8 is the middle one.
    angle = static_cast<float>(atan(slopes[slopes.size() / 2]));
    return 1;
}
