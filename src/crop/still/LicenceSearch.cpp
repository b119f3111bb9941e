// Rectangles of driving licences (the title and the second page's title)
// and vehicle licences (the front title, the back by its validity label),
// and the skew measure of both licence pipelines.
#include <algorithm>
#include <cstdlib>

#include "cardfind/AutoLayout.h"
#include "cardfind/IPRecog.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "crop/still/CloudGeneral.h"

using libIPLayout::TextLineInfo;

namespace {

// Locates licence pages by recognising the characters of known titles and labels and scaling a
// page rectangle from them. Connected components of the 1-bit crop supply candidate boxes, the
// grey crop is read at those boxes, and the best results go into a map whose index is the
// character's place in the text. After filtering, Pass extrapolates the full title and PageRect or
// a similar formula grows it to the page. Character boxes are relative to the crop until its
// corner is added. The front of a vehicle licence is searched first, because the search for the
// back erases it and can fall back on its position.
const wchar_t kDLTitles[] =
    L"\u4e2d\u534e\u4eba\u6c11\u5171\u548c\u56fd\u673a\u52a8\u8f66\u9a7e\u9a76\u8bc1"
    L"\u4e2d\u534e\u4eba\u6c11\u5171\u548c\u56fd\u673a\u52a8\u8f66\u9a7e\u9a76\u8bc1\u526f\u9875";
const wchar_t kVLTitle[] = L"\u4e2d\u534e\u4eba\u6c11\u5171\u548c\u56fd\u673a\u52a8\u8f66\u884c\u9a76\u8bc1";
const wchar_t kVLBackLabel[] = L"\u68c0\u9a8c\u6709\u6548\u671f\u81f3";
const wchar_t kHKBTitle[] = L"\u5e38\u4f4f\u4eba\u53e3\u767b\u8bb0\u5361";
const wchar_t kJPDLDateLabels[] = L"\u5e74\u6708\u65e5\u6709";
constexpr uint16_t kPerson = 0x4EBA;
constexpr uint16_t kDeputy = 0x526F, kPage = 0x9875;

int64_t Area(const tagRECT& r) {
    return (static_cast<int64_t>(r.right) - r.left) * (static_cast<int64_t>(r.bottom) - r.top);
}

tagRECT Union(const std::vector<TextLineInfo>& lines) { return libIPLayout::CCommonTool::LinesUnion(lines); }

// An area of zero or less in b counts as exceeded whenever a has area, which also avoids the
// division.
bool AreaRatioAbove(const tagRECT& a, const tagRECT& b, double limit) {
    const int64_t A = Area(a), B = Area(b);
    if (B <= 0) return A > 0;
    return static_cast<double>(A) / static_cast<double>(B) > limit;
}

int Sat(int64_t v) { return static_cast<int>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); }
// The negated comparison also catches NaN, which becomes INT32_MIN; converting such a value
// directly would be undefined.
int TruncSat(double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(v);
}

// Entries start with mark 0, and their index is the place in the text, which Pass needs to
// extrapolate.
CCloudGeneral::KeyCharMap MakeMap(const wchar_t* text) {
    CCloudGeneral::KeyCharMap map;
    for (const wchar_t* p = text; *p; ++p) {
        OCR_RESULT r{};
        r.wCode[0] = static_cast<uint16_t>(*p);
        map.emplace_back(r, 0);
    }
    return map;
}

// Character candidates of the 1-bit crop: 9 to 99 pixels each way and
// both side ratios strictly between 0.7 and limit.
std::vector<tagRECT> Candidates(CRawImage& bin, double limit) {
    std::vector<tagRECT> out;
    if (bin.IsEmpty() || bin.m_nBitCount != 1) return out;
    CConnectAnalyzer analyzer(&bin);
    if (!analyzer.Analyse(nullptr)) return out;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        const int w = b.right - b.left, h = b.bottom - b.top;
        if (w < 9 || w > 99 || h < 9 || h > 99) continue;
        // With the limits used here the upper bound decides in both directions: width / height
        // above 0.7 is implied once height / width is below 1.3 or 1.4. A 13 by 10 box has exactly
        // 1.3 and fails the stricter limit.
        const double wh = static_cast<double>(w) / h, hw = static_cast<double>(h) / w;
        if (wh > 0.7 && wh < limit && hw > 0.7 && hw < limit) out.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
    return out;
}

// One pass over the entries of one tag: the title's extent from its first
// and last used character, with the mean bottom and height.
struct TitlePass {
    // Number of entries used; at 0 the other fields are all 0 and mean nothing.
    int n = 0;
    int64_t L = 0, R = 0, T = 0, B = 0;  // image coordinates
    int64_t Bm = 0, Hm = 0;               // crop coordinates
};

// Only entries marked with tag take part. A maxWide of 0 switches the shape test off, and growth
// is the space between characters as a share of their width.
TitlePass Pass(const CCloudGeneral::KeyCharMap& map, int tag, float maxWide, int titleLen, const tagRECT& U,
               double growth) {
    TitlePass p;
    int64_t sumB = 0, sumH = 0;
    int k1 = 0, k2 = 0;
    tagRECT f{0, 0, 0, 0}, l{0, 0, 0, 0};
    for (size_t i = 0; i < map.size(); ++i) {
        if (map[i].second != tag) continue;
        const tagRECT& r = map[i].first.rc;
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (maxWide > 0.0f) {
            if (w <= 0 || h <= 0) continue;
            if (static_cast<float>(h) / static_cast<float>(w) > 1.5f ||
                static_cast<float>(w) / static_cast<float>(h) > maxWide)
                continue;
        }
        // Indices of a second copy of the title are folded onto the first: with 13 characters, 15
        // becomes 2. The two extra entries 26 and 27 become 13 and 14, so R is then moved back
        // from them instead of forward.
        const int k = static_cast<int>(i) >= titleLen ? static_cast<int>(i) - titleLen : static_cast<int>(i);
        if (p.n == 0) f = r, k1 = k;
        l = r, k2 = k;
        sumB += r.bottom;
        sumH += h;
        ++p.n;
    }
    if (p.n == 0) return p;
    p.Bm = sumB / p.n;
    p.Hm = sumH / p.n;
    // Mean width of the two end characters plus the spacing. A width of 20 with growth 0.3 gives
    // 26; a first character at index 2 with left 100 in a crop starting at 50 gives L = 150 - 52 =
    // 98.
    int64_t pitch = ((static_cast<int64_t>(f.right) - f.left) + (static_cast<int64_t>(l.right) - l.left)) / 2;
    pitch += static_cast<int64_t>(growth * static_cast<double>(pitch));
    p.L = static_cast<int64_t>(U.left) + f.left - k1 * pitch;
    p.R = static_cast<int64_t>(U.left) + l.right + (titleLen - 1 - k2) * pitch;
    p.T = static_cast<int64_t>(U.top) + std::min(f.top, l.top);
    p.B = static_cast<int64_t>(U.top) + std::max(f.bottom, l.bottom);
    return p;
}

void KeyLine(std::vector<tagRECT>& key, const TitlePass& p, const CCloudGeneral::KeyCharMap& map,
             const tagRECT& U) {
    // The extrapolated title comes first, followed by the characters marked 1, all in image
    // coordinates. Entries that Pass rejected for their shape are still listed.
    key.assign(1, tagRECT{Sat(p.L), Sat(p.T), Sat(p.R), Sat(p.B)});
    for (const auto& e : map)
        if (e.second == 1)
            key.push_back(tagRECT{Sat(static_cast<int64_t>(e.first.rc.left) + U.left),
                                  Sat(static_cast<int64_t>(e.first.rc.top) + U.top),
                                  Sat(static_cast<int64_t>(e.first.rc.right) + U.left),
                                  Sat(static_cast<int64_t>(e.first.rc.bottom) + U.top)});
}

// The page rectangle below a title: below = how many mean heights it
// reaches under the mean bottom, leftShare = 4 or 3 (the left margin as a
// share of the title).
tagRECT PageRect(const TitlePass& p, const tagRECT& U, int64_t below, int64_t leftShare, int W, int H) {
    const int64_t span = p.R - p.L;
    tagRECT r;
    // The lower limit is 1, not 0, so a clamped edge still passes the non-zero test in
    // GetDLCardRectFast. With U.top 10, mean bottom 40, mean height 20 and below 14, the page runs
    // from 20 to 330.
    r.top = Sat(std::max<int64_t>(1, U.top + p.Bm - (3 * p.Hm) / 2));
    r.bottom = Sat(std::min<int64_t>(H - 1, U.top + p.Bm + below * p.Hm));
    r.left = Sat(std::max<int64_t>(1, p.L - span / leftShare));
    r.right = Sat(std::min<int64_t>(W - 1, p.R + span / 3));
    return r;
}

bool Valid(const tagRECT& r) { return r.left < r.right && r.top < r.bottom; }

// A lower score is the better match, and an equal one replaces the stored result, so the candidate
// order decides ties.
void StoreIfBetter(std::pair<OCR_RESULT, int>& entry, const OCR_RESULT& r) {
    if (entry.second == 0 || r.wScore[0] <= entry.first.wScore[0]) {
        entry.first = r;
        entry.second = 1;
    }
}

// The title characters of text among the candidates of U (aspect limit
// 1.3, sorted by top), filtered and passed as a 13-character title with
// entries of height/width <= 1.5 and width/height <= 1.2; the key line
// stored. False when no entry was used.
bool MatchTitle(CCloudGeneral& cg, const wchar_t* text, int sub, int p1, int p2, bool skipPerson, CRawImage& gray,
                CRawImage& oneBit, const tagRECT& U, CCloudGeneral::KeyCharMap& map, TitlePass& p) {
    // Both crops use the same U, so a box found in the 1-bit crop can be read in the grey one
    // unchanged.
    CRawImage binCrop, grayCrop;
    if (!oneBit.Crop(&binCrop, U) || !gray.Crop(&grayCrop, U)) return false;
    std::vector<tagRECT> cands = Candidates(binCrop, 1.3);
    std::stable_sort(cands.begin(), cands.end(), CCloudGeneral::sort_rcy);
    CIPRecog recog;
    recog.RecogKernerInit(KERNAL_GRAY, sub, p1, p2);
    map = MakeMap(text);
    bool filled = false;
    for (const tagRECT& c : cands) {
        OCR_RESULT r{};
        if (recog.RecogChar(&grayCrop, r, c) != 0) continue;
        // The character common to many lines of the licence is never matched.
        if (skipPerson && r.wCode[0] == kPerson) continue;
        for (auto& entry : map) {
            if (entry.first.wCode[0] != r.wCode[0]) continue;
            StoreIfBetter(entry, r);
            filled = true;
            break;
        }
    }
    if (!filled) return false;
    // The map length picks the rules of the filter: a 13-character title gets the 13 case with its
    // width check, a shorter one the general case.
    cg.FilterKeyWords(map, static_cast<int>(map.size()));
    // The extent is computed for 13 places whatever the length of text; GetHKBCardNameRect divides
    // by 13 again to get the width of one place.
    p = Pass(map, 1, 1.2f, 13, U, 0.3);
    if (p.n == 0) return false;
    KeyLine(cg.m_vecKeyLineRects, p, map, U);
    return true;
}

// The back label among the candidates of the crops (aspect limit 1.3,
// lowest first). replaceWorse: every filled entry is replaced by a result
// at least as good; otherwise only that, too. filter runs FilterKeyWords.
bool MatchBackLabel(CCloudGeneral& cg, CRawImage& grayCrop, CRawImage& binCrop, int sub, int p1, int p2, bool filter,
                    CCloudGeneral::KeyCharMap& map) {
    map = MakeMap(kVLBackLabel);
    std::vector<tagRECT> cands = Candidates(binCrop, 1.3);
    std::stable_sort(cands.begin(), cands.end(), [](const tagRECT& a, const tagRECT& b) { return a.bottom > b.bottom; });
    CIPRecog recog;
    recog.RecogKernerInit(KERNAL_GRAY, sub, p1, p2);
    bool found = false;
    for (const tagRECT& c : cands) {
        OCR_RESULT r{};
        if (recog.RecogChar(&grayCrop, r, c) != 0) continue;
        for (auto& entry : map) {
            if (entry.first.wCode[0] != r.wCode[0]) continue;
            if (entry.second == 0 || r.wScore[0] <= entry.first.wScore[0]) {
                entry.first = r, entry.second = 1;
                found = true;
            }
            break;
        }
    }
    // The value 6 makes the filter prefer the lowest line, in keeping with the order of the
    // candidates.
    if (found && filter) cg.FilterKeyWords(map, 6);
    return found;
}

}  // namespace

// Returns 0 on all paths; the outcome is in rects, the first page before the second. The key line
// rectangles are cleared first, so a failed search leaves none from an earlier card.
int CCloudGeneral::GetDLCardRectFast(CRawImage gray, CRawImage oneBit, bool& single, std::vector<tagRECT>& rects) {
    m_vecKeyLineRects.clear();
    rects.clear();
    std::vector<TextLineInfo> lines;
    if (!SearchLines(oneBit, lines)) return 0;
    const tagRECT U = Union(lines);
    bool stacked = true;
    single = CheckIsSingle(U, lines, stacked) != 0;
    tagRECT first{0, 0, 0, 0}, second{0, 0, 0, 0};
    if (GetDLCardNameRect(gray, oneBit, U, first, second, single)) {
        // Added whenever all four coordinates are non-zero, valid or not.
        for (const tagRECT& r : {first, second})
            if (r.left != 0 && r.top != 0 && r.right != 0 && r.bottom != 0) rects.push_back(r);
    }
    return 0;
}

// Fills a map with two copies of the title and two extra characters in one sweep from top to
// bottom. FilterKeyWordsForDL then decides by position which characters form the first line and
// which the second, and each line gives one page.
int CCloudGeneral::GetDLCardNameRect(CRawImage& gray, CRawImage& oneBit, tagRECT U, tagRECT& first, tagRECT& second,
                                     bool single) {
    const int W = m_nWorkWidth, H = m_nWorkHeight;
    CRawImage binCrop, grayCrop;
    if (!oneBit.Crop(&binCrop, U) || !gray.Crop(&grayCrop, U)) return 0;
    std::vector<tagRECT> cands = Candidates(binCrop, 1.4);
    std::stable_sort(cands.begin(), cands.end(), sort_rcy);
    CIPRecog recog;
    recog.RecogKernerInit(KERNAL_GRAY, 18, 257, 0);
    KeyCharMap map = MakeMap(kDLTitles);
    bool matched = false;
    size_t lastIndex = 0;
    int lastBottom = 0;
    int64_t rowCount = 0, rowSum = 0, rowMean = 0;
    for (size_t u = 0; u < cands.size(); ++u) {
        const tagRECT& c = cands[u];
        // The running row is forgotten after more than five candidates without a match, or on a
        // jump of over 100 pixels from the last matched bottom. Without this the second title
        // could not be accepted far below the first.
        if (u - lastIndex > 5 || (lastBottom != 0 && std::llabs(static_cast<int64_t>(c.top) - lastBottom) > 100))
            rowCount = rowSum = rowMean = 0;
        OCR_RESULT r{};
        if (recog.RecogChar(&grayCrop, r, c) != 0) continue;
        const uint16_t code = r.wCode[0];
        if (code == kDeputy || code == kPage) {
            // These two characters belong to the second title alone and go straight to its last
            // two entries, without the row test and without moving the row's mean.
            StoreIfBetter(map[code == kDeputy ? 26 : 27], r);
            matched = true;
            lastIndex = u;
            continue;
        }
        size_t i = 0;
        while (i < 13 && map[i].first.wCode[0] != code) ++i;
        if (i == 13) continue;
        // A character off the running row is passed over; its other entry
        // (the second title's) meets the same test.
        if (rowCount > 0 && (c.top > rowMean + 30 || c.top < std::max<int64_t>(0, rowMean - 30))) continue;
        ++rowCount;
        rowSum += c.top;
        rowMean = rowSum / rowCount;
        auto& a = map[i];
        auto& b = map[i + 13];
        // The first sighting goes to the first copy, the next to the second. Once both are filled,
        // a better result replaces the worse of the two. Which copy holds a character says nothing
        // about its page, so the filter may mix them.
        if (a.second == 0) {
            a.first = r, a.second = 1;
        } else if (b.second == 0) {
            b.first = r, b.second = 1;
        } else if (r.wScore[0] < a.first.wScore[0] || r.wScore[0] < b.first.wScore[0]) {
            auto& worse = a.first.wScore[0] >= b.first.wScore[0] ? a : b;
            worse.first = r;
        }
        matched = true;
        lastIndex = u;
        lastBottom = c.bottom;
    }
    if (!matched) return 0;
    bool secondPage = false;
    FilterKeyWordsForDL(map, 28, secondPage);

    const TitlePass p1 = Pass(map, 1, 1.4f, 13, U, 0.3);
    bool firstValid = false;
    if (p1.n > 0) {
        KeyLine(m_vecKeyLineRects, p1, map, U);
        // A single character is too little to scale a page from, so the whole text area is taken
        // instead.
        first = p1.n == 1 ? U : PageRect(p1, U, 14, 4, W, H);
        firstValid = Valid(first);
    }
    // A lone page is accepted if the text area is at most 2.5 times its size. If it is larger the
    // code goes on, but without a second line no entry has mark 2 and second keeps its value.
    if (single && !secondPage) {
        if (firstValid && !AreaRatioAbove(U, first, 2.5)) return 1;
        if (!firstValid) return 0;
    }
    const TitlePass p2 = Pass(map, 2, 1.4f, 13, U, 0.3);
    bool secondValid = false;
    if (p2.n > 0) {
        // Second page: one mean height deeper than the first, with a left margin of a third of the
        // title instead of a quarter.
        second = PageRect(p2, U, 15, 3, W, H);
        secondValid = Valid(second);
    }
    return secondValid || firstValid ? 1 : 0;
}

// Returns 0 on all paths and reports through rects. The front is added before the back, so a lone
// rectangle does not tell which side it is.
int CCloudGeneral::GetVLCardRectFast(CRawImage gray, CRawImage oneBit, bool& single, std::vector<tagRECT>& rects) {
    m_vecKeyLineRects.clear();
    rects.clear();
    std::vector<TextLineInfo> lines;
    if (!SearchLines(oneBit, lines)) return 0;
    tagRECT U = Union(lines);
    // The search area is raised by up to 150 pixels, stopping at the image's top edge, so a title
    // missed by the line search can still be found.
    U.top = static_cast<int>(std::max<int64_t>(0, static_cast<int64_t>(U.top) - 150));
    bool stacked = true;
    single = CheckIsSingle(U, lines, stacked) != 0;
    tagRECT F{0, 0, 0, 0}, B{0, 0, 0, 0};
    bool hasF = GetCardNameRect(lines, gray, oneBit, U, F) != 0;
    // Text covering much more than the front suggests a second side: 800000 against 300000 pixels
    // is 2.67, so the verdict of CheckIsSingle is overruled and the back is searched too.
    if (hasF && single && AreaRatioAbove(U, F, 2.5)) single = false;
    if (single && hasF) {
        rects.push_back(F);
        return 0;
    }
    std::vector<TextLineInfo> others;
    if (hasF) {
        for (const TextLineInfo& l : lines) {
            const int cx = static_cast<int>((static_cast<int64_t>(l.m_rcLine.left) + l.m_rcLine.right) / 2);
            const int cy = static_cast<int>((static_cast<int64_t>(l.m_rcLine.top) + l.m_rcLine.bottom) / 2);
            // A line belongs to the front by its centre; one exactly on the border counts as
            // outside.
            if (cx <= F.left || cx >= F.right || cy <= F.top || cy >= F.bottom) others.push_back(l);
        }
    } else {
        others = lines;
    }
    bool hasB = GetVLCardBackRectFast(gray, oneBit, U, F, B, others, hasF) != 0;
    // When exactly one side was found on a two-sided image, the other is estimated from it, with
    // the arrangement reported by CheckIsSingle.
    if (!single && hasF != hasB) {
        tagRECT E{0, 0, 0, 0};
        if (EstimateOtherSide(lines, hasF ? F : B, stacked, E)) {
            if (hasF) B = E, hasB = true;
            else F = E, hasF = true;
        }
    }
    if (hasF) rects.push_back(F);
    if (hasB) rects.push_back(B);
    return 0;
}

int CCloudGeneral::GetCardNameRect(std::vector<TextLineInfo>& lines, CRawImage& gray, CRawImage& oneBit, tagRECT U,
                                   tagRECT& front) {
    if (lines.empty()) return 0;
    TitlePass p;
    KeyCharMap map;
    if (!MatchTitle(*this, kVLTitle, 18, 257, 0, true, gray, oneBit, U, map, p)) return 0;
    const int W = m_nWorkWidth, H = m_nWorkHeight;
    // As in the driving licence search, one character alone yields the whole area U.
    front = p.n == 1 ? U : PageRect(p, U, 15, 3, W, H);
    return Valid(front) ? 1 : 0;
}

// Looks for the six-character label and scales the back from it; if no character is found, a known
// front still allows an estimate from its position.
int CCloudGeneral::GetVLCardBackRectFast(CRawImage& gray, CRawImage& oneBit, tagRECT& U, tagRECT& front,
                                         tagRECT& back, std::vector<TextLineInfo>& lines, bool frontFound) {
    (void)lines;
    CRawImage g(gray), b(oneBit);
    if (frontFound) {
        // Some title characters may resemble label characters, so the front is erased from both
        // images before matching.
        g.EraseRect(nullptr, front, 0, 1);
        b.EraseRect(nullptr, front, 0, 1);
    }
    CRawImage grayCrop, binCrop;
    KeyCharMap map = MakeMap(kVLBackLabel);
    if (g.Crop(&grayCrop, U) && b.Crop(&binCrop, U)) MatchBackLabel(*this, grayCrop, binCrop, 17, 1, 0, true, map);
    // If a crop failed, the map has no found entry, n is 0 and the fallback below is reached. The
    // shape test is off for this pass.
    const TitlePass p = Pass(map, 1, 0.0f, 6, U, 0.2);
    if (p.n > 0) {
        // Crop coordinates here: the pass added U's corner.
        const int64_t L = p.L - U.left, R = p.R - U.left, Wt = R - L;
        const int cropW = grayCrop.m_nWidth, cropH = grayCrop.m_nHeight;
        // The back spans four label widths: 0.65 before the label, the label itself and 2.35 after
        // it. A label from 150 to 350 gives 20 to 820. Clamping happens in crop coordinates, so
        // the result stays inside U before its corner is added.
        back.left = Sat(U.left + std::max<int64_t>(1, TruncSat(static_cast<double>(L) - 0.65 * Wt)));
        back.right = Sat(U.left + std::min<int64_t>(cropW - 1, TruncSat(static_cast<double>(R) + 2.35 * Wt)));
        back.top = Sat(U.top + std::max<int64_t>(1, p.Bm - 14 * p.Hm));
        back.bottom = Sat(U.top + std::min<int64_t>(cropH - 1, p.Bm + 5 * p.Hm));
        return 1;
    }
    if (frontFound) return GetDVCardBackRect(gray, front, back);
    return 0;
}

// Collects character-sized components, joins them into text lines and has the skew computed from
// these. Returns 0 when no line is found, before m_fAngle is passed on.
int CCloudGeneral::GetAngleDVCard(const CRawImage& gray, const CRawImage& oneBit) {
    CRawImage copy(oneBit), g(gray);
    std::vector<tagRECT> boxes;
    if (!copy.IsEmpty() && copy.m_nBitCount == 1) {
        CConnectAnalyzer analyzer(&copy);
        if (analyzer.Analyse(nullptr)) {
            for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
                const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
                const int w = b.right - b.left, h = b.bottom - b.top;
                if (w < 7 || w > 99 || h < 7 || h > 99) continue;
                // Looser than Candidates, since nothing is recognised here: a 10 by 24 box passes
                // at 0.42, a 10 by 25 box fails at exactly 0.4.
                if (static_cast<double>(w) / h > 0.4 && static_cast<double>(h) / w > 0.4)
                    boxes.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
            }
        }
    }
    std::vector<std::vector<tagRECT>> lines;
    GetValidHorTextLine(g, boxes, lines);
    if (lines.empty()) return 0;
    return CalDVCardAngle(lines, true, m_fAngle) ? 1 : 0;
}

// ---- Title searches of the pipelines no entry calls ----

int CCloudGeneral::GetHKBCardNameRect(std::vector<TextLineInfo>& lines, CRawImage& gray, CRawImage& oneBit,
                                      tagRECT U, tagRECT& rect) {
    if (lines.empty()) return 0;
    TitlePass p;
    KeyCharMap map;
    if (!MatchTitle(*this, kHKBTitle, 7, 3, 0, false, gray, oneBit, U, map, p)) return 0;
    // Fewer than three characters are not trusted for scaling, and the whole area is used.
    if (p.n < 3) {
        rect = U;
    } else {
        const int H = m_nWorkHeight;
        // Eleven character places on both sides: an extent of 338 over 13 places gives 26 and a
        // step of 286. The sides are held within U, the top and bottom only within the image.
        const int64_t step = 11 * ((p.R - p.L) / 13);
        rect.top = Sat(std::max<int64_t>(1, U.top + p.Bm - p.Hm));
        rect.bottom = Sat(std::min<int64_t>(H - 1, U.top + p.Bm + 20 * p.Hm));
        rect.left = Sat(std::max<int64_t>(U.left, p.L - step));
        rect.right = Sat(std::min<int64_t>(U.right, p.R + step));
    }
    return Valid(rect) ? 1 : 0;
}

// Locates the page from four labels at known places instead of a title, and writes first only.
int CCloudGeneral::GetJPDLCardNameRect(CRawImage& gray, CRawImage& oneBit, tagRECT U, tagRECT& first,
                                       tagRECT& second, bool single) {
    (void)second;
    (void)single;
    const int W = m_nWorkWidth, H = m_nWorkHeight;
    CRawImage binCrop, grayCrop;
    if (!oneBit.Crop(&binCrop, U) || !gray.Crop(&grayCrop, U) || binCrop.m_nBitCount != 1) return 0;
    std::vector<CBlockConnect> cands;
    {
        CConnectAnalyzer analyzer(&binCrop);
        if (!analyzer.Analyse(nullptr)) return 0;
        for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
            const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
            const int w = b.right - b.left, h = b.bottom - b.top;
            if (w >= 9 && w <= 99 && h >= 9 && h <= 99) cands.push_back(b);
        }
    }
    std::stable_sort(cands.begin(), cands.end(), sort_block_size);
    CIPRecog recog;
    recog.RecogKernerInit(KERNAL_GRAY, 7, 3, 0);
    KeyCharMap map = MakeMap(kJPDLDateLabels);
    for (const CBlockConnect& c : cands) {
        OCR_RESULT r{};
        if (recog.RecogChar(&grayCrop, r, tagRECT{c.left, c.top, c.right, c.bottom}) != 0) continue;
        for (auto& entry : map) {
            if (entry.first.wCode[0] != r.wCode[0]) continue;
            // The first match is kept and later ones are ignored whatever their score, so the
            // order set by sort_block_size decides between rivals.
            if (entry.second == 0) entry.first = r, entry.second = 1;
            break;
        }
    }
    // The tallest label is the reference; the ones level with it are used.
    int ref = -1;
    for (size_t i = 0; i < map.size(); ++i) {
        if (map[i].second == 0) continue;
        const tagRECT& r = map[i].first.rc;
        if (ref < 0 || r.bottom - r.top > map[ref].first.rc.bottom - map[ref].first.rc.top) ref = static_cast<int>(i);
    }
    if (ref < 0) return 0;
    const tagRECT R0 = map[ref].first.rc;
    int n = 0, kf = 0, kl = 0;
    int64_t sumB = 0, sumH = 0;
    tagRECT f{0, 0, 0, 0}, l{0, 0, 0, 0};
    for (size_t i = 0; i < map.size(); ++i) {
        if (map[i].second == 0) continue;
        const tagRECT& r = map[i].first.rc;
        // Top and bottom must both be within 9 pixels of the reference. The reference itself
        // passes, so n is at least 1 and the divisions below are defined.
        if (std::abs(static_cast<int64_t>(r.top) - R0.top) > 9 || std::abs(static_cast<int64_t>(r.bottom) - R0.bottom) > 9)
            continue;
        if (n == 0) f = r, kf = static_cast<int>(i);
        l = r, kl = static_cast<int>(i);
        sumB += r.bottom;
        sumH += static_cast<int64_t>(r.bottom) - r.top;
        ++n;
    }
    const int64_t Bm = sumB / n, Hm = sumH / n;
    int64_t pitch = ((static_cast<int64_t>(f.right) - f.left) + (static_cast<int64_t>(l.right) - l.left)) / 2;
    pitch += static_cast<int64_t>(0.3 * static_cast<double>(pitch));
    // Labels are taken as three places apart. Index 1 puts the left edge 3 + 4 = 7 pitches before
    // it and the right edge 18 - 3 = 15 after it; index 0 gives 4 and 18, so the page width does
    // not depend on which label was found.
    const int64_t L = static_cast<int64_t>(U.left) + f.left - (3 * kf + 4) * pitch;
    const int64_t R = static_cast<int64_t>(U.left) + l.right + (18 - 3 * kl) * pitch;
    m_vecKeyLineRects.assign(1, tagRECT{Sat(L), Sat(static_cast<int64_t>(U.top) + std::min(f.top, l.top)), Sat(R),
                                        Sat(static_cast<int64_t>(U.top) + std::max(f.bottom, l.bottom))});
    // Includes labels that were off the reference line and had no part in the estimate.
    for (const auto& e : map)
        if (e.second != 0)
            m_vecKeyLineRects.push_back(tagRECT{Sat(static_cast<int64_t>(e.first.rc.left) + U.left),
                                                Sat(static_cast<int64_t>(e.first.rc.top) + U.top),
                                                Sat(static_cast<int64_t>(e.first.rc.right) + U.left),
                                                Sat(static_cast<int64_t>(e.first.rc.bottom) + U.top)});
    // From 5.5 mean heights above the mean bottom to 8 below it.
    first.top = Sat(std::max<int64_t>(1, U.top + Bm - (11 * Hm) / 2));
    first.bottom = Sat(std::min<int64_t>(H - 1, U.top + Bm + 8 * Hm));
    first.left = Sat(std::max<int64_t>(1, L));
    first.right = Sat(std::min<int64_t>(W - 1, R));
    return Valid(first) ? 1 : 0;
}

// Takes a coarse region from the text line boxes and refines it by the label inside. Once the
// region is found its result is returned even if the refinement fails, with back holding the
// coarse region; otherwise back is left untouched.
int CCloudGeneral::GetVLCardBackRectFast(std::vector<TextLineInfo>& lines, CRawImage& gray, CRawImage& oneBit,
                                         tagRECT& back) {
    std::vector<tagRECT> boxes;
    for (const TextLineInfo& l : lines) {
        const int64_t w = static_cast<int64_t>(l.m_rcLine.right) - l.m_rcLine.left;
        const int64_t h = static_cast<int64_t>(l.m_rcLine.bottom) - l.m_rcLine.top;
        // Keeps boxes wider than 5 and lower than 100 pixels that are not taller than wide.
        if (w > 5 && h < 100 && w >= h) boxes.push_back(l.m_rcLine);
    }
    tagRECT region{0, 0, 0, 0};
    const int found = CAutoCrop().AutoCalVLCardBackRect(gray, boxes, region);
    if (!found) return found;
    back = region;
    CRawImage grayCrop, binCrop;
    if (!gray.Crop(&grayCrop, region) || !oneBit.Crop(&binCrop, region)) return found;
    KeyCharMap map;
    // Every filled entry counts: no filter here.
    MatchBackLabel(*this, grayCrop, binCrop, 18, 257, 1, false, map);
    // The crops were cut at region, so region, not the whole image, supplies the corner that Pass
    // adds.
    const TitlePass p = Pass(map, 1, 1.2f, 6, region, 0.1);
    if (p.n == 0) return found;
    const int W = gray.m_nWidth, H = gray.m_nHeight;
    const double Wt = static_cast<double>(p.R - p.L), h = static_cast<double>(p.B - p.T);
    // Limits come from the image and not from region, so the refined rectangle may reach beyond
    // the coarse one. Heights are measured from the label's own top and bottom: a label from 500
    // to 525 gives 500 - 300 = 200 and 525 + 100 = 625.
    back.left = TruncSat(std::max(0.0, static_cast<double>(p.L) - 0.85 * Wt));
    back.right = TruncSat(std::min(static_cast<double>(W - 1), static_cast<double>(p.R) + 2.2 * Wt));
    back.top = TruncSat(std::max(0.0, static_cast<double>(p.T) - 12.0 * h));
    back.bottom = TruncSat(std::min(static_cast<double>(H - 1), static_cast<double>(p.B) + 4.0 * h));
    return found;
}
