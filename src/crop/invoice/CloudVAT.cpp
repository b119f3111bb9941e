/*
 * Locates the ruled frame of a page in an image and returns four corner points in the caller's
 * pixel coordinates. Process brings the image to a working size, derives gray and binary versions,
 * and gathers text lines and straight lines. SelectProcess then picks a left, right, top and
 * bottom line and intersects them. The search is written for a horizontal page; a vertical page
 * goes through the same code with x and y exchanged. The steps share the working image size, the
 * kind, the page orientation and the direction index through members, so their order in Process
 * matters.
 */
#include "crop/invoice/CloudVAT.h"

#include <math.h>

#include <algorithm>

#include "cardfind/AutoLayout.h"
#include "cardfind/DetectDirectNew.h"
#include "crop/ConfirmIDCardCorners.h"
#include "image/geometry/ImageScale.h"
#include "lines/card/PXLineDetector.h"

namespace {

// P1 and P2 mean left and right end for horizontal lines, top and bottom end for vertical ones,
// but only once ReSetLines has ordered the endpoints.
tagPOINT P1(const LIINE_INFO& l) { return tagPOINT{l.x1, l.y1}; }
tagPOINT P2(const LIINE_INFO& l) { return tagPOINT{l.x2, l.y2}; }
tagPOINT Mid(const LIINE_INFO& l) { return tagPOINT{(l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2}; }

int Dist2Line(const LIINE_INFO& l, tagPOINT p) { return CConfirmIDCardCorners::pxgetDistancePoint2Line(P1(l), P2(l), p); }

// Mean of each line's midpoint distance to the other.
int LineDistance(const LIINE_INFO& a, const LIINE_INFO& b) { return (Dist2Line(b, Mid(a)) + Dist2Line(a, Mid(b))) / 2; }

// Exchanges coordinates only, so the stored length stays valid. A vertical line ordered top to
// bottom comes out as a horizontal one ordered left to right, and applying the function twice
// restores the original.
LIINE_INFO Transposed(LIINE_INFO l) {
    std::swap(l.x1, l.y1);
    std::swap(l.x2, l.y2);
    return l;
}

tagRECT Transposed(tagRECT r) { return tagRECT{r.top, r.left, r.bottom, r.right}; }

// Page size and the position of the printed frame inside it, in template units. MapToPaper relies
// on the corner order given for frame.
struct Template {
    int W, H;
    int frame[4][2];  // LT, RT, RB, LB
};

// The first index is 0 for kind 1 and 1 for other kinds; the second is m_nDirect. Odd directions
// have width and height exchanged. The first entry, for example, holds a 2000 by 950 frame on a
// 2390 by 1400 page.
const Template kTemplates[2][4] = {
    {{2390, 1400, {{200, 300}, {2200, 300}, {2200, 1250}, {200, 1250}}},
     {1400, 2390, {{300, 200}, {1250, 200}, {1250, 2200}, {300, 2200}}},
     {2390, 1400, {{200, 150}, {2200, 150}, {2200, 1100}, {200, 1100}}},
     {1400, 2390, {{150, 200}, {1100, 200}, {1100, 2200}, {150, 2200}}}},
    {{2500, 1830, {{200, 350}, {2300, 350}, {2300, 1700}, {200, 1700}}},
     {1830, 2500, {{350, 200}, {1700, 200}, {1700, 2300}, {350, 2300}}},
     {2500, 1830, {{200, 130}, {2300, 130}, {2300, 1480}, {200, 1480}}},
     {1830, 2500, {{130, 200}, {1480, 200}, {1480, 2300}, {130, 2300}}}},
};

}  // namespace

// Returns kind on success and a negative code naming the failed stage: -1 empty or too small, -2
// bit depth, -3 text layout, -4 lines, -5 no frame. An empty image returns before the corners are
// touched; later failures leave them all zero. The points come out as top left, top right, bottom
// left, bottom right of the page after its direction is taken into account.
int CloudVAT::Process(CRawImage& image, int kind, int& x0, int& y0, int& x1, int& y1, int& x2, int& y2, int& x3,
                      int& y3) {
    if (image.IsEmpty()) return -1;
    x0 = y0 = x1 = y1 = x2 = y2 = x3 = y3 = 0;
    m_imgWork = image;
    m_nDirect = 0;
    m_nKind = kind;
    m_bHorizontal = true;
    bool scaled = false;
    float factor = 1.0f;
    if (PreScale(scaled, factor) != 0) return -1;
    CRawImage gray, binary;
    if (PreImg(gray, binary) != 0) return -2;
    std::vector<libIPLayout::TextLineInfo> lines;
    tagRECT text{};
    // AutoLayout takes its image by non-const reference, and binary is still needed for the
    // direction check below, so a separate object is passed. The gray image is handled the same
    // way for DetectLines.
    CRawImage layoutCopy = binary;
    if (AutoLayout(layoutCopy, lines, text) != 0) return -3;
    std::vector<LIINE_INFO> H, V;
    CRawImage lineCopy = gray;
    if (DetectLines(lineCopy, H, V) != 0) return -4;
    CDetectDirectNew judge;
    // Must follow AutoLayout, which sets m_bHorizontal. A result outside 0 to 3 falls back to 0,
    // because m_nDirect indexes the four-entry tables later on.
    const int direct = judge.JudgeDirect2017(gray, binary, m_bHorizontal ? 2 : 3, false, 7);
    m_nDirect = (direct >= 0 && direct <= 3) ? direct : 0;
    int out[8] = {};
    if (!SelectProcess(lines, H, V, text, out)) return -5;
    // Corners were found in the resized image, so dividing by the factor returns them to source
    // pixels: with factor 0.5, x = 600 becomes 1200. Without a resize the factor may still differ
    // from 1 and must not be applied.
    if (scaled && factor > 0.000001f)
        for (int& v : out) v = static_cast<int>(v / factor);
    x0 = out[0], y0 = out[1], x1 = out[2], y1 = out[3], x2 = out[4], y2 = out[5], x3 = out[6], y3 = out[7];
    return kind;
}

// Aims for a long side of 2000 pixels, which keeps the fixed pixel tolerances of the line search
// meaningful. A long side of 4000 gives factor 0.5 and is resized; 1900 gives about 1.05 and is
// left alone. Images with a long side under 401 are refused.
int CloudVAT::PreScale(bool& scaled, float& factor) {
    scaled = false;
    const int L = std::max(m_imgWork.m_nWidth, m_imgWork.m_nHeight);
    if (L < 401) return -1;
    factor = 2000.0f / static_cast<float>(L);
    if (factor <= 0.9f || factor > 1.1f) {
        // Color is reduced to gray before resizing, so PreImg then meets an 8-bit image instead of
        // a 24-bit one.
        if (m_imgWork.m_nBitCount == 24) {
            CRawImage color = m_imgWork;
            color.TrueColorToGray(&m_imgWork, -1);
        }
        CImageScale::ResizeImage(&m_imgWork, factor);
        scaled = true;
    }
    // Taken after any resize, since the length limits and the clamping in MapToPaper work in
    // resized pixels.
    m_nWorkHeight = m_imgWork.m_nHeight;
    m_nWorkWidth = m_imgWork.m_nWidth;
    return 0;
}

int CloudVAT::PreImg(CRawImage& gray, CRawImage& binary) {
    CRawImage work = m_imgWork;
    switch (work.m_nBitCount) {
        case 24: work.TrueColorToGray(&gray, -1); break;
        case 8: gray = work; break;
        // A 1-bit input already is the binary image, so the gray one is derived from it and the
        // thresholding below is skipped.
        case 1:
            binary = work;
            binary.BinToGray(&gray);
            return 0;
        default: return -2;
    }
    CRawImage g = gray;
    g.GrayToBinary(&binary, 6);
    return 0;
}

// Keeps text lines of at least six blocks, requires six such lines, and sets text to the rectangle
// enclosing them all. Also decides m_bHorizontal for the rest of the run.
int CloudVAT::AutoLayout(CRawImage& binary, std::vector<libIPLayout::TextLineInfo>& lines, tagRECT& text) {
    libIPLayout::CAutoLayout layout;
    layout.SetLayoutAtttib(true, true);
    layout.Analyze(binary, tagRECT{1, 1, binary.m_nWidth - 1, binary.m_nHeight - 1}, 300);
    lines.clear();
    int tall = 0;
    for (const libIPLayout::TextLineInfo& l : layout.m_vecTextLines) {
        if (l.m_vecBlocks.size() < 6) continue;
        lines.push_back(l);
        const tagRECT& r = l.m_rcLine;
        if (r.bottom - r.top > r.right - r.left) ++tall;
    }
    if (lines.size() < 6) return -3;
    text = lines[0].m_rcLine;
    for (const libIPLayout::TextLineInfo& l : lines) {
        text.left = std::min(text.left, l.m_rcLine.left);
        text.top = std::min(text.top, l.m_rcLine.top);
        text.right = std::max(text.right, l.m_rcLine.right);
        text.bottom = std::max(text.bottom, l.m_rcLine.bottom);
    }
    // The page counts as vertical only when tall lines are a strict majority. With six lines,
    // three tall ones still give horizontal, four give vertical.
    m_bHorizontal = !(tall > static_cast<int>(lines.size()) - tall);
    return 0;
}

int CloudVAT::DetectLines(CRawImage& gray, std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) {
    CPXLineDetector detector;
    detector.pxDetectLinesBaseEDNew(gray, 0.6, 15, 20, horizontal, vertical);
    // A frame needs two sides in each direction, so fewer lines than that cannot succeed.
    return (horizontal.size() < 2 || vertical.size() < 2) ? -4 : 0;
}

// Orders horizontal lines left to right and vertical lines top to bottom, then recomputes the
// lengths. The later searches read x1, y1 as the left or top end and would compare the wrong ends
// without this.
void CloudVAT::ReSetLines(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) {
    for (LIINE_INFO& l : horizontal)
        if (l.x1 > l.x2) std::swap(l.x1, l.x2), std::swap(l.y1, l.y2);
    for (LIINE_INFO& l : vertical)
        if (l.y1 > l.y2) std::swap(l.x1, l.x2), std::swap(l.y1, l.y2);
    for (std::vector<LIINE_INFO>* list : {&horizontal, &vertical})
        for (LIINE_INFO& l : *list) l.length = CConfirmIDCardCorners::pxgetDistance(P1(l), P2(l));
}

// Finds the left or right frame side as the vertical line that most horizontal lines end at. A
// candidate spans 25 to 75 percent of the height, and a horizontal line counts when its end on the
// wanted side lies within 35 pixels of it. Returns an index into V, or -1 when fewer than two
// lines meet the best candidate.
int CloudVAT::FindSideLineHor(const std::vector<LIINE_INFO>& H, const std::vector<LIINE_INFO>& V, int width,
                              int height, bool right) {
    int best = -1, bestCount = 0;
    for (size_t i = 0; i < V.size(); ++i) {
        const LIINE_INFO& v = V[i];
        if (v.length < 0.25 * height || v.length > 0.75 * height) continue;
        int count = 0;
        for (const LIINE_INFO& h : H) {
            if (h.length < width / 4 || h.length > 0.99 * width) continue;
            if (Dist2Line(v, right ? P2(h) : P1(h)) <= 35) ++count;
        }
        // On equal counts the longer line wins.
        if (count > bestCount || (count == bestCount && best >= 0 && v.length > V[static_cast<size_t>(best)].length)) {
            best = static_cast<int>(i);
            bestCount = count;
        }
    }
    return bestCount >= 2 ? best : -1;
}

// Collects text running across the main reading direction: on a horizontal page, boxes more than
// twice as tall as wide. A box 30 wide and 100 high qualifies, one 60 wide does not.
// ReFindSideLineHor uses these as a hint for a missing side.
void CloudVAT::GetVerTextLine(const std::vector<libIPLayout::TextLineInfo>& lines, bool horizontalPage,
                              std::vector<tagRECT>& cross) {
    cross.clear();
    for (const libIPLayout::TextLineInfo& l : lines) {
        if (l.m_vecBlocks.size() < 3) continue;
        const tagRECT& r = l.m_rcLine;
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (horizontalPage ? h > 2 * w : w > 2 * h) cross.push_back(r);
    }
}

// Fallback for a side that FindSideLineHor missed. It takes the cross-running text box nearest the
// wanted edge of the text area, then the vertical line closest to that box. Returns -1 when no box
// or no near line exists.
int CloudVAT::ReFindSideLineHor(const std::vector<tagRECT>& cross, const std::vector<LIINE_INFO>& V,
                                const LIINE_INFO& other, tagRECT text, bool right) {
    const int tw = text.right - text.left;
    const int edge = right ? text.right : text.left;
    int bestGap = 10000;
    const tagRECT* chosen = nullptr;
    for (const tagRECT& r : cross) {
        // The box must lie within the vertical span of the side already found, and its center
        // within a quarter of the text width from the edge.
        if (r.top < other.y1 || r.bottom > other.y2) continue;
        const int cx = (r.left + r.right) / 2;
        if (abs(cx - edge) > tw / 4) continue;
        if (abs(cx - edge) < bestGap) {
            bestGap = abs(cx - edge);
            chosen = &r;
        }
    }
    if (!chosen) return -1;
    int best = -1, smallest = 0;
    for (size_t i = 0; i < V.size(); ++i) {
        const int vl = std::min(V[i].x1, V[i].x2), vr = std::max(V[i].x1, V[i].x2);
        // Horizontal gap between line and box: the joint extent minus both widths, negative when
        // they overlap. A line at x 100 to 104 and a box at 150 to 180 give 80 - 4 - 30 = 46. A
        // gap of up to 100 is accepted.
        const int gap = (std::max(vr, chosen->right) - std::min(vl, chosen->left)) - (vr - vl) -
                        (chosen->right - chosen->left);
        if (best < 0 || gap < smallest) {
            best = static_cast<int>(i);
            smallest = gap;
        }
    }
    return (best >= 0 && smallest < 101) ? best : -1;
}

// Chooses the pair of horizontal lines that best closes the frame between the given sides. The
// mean side distance times ratio gives the expected height: 1800 at ratio 0.5 gives 900, so pairs
// 810 to 1080 apart qualify. Returns false, with top and bottom at -1, if no pair touches a
// vertical line's end.
bool CloudVAT::FindTopBotLineHor(const std::vector<LIINE_INFO>& H, const std::vector<LIINE_INFO>& V,
                                 const LIINE_INFO& left, const LIINE_INFO& right, float ratio, int& top,
                                 int& bottom) {
    const int D = (Dist2Line(right, Mid(left)) + Dist2Line(left, Mid(right))) / 2;
    const int H0 = static_cast<int>(D * ratio);
    // Kinds without a frame ratio have no frame height to look for.
    if (H0 <= 0) return false;
    bool trustLeft = false, trustRight = false;
    if (H0 > 1) {
        const double eL = fabs(static_cast<double>(left.length - H0)) / H0;
        const double eR = fabs(static_cast<double>(right.length - H0)) / H0;
        // A side whose length is within 10 percent of the expected height is taken as a full frame
        // side, and its ends then restrict the pairs. At most one side is trusted: the closer
        // match, or the left on a tie.
        if (std::min(eL, eR) < 0.1) (eR < eL ? trustRight : trustLeft) = true;
    }
    int bestScore = 0;
    top = bottom = -1;
    for (size_t i = 0; i < H.size(); ++i) {
        const LIINE_INFO& a = H[i];
        if (a.length < D / 3 || a.length > D + 50) continue;
        // Only later lines are tried as the bottom, so H must arrive sorted from top to bottom.
        for (size_t j = i + 1; j < H.size(); ++j) {
            const LIINE_INFO& b = H[j];
            if (b.length < D / 3 || b.length > D + 50) continue;
            // The top line may sit up to 15 percent of the height above the trusted side's upper
            // end but only 20 pixels below it; the bottom line mirrors this. The end of each line
            // facing the trusted side is compared.
            if (trustLeft && (a.y1 < left.y1 - 0.15 * H0 || a.y1 > left.y1 + 20 || b.y1 < left.y2 - 20 ||
                              b.y1 > left.y2 + 0.15 * H0))
                continue;
            if (trustRight && (a.y2 < right.y1 - 0.15 * H0 || a.y2 > right.y1 + 20 || b.y2 < right.y2 - 20 ||
                               b.y2 > right.y2 + 0.15 * H0))
                continue;
            const int d = LineDistance(a, b);
            if (d < 0.9 * H0 || d > 1.2 * H0) continue;
            int score = 0;
            // One point for each vertical line whose top end meets an end of the upper line, and
            // one for each whose bottom end meets an end of the lower line, within 35 pixels. On
            // equal scores the earlier pair stays.
            for (const LIINE_INFO& v : V) {
                const tagPOINT t = P1(v), u = P2(v);
                if (Dist2Line(a, t) <= 35 && (CConfirmIDCardCorners::pxgetDistance(t, P1(a)) <= 35 ||
                                              CConfirmIDCardCorners::pxgetDistance(t, P2(a)) <= 35))
                    ++score;
                if (Dist2Line(b, u) <= 35 && (CConfirmIDCardCorners::pxgetDistance(u, P1(b)) <= 35 ||
                                              CConfirmIDCardCorners::pxgetDistance(u, P2(b)) <= 35))
                    ++score;
            }
            if (score > bestScore) {
                bestScore = score;
                top = static_cast<int>(i);
                bottom = static_cast<int>(j);
            }
        }
    }
    return bestScore > 0;
}

// Intersects the lines through a, b and c, d, extended beyond their endpoints, by solving two
// equations of the form a1*x + b1*y = c1. For y = 100 and x = 50 the determinant is nonzero and
// the result is (50, 100). Parallel lines give (-1, -1). The added 0.5 rounds nonnegative
// coordinates to the nearest pixel.
tagPOINT CloudVAT::GetCrossPoint(tagPOINT a, tagPOINT b, tagPOINT c, tagPOINT d) {
    const double a1 = static_cast<double>(b.y) - a.y, b1 = static_cast<double>(a.x) - b.x;
    const double c1 = a1 * a.x + b1 * a.y;
    const double a2 = static_cast<double>(d.y) - c.y, b2 = static_cast<double>(c.x) - d.x;
    const double c2 = a2 * c.x + b2 * c.y;
    const double det = a1 * b2 - a2 * b1;
    if (fabs(det) <= 0.000001) return tagPOINT{-1, -1};
    const double x = (b2 * c1 - b1 * c2) / det + 0.5, y = (a1 * c2 - a2 * c1) / det + 0.5;
    // Beyond the int range there is no pixel to name.
    if (!(x > -2147483649.0 && x < 2147483648.0 && y > -2147483649.0 && y < 2147483648.0)) return tagPOINT{-1, -1};
    return tagPOINT{static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

// Extends frame corners to page corners. It solves the perspective transform from the template
// frame to the found frame, then sends the template's page corners through it. If a kind 1,
// direction 0 frame is found at (100, 150) to (1100, 625), the scale is 0.5 and the page spans (0,
// 0) to (1195, 700) before clamping. c is written only at the end, so each early return leaves it
// unchanged.
void CloudVAT::MapToPaper(int kind, tagPOINT c[4]) const {
    if (m_nDirect < 0 || m_nDirect > 3) return;
    const Template& t = kTemplates[kind == 1 ? 0 : 1][m_nDirect];
    double src[4][2], dst[4][2];
    // c is ordered left top, right top, left bottom, right bottom, while the templates go round
    // the frame, so the last two are exchanged here and again when writing back.
    const tagPOINT found[4] = {c[0], c[1], c[3], c[2]};  // LT, RT, RB, LB
    for (int i = 0; i < 4; ++i) {
        src[i][0] = t.frame[i][0], src[i][1] = t.frame[i][1];
        dst[i][0] = found[i].x, dst[i][1] = found[i].y;
    }
    double M[3][3];
    if (CConfirmIDCardCorners::pxgetPerspectiveTransformEx(src, dst, M) != 0) return;
    const double page[4][2] = {{0, 0}, {static_cast<double>(t.W), 0}, {static_cast<double>(t.W), static_cast<double>(t.H)},
                               {0, static_cast<double>(t.H)}};
    tagPOINT mapped[4];
    for (int i = 0; i < 4; ++i) {
        float u = 0, v = 0;
        // A refused point keeps the frame corners, as a failed solve does.
        if (!CConfirmIDCardCorners::transformPoint(page[i][0], page[i][1], u, v, M)) return;
        // Converting a float outside the int32_t range is undefined, and the negated test also
        // catches NaN.
        if (!(u > -2147483648.0f && u < 2147483648.0f && v > -2147483648.0f && v < 2147483648.0f)) return;
        mapped[i] = tagPOINT{static_cast<int32_t>(u), static_cast<int32_t>(v)};
    }
    // mapped: LT, RT, RB, LB.
    mapped[0].x = std::max(0, mapped[0].x), mapped[3].x = std::max(0, mapped[3].x);
    mapped[0].y = std::max(0, mapped[0].y), mapped[1].y = std::max(0, mapped[1].y);
    mapped[1].x = std::min(m_nWorkWidth - 1, mapped[1].x), mapped[2].x = std::min(m_nWorkWidth - 1, mapped[2].x);
    mapped[2].y = std::min(m_nWorkHeight - 1, mapped[2].y), mapped[3].y = std::min(m_nWorkHeight - 1, mapped[3].y);
    c[0] = mapped[0], c[1] = mapped[1], c[2] = mapped[3], c[3] = mapped[2];
}

// Fills frame with left, right, top, bottom. For a vertical page the lines, text, w and h arrive
// already transposed, and the names refer to that transposed view. A single missing side is
// recovered from cross-running text; with both missing there is no reference side, so the search
// fails.
bool CloudVAT::FindFrame(const std::vector<libIPLayout::TextLineInfo>& lines, std::vector<LIINE_INFO>& H,
                         std::vector<LIINE_INFO>& V, tagRECT text, int w, int h, bool horizontalPage,
                         LIINE_INFO frame[4]) const {
    int left = FindSideLineHor(H, V, w, h, false);
    int right = FindSideLineHor(H, V, w, h, true);
    if (left < 0 && right < 0) return false;
    if (left < 0 || right < 0) {
        std::vector<tagRECT> cross;
        GetVerTextLine(lines, horizontalPage, cross);
        // The text lines themselves still hold untransposed rectangles, so the selected ones are
        // converted here to match V and text.
        if (!horizontalPage)
            for (tagRECT& r : cross) r = Transposed(r);
        if (left < 0) left = ReFindSideLineHor(cross, V, V[static_cast<size_t>(right)], text, false);
        else right = ReFindSideLineHor(cross, V, V[static_cast<size_t>(left)], text, true);
        if (left < 0 || right < 0) return false;
    }
    int top = -1, bottom = -1;
    if (!FindTopBotLineHor(H, V, V[static_cast<size_t>(left)], V[static_cast<size_t>(right)], FrameRatio(m_nKind), top,
                           bottom))
        return false;
    frame[0] = V[static_cast<size_t>(left)];
    frame[1] = V[static_cast<size_t>(right)];
    frame[2] = H[static_cast<size_t>(top)];
    frame[3] = H[static_cast<size_t>(bottom)];
    return true;
}

int CloudVAT::SelectProcess(const std::vector<libIPLayout::TextLineInfo>& lines, std::vector<LIINE_INFO>& horizontal,
                            std::vector<LIINE_INFO>& vertical, tagRECT text, int out[8]) {
    for (int i = 0; i < 8; ++i) out[i] = 0;
    // Endpoints and lengths must be settled before the frame search. The sorted sequence carries
    // over into the transposed lists, where vertical lines take the role of horizontal ones.
    ReSetLines(horizontal, vertical);
    std::sort(horizontal.begin(), horizontal.end(), sort_y);
    std::sort(vertical.begin(), vertical.end(), sort_x);
    LIINE_INFO frame[4];  // left, right, top, bottom
    if (m_bHorizontal) {
        if (!FindFrame(lines, horizontal, vertical, text, m_nWorkWidth, m_nWorkHeight, true, frame)) return 0;
    } else {
        // The vertical page is the horizontal search with x and y exchanged.
        std::vector<LIINE_INFO> H, V;
        for (const LIINE_INFO& l : vertical) H.push_back(Transposed(l));
        for (const LIINE_INFO& l : horizontal) V.push_back(Transposed(l));
        LIINE_INFO t[4];
        if (!FindFrame(lines, H, V, Transposed(text), m_nWorkHeight, m_nWorkWidth, false, t)) return 0;
        // Exchanging x and y turns the left and right of the transposed view into top and bottom
        // of the image, and its top and bottom into left and right.
        frame[2] = Transposed(t[0]);
        frame[3] = Transposed(t[1]);
        frame[0] = Transposed(t[2]);
        frame[1] = Transposed(t[3]);
    }
    // Corners in image position: left top, right top, left bottom, right bottom.
    tagPOINT c[4] = {GetCrossPoint(P1(frame[2]), P2(frame[2]), P1(frame[0]), P2(frame[0])),
                     GetCrossPoint(P1(frame[2]), P2(frame[2]), P1(frame[1]), P2(frame[1])),
                     GetCrossPoint(P1(frame[3]), P2(frame[3]), P1(frame[0]), P2(frame[0])),
                     GetCrossPoint(P1(frame[3]), P2(frame[3]), P1(frame[1]), P2(frame[1]))};
    if (m_nKind == 1) Get4CornersVat(c);
    else if (m_nKind == 4) Get4CornersJDC(c);
    // Reorders image corners into the page's own reading order. For direction 1 the page's left
    // top is the image's left bottom, c[2], and its right top is the image's left top, c[0];
    // direction 2 is a half turn.
    static const int order[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
    const int* o = order[m_nDirect];
    for (int i = 0; i < 4; ++i) out[2 * i] = c[o[i]].x, out[2 * i + 1] = c[o[i]].y;
    return 1;
}
