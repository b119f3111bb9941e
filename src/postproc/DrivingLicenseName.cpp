/*
 * Cleans up the recognised characters of a licence's name and class fields, working in place on
 * the first unit of the given field. For a name, CNameCH checks the field first, then characters
 * cut into pieces are joined again, and finally faint, doubtful characters from the third place on
 * are removed. The name steps keep the characters and their located boxes in step by index, but
 * only when both lists have the same length at the start. The class field is handled on its own by
 * matching against the permitted letters and digits.
 */
#include "postproc/DrivingLicenseName.h"

#include <algorithm>

#include "locate/LocateChar.h"
#include "postproc/CharText.h"
#include "postproc/NameCH.h"

namespace libPelvarodinex {

namespace {

constexpr uint16_t kYi = 0x4E00;  // 一

// The first unit of the field, or null.
CRecogUnit* FirstUnit(std::vector<COutPutResult>& fields, int position) {
    if (position < 0 || static_cast<size_t>(position) >= fields.size()) return nullptr;
    std::vector<CRecogUnit>& units = fields[static_cast<size_t>(position)].vecRecogUnit;
    return units.empty() ? nullptr : &units[0];
}

tagRECT Union(const std::vector<tagRECT>& rects, size_t first, size_t last) {
    tagRECT u = rects[first];
    for (size_t i = first + 1; i <= last; ++i) {
        u.left = std::min(u.left, rects[i].left);
        u.top = std::min(u.top, rects[i].top);
        u.right = std::max(u.right, rects[i].right);
        u.bottom = std::max(u.bottom, rects[i].bottom);
    }
    return u;
}

// Keeps the horizontal strokes that sit at the middle of the line.
void DropStrayStrokes(std::vector<OCR_RESULT>& chars, std::vector<tagRECT>& rects) {
    const bool withRects = rects.size() == chars.size();
    std::vector<OCR_RESULT> kept;
    std::vector<tagRECT> keptRects;
    int64_t heights = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        const OCR_RESULT& c = chars[i];
        bool keep = true;
        if (c.wCode[0] == kYi) {
            // The mark should be a flat stroke, so one taller than the mean height of the
            // characters kept so far is dropped.
            if (!kept.empty() && RectHeight(c.rc) > heights / static_cast<int64_t>(kept.size())) {
                keep = false;
            } else if (!kept.empty() || i + 1 < chars.size()) {
                // The neighbour that gives the line's middle is the last kept character, or the
                // next one when nothing is kept yet. With a neighbour from 10 to 50 the middle is
                // 30: a stroke from 28 to 33 stays, one from 44 to 48 goes.
                const tagRECT& ref = kept.empty() ? chars[i + 1].rc : kept.back().rc;
                const int mid = (ref.top + ref.bottom) / 2;
                keep = c.rc.top <= mid + 2 && c.rc.bottom >= mid - 2;
            }
        }
        if (!keep) continue;
        kept.push_back(c);
        heights += RectHeight(c.rc);
        if (withRects) keptRects.push_back(rects[i]);
    }
    chars.swap(kept);
    if (withRects) rects.swap(keptRects);
}

}  // namespace

void CDrivingLicenseProcessor::ProcessName(CIDCardTemplate& card, std::vector<COutPutResult>& fields, int position) {
    if (!FirstUnit(fields, position)) return;
    CNameCH name;
    name.CheckName(fields[static_cast<size_t>(position)], false);
    mergeOversegment(card, fields, position);
    postprocessName(card, fields, position);
}

void CDrivingLicenseProcessor::mergeOversegment(CIDCardTemplate&, std::vector<COutPutResult>& fields, int position) {
    CRecogUnit* unit = FirstUnit(fields, position);
    if (!unit) return;
    CRecogInfo& record = unit->recogInfo;
    std::vector<OCR_RESULT>& chars = record.vecResult;
    std::vector<tagRECT>& rects = record.locateInfo.vecLocateRect;
    const int n = static_cast<int>(chars.size());
    if (n < 2) return;

    std::vector<int> w(static_cast<size_t>(n)), h(static_cast<size_t>(n)), margin(static_cast<size_t>(n)),
        gap(static_cast<size_t>(n));
    int64_t widthSum = 0, gapSum = 0;
    for (int i = 0; i < n; ++i) {
        const tagRECT& r = chars[static_cast<size_t>(i)].rc;
        w[i] = RectWidth(r);
        h[i] = RectHeight(r);
        margin[i] = CharMargin(chars[static_cast<size_t>(i)]);
        // The last character has no right neighbour; 1000 makes its gap count as wide, and it is
        // left out of gapSum.
        gap[i] = i + 1 < n ? SaturatedSpan(r.right, chars[static_cast<size_t>(i) + 1].rc.left) : 1000;
        if (w[i] >= 0) widthSum += w[i];
        if (i + 1 < n && gap[i] >= 0) gapSum += gap[i];
    }
    const int A = static_cast<int>(widthSum / n);
    const int P = static_cast<int>(gapSum / std::max(n - 1, 1));
    int r = 0;
    int64_t regularWidths = 0, S = 0;
    for (int i = 0; i < n; ++i) {
        // Picks the characters that look whole: at least average width and gap, and a clear lead
        // of the best code over the second. Two or more of them give the width A2 against which
        // the pieces are measured.
        if (w[i] < A || gap[i] < P || margin[i] <= 20) continue;
        ++r;
        regularWidths += w[i];
        S += i + 1 < n ? gap[i] : gap[i - 1];
    }

    if (n > 2) {
        const bool regular = r >= 2;
        const int A2 = regular ? static_cast<int>(regularWidths / r) : 0;
        const int64_t T = regular ? (P + S) / 2 : 0;
        const bool canMerge = rects.size() == chars.size();
        std::vector<OCR_RESULT> out;
        std::vector<tagRECT> outRects;
        CLocateChar locate;
        for (int i = 0; i < n;) {
            // e is the last character of the group that starts at i; while it equals i, nothing is
            // merged.
            int e = i;
            bool alone;
            if (regular)
                alone = w[i] >= A || gap[i] >= T || i == n - 1;
            else
                alone = (gap[i] >= 3 && w[i] > 30) || (gap[i] >= 1 && w[i] >= A) ||
                        (margin[i] > 40 && w[i] > 30 && w[i] >= A) ||
                        (gap[i] >= 1 && margin[i] > 20 && h[i] > 30 && w[i] > h[i]) || i == n - 1;
            if (!alone) {
                const tagRECT& ri = chars[static_cast<size_t>(i)].rc;
                for (int j = i + 1; j < n; ++j) {
                    const tagRECT& rj = chars[static_cast<size_t>(j)].rc;
                    if (regular) {
                        // E is how far the span from i to j exceeds a regular width. With A2 = 36
                        // the tolerance is 6, so a span of 43 is too wide and the group ends
                        // before j; if j is i + 1, character i stays alone.
                        const int64_t E = int64_t{rj.right} - ri.left - A2;
                        const int64_t F = j == n - 1 ? 0 : gap[j] - S;
                        if (E > A2 / 6) {
                            e = j - 1;
                            break;
                        }
                        if ((E >= -A2 / 6 && -S / 3 <= F && F <= S / 3) || gap[j] > T || j == n - 1) {
                            e = j;
                            break;
                        }
                    } else {
                        // Without a regular width the shape decides: a span 45 wide and 30 high
                        // has ratio 1.5, above 1.4, so j is left out. The height is raised to at
                        // least 1 to avoid dividing by zero.
                        const int64_t bw = int64_t{rj.right} - ri.left;
                        const int64_t bh = int64_t{std::max(ri.bottom, rj.bottom)} - std::min(ri.top, rj.top);
                        if (static_cast<double>(bw) / static_cast<double>(std::max<int64_t>(bh, 1)) > 1.4) {
                            e = j - 1;
                            break;
                        }
                        if (gap[j] >= 3 || j == n - 1) {
                            e = j;
                            break;
                        }
                    }
                }
            }
            OCR_RESULT merged{};
            bool done = false;
            if (e > i && canMerge) {
                // The joined box goes into a copy, so a refused merge leaves the record's own
                // boxes as they were.
                CRecogInfo copy = record;
                copy.locateInfo.vecLocateRect[static_cast<size_t>(i)] =
                    Union(rects, static_cast<size_t>(i), static_cast<size_t>(e));
                KERNALINDEX choice;
                choice.nKernalIndex = choice.nCharRatioIndex = choice.nConfidence = -1;
                done = locate.GetCharKernal(copy, i, choice, merged) == 0;
            }
            if (done) {
                // The result is shifted by the unit's position to match the other characters,
                // while located boxes stay relative to the unit. With rcPosition.left = 100, a
                // left edge of 20 becomes 120 in the character and 20 again in its box.
                merged.rc.left = SaturatedSum(merged.rc.left, record.rcPosition.left);
                merged.rc.right = SaturatedSum(merged.rc.right, record.rcPosition.left);
                merged.rc.top = SaturatedSum(merged.rc.top, record.rcPosition.top);
                merged.rc.bottom = SaturatedSum(merged.rc.bottom, record.rcPosition.top);
                out.push_back(merged);
                // The located box follows the merged character.
                outRects.push_back({std::max(0, SaturatedSpan(record.rcPosition.left, merged.rc.left)),
                                    std::max(0, SaturatedSpan(record.rcPosition.top, merged.rc.top)),
                                    std::max(0, SaturatedSpan(record.rcPosition.left, merged.rc.right)),
                                    std::max(0, SaturatedSpan(record.rcPosition.top, merged.rc.bottom))});
                i = e + 1;
                continue;
            }
            // Alone, or a merge the kernel refused: characters i..e stay.
            for (int k = i; k <= e; ++k) {
                out.push_back(chars[static_cast<size_t>(k)]);
                if (canMerge) outRects.push_back(rects[static_cast<size_t>(k)]);
            }
            i = e + 1;
        }
        // The lists are swapped only after the loop, because w, gap and the copies of record all
        // go by the original indices.
        chars.swap(out);
        if (canMerge) rects.swap(outRects);
    }
    if (chars.size() > 2) DropStrayStrokes(chars, rects);
}

void CDrivingLicenseProcessor::postprocessName(CIDCardTemplate&, std::vector<COutPutResult>& fields, int position) {
    CRecogUnit* unit = FirstUnit(fields, position);
    if (!unit) return;
    CRecogInfo& record = unit->recogInfo;
    std::vector<OCR_RESULT>& chars = record.vecResult;
    std::vector<tagRECT>& rects = record.locateInfo.vecLocateRect;
    const size_t n = chars.size();
    if (n <= 2) return;
    const CRawImage& gray = record.imgGray;
    // The loops below read one grey value per column, which holds only for an 8-bit image with
    // pixels.
    if (gray.m_nBitCount != 8 || !gray.HasPixels()) return;

    std::vector<int> meanK(n, 0);
    std::vector<double> varK(n, 0.0);
    std::vector<bool> measured(n, false);
    int64_t meanSum = 0;
    double varSum = 0.0;
    int parts = 0;
    for (size_t k = 0; k < n && k < rects.size(); ++k) {
        // Boxes are clipped to the image before any row is read, since they may reach past its
        // edges.
        const int x0 = std::max(rects[k].left, 0), y0 = std::max(rects[k].top, 0);
        const int x1 = std::min(rects[k].right, gray.m_nWidth), y1 = std::min(rects[k].bottom, gray.m_nHeight);
        if (x1 <= x0 || y1 <= y0) continue;  // no area: takes no part
        const int64_t area = int64_t(x1 - x0) * (y1 - y0);
        int64_t sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += gray.m_lpRows[y][x];
        const int M = static_cast<int>(sum / area);
        double sq = 0.0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const double d = static_cast<double>(gray.m_lpRows[y][x]) - M;
                sq += d * d;
            }
        meanK[k] = M;
        varK[k] = sq / static_cast<double>(area);
        measured[k] = true;
        meanSum += M;
        varSum += varK[k];
        ++parts;
    }
    if (parts == 0) return;
    // M and V average the per-character values, so a large character weighs no more than a small
    // one.
    const int M = static_cast<int>(meanSum / parts);
    const double V = varSum / parts;

    const bool withRects = rects.size() == n;
    std::vector<OCR_RESULT> kept;
    std::vector<tagRECT> keptRects;
    for (size_t k = 0; k < n; ++k) {
        bool drop = false;
        const int d0 = chars[k].wScore[0], d2 = chars[k].wScore[2];
        // A zero divisor leaves the character in.
        if (k >= 2 && measured[k] && M != 0 && V != 0.0 && d2 != 0) {
            // All three tests must hold. With M = 150 the character's mean must be at least 158;
            // with V = 400 its variance must be under 220; and scores of 95 and 100 give 5, which
            // counts as unclear, while 80 and 100 do not.
            const bool pale = static_cast<double>(meanK[k] - M) / M > 0.05;
            const bool flat = varK[k] / V < 0.55;
            const bool unclear = static_cast<int>((1.0 - static_cast<double>(d0) / d2) * 100.0) <= 9;
            drop = pale && flat && unclear;
        }
        if (drop) continue;
        kept.push_back(chars[k]);
        if (withRects) keptRects.push_back(rects[k]);
    }
    chars.swap(kept);
    if (withRects) rects.swap(keptRects);
}

void CDrivingLicenseProcessor::ProcessClass(CIDCardTemplate&, std::vector<COutPutResult>& fields, int position) {
    CRecogUnit* unit = FirstUnit(fields, position);
    if (!unit) return;
    std::vector<OCR_RESULT>& chars = unit->recogInfo.vecResult;
    if (chars.empty()) return;
    static const wchar_t kClassChars[] = L"ABCDEF12345";
    std::vector<OCR_RESULT> listed;
    for (OCR_RESULT c : chars) {
        // The first of the five candidates that is a class character moves to the front, so a
        // misread best code can be replaced by a lower one. The scores keep their places, and a
        // character without such a candidate is dropped.
        for (int k = 0; k < 5; ++k) {
            if (c.wCode[k] != 0 && std::char_traits<wchar_t>::find(kClassChars, 11, c.wCode[k])) {
                c.wCode[0] = c.wCode[k];
                listed.push_back(c);
                break;
            }
        }
    }
    auto digitIn = [](uint16_t code, char low, char high) { return code >= low && code <= high; };
    std::vector<OCR_RESULT> kept;
    for (size_t i = 0; i < listed.size();) {
        const uint16_t c = listed[i].wCode[0];
        // Zero stands in for a missing neighbour and fits no digit range, so a final A, B or C
        // can't form a pair.
        const uint16_t next = i + 1 < listed.size() ? listed[i + 1].wCode[0] : 0;
        const bool pair = (c == 'A' && digitIn(next, '1', '3')) || (c == 'B' && digitIn(next, '1', '2')) ||
                          (c == 'C' && digitIn(next, '1', '5'));
        if (pair) {
            kept.push_back(listed[i]);
            kept.push_back(listed[i + 1]);
            i += 2;
            continue;
        }
        // D, E and F stand alone; A, B and C without a fitting digit are dropped, as are leftover
        // digits. "A1B3D" becomes "A1D", because B goes only with 1 or 2.
        if (c == 'D' || c == 'E' || c == 'F') kept.push_back(listed[i]);
        ++i;
    }
    chars.swap(kept);
}

}  // namespace libPelvarodinex
