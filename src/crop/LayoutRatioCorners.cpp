// Older card corner finders from the text layout: inside a widened guide,
// or between selection rectangles given as fractions of the image (cards
// and business cards). Direction and text region come from the layout,
// side lines from the detectors, corners from one line per side.
#include <math.h>
#include <stdint.h>

#include <algorithm>

#include "cardfind/RotateImage.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "crop/ConfirmIDCardCorners.h"

using libIPLayout::CAutoLayout;
using libIPLayout::TextLineInfo;

namespace {

int32_t Clamp32(int64_t v) {
    // Coordinates are summed in 64 bits and saturated here, so an extreme rectangle stops at the
    // 32-bit limits instead of wrapping to the other sign.
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

int64_t Area(const tagRECT& r) {
    // Each side is floored at zero before multiplying; otherwise a rectangle reversed both ways,
    // such as 10, 10, 0, 0, would give -10 times -10 and count as an area of 100.
    return std::max<int64_t>(0, static_cast<int64_t>(r.right) - r.left) *
           std::max<int64_t>(0, static_cast<int64_t>(r.bottom) - r.top);
}

tagRECT Offset(tagRECT r, int dx, int dy) {
    // Used to carry crop coordinates into the full image: a left of 30 in a crop that starts at
    // 100 becomes 130.
    return tagRECT{Clamp32(static_cast<int64_t>(r.left) + dx), Clamp32(static_cast<int64_t>(r.top) + dy),
                   Clamp32(static_cast<int64_t>(r.right) + dx), Clamp32(static_cast<int64_t>(r.bottom) + dy)};
}

// Gray with the given method (24-bit), a copy (8-bit) or from 1-bit; then
// binarised with method 6.
bool GrayAndBinary(CRawImage& image, int method, CRawImage& gray, CRawImage& binary) {
    // Any other bit count leaves gray as it was passed in, so callers hand over empty images and
    // the check below turns the case into a failure.
    if (image.m_nBitCount == 24) image.TrueColorToGray(&gray, method);
    else if (image.m_nBitCount == 8) gray = image;
    else if (image.m_nBitCount == 1) image.BinToGray(&gray);
    if (gray.IsEmpty() || gray.m_nBitCount != 8) return false;
    gray.GrayToBinary(&binary, 6);
    return !binary.IsEmpty() && binary.m_nBitCount == 1;
}

}  // namespace

tagRECT CConfirmIDCardCorners::expandROIRegion(tagRECT guide) const {
    // The guide grows by a tenth of its size on each side and stops at the image border: 100 to
    // 500 becomes 60 to 540, or 60 to 519 in an image 520 wide. m_nImgWidth and m_nImgHeight must
    // be set before the call. Integer division leaves a guide under 10 pixels unchanged in that
    // direction.
    const int64_t dx = (static_cast<int64_t>(guide.right) - guide.left) / 10;
    const int64_t dy = (static_cast<int64_t>(guide.bottom) - guide.top) / 10;
    return tagRECT{Clamp32(std::max<int64_t>(0, guide.left - dx)), Clamp32(std::max<int64_t>(0, guide.top - dy)),
                   Clamp32(std::min<int64_t>(m_nImgWidth - 1, guide.right + dx)),
                   Clamp32(std::min<int64_t>(m_nImgHeight - 1, guide.bottom + dy))};
}

bool CConfirmIDCardCorners::judgeBlockOverlap(const std::vector<tagRECT>& blocks) {
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t j = i + 1; j < blocks.size(); ++j) {
            // The comparison is strict, so boxes that merely touch are accepted: columns 10 to 30
            // and 30 to 50 pass, while 10 to 30 and 29 to 50 do not. Rows play no part.
            const tagRECT &a = blocks[i], &b = blocks[j];
            // Boxes that share columns overlap or stand one above the other.
            if (a.left < b.right && b.left < a.right) return true;
        }
    return false;
}

// Reading: a line whose component boxes overlap or stack is no text line.
void CConfirmIDCardCorners::deleteLine(std::vector<TextLineInfo>& lines) {
    // Lines with fewer than two blocks have no pair to compare and stay; the order of the
    // remaining lines is kept.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const TextLineInfo& l) { return judgeBlockOverlap(l.m_vecBlocks); }),
                lines.end());
}

int CConfirmIDCardCorners::confirmCardDirect(CRawImage& gray, CAutoLayout& layout, std::vector<TextLineInfo>& lines) {
    // The callers pass lines in empty, so this has to run before deleteLine, which prunes what the
    // later text-region and angle steps will see.
    const int orientation = judgetCardHorOrVer(layout, lines);
    deleteLine(lines);
    // The direction judge works on its own copy, so the caller's gray image reaches the side-line
    // search unchanged.
    CRawImage copy(gray);
    return CIPRotateImage().JudgeDirect(copy, orientation == 4 ? 2 : 3);
}

// Reading: relative to the guide, the side nearer to the guide's edge
// moves out (left by the factor 0.7 or right by 1.6), the top by 0.8 and
// the bottom by 1.4, kept within the guide.
void CConfirmIDCardCorners::adjustTextRegion(tagRECT& text, tagRECT guide) {
    // Text that already covers a fifth of the guide or more is left alone. Example: in a guide 0,
    // 0, 1000, 600, text at 200, 200, 500, 300 has area 30000, and five times that is below
    // 600000. Its left gap of 200 is smaller than the right gap of 500, so the result is 140, 160,
    // 500, 420.
    if (5 * Area(text) >= Area(guide)) return;
    const double gl = guide.left, gt = guide.top;
    double l = text.left - gl, t = text.top - gt, r = text.right - gl, b = text.bottom - gt;
    const double toLeft = l, toRight = static_cast<double>(guide.right) - text.right;
    // Equal gaps move the left side. The right factor applies to the distance from the guide's
    // left edge, not to the remaining gap, which is why the result needs clamping.
    if (toLeft <= toRight) l *= 0.7;
    else r *= 1.6;
    t *= 0.8;
    b *= 1.4;
    auto within = [](double v, int lo, int hi) {
        // Clamping happens before the cast, so the value always fits; a fraction is then cut off.
        return static_cast<int32_t>(std::min<double>(hi, std::max<double>(lo, v)));
    };
    text = tagRECT{within(gl + l, guide.left, guide.right), within(gt + t, guide.top, guide.bottom),
                   within(gl + r, guide.left, guide.right), within(gt + b, guide.top, guide.bottom)};
}

// Reading: the video-stream side scoring with the text region as the inner
// and the widened guide as the outer rectangle.
bool CConfirmIDCardCorners::selectLeftOrRightLine(tagRECT region, std::vector<LIINE_INFO>& lines, int side) const {
    return VsSelectScoreLine(region, lines, side);
}

bool CConfirmIDCardCorners::selectTopOrBottomLine(tagRECT region, std::vector<LIINE_INFO>& lines, int side) const {
    return VsSelectScoreLine(region, lines, side);
}

bool CConfirmIDCardCorners::selectLine(tagRECT region, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                       std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                                       LIINE_INFO chosen[4]) const {
    // Side numbers are 1 left, 2 right, 3 top and 4 bottom, while chosen is filled as left, top,
    // right, bottom. The first side that fails ends the selection and leaves chosen unwritten.
    if (!selectLeftOrRightLine(region, left, 1) || !selectLeftOrRightLine(region, right, 2) ||
        !selectTopOrBottomLine(region, top, 3) || !selectTopOrBottomLine(region, bottom, 4))
        return false;
    // Taking front() relies on a true answer above meaning a non-empty list with its best line
    // first.
    chosen[0] = left.front(), chosen[1] = top.front(), chosen[2] = right.front(), chosen[3] = bottom.front();
    return true;
}

// All steps work in full-image coordinates, so nothing has to be shifted as in RatioCorners. Each
// failing step has its own negative code, and success is 3 whatever side was asked for.
int CConfirmIDCardCorners::FindCornersEX(CRawImage& image, tagRECT guide, int side, bool /*check180*/) {
    CRawImage gray, binary;
    if (image.IsEmpty() || !GrayAndBinary(image, 0, gray, binary)) return -101;
    // The size must be stored before expandROIRegion, which clamps the widened guide against it.
    m_nImgWidth = gray.m_nWidth;
    m_nImgHeight = gray.m_nHeight;
    m_rcImage = tagRECT{0, 0, m_nImgWidth - 1, m_nImgHeight - 1};
    const tagRECT outer = expandROIRegion(guide);
    CAutoLayout layout;
    if (!fullImage(binary, layout, outer, true)) return -120;
    std::vector<TextLineInfo> lines;
    const int direct = confirmCardDirect(gray, layout, lines);
    // Refusing sideways cards before the assignment below leaves m_nCardDirect at its earlier
    // value on this path.
    if (direct == 1 || direct == 3) return -102;
    m_nCardDirect = direct;
    tagRECT text{0, 0, 0, 0};
    const int orientation = direct == 0 || direct == 2 ? 4 : 5;
    if (!confirmTextLineRegion(text, lines, orientation, true, m_nTextLineHeight, m_nTextLineWidth)) return -103;
    // This has to precede the line search, since both DetectSideLine and m_rcMinRegion take the
    // grown rectangle.
    adjustTextRegion(text, guide);
    std::vector<LIINE_INFO> left, top, right, bottom;
    if (!DetectSideLine(gray, text, left, top, right, bottom)) return -104;
    // The inner and outer rectangles travel to the selection through members, because selectLine
    // receives only the guide.
    m_rcMinRegion = text;
    m_rcMaxRegion = outer;
    LIINE_INFO chosen[4];
    // Reading: a side without a line is the selection's code -110.
    if (!selectLine(guide, left, top, right, bottom, chosen)) return -110;
    // Zero means that the four chosen lines gave usable corners; any other code is passed to the
    // caller as it is.
    const int crossed = confirmCardCorner(chosen);
    if (crossed != 0) return crossed;
    (void)side;
    return 3;
}

// ---- Selection ratios ----

void CConfirmIDCardCorners::adjustRegionEdge(const tagRECT* text, int width, int height) {
    // Reading: the inner rectangle is the text region, or the middle 20 %
    // to 80 % of the crop, in image pixels.
    const tagRECT inner = text ? *text
                               : tagRECT{Clamp32(static_cast<int64_t>(width) / 5), Clamp32(static_cast<int64_t>(height) / 5),
                                         Clamp32(static_cast<int64_t>(width) * 4 / 5),
                                         Clamp32(static_cast<int64_t>(height) * 4 / 5)};
    // The text region arrives already shifted to image pixels, whereas the fallback is computed
    // inside the crop and still needs the move. With a crop of 1000 x 500 at 100, 50 the fallback
    // 200, 100, 800, 400 becomes 300, 150, 900, 450.
    m_rcMinRegion = text ? inner : Offset(inner, m_rcROI.left, m_rcROI.top);
}

int CConfirmIDCardCorners::calCardAngle(const std::vector<TextLineInfo>& lines, bool horizontal) {
    CAutoCrop crop;
    std::vector<int> lengths;
    std::vector<float> angles;
    for (const TextLineInfo& line : lines) {
        // Lines of fewer than five blocks do not take part in the angle; if no line is left, the
        // result is -125 and m_dSkewAngle is not changed.
        if (line.m_vecBlocks.size() < 5) continue;
        float angle = 0.0f;
        const int n = crop.CalTextAngle(line.m_vecBlocks, horizontal, angle);
        // Both lists grow together, so entry i of each belongs to the same text line when CalAngle
        // combines them.
        lengths.push_back(n);
        angles.push_back(angle);
    }
    if (angles.empty()) return -125;
    // The combined angle is in radians and is stored in degrees: 0.05 becomes about 2.86.
    m_dSkewAngle = static_cast<double>(crop.CalAngle(lengths, angles)) * 180.0 / 3.1415926;
    return 0;
}

int CConfirmIDCardCorners::calLineScore(const LIINE_INFO& line, tagRECT band, int side) const {
    // Reading: the passport finder's edge scoring, the band's middle in
    // place of the page edge and the inner rectangle as its inner one.
    const int64_t mx = (static_cast<int64_t>(band.left) + band.right) / 2;
    const int64_t my = (static_cast<int64_t>(band.top) + band.bottom) / 2;
    // The band shrinks to a single point, so whichever side of the rectangle the scoring reads, it
    // finds the middle: a band from 100 to 300 gives 200 as both left and right.
    const tagRECT middle{Clamp32(mx), Clamp32(my), Clamp32(mx), Clamp32(my)};
    std::vector<LIINE_INFO> scored;
    SelectEdgeLinePassport(scored, middle, m_rcMinRegion, {line}, side);
    // The line is scored alone in a list of one. If the selection drops it, the lowest possible
    // score marks it as unwanted without removing it from the caller's list.
    return scored.empty() ? INT32_MIN : scored.front().score;
}

bool CConfirmIDCardCorners::selectFourEdgeLine(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                               std::vector<LIINE_INFO>& right,
                                               std::vector<LIINE_INFO>& bottom) const {
    // Right stands before top here, unlike in the parameters, so that index edge - 1 matches the
    // side numbers 1 to 4.
    std::vector<LIINE_INFO>* lists[4] = {&left, &right, &top, &bottom};
    for (int edge = 1; edge <= 4; ++edge) {
        std::vector<LIINE_INFO>& list = *lists[edge - 1];
        tagRECT band;
        CPXLineDetector::GetEdgeSelectRegion(band, m_rcMinRegion, m_rcMaxRegion, edge);
        for (LIINE_INFO& l : list) {
            // The deviation must be filled in here, because filterSingleEdgeLine later decides by
            // it alone.
            l.deviation = calLineInterAngle(l, edge);
            l.score = calLineScore(l, band, edge);
        }
        // A stable sort keeps lines of equal score in the detector's order, so the same input
        // leads to the same choice.
        std::stable_sort(list.begin(), list.end(), reSort_line_score);
        // One side without lines is enough to fail, and the sides after it are then left unscored.
        if (list.empty()) return false;
    }
    return true;
}

// Reading: a side keeps the lines within the 14 degrees that make a line
// horizontal or vertical.
bool CConfirmIDCardCorners::filterSingleEdgeLine(std::vector<LIINE_INFO>& lines) {
    // A deviation of exactly 14 stays. Removal keeps the sorted order, so the front is still the
    // best remaining line.
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const LIINE_INFO& l) { return l.deviation > 14; }),
                lines.end());
    return !lines.empty();
}

bool CConfirmIDCardCorners::filterFourEdgeLine(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                               std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                                               LIINE_INFO chosen[4]) const {
    // Filtering after the sort means that a top-scoring but slanted line gives way to the next one
    // within the limit. A side left without lines fails the whole selection.
    if (!filterSingleEdgeLine(left) || !filterSingleEdgeLine(top) || !filterSingleEdgeLine(right) ||
        !filterSingleEdgeLine(bottom))
        return false;
    chosen[0] = left.front(), chosen[1] = top.front(), chosen[2] = right.front(), chosen[3] = bottom.front();
    return true;
}

namespace {

// The kind decides only which direction check runs in RatioCorners; all other steps are the same
// for both.
enum class RatioKind { Card, BusinessCard };

}  // namespace

// Layout, direction, skew and text region are taken from the crop given by roiRatio, while the
// side lines are searched in the full image, since card edges may lie outside that crop.
// Intermediate rectangles and results are left in f, where its methods pick them up.
static int RatioCorners(CConfirmIDCardCorners& f, RatioKind kind, CRawImage& image, int side,
                        const CConfirmIDCardCorners::ROI_Select_Region_ratio* minRatio,
                        const CConfirmIDCardCorners::ROI_Select_Region_ratio* maxRatio,
                        const CConfirmIDCardCorners::ROI_Select_Region_ratio* roiRatio, bool allowUpsideDown) {
    if (image.IsEmpty()) return -101;
    if (!minRatio || !maxRatio || !roiRatio) return -123;
    const int W = image.m_nWidth, H = image.m_nHeight;
    f.m_nImgWidth = W, f.m_nImgHeight = H;
    f.m_rcImage = tagRECT{0, 0, W - 1, H - 1};
    // This inner rectangle is provisional: adjustRegionEdge replaces it before the line search.
    // The outer one stays and bounds the search.
    f.m_rcMinRegion = CConfirmIDCardCorners::GetSelectRect(*minRatio, W, H);
    f.m_rcMaxRegion = CConfirmIDCardCorners::GetSelectRect(*maxRatio, W, H);
    f.m_rcROI = CConfirmIDCardCorners::GetSelectRect(*roiRatio, W, H);
    CRawImage crop, gray, binary;
    if (!image.Crop(&crop, f.m_rcROI) || crop.IsEmpty() || !GrayAndBinary(crop, 1, gray, binary)) return -101;
    CAutoLayout layout;
    // No region is given because the crop has already limited the layout to the selected part.
    if (!f.fullImage(binary, layout, tagRECT{0, 0, 0, 0}, false)) return -120;
    std::vector<TextLineInfo> lines;
    const int direct = kind == RatioKind::Card ? f.confirmCardDirect(gray, layout, lines)
                                               : f.confirmCardDirectBc(gray, layout, lines);
    // Sideways cards are refused in any case, while direction 2 passes only when the caller allows
    // upside-down cards.
    if (direct == 1 || direct == 3 || (direct == 2 && !allowUpsideDown)) return -102;
    f.m_nCardDirect = direct;
    // Only directions 0 and 2 are expected past the check above, hence the horizontal reading. Too
    // little text for an angle ends the search here, before the text region is tried.
    if (f.calCardAngle(lines, true) != 0) return -125;
    tagRECT text{0, 0, 0, 0};
    const bool hasText =
        CConfirmIDCardCorners::confirmTextLineRegion(text, lines, 4, true, f.m_nTextLineHeight, f.m_nTextLineWidth);
    // The shift must come before adjustRegionEdge, which takes a text region as image pixels.
    // Without text the shifted rectangle is ignored, because a null pointer is passed instead.
    text = Offset(text, f.m_rcROI.left, f.m_rcROI.top);
    f.adjustRegionEdge(hasText ? &text : nullptr, crop.m_nWidth, crop.m_nHeight);
    CRawImage whole, unusedBinary;
    // Only the gray image is needed from here on, yet the call also fails when binarisation does,
    // and the search then ends with -101.
    if (!GrayAndBinary(image, 1, whole, unusedBinary)) return -101;
    std::vector<LIINE_INFO> left, top, right, bottom;
    int flags[4] = {0, 0, 0, 0};
    if (!f.m_lineDetector.pxDetectCardLineBaseED(whole, f.m_rcMinRegion, f.m_rcMinRegion, f.m_rcMaxRegion, 0.5, left,
                                                 top, right, bottom, flags))
        return -104;
    LIINE_INFO chosen[4];
    // The order matters: the first call sets the deviations and sorts by score, and the second
    // filters on those deviations and takes the front lines.
    if (!f.selectFourEdgeLine(left, top, right, bottom) || !f.filterFourEdgeLine(left, top, right, bottom, chosen))
        return -110;
    const int code = f.confirmCardCorner(chosen);
    // On success the caller gets its own side back, for example 4 for 4; a nonzero corner code
    // goes through unchanged.
    return code != 0 ? code : side;
}

int CConfirmIDCardCorners::FindCornersEX(CRawImage& image, int side, bool /*check180*/,
                                         const ROI_Select_Region_ratio* minRatio,
                                         const ROI_Select_Region_ratio* maxRatio,
                                         const ROI_Select_Region_ratio* roiRatio, bool allowUpsideDown) {
    return RatioCorners(*this, RatioKind::Card, image, side, minRatio, maxRatio, roiRatio, allowUpsideDown);
}

int CConfirmIDCardCorners::FindCornersBC(CRawImage& image, int side, bool /*check180*/,
                                         const ROI_Select_Region_ratio* minRatio,
                                         const ROI_Select_Region_ratio* maxRatio,
                                         const ROI_Select_Region_ratio* roiRatio, bool allowUpsideDown) {
    return RatioCorners(*this, RatioKind::BusinessCard, image, side, minRatio, maxRatio, roiRatio, allowUpsideDown);
}
