// Older identity-card corner finder from the number line: the digit run
// inside the widened guide gives the card's rectangle and direction, one
// side line per side of it gives the corners, and the key characters
// confirm the side. Also the older real-time identity check.
#include <stdint.h>

#include <algorithm>

#include "cardfind/ExclusiveCard.h"
#include "cardfind/RotateImage.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/ConfirmSideByID.h"
#include "image/components/ConnectAnalyzer.h"

namespace {

// Limits instead of wrapping: 3000000000 becomes 2147483647, not a negative number.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// The list must not be empty, because front() of an empty vector is undefined. The callers test
// this first, by an empty check or a minimum line size.
tagRECT Bounds(const std::vector<tagRECT>& rects) {
    tagRECT box = rects.front();
    for (const tagRECT& r : rects) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

tagPOINT End1(const LIINE_INFO& l) { return tagPOINT{l.x1, l.y1}; }
tagPOINT End2(const LIINE_INFO& l) { return tagPOINT{l.x2, l.y2}; }

// Shared by the front and back pickers: the picker chooses a line per side,
// the sides are crossed left-top, right-top, left-bottom, right-bottom.
bool CrossSides(CConfirmIDCardCorners& finder, tagRECT region, const std::vector<LIINE_INFO>& left,
                const std::vector<LIINE_INFO>& top, const std::vector<LIINE_INFO>& right,
                const std::vector<LIINE_INFO>& bottom, int (*pick)(const std::vector<LIINE_INFO>&, int)) {
    // The region's height is the expected length of the left and right sides, its width that of
    // the top and bottom.
    const int w = Clamp32(static_cast<int64_t>(region.right) - region.left);
    const int h = Clamp32(static_cast<int64_t>(region.bottom) - region.top);
    const int il = pick(left, h), ir = pick(right, h), it = pick(top, w), ib = pick(bottom, w);
    if (il < 0 || ir < 0 || it < 0 || ib < 0) return false;
    // The order left, top, right, bottom is fixed, since confirmCardCorner tells the sides apart
    // by index alone.
    LIINE_INFO chosen[4] = {left[il], top[it], right[ir], bottom[ib]};
    return finder.confirmCardCorner(chosen) == 0;
}

}  // namespace

tagRECT CConfirmIDCardCorners::GetSelectRect(const ROI_Select_Region_ratio& ratio, int width, int height) {
    auto at = [](float f, int extent) {
        // The product is cut to a whole pixel and held within 0 to extent - 1: with an extent of
        // 1024, a ratio of 0.5 gives 512 and 1.0 gives 1023, not 1024. An extent of 0 gives 0.
        const double v = static_cast<double>(f) * extent;
        const double hi = std::max(0, extent - 1);
        // NaN goes to 0 with the clamp below.
        return static_cast<int32_t>(v > 0 ? std::min(v, hi) : 0.0);
    };
    return tagRECT{at(ratio.left, width), at(ratio.top, height), at(ratio.right, width), at(ratio.bottom, height)};
}

int CConfirmIDCardCorners::FindCorners(CRawImage& frame, tagRECT guide, int side, bool check180) {
    if (side != 0 && side != 4 && side != 5) return -1;
    if (frame.IsEmpty()) return -101;
    CRawImage gray;
    VsGetGrayImg(frame, gray, 0);
    if (gray.IsEmpty() || gray.m_nBitCount != 8) return -101;
    // The size comes from the members, not from the frame, so m_nImgWidth and m_nImgHeight have to
    // be set before this call.
    m_rcImage = tagRECT{0, 0, m_nImgWidth - 1, m_nImgHeight - 1};
    std::vector<tagRECT> rects, number;
    // The answers of both searches are ignored on purpose of flow: an empty number list is itself
    // the signal for the next step, and the back search also runs with no boxes.
    FindIDRegion(gray, guide, rects);
    CalIDPos(gray, guide, rects, number);
    // With side 0 a found number means front and a missing one means back. Side 4 without a number
    // still goes to the front finder, which answers -121; side 5 goes to the back finder even when
    // a number was found.
    const bool front = side == 4 || (side == 0 && !number.empty());
    const int result = front ? FindFrontCorners(gray, guide, number, check180) : FindBackCorners(gray, guide, rects);
    if (result != 0) return result;
    return front ? 4 : 5;
}

bool CConfirmIDCardCorners::FindIDRegion(CRawImage& gray, tagRECT guide, std::vector<tagRECT>& rects) {
    rects.clear();
    if (gray.IsEmpty()) return false;
    // An eighth of the guide is added on each side: a guide from x 200 to 1000 grows by 100 to 100
    // and 1100, then is cut at the picture's edge.
    const int64_t dx = (static_cast<int64_t>(guide.right) - guide.left) / 8;
    const int64_t dy = (static_cast<int64_t>(guide.bottom) - guide.top) / 8;
    const tagRECT wide{Clamp32(std::max<int64_t>(0, guide.left - dx)), Clamp32(std::max<int64_t>(0, guide.top - dy)),
                       Clamp32(std::min<int64_t>(gray.m_nWidth - 1, guide.right + dx)),
                       Clamp32(std::min<int64_t>(gray.m_nHeight - 1, guide.bottom + dy))};
    if (wide.right <= wide.left || wide.bottom <= wide.top) return false;
    CRawImage crop, binary;
    if (!gray.Crop(&crop, wide) || crop.IsEmpty()) return false;
    crop.GrayToBinary(&binary, 6);
    if (binary.IsEmpty() || binary.m_nBitCount != 1) return false;
    CConnectAnalyzer analyzer(&binary);
    if (!analyzer.Analyse(nullptr)) return false;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        const int w = b.right - b.left, h = b.bottom - b.top;
        // Keeps boxes of digit size: at least 10 high, 100 to 2000 in area, and at most three
        // times as high as wide. A 12 by 20 box (area 240) stays; a 6 by 20 one goes, because 20
        // is more than 18.
        if (w <= 0 || h <= 9) continue;
        const int64_t area = static_cast<int64_t>(w) * h;
        if (area <= 99 || area > 2000 || h > 3 * w) continue;
        // Components are measured inside the crop; adding its origin puts the boxes back into
        // picture coordinates, which the guide and the later steps use.
        rects.push_back(tagRECT{wide.left + b.left, wide.top + b.top, wide.left + b.right, wide.top + b.bottom});
    }
    return !rects.empty();
}

bool CConfirmIDCardCorners::CalIDPos(CRawImage& gray, tagRECT guide, const std::vector<tagRECT>& rects,
                                     std::vector<tagRECT>& number) {
    number.clear();
    // WordLines takes its boxes by a non-const reference, so it gets a copy and the caller's list
    // stays constant.
    std::vector<tagRECT> boxes(rects);
    std::vector<std::vector<tagRECT>> lines;
    WordLines(gray, boxes, lines);
    const int64_t middle = (static_cast<int64_t>(guide.top) + guide.bottom) / 2;
    CConfirmSideByID side;
    for (std::vector<tagRECT>& line : lines) {
        // Lines under 16 boxes are skipped. Of the others, the first that yields a run ends the
        // search, so later lines are not looked at.
        if (line.size() < 16) continue;
        const tagRECT box = Bounds(line);
        // A line centred above the guide's middle gives 1. CalCardDirect applies the same test to
        // the finished run and then answers 2, the upside-down card.
        const int direction = (static_cast<int64_t>(box.top) + box.bottom) / 2 < middle ? 1 : 0;
        // The run rule of the side check by number.
        std::stable_sort(line.begin(), line.end(), sort_yy);
        side.CalIDPos(line, number, direction);
        if (!number.empty()) return true;
    }
    return false;
}

int CConfirmIDCardCorners::CalCardDirect(const std::vector<tagRECT>& number, tagRECT guide) {
    if (number.empty()) return 0;
    const tagRECT box = Bounds(number);
    // Both centres are left doubled, which avoids rounding. A number from y 600 to 640 in a guide
    // from 100 to 700 compares 1240 with 800 and gives 0; one from 150 to 190 compares 340 with
    // 800 and gives 2.
    const int64_t centre = static_cast<int64_t>(box.top) + box.bottom;
    return centre < static_cast<int64_t>(guide.top) + guide.bottom ? 2 : 0;
}

bool CConfirmIDCardCorners::CalCardRegionByID(const std::vector<tagRECT>& number, int direct, tagRECT& card) const {
    if (number.size() < 2) return false;
    // The card rule of the side check by number; the run is already in
    // reading order.
    CConfirmSideByID().ResizeRegionByID(number, m_nImgWidth, m_nImgHeight, card, direct == 2);
    // A rectangle without width or height counts as no card, so the side search is not started on
    // an empty region.
    return card.right > card.left && card.bottom > card.top;
}

bool CConfirmIDCardCorners::DetectSideLine(CRawImage& gray, tagRECT region, std::vector<LIINE_INFO>& left,
                                           std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                           std::vector<LIINE_INFO>& bottom) {
    // The detectors may keep old lines after an early failure.
    left.clear(), top.clear(), right.clear(), bottom.clear();
    if (gray.IsEmpty() || gray.m_nBitCount != 8) return false;
    // Set again before each run, with 8 as the value when no positive divisor has been stored by
    // setXY_offScale.
    m_lineDetector.setXY_offScale(m_nXYOffScale > 0 ? m_nXYOffScale : 8);
    int found[4] = {0, 0, 0, 0};
    int ok;
    // Only a frame of exactly 1024 by 768 takes the detector that reads the pixel rows; other
    // sizes take the one that reads the image.
    if (gray.m_nWidth == 1024 && gray.m_nHeight == 768)
        ok = m_lineDetector.pxDetectCardLineBaseED(gray.m_lpRows, gray.m_nWidth, gray.m_nHeight, region, 0.5, left,
                                                   top, right, bottom, found);
    else
        ok = m_lineDetector.pxDetectCardLineBaseRNFALines(gray, region, left, top, right, bottom, found);
    // A false answer thus goes with four empty lists. FindFrontCorners relies on this: it ignores
    // the answer, and the empty lists make the pickers fail.
    if (ok == 0) left.clear(), top.clear(), right.clear(), bottom.clear();
    return ok != 0;
}

int CConfirmIDCardCorners::SelectLineForIDCard(const std::vector<LIINE_INFO>& lines, int side) {
    int best = -1;
    int64_t bestScore = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int64_t len = lines[i].length;
        // Lines shorter than an eighth of the side are too short to stand for it; if none is left
        // the answer is -1.
        if (8 * len < side) continue;
        // A line no longer than 1.3 sides is the side itself, not a table
        // edge running past the card.
        const int64_t score = 10 * len <= 13 * static_cast<int64_t>(side) ? 2 * len : len;
        // With a side of 400, a line of 390 scores 780 and one of 700, being over 520, scores only
        // 700, so the shorter one wins. A line of 800 would score 800 and beat it. On equal scores
        // the earlier line stays.
        if (score > bestScore) bestScore = score, best = static_cast<int>(i);
    }
    return best;
}

// Reading: the back's picker takes the front's rule.
int CConfirmIDCardCorners::SelectLineForIDCard_Back(const std::vector<LIINE_INFO>& lines, int side) {
    return SelectLineForIDCard(lines, side);
}

bool CConfirmIDCardCorners::GetLineCornersEX(tagRECT region, const std::vector<LIINE_INFO>& left,
                                             const std::vector<LIINE_INFO>& top,
                                             const std::vector<LIINE_INFO>& right,
                                             const std::vector<LIINE_INFO>& bottom) {
    return CrossSides(*this, region, left, top, right, bottom, SelectLineForIDCard);
}

bool CConfirmIDCardCorners::GetBackLineCornersEx(tagRECT region, const std::vector<LIINE_INFO>& left,
                                                 const std::vector<LIINE_INFO>& top,
                                                 const std::vector<LIINE_INFO>& right,
                                                 const std::vector<LIINE_INFO>& bottom) {
    return CrossSides(*this, region, left, top, right, bottom, SelectLineForIDCard_Back);
}

int CConfirmIDCardCorners::confirmCardCorner(const LIINE_INFO chosen[4]) {
    // Expects left, top, right, bottom by index. The corners come out as left-top, right-top,
    // left-bottom, right-bottom, not clockwise.
    const LIINE_INFO &l = chosen[0], &t = chosen[1], &r = chosen[2], &b = chosen[3];
    const tagPOINT none{-1, -1};
    const tagPOINT c[4] = {GetCrossPoint(End1(l), End2(l), End1(t), End2(t)),
                           GetCrossPoint(End1(r), End2(r), End1(t), End2(t)),
                           GetCrossPoint(End1(l), End2(l), End1(b), End2(b)),
                           GetCrossPoint(End1(r), End2(r), End1(b), End2(b))};
    // (-1, -1) is the refused crossing of parallel or far-crossing lines.
    for (const tagPOINT& p : c)
        if (p.x == none.x && p.y == none.y) return -1;
    // Written only once all four crossings exist, so a failed attempt leaves the earlier corners
    // in place.
    m_vecCorners.assign(c, c + 4);
    return 0;
}

namespace {

// A check of 1 confirms the side and becomes 0, which FindCorners then turns into 4 or 5. A check
// of 0 gives -138, any other value -139.
int SideResult(int check) { return check == 1 ? 0 : check == 0 ? -138 : -139; }

}  // namespace

int CConfirmIDCardCorners::FindFrontCorners(CRawImage& gray, tagRECT guide, const std::vector<tagRECT>& number,
                                            bool check180) {
    if (number.empty()) return -121;
    const int direct = CalCardDirect(number, guide);
    // An upside-down card is refused with -102 before m_nCardDirect is touched, so the stored
    // direction is still the earlier one.
    if (direct == 2 && !check180) return -102;
    m_nCardDirect = direct;
    tagRECT card{0, 0, 0, 0};
    if (!CalCardRegionByID(number, direct, card)) return -121;
    std::vector<LIINE_INFO> left, top, right, bottom;
    DetectSideLine(gray, card, left, top, right, bottom);
    if (!GetLineCornersEX(card, left, top, right, bottom)) return -115;
    // The check is given a pointer to this box, so the box is a local that lives as long as the
    // check does.
    tagRECT region = Bounds(number);
    ExclusiveCard check(&region);
    CRawImage copy(gray);
    return SideResult(check.process(&copy, direct, m_vecCorners, 4));
}

int CConfirmIDCardCorners::JudgeCardBackDirect(CRawImage& gray, tagRECT guide, const std::vector<tagRECT>& rects) {
    if (gray.IsEmpty() || guide.right <= guide.left || guide.bottom <= guide.top) return -101;
    // The direction is stored in the member rather than returned; the 0 below says only that the
    // inputs were usable. FindBackCorners reads the member afterwards.
    m_nCardDirect = CIPRotateImage().JudgeDirectExForIDCardBack(gray, 5, rects);
    return 0;
}

int CConfirmIDCardCorners::FindBackCorners(CRawImage& gray, tagRECT guide, const std::vector<tagRECT>& rects) {
    std::vector<LIINE_INFO> left, top, right, bottom;
    // Without a number to derive the card from, the guide itself serves as the card region. Failed
    // detection has its own answer here, -104, apart from the -115 for sides that do not give four
    // corners.
    if (!DetectSideLine(gray, guide, left, top, right, bottom)) return -104;
    const int judged = JudgeCardBackDirect(gray, guide, rects);
    if (judged != 0) return judged;
    if (!GetBackLineCornersEx(guide, left, top, right, bottom)) return -115;
    tagRECT none{0, 0, 0, 0};
    ExclusiveCard check(&none);
    CRawImage copy(gray);
    return SideResult(check.process(&copy, m_nCardDirect, m_vecCorners, 5));
}

int CConfirmIDCardCorners::RTIDCardProcess(CRawImage gray, std::vector<FOUR_POINTS> points, int side) {
    if (points.empty() || gray.IsEmpty()) return -1;
    // The first quad that ends in 4 or 5 decides. The codes of failed quads are dropped, and if
    // none succeeds the answer is -139.
    for (const FOUR_POINTS& quad : points) {
        if (quad.flag) {
            const int r = VsIDCardProcess(gray, {quad}, side);
            if (r == 4 || r == 5) return r;
            continue;
        }
        // A standing card: the frame a quarter clockwise, (x, y) going to
        // (H - 1 - y, x); its left-bottom corner becomes the left-top.
        const int64_t H = gray.m_nHeight;
        // Each standing quad turns its own copy, so the next quad still meets the frame in its
        // first position. A failed turn skips just this quad.
        CRawImage turned(gray);
        if (!turned.Rotate(nullptr, 1, 0.0) || turned.IsEmpty()) continue;
        // With H = 600 the left-bottom corner (100, 500) goes to (99, 100) and the left-top corner
        // (100, 100) to (499, 100), so they become the left-top and right-top of the turned card.
        auto map = [H](tagPOINT p) { return tagPOINT{Clamp32(H - 1 - p.y), p.x}; };
        FOUR_POINTS q = quad;
        q.points[0] = map(quad.points[2]);
        q.points[1] = map(quad.points[0]);
        q.points[2] = map(quad.points[3]);
        q.points[3] = map(quad.points[1]);
        q.flag = 1;
        const int r = VsIDCardProcess(turned, {q}, side);
        if (r == 4 || r == 5) {
            // Adds the quarter turn given to the frame to the direction number. The corners are
            // not turned back here.
            m_nCardDirect += 1;
            return r;
        }
    }
    return -139;
}
