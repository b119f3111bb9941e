// Side lines searched in narrow strips around a card estimate, one line
// chosen per side by a per-kind score, and the crop they give.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "crop/still/CloudGeneral.h"
#include "lines/card/PXLineDetector.h"
#include "lines/core/LineMath.h"

namespace {

tagPOINT P1(const LIINE_INFO& l) { return tagPOINT{l.x1, l.y1}; }
tagPOINT P2(const LIINE_INFO& l) { return tagPOINT{l.x2, l.y2}; }
int MidX(const LIINE_INFO& l) { return (l.x1 + l.x2) >> 1; }
int MidY(const LIINE_INFO& l) { return (l.y1 + l.y2) >> 1; }

constexpr int kUnscored = -100000;

// Lines from the back of the list towards its front, up to and including
// the first one longer than limit (the ones further out are dropped).
void KeepInnerFromBack(std::vector<LIINE_INFO>& list, double limit, bool dropTilted) {
    std::vector<LIINE_INFO> kept;
    // The i-- > 0 form walks an unsigned index down to 0 without wrapping. The result is in
    // reversed order: lengths 300, 250, 40 with limit 200 become 40, 250, and the 300 is dropped.
    for (size_t i = list.size(); i-- > 0;) {
        // Tilted lines are skipped before the length test, so a long tilted one cannot end the
        // walk early.
        if (dropTilted && std::abs(list[i].angle) > 8) continue;
        kept.push_back(list[i]);
        if (list[i].length > limit) break;
    }
    list.swap(kept);
}

// The mirror of the walk above, keeping the list order: lengths 40, 250, 300 with limit 200 leave
// 40, 250. If no line exceeds the limit, the whole list stays.
void KeepInnerFromFront(std::vector<LIINE_INFO>& list, double limit) {
    std::vector<LIINE_INFO> kept;
    for (const LIINE_INFO& l : list) {
        kept.push_back(l);
        if (l.length > limit) break;
    }
    list.swap(kept);
}

// The best-scored line first; false when no line was scored.
bool Choose(std::vector<LIINE_INFO>& list, bool scored) {
    // The flag is needed because the list may hold lines that all failed their tests; its front
    // would then be an unscored line. Callers read element 0 only after a true result.
    if (!scored) return false;
    std::stable_sort(list.begin(), list.end(), CCloudGeneral::sort_singlescore);
    return true;
}

}  // namespace

// Searches the whole image, 8-bit only, and normalises what it finds through ResetLinePoint. The
// strip search below does not, so its angles arrive as the detectors give them.
int CCloudGeneral::DetectSideLine(CRawImage& image, std::vector<LIINE_INFO>& verLines,
                                  std::vector<LIINE_INFO>& horLines, float zoom) {
    verLines.clear();
    horLines.clear();
    if (image.IsEmpty() || image.m_nBitCount != 8) return 0;
    CRawImage copy(image);
    CPXLineDetector detector;
    detector.pxlsdFrameLineForCG(copy.m_lpRows, copy.m_nWidth, copy.m_nHeight, zoom, horLines, verLines);
    if (verLines.empty() && horLines.empty()) return 0;
    ResetLinePoint(verLines, horLines);
    return 1;
}

// Searches one strip and returns its lines in full-image coordinates. which selects upright lines
// (0) or level lines (1), and mode 2 adds a second, edge-based detector to the first.
int CCloudGeneral::DetectSideLineSimple(CRawImage& image, tagRECT strip, std::vector<LIINE_INFO>& lines, float zoom,
                                        int which, int mode) {
    if (image.IsEmpty()) return 0;
    lines.clear();
    // Cut into a copy of its own: a strip the clamping leaves empty or
    // inverted is refused instead of searching the whole image.
    CRawImage piece;
    if (!image.Crop(&piece, strip) || piece.IsEmpty()) return 0;
    // The piece starts at the clamped corner, so the offset is clamped the same way: strip.left =
    // -12 means column 0 and offset 0.
    const int offX = std::max(0, strip.left), offY = std::max(0, strip.top);
    std::vector<LIINE_INFO> hor, ver;
    CPXLineDetector detector;
    if (piece.m_nBitCount == 8)
        detector.pxlsdFrameLineForCG(piece.m_lpRows, piece.m_nWidth, piece.m_nHeight, zoom, hor, ver);
    if (mode == 2) {
        std::vector<LIINE_INFO> edH, edV;
        CPXLineDetector edges;
        // A failing edge search ends the call with lines empty, even if the first detector had
        // found some.
        if (!edges.pxDetectLinesBaseED4ID(piece, zoom, 15, 20, edH, edV)) return 0;
        hor.insert(hor.end(), edH.begin(), edH.end());
        ver.insert(ver.end(), edV.begin(), edV.end());
    }
    // Detectors report positions within the piece. In a strip starting at x = 90, a line end at 7
    // becomes 97.
    for (std::vector<LIINE_INFO>* list : {&hor, &ver})
        for (LIINE_INFO& l : *list) {
            l.x1 += offX, l.x2 += offX;
            l.y1 += offY, l.y2 += offY;
        }
    // Lines of the other direction are discarded. Any other value of which returns 0.
    if (which == 0) lines.swap(ver);
    else if (which == 1) lines.swap(hor);
    else return 0;
    return lines.empty() ? 0 : 1;
}

// Searches one strip along each edge of the estimate and returns 1 whatever was found, so callers
// have to look at the lists themselves.
int CCloudGeneral::DetectCardStrips(tagRECT e, CRawImage& gray, float zoom, bool deepBottom,
                                    std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom,
                                    std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right) {
    const int W = m_nWorkWidth, H = m_nWorkHeight;
    // The margins are an eighth of the estimate. An estimate spanning x 140 to 940 and y 200 to
    // 700 gives f = 100 and h = 62: the top strip covers y 138 to 293, the left strip x 40 to 240
    // and the right strip x 880 to 1040, before clamping to the image.
    const int f = (e.right - e.left) >> 3, h = (e.bottom - e.top) >> 3;
    int x0 = e.left - f;
    if (x0 <= 0) x0 = 1;
    const int x1 = std::min(W - 1, e.right + f);
    // The deep variant reaches half a margin further down: for that estimate, to y = 793 instead
    // of 762.
    const int bottomEnd = deepBottom ? static_cast<int>(e.bottom + 1.5 * h) : e.bottom + h;
    int y0 = e.top - h;
    if (y0 <= 0) y0 = 1;
    const int y1 = std::min(H - 1, bottomEnd);
    DetectSideLineSimple(gray, tagRECT{x0, std::max(0, e.top - h), x1, std::min(H - 1, static_cast<int>(e.top + 1.5 * h))},
                         top, zoom, 1, 2);
    DetectSideLineSimple(gray, tagRECT{x0, std::max(0, e.bottom - h), x1, std::min(H - 1, bottomEnd)}, bottom, zoom, 1,
                         2);
    DetectSideLineSimple(gray, tagRECT{std::max(0, e.left - f), y0, std::min(W - 1, e.left + f), y1}, left, zoom, 0,
                         2);
    DetectSideLineSimple(gray,
                         tagRECT{std::max(0, static_cast<int>(e.right - 0.6 * f)), y0, std::min(W - 1, e.right + f), y1},
                         right, zoom, 0, 2);
    // Both filters expect unfolded angles and the argument order left, right, top, bottom, which
    // differs from this method's own parameters.
    if (m_bDeskewed) {
        FiltRoteLine(gray, left, right, top, bottom);
        FiltBigAngleLine(left, right, top, bottom);
    }
    return 1;
}

int CCloudGeneral::DetectLineIDCard(tagRECT estimate, CRawImage& gray, float zoom, std::vector<LIINE_INFO>& top,
                                    std::vector<LIINE_INFO>& bottom, std::vector<LIINE_INFO>& left,
                                    std::vector<LIINE_INFO>& right) {
    return DetectCardStrips(estimate, gray, zoom, false, top, bottom, left, right);
}

// Differs from DetectLineIDCard in the deeper bottom strip alone.
int CCloudGeneral::DetectLineTemporaryIDCard(tagRECT estimate, CRawImage& gray, float zoom,
                                             std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom,
                                             std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right) {
    return DetectCardStrips(estimate, gray, zoom, true, top, bottom, left, right);
}

// Takes its lists as left, right, top, bottom, while the card versions take top and bottom first.
// Mode 1 leaves out the edge-based detector.
int CCloudGeneral::DetectLinePassport(tagRECT& page, int /*mrzLines*/, CRawImage& gray, float zoom,
                                      std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                      std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom) {
    const int W = m_nWorkWidth, H = m_nWorkHeight;
    // For a page 400 high f is 50, so the top strip runs from 50 pixels above the page edge to 150
    // below it.
    const int f = (page.bottom - page.top) >> 3, l = (page.right - page.left) >> 3;
    const int xl = std::max(1, page.left - l), xr = std::min(W - 1, page.right + l);
    DetectSideLineSimple(gray, tagRECT{xl, std::max(0, page.top - f), xr, std::min(H - 1, page.top + 3 * f)}, top, zoom,
                         1, 1);
    // The bottom is tried close to the page first. If nothing turns up, the strip is extended
    // downwards by one more margin.
    if (!DetectSideLineSimple(gray, tagRECT{xl, std::max(0, page.bottom - f), xr, std::min(H - 1, page.bottom + f)},
                              bottom, zoom, 1, 1))
        DetectSideLineSimple(gray, tagRECT{xl, std::max(0, page.bottom - f), xr, std::min(H - 1, page.bottom + 2 * f)},
                             bottom, zoom, 1, 1);
    const int yb = std::min(H - 1, page.bottom + f);
    // The side strips start at the page top without a margin above it and stay 3 pixels clear of
    // the image edges.
    DetectSideLineSimple(gray, tagRECT{std::max(3, page.left - l), page.top, std::min(W - 3, page.left + l), yb}, left,
                         zoom, 0, 1);
    DetectSideLineSimple(gray, tagRECT{std::max(3, page.right - l), page.top, std::min(W - 3, page.right + l), yb},
                         right, zoom, 0, 1);
    FiltRoteLine(gray, left, right, top, bottom);
    FiltBigAngleLine(left, right, top, bottom);
    // Tested after the filters, so a side whose lines were all filtered out counts as missing.
    // Unlike DetectCardStrips, success here requires a line on all four sides.
    return !left.empty() && !right.empty() && !top.empty() && !bottom.empty() ? 1 : 0;
}

// Scores the lines of each side, picks one per side and appends one image to crops: a
// perspective-corrected one when all four sides are found, otherwise a plain rectangle that falls
// back on the estimate for the missing sides. The side most useful for the kind is judged by the
// text baseline, and the side opposite is chosen last, once the others show whether the card lies
// straight.
int CCloudGeneral::SelectCardLines(CardKind kind, tagRECT e, std::vector<LIINE_INFO>& left,
                                   std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& top,
                                   std::vector<LIINE_INFO>& bottom, std::vector<CRawImage>& crops, bool useKeyLine) {
    const int W = m_nWorkWidth, H = m_nWorkHeight;
    const int cw = e.right - e.left, ch = e.bottom - e.top;
    tagRECT K{0, 0, 0, 0};
    LIINE_INFO baseline{};
    // Fewer than two key-line boxes leave keyLine false although useKeyLine is true. The baseline
    // tests are then replaced by plain tilt limits, while the m_nBottomLineMinY test further down
    // stays off.
    const bool keyLine = useKeyLine && GetIDRectAndLine(K, baseline) != 0;
    // The limits below compare abs(angle) as a tilt from the side's axis, so the folding must come
    // first.
    reCheck4LAngle(left, false);
    reCheck4LAngle(right, false);
    reCheck4LAngle(top, true);
    reCheck4LAngle(bottom, true);
    // A right side must not cut off the baseline's end. Without a baseline the value is 0 and no
    // limit applies to a right line.
    const int xMinRight = keyLine ? std::min(W - 1, baseline.x2) : 0;
    for (std::vector<LIINE_INFO>* list : {&left, &right, &top, &bottom})
        for (LIINE_INFO& l : *list) l.score = kUnscored;

    bool foundL = false, foundR = false, foundT = false, foundB = false;
    const bool licence =
        kind == CardKind::kLicence || kind == CardKind::kHouseholdRegister || kind == CardKind::kJPDLCard;
    if (!licence) {
        // Bottom first, in the given order.
        const bool temporary = kind == CardKind::kTemporaryID;
        const double below = K.bottom + 3.0 * m_fCharHeight;
        for (LIINE_INFO& l : bottom) {
            if (!keyLine) {
                // With a baseline, a bottom line must be within 4 degrees of it, have an end at or
                // below the text, not lie wholly more than three character heights under it, and
                // not cross it. With K.bottom = 600 and a character height of 20, a line with both
                // ends past 660 is too far down.
                if (std::abs(l.angle) >= 5) continue;
            } else if (!(std::abs(baseline.angle - l.angle) < 4 && (l.y1 >= K.bottom || l.y2 >= K.bottom) &&
                         !(l.y1 > below && l.y2 > below) && CheckBotLineValid(baseline, l))) {
                continue;
            }
            if (l.length < (temporary ? cw / 5 : cw / 4)) continue;
            if (!useKeyLine && MidY(l) < m_nBottomLineMinY) continue;
            l.score = temporary ? l.length - 4 * std::abs(MidY(l) - e.bottom)
                                : 2 * l.length - 3 * std::abs(MidY(l) - e.bottom);
            foundB = true;
        }
        std::stable_sort(left.begin(), left.end(), sort_x);
        // Lines further out than the first one longer than 60 percent of the card height are
        // dropped, so something behind the card cannot win by length.
        KeepInnerFromBack(left, 0.6 * ch, false);
        for (LIINE_INFO& l : left) {
            if (std::abs(l.angle) >= 16) continue;
            if (keyLine && !CheckBotLineValid(baseline, l)) continue;
            if (l.length < ch / 4) continue;
            l.score = l.length - 2 * std::abs(MidX(l) - e.left);
            foundL = true;
        }
        std::stable_sort(right.begin(), right.end(), sort_x);
        KeepInnerFromFront(right, 0.8 * ch);
        for (LIINE_INFO& l : right) {
            if (std::abs(l.angle) >= 16) continue;
            if (keyLine && (!CheckBotLineValid(baseline, l) || MidX(l) < xMinRight)) continue;
            if (l.length < ch / 4) continue;
            l.score = l.length - 2 * std::abs(MidX(l) - e.right);
            foundR = true;
        }
        // These three have to be chosen before straight is worked out, because it reads element 0
        // of each list. Its found flags are tested first, so an empty list is not indexed.
        foundB = Choose(bottom, foundB);
        foundL = Choose(left, foundL);
        foundR = Choose(right, foundR);
        const bool straight = foundL && foundR && foundB && std::abs(left[0].angle) < 5 &&
                              std::abs(right[0].angle) < 5 && std::abs(bottom[0].angle) < 4;
        std::stable_sort(top.begin(), top.end(), sort_y);
        KeepInnerFromBack(top, 0.6 * cw, straight);
        for (LIINE_INFO& l : top) {
            if (std::abs(l.angle) >= 9 || l.length < cw / 6) continue;
            l.score = straight ? 1000 - std::abs(l.y1 - e.top) : l.length - 6 * std::abs(l.y1 - e.top);
            foundT = true;
        }
        foundT = Choose(top, foundT);
        if (temporary && foundB) {
            LIINE_INFO& b = bottom[0];
            const int d = std::abs(MidY(b) - e.bottom);
            // Moves a bottom line that lies slightly too high down onto the estimate, keeping its
            // slope. With e.bottom = 700 and ch = 520 the limit is 40, so a midpoint at 680 is
            // shifted by 20 to 700.
            if (b.y1 <= e.bottom && b.y2 <= e.bottom && d <= ch / 13) b.y1 += d, b.y2 += d;
        }
    } else {
        // Licences key on the top side.
        const double above = K.top - (kind == CardKind::kJPDLCard ? 10.0 : 2.0) * m_fCharHeight;
        for (LIINE_INFO& l : top) {
            if (!keyLine) {
                if (std::abs(l.angle) >= 15) continue;
            } else if (!(std::abs(baseline.angle - l.angle) < 4 && (l.y1 <= K.top || l.y2 <= K.top) &&
                         (l.y1 >= above || l.y2 >= above) && CheckBotLineValid(baseline, l))) {
                continue;
            }
            // A top line longer than the estimate is refused, as it probably belongs to something
            // other than the card.
            if (l.length < cw / 4 || l.length > cw) continue;
            l.score = 2 * l.length - 3 * std::abs(MidY(l) - e.top);
            foundT = true;
        }
        std::stable_sort(left.begin(), left.end(), sort_x);
        for (LIINE_INFO& l : left) {
            if (std::abs(l.angle) >= 16 || l.length < ch / 4 || l.length > ch) continue;
            l.score = l.length - 2 * std::abs(MidX(l) - e.left);
            foundL = true;
        }
        std::stable_sort(right.begin(), right.end(), sort_x);
        for (LIINE_INFO& l : right) {
            if (std::abs(l.angle) >= 16 || (keyLine && MidX(l) < xMinRight) || l.length < ch / 4) continue;
            l.score = l.length - 2 * std::abs(MidX(l) - e.right);
            foundR = true;
        }
        foundT = Choose(top, foundT);
        foundL = Choose(left, foundL);
        foundR = Choose(right, foundR);
        const bool straight = foundL && foundT && foundR && std::abs(left[0].angle) < 5 &&
                              std::abs(right[0].angle) < 5 && std::abs(top[0].angle) < 4;
        std::stable_sort(bottom.begin(), bottom.end(), sort_y);
        if (straight)
            bottom.erase(std::remove_if(bottom.begin(), bottom.end(),
                                        [](const LIINE_INFO& l) { return std::abs(l.angle) >= 5; }),
                         bottom.end());
        for (LIINE_INFO& l : bottom) {
            if (std::abs(l.angle) >= 16 || l.length < cw / 4) continue;
            // Here the bottom must roughly match the card width: for cw = 800, longer than 640 and
            // at most 960.
            if (kind == CardKind::kJPDLCard && (!(l.length > 0.8 * cw) || l.length > 1.2 * cw)) continue;
            // The farther end counts, so tilt costs points: ends at 690 and 705 against 700 give
            // 10.
            const int d = std::max(std::abs(l.y1 - e.bottom), std::abs(l.y2 - e.bottom));
            l.score = straight ? 1000 - d : l.length - 6 * d;
            foundB = true;
        }
        foundB = Choose(bottom, foundB);
    }

    // Lines are in working-image coordinates while the crop is cut from m_imgSrc. At a scale of
    // 0.5, x = 100 becomes 200.
    const float scale = m_fScale;
    // A scale near zero sends coordinates beyond the int range: saturate.
    auto toSource = [scale](int v) { return pxlines::TruncToInt(static_cast<float>(v) / scale); };
    if (foundL && foundR && foundT && foundB) {
        // The sides are extended to their crossings, so the detected pieces need not touch at the
        // corners.
        tagPOINT lt = GetCrossPoint(P1(left[0]), P2(left[0]), P1(top[0]), P2(top[0]));
        tagPOINT rt = GetCrossPoint(P1(right[0]), P2(right[0]), P1(top[0]), P2(top[0]));
        tagPOINT lb = GetCrossPoint(P1(left[0]), P2(left[0]), P1(bottom[0]), P2(bottom[0]));
        tagPOINT rb = GetCrossPoint(P1(right[0]), P2(right[0]), P1(bottom[0]), P2(bottom[0]));
        // Each corner clamped on its outer sides only.
        lt.x = std::max(0, lt.x), lt.y = std::max(0, lt.y);
        rt.x = std::min(W - 1, rt.x), rt.y = std::max(0, rt.y);
        lb.x = std::max(0, lb.x), lb.y = std::min(H - 1, lb.y);
        rb.x = std::min(W - 1, rb.x), rb.y = std::min(H - 1, rb.y);
        CRawImage crop;
        // Corners go in as left top, right top, left bottom, right bottom, and the result takes
        // the target size.
        m_imgSrc.PerspectiveTransform(&crop, toSource(lt.x), toSource(lt.y), toSource(rt.x), toSource(rt.y),
                                      toSource(lb.x), toSource(lb.y), toSource(rb.x), toSource(rb.y), m_nDstWidth,
                                      m_nDstHeight);
        if (crop.IsEmpty()) return 0;
        crops.push_back(crop);
        return 1;
    }
    // The outermost end of a found line is used so that a slanted side is not clipped: ends at 95
    // and 102 give 95.
    int cl = foundL ? std::min(left[0].x1, left[0].x2) : e.left;
    int cr = foundR ? std::max(right[0].x1, right[0].x2) : e.right;
    // Keeps the baseline's end inside the crop even when the estimate stops short of it.
    cr = std::max(cr, xMinRight);
    int ct = foundT ? std::min(top[0].y1, top[0].y2) : e.top;
    int cb = foundB ? std::max(bottom[0].y1, bottom[0].y2) : e.bottom;
    CRawImage crop;
    m_imgSrc.Crop(&crop, tagRECT{toSource(cl), toSource(ct), toSource(cr), toSource(cb)});
    // The household-register and second licence kinds keep an empty crop.
    if (kind == CardKind::kLicence && crop.IsEmpty()) return 0;
    crops.push_back(crop);
    return 1;
}

int CCloudGeneral::SelectLineIDCard(tagRECT estimate, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                    std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom,
                                    std::vector<CRawImage>& crops, bool useKeyLine) {
    return SelectCardLines(CardKind::kIDCard, estimate, left, right, top, bottom, crops, useKeyLine);
}

int CCloudGeneral::SelectLineTemporaryIDCard(tagRECT estimate, std::vector<LIINE_INFO>& left,
                                             std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& top,
                                             std::vector<LIINE_INFO>& bottom, std::vector<CRawImage>& crops,
                                             bool useKeyLine) {
    return SelectCardLines(CardKind::kTemporaryID, estimate, left, right, top, bottom, crops, useKeyLine);
}

// Uses the branch that keys on the top side, and is the wrapper that returns 0 when the fallback
// crop is empty.
int CCloudGeneral::SelectLineDVCard(tagRECT estimate, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                    std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom,
                                    std::vector<CRawImage>& crops, bool useKeyLine) {
    return SelectCardLines(CardKind::kLicence, estimate, left, right, top, bottom, crops, useKeyLine);
}
