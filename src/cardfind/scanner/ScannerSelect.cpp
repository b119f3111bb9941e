// Border selection on a scanned page: line normalisation, the integral
// image, the large-page test, the text region, the device-kind-3 line
// clean-up and the two-line direction check.
#include <math.h>

#include <algorithm>
#include <cstdlib>

#include "cardfind/AutoLayout.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/autocrop/AutoCropGeometry.h"
#include "cardfind/scanner/ScannerSupport.h"

using namespace pxscanner;
using libIPLayout::TextLineInfo;

// Chooses the search by card type. The typed searches need a positive type and both card sides
// above 50; otherwise the general ProdSelectRectEx runs. A type above 3 returns 0, with the two
// flags below already changed.
int CAutoCrop::ProdGetDstRect(CRawImage& gray, CRawImage& binary, std::vector<LIINE_INFO>& hor,
                              std::vector<LIINE_INFO>& ver, tagRECT& rect) {
    if (!gray.HasPixels() || !binary.HasPixels() || (hor.empty() && ver.empty())) return 0;
    if (m_nProdCardType <= 0 || m_nProdCardWidth <= 50 || m_nProdCardHeight <= 50)
        return ProdSelectRectEx(gray, binary, hor, ver, rect);
    m_bProdJudgeDirect = false;
    m_bProdTypedCard = true;
    switch (m_nProdCardType) {
        case 1: return ProdSelectMilitaryRect(gray, binary, hor, ver, rect);
        case 2: return ProdSelectPoliceRect(gray, binary, hor, ver, rect);
        case 3: return ProdSelectHouseholdRegisterRect(gray, rect);
        default: return 0;
    }
}

// Differences are taken in double because int coordinates could overflow. The result is truncated,
// so 5.83 becomes 5. 2147483520 is the largest float below 2^31; from there on INT32_MAX replaces
// a cast that could leave the int range.
int CAutoCrop::wtgetDistance(tagPOINT a, tagPOINT b) {
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const float d = sqrtf(static_cast<float>(dx * dx + dy * dy));
    return d >= 2147483520.0f ? INT32_MAX : static_cast<int>(d);
}

// Measures to the endless line through a and b, not to the segment. For a (0,0), b (4,3) and p
// (4,8), num is -12 + 32 = 20 and len is 5, which gives 4. Two equal points take the vertical
// case, so len is above zero below.
int CAutoCrop::wtgetDistancePoint2Line(tagPOINT& a, tagPOINT& b, tagPOINT& p) {
    if (a.x == b.x) return SatInt(fabs(static_cast<double>(p.x) - a.x));
    if (a.y == b.y) return SatInt(fabs(static_cast<double>(p.y) - a.y));
    const double num = (static_cast<double>(b.y) - a.y) * (static_cast<double>(a.x) - p.x) +
                       (static_cast<double>(b.x) - a.x) * (static_cast<double>(p.y) - a.y);
    const double len = sqrt((static_cast<double>(b.x) - a.x) * (static_cast<double>(b.x) - a.x) +
                            (static_cast<double>(b.y) - a.y) * (static_cast<double>(b.y) - a.y));
    return SatInt(fabs(num) / len);
}

// y is negated because image rows grow downward, which makes angles run counter-clockwise. A line
// from (0,0) to (10,10) gives -45, stored as 315. The result is a whole degree from 0 to 359.
int CAutoCrop::CalAngle(LIINE_INFO& line) {
    double deg = atan2(-(static_cast<double>(line.y2) - line.y1), static_cast<double>(line.x2) - line.x1) * 180.0 / kPi;
    if (deg < 0) deg += 360.0;
    int a = static_cast<int>(deg);
    if (a >= 360) a -= 360;
    line.angle = a;
    return a;
}

// Turns raw angles into deviations from the axis, orders the ends left to right or top to bottom,
// and refreshes length; the pair searches rely on this order. 355 becomes -5 for a horizontal line
// and 95 becomes 5 for a vertical one. Run it once per set of lines: a second pass would turn that
// 5 into 85.
void CAutoCrop::ProdReSetLines(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver) {
    for (LIINE_INFO& l : hor) {
        const int a = l.angle;
        if (a <= 10) l.angle = a;
        else if (a >= 170 && a <= 190) l.angle = a - 180;
        else if (a >= 350 && a <= 360) l.angle = a - 360;
        else l.angle = std::min(std::min(a, 360 - a), std::abs(180 - a));
        if (l.x1 > l.x2) std::swap(l.x1, l.x2), std::swap(l.y1, l.y2);
        l.length = wtgetDistance(P1(l), P2(l));
    }
    for (LIINE_INFO& l : ver) {
        const int a = l.angle;
        if (a >= 80 && a <= 100) l.angle = a - 90;
        else if (a >= 260 && a <= 280) l.angle = a - 270;
        else l.angle = std::min(std::abs(270 - a), std::abs(a - 90));
        if (l.y1 > l.y2) std::swap(l.x1, l.x2), std::swap(l.y1, l.y2);
        l.length = wtgetDistance(P1(l), P2(l));
    }
}

void CAutoCrop::ProdGetIntegralImage(const CRawImage& gray, unsigned int** rows) {
    if (!rows || !gray.HasPixels() || gray.m_nBitCount != 8) return;
    ComputeIntegral(gray, rows);
}

// Judges the page by two upper and two lower brightness probes. large is in and out: with both
// upper probes at 65 or more it keeps the caller's value, with one darker it becomes false, and
// with both darker it becomes true only if the lower probes are bright and nearly equal.
void CAutoCrop::ProdCheckIsBigCard(CRawImage& gray, CRawImage& binary, unsigned int** rows, bool& large) {
    (void)binary;
    if (!rows || !gray.HasPixels()) return;
    const int w = gray.m_nWidth, h = gray.m_nHeight;
    auto mean = [&](double x0, double x1, double y0, double y1, double nominal) {
        const uint32_t sum = BlockSum(rows, w, h, static_cast<int>(x0 * w), static_cast<int>(y0 * h),
                                      static_cast<int>(x1 * w), static_cast<int>(y1 * h));
        return nominal > 0 ? sum / nominal - 2 : 0.0;
    };
    const double upper = 0.26 * h * (0.05 * w), lower = 0.26 * h * (0.10 * w);
    const double m1 = mean(0.10, 0.15, 0.10, 0.36, upper), m2 = mean(0.85, 0.90, 0.10, 0.36, upper);
    const double m3 = mean(0.10, 0.20, 0.64, 0.90, lower), m4 = mean(0.80, 0.90, 0.64, 0.90, lower);
    if (m1 < 65 || m2 < 65) large = false;
    double ratio;
    // A zero mean is handled apart to avoid dividing by it. Otherwise 100 against 90 gives 1.11
    // and meets the limit of 1.2 below, while 110 against 90 gives 1.22 and misses it.
    if (m4 == 0) ratio = fabs(m3) > 50 ? 1.6 : 0.0;
    else if (m3 == 0) ratio = fabs(m4) > 50 ? 1.6 : 0.0;
    else ratio = fabs(std::max(m3, m4) / std::min(m3, m4));
    if (m3 > 85 && m4 > 85 && ratio < 1.2 && m1 < 65 && m2 < 65) {
        large = true;
        m_bProdConfirmed = false;
    }
}

namespace {

// The metrics are sums that grow over the object's life: they wrap rather
// than overflow.
void AddMetric(int32_t& metric, int v) {
    metric = static_cast<int32_t>(static_cast<uint32_t>(metric) + static_cast<uint32_t>(v));
}

// A line of exactly three boxes whose sizes differ too much.
bool UnevenThree(const TextLineInfo& line) {
    int hMin = INT32_MAX, hMax = INT32_MIN, wMin = INT32_MAX, wMax = INT32_MIN;
    int64_t aMin = INT64_MAX, aMax = INT64_MIN;
    for (const tagRECT& b : line.m_vecBlocks) {
        const int w = b.right - b.left, h = b.bottom - b.top;
        hMin = std::min(hMin, h), hMax = std::max(hMax, h);
        wMin = std::min(wMin, w), wMax = std::max(wMax, w);
        const int64_t a = static_cast<int64_t>(w) * h;
        aMin = std::min(aMin, a), aMax = std::max(aMax, a);
    }
    // Uneven needs a spread in height or width and one in area. Extremes of 20 by 20 and 25 by 30
    // exceed the height limit, 30 against 28.6, but 750 is under twice 400, so they count as even.
    const bool shape = hMax > hMin / 0.7 || wMax > 2.5 * wMin;
    return shape && aMax > 2 * aMin;
}

}  // namespace

// Joins text lines from the layout analysis into one region and stores them in m_vecTextLine,
// which ProdCheck3MRZ reads later. At least four lines of two or more boxes must exist; the region
// then takes those with three or more that agree with the main direction.
int CAutoCrop::ProdGetRect(CRawImage binary, libIPLayout::CAutoLayout& layout, tagRECT& textRect,
                           bool& horizontal) {
    if (!binary.HasPixels()) return 0;
    m_vecTextLine.clear();
    layout.SetLayoutAtttib(true, true);
    const int w = binary.m_nWidth, h = binary.m_nHeight;
    if (w - 1 <= 1 || h - 1 <= 1 || !binary.Is1Bit()) return 0;
    layout.Analyze(binary, pxautocrop::Rect(1, 1, w - 1, h - 1), 300);
    // These point into layout.m_vecTextLines, so that list must not change while they are in use.
    std::vector<const TextLineInfo*> lines;
    for (const TextLineInfo& line : layout.m_vecTextLines) {
        if (line.m_vecBlocks.size() < 2) continue;
        AddMetric(m_nTextLineHeight, pxautocrop::Height(line.m_rcLine));
        AddMetric(m_nTextLineWidth, pxautocrop::Width(line.m_rcLine));
        lines.push_back(&line);
    }
    if (lines.size() < 4) return 0;
    int horVotes = 0, verVotes = 0;
    for (const TextLineInfo* line : lines) {
        if (line->m_vecBlocks.size() < 4) continue;
        if (pxautocrop::Width(line->m_rcLine) > pxautocrop::Height(line->m_rcLine)) ++horVotes;
        else ++verVotes;
    }
    // Lines of four or more boxes vote; a tie, even without votes, counts as horizontal.
    horizontal = horVotes >= verVotes;
    bool any = false;
    tagRECT u = pxautocrop::Rect(0, 0, 0, 0);
    for (const TextLineInfo* line : lines) {
        const int lw = pxautocrop::Width(line->m_rcLine), lh = pxautocrop::Height(line->m_rcLine);
        const bool agrees = lw == lh || (horizontal ? lw > lh : lh > lw);
        const size_t n = line->m_vecBlocks.size();
        if (!agrees || n < 3 || (n == 3 && UnevenThree(*line))) continue;
        m_vecTextLine.push_back(*line);
        u = any ? pxautocrop::Union(u, line->m_rcLine) : line->m_rcLine;
        any = true;
    }
    if (!any) return 0;
    u.left = std::max(u.left, 0);
    u.top = std::max(u.top, 0);
    u.right = std::min(u.right, w - 1);
    u.bottom = std::min(u.bottom, h - 1);
    if (u.right <= u.left || u.bottom <= u.top) return 0;
    // textRect is set before the size test, so it can hold a region even when 0 is returned.
    textRect = u;
    const int rw = pxautocrop::Width(u), rh = pxautocrop::Height(u);
    // The minimum size depends on the device kind. For 1000 by 1400 pixels and horizontal text,
    // kind 3 asks for 166 by 233 and the others for 200 by 280.
    if (m_nDeviceKind == 3) {
        if (horizontal) return rw >= w / 6 && rh >= h / 6 ? 1 : 0;
        return rw >= w / 10 && static_cast<int64_t>(rh) * 10 >= 3 * static_cast<int64_t>(h) ? 1 : 0;
    }
    return rw >= w / 5 && rh >= h / 5 ? 1 : 0;
}

// Horizontal lines are judged by Cy alone and vertical ones by Cx alone, so a line beside the text
// goes too if it shares its rows. Values exactly on the region's edge stay.
void CAutoCrop::RemoveLineInRC(CRawImage& gray, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                               tagRECT textRect) {
    (void)gray;
    hor.erase(std::remove_if(hor.begin(), hor.end(),
                             [&](const LIINE_INFO& l) { return Cy(l) > textRect.top && Cy(l) < textRect.bottom; }),
              hor.end());
    ver.erase(std::remove_if(ver.begin(), ver.end(),
                             [&](const LIINE_INFO& l) { return Cx(l) > textRect.left && Cx(l) < textRect.right; }),
              ver.end());
}

// Reduces the lines to likely borders in four steps: vertical lines outside the text columns,
// nearly level horizontal lines, merging of line pieces, and removal of lines close to the text
// top.
void CAutoCrop::RemoveAndMergeFR(CRawImage& gray, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                 tagRECT& textRect) {
    const int wg = gray.m_nWidth;
    // ProdReSetLines left deviations in angle; the tests below need 0 to 359 again.
    for (LIINE_INFO& l : hor) CalAngle(l);
    for (LIINE_INFO& l : ver) CalAngle(l);

    std::vector<LIINE_INFO> left, right;
    for (const LIINE_INFO& l : ver) {
        if (Cx(l) < textRect.left) left.push_back(l);
        else if (Cx(l) > textRect.right) right.push_back(l);
    }
    auto dropWhile = [](std::vector<LIINE_INFO>& list, auto outside) {
        // The loop stops at one line, so a side whose lines all lie in the outer margin keeps one.
        // At a width of 1000 the margins are Cx below 20 and above 980.
        for (size_t i = 0; i < list.size() && list.size() >= 2;) {
            if (outside(list[i])) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            else ++i;
        }
    };
    dropWhile(left, [wg](const LIINE_INFO& l) { return Cx(l) < wg / 50; });
    dropWhile(right, [wg](const LIINE_INFO& l) { return static_cast<int64_t>(Cx(l)) > static_cast<int64_t>(wg) * 98 / 100; });
    // With no line on either side of the text, ver stays as it was.
    if (!left.empty() || !right.empty()) {
        ver = left;
        ver.insert(ver.end(), right.begin(), right.end());
    }

    std::vector<LIINE_INFO> kept;
    for (LIINE_INFO l : hor) {
        if (l.angle > 270) l.angle -= 360;
        if (l.angle > 180) l.angle -= 180;
        if (std::abs(l.angle) < 5) kept.push_back(l);
    }
    hor.swap(kept);

    auto reduced = [](int a) { return a > 270 ? a - 360 : a; };
    for (size_t i = 0; i < hor.size(); ++i) {
        for (size_t j = i + 1; j < hor.size();) {
            LIINE_INFO& a = hor[i];
            const LIINE_INFO& b = hor[j];
            // The gap between two pieces may reach their mean length, 400 for lengths of 300 and
            // 500. Beyond that, the three distances of b from a may add up to 14 and the angles
            // must differ by less than 5.
            const double half = (static_cast<double>(a.length) + b.length) / 2.0;
            const int64_t aL = std::min(a.x1, a.x2), aR = std::max(a.x1, a.x2);
            const int64_t bL = std::min(b.x1, b.x2), bR = std::max(b.x1, b.x2);
            bool skip = bL - aR > half || aL - bR > half;
            if (!skip) {
                tagPOINT pa = P1(a), pb = P2(a);
                tagPOINT c{Cx(b), Cy(b)}, e1 = P1(b), e2 = P2(b);
                const int64_t d = static_cast<int64_t>(wtgetDistancePoint2Line(pa, pb, c)) +
                                  wtgetDistancePoint2Line(pa, pb, e1) + wtgetDistancePoint2Line(pa, pb, e2);
                skip = d > 14 || std::abs(reduced(a.angle) - reduced(b.angle)) >= 5;
            }
            if (skip) {
                ++j;
                continue;
            }
            // Ends ordered left to right by the normalisation.
            if (b.x1 < a.x1) a.x1 = b.x1, a.y1 = b.y1;
            if (b.x2 > a.x2) a.x2 = b.x2, a.y2 = b.y2;
            a.length = wtgetDistance(P1(a), P2(a));
            // The next line moves into slot j, so j stays and the lengthened line is compared with
            // it.
            hor.erase(hor.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }

    std::vector<LIINE_INFO> out;
    for (size_t i = 0; i < hor.size(); ++i) {
        const LIINE_INFO& l = hor[i];
        const int64_t d = Abs64(static_cast<int64_t>(l.y1) - textRect.top);
        if (d <= 10) continue;
        // The first and last lines of the list are exempt from the second test. At a width of
        // 1000, an inner line of length 250 lying 30 rows from the text top goes, while the same
        // line in first place stays.
        const bool inner = i != 0 && i + 1 != hor.size();
        if (inner && l.length < 0.3 * wg && d <= 40) continue;
        out.push_back(l);
    }
    hor.swap(out);
}

// Drops the outer line that stands apart from the other two. With heights of 20 and gaps of 10 and
// 60, the limit is 40 and the third line goes. Two narrow or two wide gaps keep all three, and the
// result is 1 then too.
int CAutoCrop::ProdCheck3Valid(std::vector<TextLineInfo>& lines) {
    if (lines.size() != 3) return 0;
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TextLineInfo& a, const TextLineInfo& b) { return a.m_rcLine.top < b.m_rcLine.top; });
    const tagRECT& r0 = lines[0].m_rcLine;
    const tagRECT& r1 = lines[1].m_rcLine;
    const tagRECT& r2 = lines[2].m_rcLine;
    const int64_t gap01 = static_cast<int64_t>(r1.top) - r0.bottom, gap12 = static_cast<int64_t>(r2.top) - r1.bottom;
    const int64_t h0 = pxautocrop::Height(r0), h1 = pxautocrop::Height(r1);
    if (gap01 < 2 * h0 && gap12 >= 2 * h1) lines.erase(lines.begin() + 2);
    else if (gap01 >= 2 * h0 && gap12 < 2 * h1) lines.erase(lines.begin());
    return 1;
}

// Sets m_nProdDirect from two or three lines of 20 to 35 boxes among those ProdGetRect stored. In
// a wide rect, lines below its middle give 0, otherwise 2; in a tall one, lines right of the
// middle give 1, otherwise 3.
int CAutoCrop::ProdCheck3MRZ(tagRECT& rect) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0 || m_vecTextLine.size() <= 3) return 0;
    std::vector<TextLineInfo> lines;
    for (const TextLineInfo& line : m_vecTextLine)
        if (line.m_vecBlocks.size() >= 20 && line.m_vecBlocks.size() <= 35) lines.push_back(line);
    if (lines.size() != 2 && lines.size() != 3) return 0;
    if (lines.size() == 3) ProdCheck3Valid(lines);
    tagRECT u = lines[0].m_rcLine;
    for (const TextLineInfo& line : lines) u = pxautocrop::Union(u, line.m_rcLine);
    if (w > h) m_nProdDirect = pxautocrop::CentreY(rect) < pxautocrop::CentreY(u) ? 0 : 2;
    else m_nProdDirect = pxautocrop::CentreX(rect) < pxautocrop::CentreX(u) ? 1 : 3;
    m_bProdJudgeDirect = false;
    return 1;
}

// Runs the general search in a fixed order: ProdReSetLines comes first because later steps need
// ordered ends, and the page and text tests then decide between the large-page search and the line
// searches.
int CAutoCrop::ProdSelectRectEx(CRawImage& gray, CRawImage& binary, std::vector<LIINE_INFO>& hor,
                                std::vector<LIINE_INFO>& ver, tagRECT& rect) {
    ProdReSetLines(hor, ver);
    IntegralImage integral(gray);
    unsigned int** rows = integral.Rows();
    if (!rows) return 0;
    bool large = true;
    ProdCheckIsBigCard(gray, binary, rows, large);

    libIPLayout::CAutoLayout layout;
    tagRECT textRect = pxautocrop::Rect(0, 0, 0, 0);
    bool horizontal = true;
    const bool hasText = ProdGetRect(binary, layout, textRect, horizontal) != 0;

    if (m_nDeviceKind == 3 && hasText && !large &&
        static_cast<double>(pxautocrop::Area(textRect)) < 0.35 * gray.m_nWidth * gray.m_nHeight)
        RemoveLineInRC(gray, hor, ver, textRect);
    // A large page needs a text region at least 70 percent as wide as the page, 700 of 1000
    // pixels; an empty region therefore clears large.
    if (large && static_cast<int64_t>(pxautocrop::Width(textRect)) * 10 < static_cast<int64_t>(binary.m_nWidth) * 7)
        large = false;

    if (large) {
        // The search works on a copy, so rect keeps its value when the page is rejected.
        tagRECT page = rect;
        const int r = ProdGetPassPortRC(binary, layout, hor, ver, gray.m_nHeight, gray.m_nWidth, horizontal, page);
        if (r == 2) {
            m_nProdDirect = 2;
            m_bProdConfirmed = false;
        } else if (r != 1) {
            large = false;
        }
        if (large) {
            m_bProdTypedCard = true;
            rect = page;
        }
    }
    // large may have been cleared just above, so this is a separate test and not an else.
    if (!large) {
        if (m_nDeviceKind == 3 && hasText) RemoveAndMergeFR(gray, hor, ver, textRect);
        bool found = false;
        // Kinds other than 3 try the four-line candidates first and turn to ProdSelectRect when
        // these bring nothing.
        if (m_nDeviceKind != 3) {
            std::vector<FOUR_LIINES> candidates;
            if (ProdSelectByLinesEx(hor, ver, candidates))
                found = ProdGetBestRectEx(rect, gray, candidates, rows, layout) != 0;
        }
        if (!found && !ProdSelectRect(gray, rows, hor, ver, textRect, horizontal, hasText, rect)) return 0;
    }
    // The direction check compares the stored text lines with the final rect, so it comes last.
    if (m_bProdJudgeDirect && hasText) ProdCheck3MRZ(rect);
    return 1;
}
