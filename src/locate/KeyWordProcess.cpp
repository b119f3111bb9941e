/*
 * Finds a line's keywords among its recognised characters and places the anchors that depend on
 * them. FindKeyWord picks a search by the keyword's nConfirmType and yields a character range,
 * which KeyWordRect turns into a rectangle for the anchor process. ConfirmKeyWordInfo does this
 * for one line, while ActiveAnchor first decides which line of the region the characters fit best
 * and then moves that line's anchors. Results go into the caller's anchor list and into nFoundPos
 * of the keywords, so the characters must have been recognised before.
 */
#include "locate/KeyWordProcess.h"

#include <algorithm>
#include <set>

#include "locate/AnchorProcess.h"
#include "template/TemplateValues.h"

namespace libPelvarodinex {

namespace {

// The sign is tested before the cast, since a negative index would turn into a huge size_t. No
// range passes for an empty list.
bool ValidRange(const std::vector<OCR_RESULT>& chars, int first, int last) {
    return first >= 0 && last >= first && static_cast<size_t>(last) < chars.size();
}

}  // namespace

// Needs a valid range with first <= last: nothing is checked here, and n is the divisor. The mean
// evens out characters that sit a little high or low: tops of 10, 12 and 13 sum to 35 and give 11,
// as the division drops the remainder.
tagRECT CKeyWordProcess::KeyWordRect(const std::vector<OCR_RESULT>& chars, int first, int last) {
    int64_t tops = 0, bottoms = 0;
    for (int i = first; i <= last; ++i) {
        tops += chars[static_cast<size_t>(i)].rc.top;
        bottoms += chars[static_cast<size_t>(i)].rc.bottom;
    }
    const int64_t n = last - first + 1;
    return tagRECT{chars[static_cast<size_t>(first)].rc.left, static_cast<int32_t>(tops / n),
                   chars[static_cast<size_t>(last)].rc.right, static_cast<int32_t>(bottoms / n)};
}

// Looks for len neighbouring characters that each hit a character of the keyword. After n hits the
// next one is sought from position n of the word to its end, not at position n alone, so for the
// word ABC the run ABC matches, and so does CBC. Either of the first two codes in wCode can give
// the hit.
int CKeyWordProcess::FindKeyWordContent(const std::vector<OCR_RESULT>& chars, const CKeyWord& kw, int start,
                                        int& first, int& last) {
    first = last = -1;
    const int len = std::min(static_cast<int>(kw.content.GetLength()), kMaxKeyWordChars);
    // An empty keyword would be found before any character.
    if (len <= 0) return 1;
    const std::vector<wchar_t> word(kw.content.c_str(), kw.content.c_str() + len);
    int n = 0;
    for (int a = std::max(start, 0); a < static_cast<int>(chars.size()); ++a) {
        const OCR_RESULT& c = chars[static_cast<size_t>(a)];
        bool hit = std::find(word.begin() + n, word.end(), static_cast<wchar_t>(c.wCode[0])) != word.end();
        if (!hit) hit = std::find(word.begin() + n, word.end(), static_cast<wchar_t>(c.wCode[1])) != word.end();
        if (hit) {
            if (n == 0) first = a;
            ++n;
            last = a;
        }
        // While a run is unbroken, first .. a holds exactly n characters. A miss makes that span
        // one longer than n and drops the run. With no run open, first is -1 and the span, a + 2,
        // cannot equal 0.
        if (a - first + 1 != n) {
            n = 0;
            first = last = -1;
        }
        if (n == len) return 0;
    }
    first = last = -1;
    return 1;
}

// A bound below 1 is switched off, and a size equal to a bound passes. Only the boxes of the first
// and last character are measured, so a taller one between them does not count. The range is read,
// not changed.
int CKeyWordProcess::FindKeyWordPos(const std::vector<OCR_RESULT>& chars, const CKeyWord& kw, int& first,
                                    int& last) {
    if (!ValidRange(chars, first, last)) return 1;
    const tagRECT& a = chars[static_cast<size_t>(first)].rc;
    const tagRECT& b = chars[static_cast<size_t>(last)].rc;
    const int64_t width = static_cast<int64_t>(b.right) - a.left;
    const int64_t height = static_cast<int64_t>(std::max(a.bottom, b.bottom)) - std::min(a.top, b.top);
    if (kw.nMinWidth >= 1 && width < kw.nMinWidth) return 1;
    if (kw.nMaxWidth >= 1 && width > kw.nMaxWidth) return 1;
    if (kw.nMinHeight >= 1 && height < kw.nMinHeight) return 1;
    if (kw.nMaxHeight >= 1 && height > kw.nMaxHeight) return 1;
    return 0;
}

// The keyword's width bounds apply to the gap here, and the index reported is that of the
// character after it. With bounds 20 and 30, a box ending at 40 and the next one starting at 65
// leave 25, so the second character is returned. Overlapping boxes give a negative gap, which
// still passes when nMinWidth is below 1.
int CKeyWordProcess::FindSpacePos(const std::vector<OCR_RESULT>& chars, const CKeyWord& kw, int& first,
                                  int& last) {
    first = last = -1;
    for (size_t i = 1; i < chars.size(); ++i) {
        const int64_t gap = static_cast<int64_t>(chars[i].rc.left) - chars[i - 1].rc.right;
        if (kw.nMinWidth >= 1 && gap < kw.nMinWidth) continue;
        if (kw.nMaxWidth >= 1 && gap > kw.nMaxWidth) continue;
        first = last = static_cast<int>(i);
        return 0;
    }
    return 1;
}

int CKeyWordProcess::FindKeyWord(CLine& line, int keyword, int& first, int& last) {
    first = last = -1;
    if (keyword < 0 || static_cast<size_t>(keyword) >= line.vecKeyWord.size()) return 1;
    const CKeyWord& kw = line.vecKeyWord[static_cast<size_t>(keyword)];
    const std::vector<OCR_RESULT>& chars = line.recogInfo.vecResult;
    switch (kw.nConfirmType) {
        case 0:
            return FindSpacePos(chars, kw, first, last);
        case 1:
            return FindKeyWordContent(chars, kw, 0, first, last);
        // Type 2 ignores the text: the first single character whose own box passes the size bounds
        // is taken.
        case 2:
            for (int i = 0; i < static_cast<int>(chars.size()); ++i) {
                int f = i, l = i;
                if (FindKeyWordPos(chars, kw, f, l) == 0) {
                    first = last = i;
                    return 0;
                }
            }
            return 1;
        // Type 3 needs text and size together. A text match of the wrong size is skipped whole,
        // and the search goes on behind its last character.
        case 3: {
            int start = 0;
            for (size_t attempt = 0; attempt < chars.size(); ++attempt) {
                if (FindKeyWordContent(chars, kw, start, first, last) != 0) return 1;
                if (FindKeyWordPos(chars, kw, first, last) == 0) return 0;
                start = last + 1;
            }
            // The last text match failed the size check but is still held in first and last.
            first = last = -1;
            return 1;
        }
        default:
            return 1;
    }
}

// The three lists run in parallel: entry j of each describes the same find. Keywords not found
// leave no entry, so j is not the keyword's own index; keywords[j] is.
int CKeyWordProcess::GetMatchNum(CLine& line, std::vector<int>& starts, std::vector<int>& keywords,
                                 std::vector<tagRECT>& rects) {
    starts.clear();
    keywords.clear();
    rects.clear();
    for (int k = 0; k < static_cast<int>(line.vecKeyWord.size()); ++k) {
        int first = -1, last = -1;
        if (FindKeyWord(line, k, first, last) != 0) continue;
        starts.push_back(first);
        keywords.push_back(k);
        rects.push_back(KeyWordRect(line.recogInfo.vecResult, first, last));
    }
    return static_cast<int>(starts.size());
}

int CKeyWordProcess::ConfirmKeyWordInfo(CLine& line, std::vector<CAnchor>& anchors) {
    CLocateAnchorProcess anchorProcess;
    for (int k = 0; k < static_cast<int>(line.vecKeyWord.size()); ++k) {
        int first = -1, last = -1;
        if (FindKeyWord(line, k, first, last) != 0) continue;
        tagRECT rect = KeyWordRect(line.recogInfo.vecResult, first, last);
        CKeyWord& kw = line.vecKeyWord[static_cast<size_t>(k)];
        // A keyword whose anchors could not be placed keeps its earlier nFoundPos.
        if (anchorProcess.LocateAnchors(kw.vecCLocateAnchor, rect, anchors) == 0) kw.nFoundPos = first;
    }
    return 0;
}

int CKeyWordProcess::ActiveAnchor(CRegion& region, int line, std::vector<CAnchor>& anchors) {
    if (line < 0 || static_cast<size_t>(line) >= region.vecLine.size()) return 0;
    CLine& L = region.vecLine[static_cast<size_t>(line)];
    std::vector<int> starts, keywords;
    std::vector<tagRECT> rects;
    const int m = GetMatchNum(L, starts, keywords, rects);
    // The line keeps its characters when at least 51 percent of its keywords are found, in whole
    // numbers: 2 of 3 gives 66 and stays, 1 of 2 gives 50 and sends the search on to the other
    // lines.
    int chosen = line;
    // A line without keywords matches nothing.
    const bool ownLine = !L.vecKeyWord.empty() && m * 100 / static_cast<int>(L.vecKeyWord.size()) >= 51;
    if (!ownLine) {
        // Another line must find strictly more keywords than the best so far, so a tie changes
        // nothing. With m at 0 no line is chosen until one finds at least one keyword.
        int best = m;
        if (m < 1) chosen = -1;
        for (int u = 0; u < static_cast<int>(region.vecLine.size()); ++u) {
            CLine& U = region.vecLine[static_cast<size_t>(u)];
            if (U.nIndex == L.nIndex) continue;
            std::vector<int> s, k;
            std::vector<tagRECT> r;
            std::vector<OCR_RESULT> own;
            // GetMatchNum reads the characters from the line it is given, so U borrows this line's
            // characters for the search. Its own are parked meanwhile and must go back before
            // anything else reads U.
            own.swap(U.recogInfo.vecResult);
            U.recogInfo.vecResult = region.vecLine[static_cast<size_t>(line)].recogInfo.vecResult;
            const int n = GetMatchNum(U, s, k, r);
            U.recogInfo.vecResult.swap(own);
            if (n > best) {
                best = n;
                chosen = u;
                starts.swap(s);
                keywords.swap(k);
                rects.swap(r);
            }
        }
        if (best < 1 || chosen == -1) return 0;
    }
    CLine& X = region.vecLine[static_cast<size_t>(chosen)];
    size_t located = 0;
    std::set<int32_t> sources;
    // Counts the keywords that have an enabled anchor, looking only at the first such anchor of
    // each, and collects the distinct relocate sources. The anchors stay as they are only when
    // both counts reach the number of keywords found: with 3 found and 3 located but only 2
    // sources, they are moved.
    for (const CKeyWord& kw : X.vecKeyWord) {
        for (const CLocateAnchor& la : kw.vecCLocateAnchor) {
            const CAnchor* a = NamedAnchor(anchors, la.nAnchorIndex);
            if (!a || !a->bEnable) continue;
            ++located;
            if (a->nRelocateSource >= 0) sources.insert(a->nRelocateSource);
            break;
        }
    }
    if (located < starts.size() || sources.size() < starts.size()) {
        CLocateAnchorProcess anchorProcess;
        for (size_t j = 0; j < starts.size(); ++j) {
            CKeyWord& kw = X.vecKeyWord[static_cast<size_t>(keywords[j])];
            if (anchorProcess.RelocateAnchors(kw.vecCLocateAnchor, starts[j], -1, rects[j], anchors) == 0 &&
                starts[j] >= 0)
                kw.nFoundPos = starts[j];
        }
        ActiveLineAnchor(region, chosen, rects, anchors);
    }
    return 1;
}

int CKeyWordProcess::ActiveLineAnchor(CRegion& region, int line, std::vector<tagRECT>& rects,
                                      std::vector<CAnchor>& anchors) {
    if (line < 0 || static_cast<size_t>(line) >= region.vecLine.size() || rects.empty()) return 1;
    CLine& L = region.vecLine[static_cast<size_t>(line)];
    if (L.vecCLocateAnchor.empty()) return 0;
    // The mean edges of the keyword rectangles stand in for the line's own: types 3, 4 and 5 take
    // top, bottom and middle. Tops of 100 and 104 with bottoms of 130 and 134 give 102, 132 and
    // 117.
    int64_t tops = 0, bottoms = 0;
    for (const tagRECT& r : rects) {
        tops += r.top;
        bottoms += r.bottom;
    }
    const int64_t n = static_cast<int64_t>(rects.size());
    const int32_t T = static_cast<int32_t>(tops / n);
    const int32_t B = static_cast<int32_t>(bottoms / n);
    const int32_t mid = static_cast<int32_t>((static_cast<int64_t>(T) + B) / 2);
    int32_t value = 0;
    for (const CLocateAnchor& la : L.vecCLocateAnchor) {
        if (la.anchorType == 4)
            value = B;
        else if (la.anchorType == 5)
            value = mid;
        else if (la.anchorType == 3)
            value = T;
        CAnchor* a = NamedAnchor(anchors, la.nAnchorIndex);
        if (!a) continue;
        const int32_t v = AddClamped(value, la.nDisToAnchor);
        // A negative limit is off. A position outside the limits is rejected, not pulled in, and
        // the anchor keeps its former state.
        if ((a->nMaxPos >= 0 && v > a->nMaxPos) || (a->nMinPos >= 0 && v < a->nMinPos)) continue;
        a->anchorPos = v;
        a->bEnable = true;
        a->anchorType = la.anchorType;
    }
    return 0;
}

// Scales in place, so a second call would scale the values again.
int CKeyWordProcess::Convert(CKeyWord& kw, int w, int h) {
    kw.nMinWidth = ScaleByFactor(kw.nMinWidth, w);
    kw.nMaxWidth = ScaleByFactor(kw.nMaxWidth, w);
    kw.nMinHeight = ScaleByFactor(kw.nMinHeight, h);
    kw.nMaxHeight = ScaleByFactor(kw.nMaxHeight, h);
    CLocateAnchorProcess anchorProcess;
    for (CLocateAnchor& la : kw.vecCLocateAnchor) anchorProcess.Convert(la, w, h);
    return 1;
}

}  // namespace libPelvarodinex
