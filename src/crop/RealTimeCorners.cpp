// Real-time corner mode: lines of the whole frame, quadrilaterals from
// pairs of roughly parallel lines ranked by outline cover and text share,
// and the two-frame stability test that binds consecutive calls.
#include <stdlib.h>

#include <algorithm>

#include "crop/ConfirmIDCardCorners.h"
#include "image/components/ConnectAnalyzer.h"

namespace {

// Dropping the flag is enough: the next RTCompare then stores its quad as a first sighting and
// does not read the old coordinates.
void ForgetStoredFrame() { CConfirmIDCardCorners::m_bLastExist = false; }

// The method is a global, so the switch made after a failed frame is still in force for the next
// one. Any value but 3 becomes 3.
void ToggleGrayMethod() { g_nCornerGrayMethod = g_nCornerGrayMethod == 3 ? 1 : 3; }

tagPOINT P1(const LIINE_INFO& l) { return tagPOINT{l.x1, l.y1}; }
tagPOINT P2(const LIINE_INFO& l) { return tagPOINT{l.x2, l.y2}; }
tagPOINT Mid(const LIINE_INFO& l) {
    return tagPOINT{static_cast<int32_t>((static_cast<int64_t>(l.x1) + l.x2) >> 1),
                    static_cast<int32_t>((static_cast<int64_t>(l.y1) + l.y2) >> 1)};
}

// Distance of the shorter line's midpoint (by length field; on a tie the
// second's) from the line through the other's end points.
int PairSpacing(const LIINE_INFO& first, const LIINE_INFO& second) {
    if (first.length < second.length) return CConfirmIDCardCorners::pxgetDistancePoint2Line(P1(second), P2(second), Mid(first));
    return CConfirmIDCardCorners::pxgetDistancePoint2Line(P1(first), P2(first), Mid(second));
}

// Longer over shorter at most limit; a zero side fails.
bool Balanced(int a, int b, float limit) {
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (lo <= 0) return false;
    return static_cast<float>(hi) / static_cast<float>(lo) <= limit;
}

// Components of a binarised copy as rectangles (right and bottom as the
// labeller gives them).
void Components(CRawImage& binary, std::vector<tagRECT>& out) {
    CConnectAnalyzer analyzer(&binary);
    analyzer.Analyse(nullptr);
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        out.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
}

// A 24-bit input is turned gray in place, so the caller's image changes. A 1-bit image is passed
// on as it is; depths other than 1, 8 and 24 fail.
bool Binarise(CRawImage& gray, CRawImage& binary, int grayMethod, int binaryMethod) {
    if (gray.IsEmpty()) return false;
    if (gray.m_nBitCount == 24) gray.TrueColorToGray(nullptr, grayMethod);
    if (gray.m_nBitCount == 1) {
        binary = gray;
        return true;
    }
    if (gray.m_nBitCount != 8) return false;
    gray.GrayToBinary(&binary, binaryMethod);
    return !binary.IsEmpty();
}

}  // namespace

// One call handles one frame: gray image, lines, text boxes where the mode needs them, quads,
// stability, then the mode's card check. Failures up to the small-card test clear the stored quad,
// so a card has to be found in two consecutive calls before it is checked. Mode 7 is the exception
// and answers from one frame.
int CConfirmIDCardCorners::RTFindCorners(CRawImage& frame, int mode, int side, bool check180) {
    if (frame.IsEmpty() || frame.m_nWidth < 101 || frame.m_nHeight < 101) {
        ForgetStoredFrame();
        return -101;
    }
    CRawImage gray;
    VsGetGrayImg(frame, gray, mode);
    if (gray.IsEmpty() || gray.m_nBitCount != 8) {
        ForgetStoredFrame();
        return -101;
    }
    std::vector<LIINE_INFO> vertical, horizontal;
    const bool found = mode == 8 ? DetectLinesEDNew(gray, horizontal, vertical)
                                 : RTDetectSideLine(gray, vertical, horizontal);
    if (!found) {
        ForgetStoredFrame();
        ToggleGrayMethod();
        return -104;
    }
    std::vector<tagRECT> rects;
    // Text boxes feed the ranking in RTSelectBestLines. Modes 0 and 8 rank by outline alone and
    // skip them; mode 2 uses its own looser filter and, on failure, leaves the gray method as it
    // is.
    if (mode == 2) {
        if (!RTAutoLayoutBC(gray, rects)) {
            ForgetStoredFrame();
            return -129;
        }
    } else if (mode != 0 && mode != 8) {
        if (!RTAutoLayout(gray, rects)) {
            ForgetStoredFrame();
            ToggleGrayMethod();
            return -129;
        }
    }
    std::vector<FOUR_POINTS> points;
    RTSelectLines(vertical, horizontal, points, mode, rects);
    if (mode == 8 && !points.empty()) ReSize4Points4BL(points, horizontal, vertical);
    if (points.empty()) {
        ForgetStoredFrame();
        ToggleGrayMethod();
        return -115;
    }
    // The corners are published before the size and stability tests, so m_vecCorners holds the
    // current best quad even when the call returns -145 or -202.
    RTGetVecPoints(points);
    if (mode == 7) return RTCloudGeneralProcess(gray, points, mode);
    if (RTIsImgRectSmall(points, mode)) {
        ForgetStoredFrame();
        return -145;
    }
    if (RTCompare(points, mode) < 0) return -202;
    switch (mode) {
        case 0: return RTIDCardProcessEx(gray, points, side);
        case 1:
        case 3:
        case 9: return RTOthersProcess(gray, frame, points, mode, check180);
        case 2: return RTBCProcess(gray, points, mode);
        case 6: return RTDrivingProcess(gray, points);
        case 8: return RTBLProcess(gray, points, mode);
        default: return 0;
    }
}

// ---- Line detection ----

bool CConfirmIDCardCorners::RTDetectSideLine(CRawImage& gray, std::vector<LIINE_INFO>& vertical,
                                             std::vector<LIINE_INFO>& horizontal) {
    // The detector may keep old lines after an early failure.
    vertical.clear();
    horizontal.clear();
    const int ok = m_lineDetector.RTpxDetectCardLineBaseRNFALines(gray, vertical, horizontal);
    return ok != 0 && !vertical.empty() && !horizontal.empty();
}

bool CConfirmIDCardCorners::DetectLinesEDNew(CRawImage& gray, std::vector<LIINE_INFO>& horizontal,
                                             std::vector<LIINE_INFO>& vertical) {
    horizontal.clear();
    vertical.clear();
    CPXLineDetector detector;
    detector.pxDetectLinesBaseEDNew(gray, 0.5, 15, 20, horizontal, vertical);
    return horizontal.size() >= 2 && vertical.size() >= 2;
}

// ---- Text components ----

bool CConfirmIDCardCorners::RTAutoLayout(CRawImage gray, std::vector<tagRECT>& rects) {
    rects.clear();
    CRawImage binary;
    if (!Binarise(gray, binary, 0, 6)) return false;
    std::vector<tagRECT> all;
    Components(binary, all);
    for (const tagRECT& r : all) {
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (w <= 0 || h <= 0) continue;
        const int64_t area = static_cast<int64_t>(w) * h;
        // Keeps character-sized boxes: at least 10 high, area 100 to 2000, neither side four times
        // the other. The divisions are whole-number, so 39 by 10 passes with 3 and 40 by 10 fails
        // with 4.
        if (h > 9 && area > 99 && h / w < 4 && w / h < 4 && area < 2001) rects.push_back(r);
    }
    return !rects.empty();
}

bool CConfirmIDCardCorners::RTAutoLayoutBC(CRawImage gray, std::vector<tagRECT>& rects) {
    rects.clear();
    CRawImage binary;
    if (!Binarise(gray, binary, 0, 10)) return false;
    std::vector<tagRECT> all;
    Components(binary, all);
    for (const tagRECT& r : all) {
        const int64_t w = static_cast<int64_t>(r.right) - r.left, h = static_cast<int64_t>(r.bottom) - r.top;
        // Unlike RTAutoLayout there is no upper area or shape limit, so joined words and larger
        // blocks count too.
        if (h > 9 && w * h > 99) rects.push_back(r);
    }
    return !rects.empty();
}

// ---- Candidate selection ----

bool CConfirmIDCardCorners::RTSelectLines(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                                          std::vector<FOUR_POINTS>& points, int mode,
                                          const std::vector<tagRECT>& rects) {
    points.clear();
    if (vertical.size() < 2 || horizontal.size() < 2) return false;
    RTGetWHRatio(mode);
    // This has to run before the pairing, which relies on ordered end points and on angles given
    // as deviations from the axis. It must run just once per list: a second pass would turn a
    // vertical line's 5 into 85.
    ResetLinePoint(vertical, horizontal);
    // With a stored quad the search narrows to bands around its sides. Mode 9 keeps to the whole
    // frame, since it tolerates corner moves of 200 pixels while the bands reach out only 50.
    if (m_bLastExist && mode != 9) RTSelectFilterLinesEx(vertical, horizontal);
    else RTSelectFilterLines(vertical, horizontal);
    std::vector<FOUR_LIINES> quads;
    RTSelectByParallelLines(vertical, horizontal, quads);
    return RTSelectBestLines(quads, points, mode, rects);
}

// The ratio is later compared with the longer spacing over the shorter. Modes 3, 7 and 9 derive it
// from the card size when both sides are at least 50, so 856 by 540 gives about 1.585; without a
// usable size, and for modes not listed, the ratio check is switched off.
void CConfirmIDCardCorners::RTGetWHRatio(int mode) {
    switch (mode) {
        case 0: m_fWHRatio = 1.585f; break;
        case 1: m_fWHRatio = 1.42f; break;
        case 2: m_fWHRatio = 1.65f; break;
        case 6: m_fWHRatio = 1.43f; break;
        case 3:
        case 7:
        case 9:
            if (m_nCardWidth > 49 && m_nCardHeight > 49)
                m_fWHRatio = static_cast<float>(static_cast<double>(m_nCardWidth) / m_nCardHeight);
            else
                m_bCheckRatio = false;
            break;
        default: m_bCheckRatio = false; break;
    }
}

void CConfirmIDCardCorners::ResetLinePoint(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal) {
    for (LIINE_INFO& l : horizontal) {
        if (l.x1 > l.x2) {
            std::swap(l.x1, l.x2);
            std::swap(l.y1, l.y2);
        }
        // Folds the angle to its deviation from horizontal: 175 gives min(175, 185, 5) = 5. The
        // direction of the lean is lost.
        l.angle = std::min({l.angle, 360 - l.angle, abs(180 - l.angle)});
    }
    for (LIINE_INFO& l : vertical) {
        if (l.y1 > l.y2) {
            std::swap(l.x1, l.x2);
            std::swap(l.y1, l.y2);
        }
        // The same for the vertical axis: 95 and 265 both give 5.
        l.angle = std::min(abs(270 - l.angle), abs(l.angle - 90));
    }
}

void CConfirmIDCardCorners::FilterLinesByLength(std::vector<LIINE_INFO>& vertical,
                                                std::vector<LIINE_INFO>& horizontal) const {
    // An eighth of the shorter image side: 90 pixels in a 1280 by 720 frame.
    const int minLength = std::min(m_nImgWidth, m_nImgHeight) >> 3;
    auto shortLine = [minLength](const LIINE_INFO& l) { return l.length < minLength; };
    vertical.erase(std::remove_if(vertical.begin(), vertical.end(), shortLine), vertical.end());
    horizontal.erase(std::remove_if(horizontal.begin(), horizontal.end(), shortLine), horizontal.end());
}

bool CConfirmIDCardCorners::RTSelectFilterLines(std::vector<LIINE_INFO>& vertical,
                                                std::vector<LIINE_INFO>& horizontal) const {
    if (vertical.size() < 2 || horizontal.size() < 2) return false;
    FilterLinesByLength(vertical, horizontal);
    if (vertical.size() < 2 || horizontal.size() < 2) return false;
    for (std::vector<LIINE_INFO>* list : {&vertical, &horizontal}) {
        for (LIINE_INFO& l : *list) l.score = 2 * l.length;
        std::stable_sort(list->begin(), list->end(), reSort_line_score);
        // Capping each list at 50 lines bounds the pairing at 50 * 49 / 2 = 1225 pairs per
        // direction, which the nested loops then multiply.
        if (list->size() > 50) list->resize(50);
    }
    return true;
}

void CConfirmIDCardCorners::Get4RECT(tagRECT bands[4]) const {
    const tagPOINT lt{m_LTX, m_LTY}, rt{m_RTX, m_RTY}, lb{m_LBX, m_LBY}, rb{m_RBX, m_RBY};
    const tagPOINT ends[4][2] = {{lt, lb}, {rt, rb}, {lt, rt}, {lb, rb}};
    // One band per side in the order left, right, top, bottom: the side's bounding box grown by 50
    // pixels and clamped to the image. A left side from (100, 80) to (90, 400) gives x 40 to 150
    // and y 30 to 450.
    for (int i = 0; i < 4; ++i) {
        const tagPOINT a = ends[i][0], b = ends[i][1];
        bands[i] = tagRECT{std::max(0, std::min(a.x, b.x) - 50), std::max(0, std::min(a.y, b.y) - 50),
                           std::min(m_nImgWidth - 1, std::max(a.x, b.x) + 50),
                           std::min(m_nImgHeight - 1, std::max(a.y, b.y) + 50)};
    }
}

void CConfirmIDCardCorners::GetLinesInRECT(const std::vector<LIINE_INFO>& lines, tagRECT band,
                                           std::vector<LIINE_INFO>& out) {
    auto inside = [&band](int x, int y) { return x >= band.left && x <= band.right && y >= band.top && y <= band.bottom; };
    for (const LIINE_INFO& l : lines)
        if (inside(l.x1, l.y1) && inside(l.x2, l.y2)) out.push_back(l);
}

bool CConfirmIDCardCorners::RTSelectFilterLinesEx(std::vector<LIINE_INFO>& vertical,
                                                  std::vector<LIINE_INFO>& horizontal) const {
    if (vertical.size() < 2 || horizontal.size() < 2) return false;
    FilterLinesByLength(vertical, horizontal);
    if (vertical.size() < 2 || horizontal.size() < 2) return false;
    tagRECT bands[4];
    Get4RECT(bands);
    std::vector<LIINE_INFO> oldVertical, oldHorizontal;
    oldVertical.swap(vertical);
    oldHorizontal.swap(horizontal);
    // Both lists are tested against all four bands, so a line near a corner can be added twice.
    // The copies have no gap between them and therefore do not pair with each other. Too few lines
    // left here is caught by RTSelectByParallelLines.
    for (const tagRECT& band : bands) {
        GetLinesInRECT(oldVertical, band, vertical);
        GetLinesInRECT(oldHorizontal, band, horizontal);
    }
    return true;
}

bool CConfirmIDCardCorners::RTSelectByParallelLines(std::vector<LIINE_INFO>& vertical,
                                                    std::vector<LIINE_INFO>& horizontal,
                                                    std::vector<FOUR_LIINES>& quads) {
    quads.clear();
    if (vertical.size() < 2 || horizontal.size() < 2) return false;
    // CheckClosedRect takes the first line of a pair as left or top, so the order set here decides
    // which side each line becomes.
    std::stable_sort(vertical.begin(), vertical.end(), sort_x);
    std::stable_sort(horizontal.begin(), horizontal.end(), sort_y);
    const bool portrait = m_nImgWidth < m_nImgHeight;
    // Minimum gap between opposite sides: a third of the shorter image side and a fifth of the
    // longer. A 1280 by 720 frame needs 256 across and 240 down, a 720 by 1280 frame 240 and 256.
    const int dx = portrait ? m_nImgWidth / 3 : m_nImgWidth / 5;
    const int dy = portrait ? m_nImgHeight / 5 : m_nImgHeight / 3;
    struct Pair {
        size_t a, b;
    };
    auto pairs = [](const std::vector<LIINE_INFO>& list, int spacing, bool byX) {
        std::vector<Pair> out;
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j) {
                const tagPOINT mi = Mid(list[i]), mj = Mid(list[j]);
                const int64_t gap = byX ? static_cast<int64_t>(mj.x) - mi.x : static_cast<int64_t>(mj.y) - mi.y;
                if (std::llabs(gap) >= spacing && abs(list[i].angle - list[j].angle) < 11) out.push_back(Pair{i, j});
            }
        return out;
    };
    const std::vector<Pair> sides = pairs(vertical, dx, true);
    const std::vector<Pair> levels = pairs(horizontal, dy, false);
    for (const Pair& lr : sides)
        for (const Pair& tb : levels) {
            FOUR_LIINES quad{};
            quad.lines[0] = vertical[lr.a];
            quad.lines[1] = vertical[lr.b];
            quad.lines[2] = horizontal[tb.a];
            quad.lines[3] = horizontal[tb.b];
            quad.valid = RTCheck4LinesValid(quad) ? 1 : 0;
            if (quad.valid && quad.perimeter > 0) quads.push_back(quad);
        }
    return !quads.empty();
}

bool CConfirmIDCardCorners::CheckClosedRect(const FOUR_LIINES& quad, tagPOINT corners[4]) const {
    const LIINE_INFO &left = quad.lines[0], &right = quad.lines[1], &top = quad.lines[2], &bottom = quad.lines[3];
    // Corner order is left top, right top, left bottom, right bottom; RTWarp, RTCompare and the
    // side lengths depend on it.
    tagPOINT p[4] = {GetCrossPoint(P1(left), P2(left), P1(top), P2(top)),
                     GetCrossPoint(P1(right), P2(right), P1(top), P2(top)),
                     GetCrossPoint(P1(left), P2(left), P1(bottom), P2(bottom)),
                     GetCrossPoint(P1(right), P2(right), P1(bottom), P2(bottom))};
    for (tagPOINT q : p)
        if (!CheckPointValid(q)) return false;
    const int64_t t = 5;
    auto le = [](int64_t a, int64_t b) { return a <= b; };
    // A line may stop short of its corners but may pass them by at most 5 pixels: a top line
    // starting at x = 100 accepts a left top corner at x up to 105. This rules out crossings in
    // the middle of a line.
    if (!(le(p[0].x, top.x1 + t) && le(p[0].y, left.y1 + t) && le(top.x2 - t, p[1].x) && le(p[1].y, right.y1 + t) &&
          le(p[2].x, bottom.x1 + t) && le(left.y2 - t, p[2].y) && le(bottom.x2 - t, p[3].x) &&
          le(right.y2 - t, p[3].y)))
        return false;
    for (int i = 0; i < 4; ++i) corners[i] = p[i];
    return true;
}

bool CConfirmIDCardCorners::RTCheckAngle(const tagPOINT p[4]) {
    const int a[4] = {GetLine2LineAngle(p[0], p[1], p[0], p[2]), GetLine2LineAngle(p[0], p[1], p[1], p[3]),
                      GetLine2LineAngle(p[2], p[3], p[0], p[2]), GetLine2LineAngle(p[2], p[3], p[1], p[3])};
    for (int v : a)
        if (v < 70 || v > 110) return false;
    return true;
}

bool CConfirmIDCardCorners::RTCheck4LinesValid(FOUR_LIINES& quad) const {
    tagPOINT p[4];
    if (!CheckClosedRect(quad, p)) return false;
    const int leftSide = pxgetDistance(p[0], p[2]), rightSide = pxgetDistance(p[1], p[3]);
    const int topSide = pxgetDistance(p[0], p[1]), bottomSide = pxgetDistance(p[2], p[3]);
    if (!Balanced(leftSide, rightSide, 1.4f) || !Balanced(topSide, bottomSide, 1.4f)) return false;
    if (!RTCheckAngle(p)) return false;
    // dH is the gap between top and bottom, so the card's height, and dV the gap between left and
    // right, its width. Each must lie between a fifth of the frame's matching side and the whole
    // of it.
    const int dH = PairSpacing(quad.lines[2], quad.lines[3]);
    const int dV = PairSpacing(quad.lines[0], quad.lines[1]);
    if (dV < m_nImgWidth / 5 || dV > m_nImgWidth || dH < m_nImgHeight / 5 || dH > m_nImgHeight) return false;
    const bool landscape = dH <= dV;
    if (m_bCheckRatio) {
        const int hi = std::max(dV, dH), lo = std::min(dV, dH);
        if (lo <= 0) return false;
        // Long over short works for lying and standing cards alike. For mode 0, spacings of 300
        // and 200 give 1.585 - 1.5 = 0.085, within the 0.3 allowed.
        quad.ratioDeviation = fabsf(m_fWHRatio - static_cast<float>(hi) / static_cast<float>(lo));
        if (quad.ratioDeviation > 0.3f) return false;
    }
    quad.perimeter = topSide + leftSide + bottomSide + rightSide;
    quad.lengthSum = quad.lines[0].length + quad.lines[1].length + quad.lines[2].length + quad.lines[3].length;
    for (int i = 0; i < 4; ++i) quad.corners.points[i] = p[i];
    // Equal spacings count as lying. RTWarp and StandingTurn read this flag to decide on the
    // quarter turn.
    quad.corners.flag = landscape ? 1 : 0;
    return true;
}

bool CConfirmIDCardCorners::RTSelectBestLines(std::vector<FOUR_LIINES>& quads, std::vector<FOUR_POINTS>& points,
                                              int mode, const std::vector<tagRECT>& rects) const {
    if (quads.empty()) return false;
    std::vector<FOUR_LIINES> kept;
    for (FOUR_LIINES& q : quads) {
        q.valid = RTCheck4LinesValid(q) ? 1 : 0;
        if (!q.valid || q.perimeter <= 0) continue;
        const double perimeter = q.perimeter;
        // The score rates how much of the outline the lines cover, worth 90 points, plus up to 10
        // for a fitting ratio. Cover of 80 percent with a deviation of 0.03 gives 72 + 9 = 81;
        // without the ratio check, cover is worth 100.
        q.score = m_bCheckRatio
                      ? static_cast<float>(q.lengthSum * 90.0 / perimeter + 10.0 * (1.0 - q.ratioDeviation * 10.0 / 3.0))
                      : static_cast<float>(q.lengthSum * 100.0 / perimeter);
        kept.push_back(q);
    }
    if (kept.empty()) return false;
    points.clear();
    std::stable_sort(kept.begin(), kept.end(), sort_score);
    if (mode == 0 || mode == 8) {
        points.push_back(kept.front().corners);
        return true;
    }
    std::vector<tagPOINT> centres;
    RECT2XYPoint(rects, centres);
    const bool business = mode == 2;
    if (!rects.empty())
        for (FOUR_LIINES& q : kept) {
            if (q.score < 40.0f) continue;
            // Percentage of text box centres inside the quad: 30 of 40 gives 75. Outside mode 2 a
            // share under 50 adds nothing, and quads scoring under 40 on outline get no bonus in
            // any mode.
            const int64_t share = static_cast<int64_t>(GetNumOfInRect(q, centres)) * 100 /
                                  static_cast<int64_t>(rects.size());
            if (business || share >= 50) q.score += static_cast<float>(share);
        }
    std::stable_sort(kept.begin(), kept.end(), sort_score);
    // Outline cover alone ends near 100, so passing 110 in practice takes the text share as well:
    // 70 + 60 passes, 60 + 50 does not. Points may stay empty although the result is true, which
    // is why RTFindCorners tests the list itself.
    const float threshold = business ? 60.0f : 110.0f;
    for (const FOUR_LIINES& q : kept)
        if (q.score > threshold) points.push_back(q.corners);
    return true;
}

// ---- BL corner refinement ----

void CConfirmIDCardCorners::ReSize4Points4BL(std::vector<FOUR_POINTS>& points,
                                             const std::vector<LIINE_INFO>& horizontal,
                                             const std::vector<LIINE_INFO>& vertical) const {
    if (points.empty() || horizontal.empty() || vertical.empty()) return;
    FOUR_POINTS quad = points.front();
    points.clear();
    const tagPOINT* p = quad.points;
    tagPOINT side[4][2] = {{p[0], p[2]}, {p[1], p[3]}, {p[0], p[1]}, {p[2], p[3]}};  // left, right, top, bottom
    const int nearX = m_nImgWidth >> 3, nearY = m_nImgHeight >> 3;
    int bestLeft = 0, bestRight = 10000, bestTop = 0, bestBottom = 10000;
    tagPOINT chosen[4][2] = {};
    bool found[4] = {false, false, false, false};
    for (const LIINE_INFO& l : vertical) {
        const tagPOINT m = Mid(l);
        // Of the lines within an eighth of the frame from the old side, the innermost wins:
        // largest x for the left, smallest for the right. Near a left side at x = 100, midpoints
        // at 104 and 110 leave 110.
        if (pxgetDistancePoint2Line(side[0][0], side[0][1], m) <= nearX && m.x > bestLeft) {
            bestLeft = m.x;
            chosen[0][0] = P1(l), chosen[0][1] = P2(l), found[0] = true;
        }
        if (pxgetDistancePoint2Line(side[1][0], side[1][1], m) <= nearX && m.x < bestRight) {
            bestRight = m.x;
            chosen[1][0] = P1(l), chosen[1][1] = P2(l), found[1] = true;
        }
    }
    for (const LIINE_INFO& l : horizontal) {
        const tagPOINT m = Mid(l);
        if (pxgetDistancePoint2Line(side[2][0], side[2][1], m) <= nearY && m.y > bestTop) {
            bestTop = m.y;
            chosen[2][0] = P1(l), chosen[2][1] = P2(l), found[2] = true;
        }
        if (pxgetDistancePoint2Line(side[3][0], side[3][1], m) <= nearY && m.y < bestBottom) {
            bestBottom = m.y;
            chosen[3][0] = P1(l), chosen[3][1] = P2(l), found[3] = true;
        }
    }
    // The sides are replaced after both loops, so that each distance above was measured to the
    // original quad. A side without a nearby line stays as it was.
    for (int i = 0; i < 4; ++i)
        if (found[i]) side[i][0] = chosen[i][0], side[i][1] = chosen[i][1];
    tagPOINT c[4] = {CPXLineDetector::pxgetCrossPoint(side[0][0], side[0][1], side[2][0], side[2][1]),
                     CPXLineDetector::pxgetCrossPoint(side[1][0], side[1][1], side[2][0], side[2][1]),
                     CPXLineDetector::pxgetCrossPoint(side[0][0], side[0][1], side[3][0], side[3][1]),
                     CPXLineDetector::pxgetCrossPoint(side[1][0], side[1][1], side[3][0], side[3][1])};
    // All or nothing: a single corner that fails CheckPointValid keeps the original four, so old
    // and new corners are not mixed.
    bool inside = true;
    for (tagPOINT q : c) inside = CheckPointValid(q) && inside;
    if (inside)
        for (int i = 0; i < 4; ++i) quad.points[i] = c[i];
    points.push_back(quad);
}

// ---- Small card and stability ----

void CConfirmIDCardCorners::RTGetVecPoints(const std::vector<FOUR_POINTS>& points) {
    m_vecCorners.clear();
    if (points.empty()) return;
    m_vecCorners.assign(points.front().points, points.front().points + 4);
}

bool CConfirmIDCardCorners::RTIsImgRectSmall(const std::vector<FOUR_POINTS>& points, int mode) const {
    if (points.empty()) return false;
    const tagPOINT* p = points.front().points;
    // Height is the mean distance of the two top corners from the bottom edge's line, width that
    // of the two left corners from the right edge's line. Their product approximates the area of a
    // tilted quad.
    const int h1 = pxgetDistancePoint2Line(p[2], p[3], p[0]), h2 = pxgetDistancePoint2Line(p[2], p[3], p[1]);
    const int w1 = pxgetDistancePoint2Line(p[1], p[3], p[0]), w2 = pxgetDistancePoint2Line(p[1], p[3], p[2]);
    const int64_t area = static_cast<int64_t>((h1 + h2) >> 1) * ((w1 + w2) >> 1);
    const int64_t frame = static_cast<int64_t>(m_nImgHeight) * m_nImgWidth;
    const float share = frame > 0 ? static_cast<float>(area) / static_cast<float>(frame) : 0.0f;
    if (mode == 2) return share <= m_fBusCardRatio;
    if (mode == 0) {
        if (h1 + h2 > 569 && w1 + w2 > 895) return false;
        return share <= 0.0f;
    }
    // The remaining modes need more than 15 percent of the frame, 138240 pixels at 1280 by 720.
    return share <= 0.15f;
}

int CConfirmIDCardCorners::RTCompare(const std::vector<FOUR_POINTS>& points, int mode) {
    if (points.empty()) return -202;
    const tagPOINT* p = points.front().points;
    // The stored corners are static like the flag, so they are shared by all objects of the class
    // and kept between calls.
    auto store = [p]() {
        m_LTX = p[0].x, m_LTY = p[0].y, m_RTX = p[1].x, m_RTY = p[1].y;
        m_LBX = p[2].x, m_LBY = p[2].y, m_RBX = p[3].x, m_RBY = p[3].y;
    };
    if (!m_bLastExist) {
        store();
        m_bLastExist = true;
        return -201;
    }
    const tagPOINT last[4] = {{m_LTX, m_LTY}, {m_RTX, m_RTY}, {m_LBX, m_LBY}, {m_RBX, m_RBY}};
    if (RTCompare2RectSimilar(last, p, mode)) {
        // A match uses up the stored quad, so the next result needs two further frames. On a
        // mismatch the new quad replaces the old and the flag stays set, so that the following
        // frame is compared with it.
        m_bLastExist = false;
        return 0;
    }
    store();
    return -202;
}

bool CConfirmIDCardCorners::RTCompare2RectSimilar(const tagPOINT a[4], const tagPOINT b[4], int mode) {
    // Each corner may move by at most this many pixels; one corner beyond it fails the comparison.
    const int tolerance = mode == 9 ? 200 : 20;
    for (int i = 0; i < 4; ++i)
        if (pxgetDistance(a[i], b[i]) > tolerance) return false;
    return true;
}
