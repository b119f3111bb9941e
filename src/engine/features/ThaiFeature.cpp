// Emblem, barcode, chip, title, name and digit field of a Thai identity
// card, each searched in a window placed from the features found before it.
#include "engine/features/ThaiFeature.h"

#include <algorithm>
#include <cmath>

#include "engine/features/FeatureImages.h"
#include "lines/edges/CannyEdge.h"
#include "lines/hough/HoughCircle.h"

using libPelvarodinex::features::ClipRect;
using libPelvarodinex::features::Components;
using libPelvarodinex::features::MakeGray;

namespace {

// A search window of the image, binarised, with its components in window
// pixels.
struct Window {
    tagRECT rect = {0, 0, 0, 0};
    std::vector<tagRECT> boxes;
    int width() const { return rect.right - rect.left; }
    int height() const { return rect.bottom - rect.top; }
    // Boxes from Components count from the window's corner, while the m_rc members hold image
    // pixels, so a box goes through here before it is stored.
    tagRECT ToImage(tagRECT r) const {
        return tagRECT{r.left + rect.left, r.top + rect.top, r.right + rect.left, r.bottom + rect.top};
    }
};

// Clips the wanted rectangle to the image, then crops, greys and binarises it and collects the
// components. False means only that nothing was left after clipping. True can still come with no
// boxes, so callers test for that themselves.
bool CutWindow(CRawImage& image, int64_t left, int64_t top, int64_t right, int64_t bottom, int method,
               int minPixels, Window& window) {
    window.rect = ClipRect(left, top, right, bottom, image.m_nWidth, image.m_nHeight);
    window.boxes.clear();
    if (window.width() <= 0 || window.height() <= 0) return false;
    CRawImage crop, binary;
    image.Crop(&crop, window.rect);
    MakeGray(crop);
    crop.GrayToBinary(&binary, method);
    window.boxes = Components(binary, minPixels);
    return true;
}

// Widened before subtracting, so that the products and percentages built on these sides stay in 64
// bits.
int64_t W(const tagRECT& r) { return static_cast<int64_t>(r.right) - r.left; }
int64_t H(const tagRECT& r) { return static_cast<int64_t>(r.bottom) - r.top; }

// Nearest index below (step -1) or above (step 1) `from` whose value is
// under `limit`; -1 when there is none.
int NearestBelow(const std::vector<float>& profile, int from, int step, float limit) {
    // The value at the start index is not tested. A peak on the first or last entry therefore has
    // no neighbour on that side and gives -1, which the callers take as a band running out of the
    // window.
    for (int i = from + step; i >= 0 && i < static_cast<int>(profile.size()); i += step)
        if (profile[static_cast<size_t>(i)] < limit) return i;
    return -1;
}

// The first index of the largest value.
int FirstPeak(const std::vector<float>& profile) {
    int peak = 0;
    for (size_t i = 1; i < profile.size(); ++i)
        if (profile[i] > profile[static_cast<size_t>(peak)]) peak = static_cast<int>(i);
    return peak;
}

// Rows y1 (above the peak) and y2 (below it) where the row profile falls
// under 10; false when either is missing.
bool TextBand(const std::vector<float>& profile, int peak, int& y1, int& y2) {
    // Both rows lie just outside the text: y1 is already a weak row and y2 serves as the exclusive
    // bottom. Text cut off by the window edge has no weak row there and fails.
    y1 = NearestBelow(profile, peak, -1, 10.0f);
    y2 = NearestBelow(profile, peak, 1, 10.0f);
    return y1 >= 0 && y2 >= 0;
}

}  // namespace

void CThaiFeature::resetVar() {
    m_rcCircle = m_rcBarcode = m_rcTitle = m_rcChip = m_rcName = m_rcDigits = tagRECT{0, 0, 0, 0};
    m_bCircle = m_bBarcode = m_bTitle = m_bChip = m_bName = m_bDigits = false;
}

int CThaiFeature::getProj(tagRECT* boxes, int count, int direction, std::vector<float>& profile) {
    // A box adds a triangle, not a block: nothing at its first column and most at its centre. With
    // left 10, right 20 and height 30, column 10 gets 0, column 15 gets 30 and column 19 gets 6.
    // Boxes sharing a centre line thus pile up into one clear peak.
    for (int i = 0; i < count; ++i) {
        const tagRECT& b = boxes[i];
        const int from = direction == 1 ? b.left : b.top;
        const int to = direction == 1 ? b.right : b.bottom;
        const int64_t span = static_cast<int64_t>(to) - from;
        // An empty span would divide by zero and a negative start would index before the profile.
        if (span <= 0 || from < 0) continue;
        const float weight = static_cast<float>(direction == 1 ? H(b) : W(b));
        // The profile only grows and is added to, never cleared. Callers size it to the whole
        // window first, so that empty columns or rows past the last box exist as zeros and can end
        // a band.
        if (profile.size() < static_cast<size_t>(to)) profile.resize(static_cast<size_t>(to), 0.0f);
        for (int v = from; v < to; ++v) {
            const float offset = static_cast<float>(std::llabs(static_cast<int64_t>(from) + to - 2 * static_cast<int64_t>(v)));
            profile[static_cast<size_t>(v)] += (1.0f - offset / static_cast<float>(span)) * weight;
        }
    }
    return 1;
}

bool CThaiFeature::calcuCirclePos(CRawImage& image) {
    const int w = image.m_nWidth, h = image.m_nHeight;
    // The emblem is sought in the top left corner only. As this window starts at 0, 0, the centre
    // found by the Hough search needs no shift back to image pixels.
    const tagRECT rect = ClipRect(0, 0, w / 6, h / 4, w, h);
    if (rect.right <= 0 || rect.bottom <= 0) return false;
    CRawImage crop, edges, binary, edges8;
    image.Crop(&crop, rect);
    libPelvarodinex::CCanyEdge canny;
    canny.CannyFilter(crop, edges, 1.0, 0.5, 0.8);
    edges.GrayToBinary(&binary, 6);
    binary.BinToGray(&edges8);
    if (!edges8.HasPixels()) return false;
    const int windowHeight = edges8.m_nHeight;
    tagPOINT centre{0, 0};
    int radius = 0, votes = 0;
    CHoughCircle hough;
    // The radius runs from a quarter to half of the window height, so 40 to 80 for a window 160
    // high.
    if (!hough.detect(edges8.m_lpRows, edges8.m_nWidth, windowHeight, windowHeight / 4, windowHeight / 2, 360, centre,
                      radius, votes))
        return false;
    // A second limit, this time against the image width: 30 to 100 pixels for a width of 1000.
    if (!(static_cast<int64_t>(w) * 3 / 100 <= radius && radius <= w / 10)) return false;
    m_rcCircle = tagRECT{centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
    return m_bCircle = true;
}

bool CThaiFeature::calcuBarcodePos(CRawImage& image) {
    const int64_t w = image.m_nWidth, h = image.m_nHeight;
    int64_t left = w / 64, top = h / 5, right = w / 6;
    // With the emblem at 40, 30 to 140, 130 the window starts at column 40 and row 163 and ends at
    // column 115. Without it, fixed fractions of the image serve.
    if (m_bCircle) {
        left = m_rcCircle.left;
        top = m_rcCircle.bottom + H(m_rcCircle) / 3;
        right = m_rcCircle.left + 3 * W(m_rcCircle) / 4;
    }
    Window window;
    if (!CutWindow(image, left, top, right, h - h / 15, 6, 1, window) || window.boxes.empty()) return false;
    std::vector<float> profile(static_cast<size_t>(window.width()), 0.0f);
    getProj(window.boxes.data(), static_cast<int>(window.boxes.size()), 1, profile);
    // Bars stacked above one another add up in the same columns, so the peak marks the middle of
    // the strip. Its sides are the nearest columns where the sum drops under 5.
    const int peak = FirstPeak(profile);
    const int stripLeft = NearestBelow(profile, peak, -1, 5.0f);
    const int stripRight = NearestBelow(profile, peak, 1, 5.0f);
    if (stripLeft < 0 || stripRight < 0) return false;
    const int64_t stripWidth = stripRight - stripLeft;
    std::vector<tagRECT> column;
    for (const tagRECT& b : window.boxes)
        if (b.left <= peak && peak < b.right) column.push_back(b);
    if (column.empty()) return false;
    // The walk below compares neighbours, so the boxes must run from top to bottom. It starts at
    // the middle box by count and grows both ways, which leaves out stray marks separated by a
    // wide gap.
    std::stable_sort(column.begin(), column.end(), sort_vert);
    const size_t middle = column.size() / 2;
    size_t up = middle, down = middle;
    // A gap at most half the strip width keeps the walk going.
    while (up > 0 && 2 * (static_cast<int64_t>(column[up].top) - column[up - 1].bottom) <= stripWidth) --up;
    // For a strip 40 wide a gap of 20 is bridged and one of 21 stops the walk. Overlapping boxes
    // have a negative gap and are joined.
    while (down + 1 < column.size() && 2 * (static_cast<int64_t>(column[down + 1].top) - column[down].bottom) <= stripWidth)
        ++down;
    const int64_t stripTop = column[up].top, stripBottom = column[down].bottom;
    const int64_t stripHeight = stripBottom - stripTop;
    // The limits are strict. For an image of 1000 x 640 the strip must be 21 to 79 wide and 257 to
    // 447 high.
    if (!(w / 50 < stripWidth && stripWidth < w * 8 / 100 && h * 40 / 100 < stripHeight && stripHeight < h * 70 / 100))
        return false;
    m_rcBarcode = window.ToImage(tagRECT{stripLeft, static_cast<int32_t>(stripTop), stripRight,
                                         static_cast<int32_t>(stripBottom)});
    return m_bBarcode = true;
}

bool CThaiFeature::calcuChipPos(CRawImage& image) {
    const int64_t w = image.m_nWidth, h = image.m_nHeight;
    int64_t left = w * 6 / 100, top = h * 28 / 100, right = w * 3 / 10, bottom = h * 61 / 100;
    // A barcode at 40, 160 to 80, 500 gives the window 85, 170 to 240, 330: from just right of the
    // strip out to four strip widths, down to its middle row.
    if (m_bBarcode) {
        left = m_rcBarcode.right + 5;
        top = m_rcBarcode.top + 10;
        right = m_rcBarcode.right + 4 * W(m_rcBarcode);
        bottom = (static_cast<int64_t>(m_rcBarcode.top) + m_rcBarcode.bottom) / 2;
    }
    Window window;
    if (!CutWindow(image, left, top, right, bottom, 6, 100, window) || window.boxes.empty()) return false;
    // The chip is taken to be the component with the largest bounding box; on a tie the earlier
    // one stays. If that box fails the shape test, no smaller one is tried.
    size_t best = 0;
    for (size_t i = 1; i < window.boxes.size(); ++i)
        if (W(window.boxes[i]) * H(window.boxes[i]) > W(window.boxes[best]) * H(window.boxes[best])) best = i;
    const tagRECT& chip = window.boxes[best];
    const double ratio = static_cast<double>(H(chip)) / static_cast<double>(W(chip));
    // Nearly square, a little wider than high: 140 x 130 gives 0.93 and passes. For an image width
    // of 1000 the chip must be 121 to 179 wide.
    if (!(ratio > 0.85 && ratio < 1.1 && w * 12 / 100 < W(chip) && W(chip) < w * 18 / 100)) return false;
    m_rcChip = window.ToImage(chip);
    return m_bChip = true;
}

bool CThaiFeature::calcuTitlePos(CRawImage& image) {
    const int64_t w = image.m_nWidth, h = image.m_nHeight;
    int64_t left = w * 15 / 100, top = h / 40, bottom = h * 15 / 100;
    // The title is sought beside the upper half of the emblem, from 10 pixels right of it to 99
    // percent of the image width.
    if (m_bCircle) {
        left = m_rcCircle.right + 10;
        top = m_rcCircle.top;
        bottom = (static_cast<int64_t>(m_rcCircle.top) + m_rcCircle.bottom) / 2;
    }
    Window window;
    if (!CutWindow(image, left, top, w * 99 / 100, bottom, 8, 15, window) || window.boxes.empty()) return false;
    std::vector<float> profile(static_cast<size_t>(window.height()), 0.0f);
    getProj(window.boxes.data(), static_cast<int>(window.boxes.size()), 0, profile);
    const int peak = FirstPeak(profile);
    int y1 = 0, y2 = 0;
    if (!TextBand(profile, peak, y1, y2)) return false;
    const double band = static_cast<double>(y2) - y1;
    // How far a box sticks out of the band at the top, and in the next line at the bottom; a box
    // inside the band gives 0.
    auto above = [&](const tagRECT& b) { return static_cast<double>(std::max<int64_t>(0, static_cast<int64_t>(y1) - b.top)); };
    auto below = [&](const tagRECT& b) { return static_cast<double>(std::max<int64_t>(0, static_cast<int64_t>(b.bottom) - y2)); };
    std::vector<tagRECT> line;
    // There is no sort here, so the first and last box below follow the order in which Components
    // lists them. The pointers taken next point into this vector, which must not change until the
    // title is stored.
    for (const tagRECT& b : window.boxes)
        if (b.top <= peak && peak < b.bottom) line.push_back(b);
    const tagRECT* first = nullptr;
    for (const tagRECT& b : line)
        if (above(b) <= 0.3 * band && below(b) <= 0.3 * band) {
            first = &b;
            break;
        }
    const tagRECT* last = nullptr;
    // The right end is held to tighter limits than the left. In a band of 20 rows the first box
    // may stick out 6 pixels on either side, the last one 5, and the last may be at most 24 high.
    for (auto it = line.rbegin(); it != line.rend(); ++it)
        if (above(*it) <= 0.25 * band && below(*it) <= 0.25 * band && static_cast<double>(H(*it)) <= 1.2 * band) {
            last = &*it;
            break;
        }
    if (!first || !last) return false;
    m_rcTitle = window.ToImage(tagRECT{first->left, y1, last->right, y2});
    return m_bTitle = true;
}

bool CThaiFeature::calcuNamePos(CRawImage& image) {
    const int64_t w = image.m_nWidth, h = image.m_nHeight;
    int64_t left = w * 27 / 100, top = h * 29 / 100, right = w * 39 / 100, bottom = h * 38 / 100;
    // A chip at 100, 200 to 240, 330 gives the window 275, 190 to 350, 239, to the right of the
    // chip's upper part.
    if (m_bChip) {
        const int64_t cw = W(m_rcChip), ch = H(m_rcChip);
        left = m_rcChip.right + cw / 4;
        top = static_cast<int64_t>(m_rcChip.top) - 10;
        right = m_rcChip.right + cw * 110 / 140;
        bottom = m_rcChip.top + 3 * ch / 10;
    }
    Window window;
    // No test for an empty box list is needed: the search then leaves leftmost null and fails
    // below.
    if (!CutWindow(image, left, top, right, bottom, 6, 1, window)) return false;
    const tagRECT* leftmost = nullptr;
    // Boxes up to 6 pixels high are passed over as specks. The leftmost of the rest stands for the
    // name, so m_rcName covers that one component and not the whole line.
    for (const tagRECT& b : window.boxes)
        if (H(b) > 6 && (!leftmost || sort_hori(b, *leftmost))) leftmost = &b;
    if (!leftmost) return false;
    m_rcName = window.ToImage(*leftmost);
    return m_bName = true;
}

bool CThaiFeature::calcuDigtalPos(CRawImage& image) {
    const int64_t w = image.m_nWidth, h = image.m_nHeight;
    int64_t left = w * 71 / 100, top = h * 87 / 100, right = w * 97 / 100, bottom = h * 96 / 100;
    // The offsets scale with the chip. For one of 138 x 130 the window runs from 438 to 656 pixels
    // right of it and from 196 to 240 below it. Multiplying before dividing keeps the fraction
    // from being lost early.
    if (m_bChip) {
        const int64_t cw = W(m_rcChip), ch = H(m_rcChip);
        left = m_rcChip.right + cw * 438 / 138;
        right = m_rcChip.right + cw * 656 / 138;
        top = m_rcChip.bottom + ch * 196 / 130;
        bottom = m_rcChip.bottom + ch * 240 / 130;
    }
    Window window;
    if (!CutWindow(image, left, top, right, bottom, 8, 1, window) || window.boxes.empty()) return false;
    std::vector<float> profile(static_cast<size_t>(window.height()), 0.0f);
    getProj(window.boxes.data(), static_cast<int>(window.boxes.size()), 0, profile);
    // Unlike FirstPeak, a row is compared with the whole part of the best value, so 42.3 after
    // 42.7 takes over the peak.
    int peak = 0;
    float best = 0.0f;
    for (size_t i = 0; i < profile.size(); ++i)
        if (profile[i] > static_cast<float>(static_cast<int>(best))) {
            best = profile[i];
            peak = static_cast<int>(i);
        }
    int y1 = 0, y2 = 0;
    if (!TextBand(profile, peak, y1, y2)) return false;
    std::vector<tagRECT> field;
    for (const tagRECT& b : window.boxes) {
        // Negative for a box wholly outside the band. A box stays when over three quarters of its
        // own height is inside, so one 20 high needs 16 rows.
        const int64_t overlap = std::min<int64_t>(b.bottom, y2) - std::max<int64_t>(b.top, y1);
        if (static_cast<double>(overlap) > 0.75 * static_cast<double>(H(b))) field.push_back(b);
    }
    if (field.empty()) return false;
    std::stable_sort(field.begin(), field.end(), sort_hori);
    m_rcDigits = window.ToImage(tagRECT{field.front().left, y1, field.back().right, y2});
    return m_bDigits = true;
}

int CThaiFeature::extractFeature(CRawImage& image, int* x, int* y) {
    // Filled before the pixel test, so that the caller reads -1 on the failing return too. Both
    // arrays must hold six entries.
    for (int i = 0; i < 6; ++i) x[i] = y[i] = -1;
    // The searches set their flags but do not clear them; a flag left from an earlier image would
    // place the windows by the wrong card.
    resetVar();
    if (!image.HasPixels()) return 1;
    // The order matters: the emblem places the barcode and title windows, the barcode places the
    // chip window, and the chip places those of name and digits. Results are ignored because a
    // missing feature just leaves the next search on its fixed window.
    calcuCirclePos(image);
    calcuBarcodePos(image);
    calcuChipPos(image);
    calcuTitlePos(image);
    calcuNamePos(image);
    calcuDigtalPos(image);
    auto centre = [&](int i, bool found, const tagRECT& r) {
        if (!found) return;
        x[i] = static_cast<int>((static_cast<int64_t>(r.left) + r.right) / 2);
        y[i] = static_cast<int>((static_cast<int64_t>(r.top) + r.bottom) / 2);
    };
    centre(0, m_bCircle, m_rcCircle);
    centre(1, m_bBarcode, m_rcBarcode);
    centre(2, m_bChip, m_rcChip);
    centre(3, m_bTitle, m_rcTitle);
    if (m_bName) {
        x[4] = m_rcName.left;
        y[4] = m_rcName.top;
    }
    if (m_bDigits) {
        x[5] = m_rcDigits.left;
        y[5] = m_rcDigits.top;
    }
    return 0;
}
