/*
 * Corrects a recognised brand and model text in four steps run by CheckModel: restore a misread 牌,
 * insert missed dashes, match against a model list, and split wide characters after the model. The
 * order matters, because matching works on the text with its dashes restored, and the split step
 * uses m_nModelLength and m_nShift left by the match. Character, rectangle and kernel lists are
 * edited together so that their indices keep corresponding. The model list is static and shared by
 * all instances.
 */
#include <algorithm>
#include <cmath>

#include "image/components/ConnectAnalyzer.h"
#include "image/components/ImageTool.h"
#include "locate/LocateChar.h"
#include "postproc/CharText.h"
#include "postproc/Utf16Lines.h"
#include "postproc/WordListMatchers.h"
#include "postproc/WordMatch.h"

namespace libPelvarodinex {

WordList CBrandModel::m_vecBrandModel;
bool CBrandModel::bLoadModelFile = false;

namespace {

constexpr uint16_t kPai = 0x724C;  // 牌
// Read as 牌 at the first CJK character holding one of them.
const uint16_t kPaiLike[] = {0x5564, 0x5A62, 0x724C, 0x7891, 0x813E, 0x9AC0, 0x8084, 0x8284};

tagRECT Moved(tagRECT r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

}  // namespace

// The first successful load wins: later calls return 1 without looking at the file name until Free
// clears the flag.
int CBrandModel::LoadModelFile(const CStdStr<wchar_t>& file) {
    if (bLoadModelFile) return 1;
    Utf16LineOptions options;
    options.bKeepBlanks = false;
    if (!ReadUtf16Lines(file, options, m_vecBrandModel)) return 0;
    bLoadModelFile = true;
    return 1;
}

void CBrandModel::Free() {
    m_vecBrandModel.clear();
    bLoadModelFile = false;
}

void CBrandModel::ReplaceOutPutResultChar(COutPutResult& field) {
    std::vector<CRecogUnit>& units = field.vecRecogUnit;
    if (units.empty()) return;
    // Only the first unit is searched for an existing 牌; one there means nothing needs replacing.
    for (const OCR_RESULT& c : units[0].recogInfo.vecResult)
        if (c.wCode[0] == kPai) return;
    for (CRecogUnit& unit : units)
        for (OCR_RESULT& c : unit.recogInfo.vecResult) {
            if (!IsCJKChar(c)) continue;
            // Checks the best three codes. Only the top code is overwritten and its score stays;
            // the return limits the change to one character in the whole field.
            for (int k = 0; k < 3; ++k)
                if (std::find(std::begin(kPaiLike), std::end(kPaiLike), c.wCode[k]) != std::end(kPaiLike)) {
                    c.wCode[0] = kPai;
                    return;
                }
        }
}

void CBrandModel::CheckCharLinker(COutPutResult& field) {
    for (CRecogUnit& unit : field.vecRecogUnit) {
        CRecogInfo& record = unit.recogInfo;
        std::vector<OCR_RESULT>& chars = record.vecResult;
        std::vector<tagRECT>& rects = record.locateInfo.vecLocateRect;
        if (chars.size() <= 4) continue;
        // Gaps are measured between rectangles but dashes go into the characters too, so both
        // lists must match one to one. A mismatch ends the work for the remaining units as well.
        if (rects.size() != chars.size()) return;
        int64_t sw = 0, sh = 0;
        for (const tagRECT& r : rects) {
            sw += RectWidth(r);
            sh += RectHeight(r);
        }
        const int meanW = static_cast<int>(sw / static_cast<int64_t>(rects.size()));
        const int meanH = static_cast<int>(sh / static_cast<int64_t>(rects.size()));
        // Three quarters of the smaller mean side: means of 20 by 30 give 15, so a gap must exceed
        // 15 pixels to be searched for a dash.
        const int wide = static_cast<int>(std::min(meanW, meanH) * 3 * 0.25);
        size_t i = 0;
        while (i < chars.size() && chars[i].wCode[0] >= 300) ++i;
        CRawImage& binary = record.imgBinary;
        if (binary.m_nBitCount != 1 || !binary.HasPixels()) continue;
        for (; i + 1 < chars.size(); ++i) {
            const tagRECT& a = rects[i];
            const tagRECT& b = rects[i + 1];
            if (b.left - a.right <= wide) continue;
            // The search area is the gap between the two characters, limited to the rows they
            // share. It is a copy, which matters because a and b refer into rects and the insert
            // below may move its storage.
            const tagRECT band = {a.right, std::max(a.top, b.top), b.left, std::min(a.bottom, b.bottom)};
            if (band.bottom <= band.top) continue;
            CRawImage cut;
            if (!binary.Crop(&cut, band) || !cut.HasPixels()) continue;
            CConnectAnalyzer components(&cut);
            components.Analyse(nullptr);
            for (int k = 0; k < components.m_BlockList.GetSize(); ++k) {
                const CBlockConnect& blk = components.m_BlockList[k];
                if (blk.nState == 7) continue;
                // A dash must be wider than a third of the mean height and at least a fifteenth of
                // it tall, with a floor of 2. For meanH = 45 that is over 15 wide and at least 3
                // tall.
                if (blk.right - blk.left <= meanH / 3 || blk.bottom - blk.top < std::max(meanH / 15, 2)) continue;
                // The block is relative to the crop: adding the band's corner gives line
                // coordinates for rects, and adding rcPosition gives those of the character's rc.
                const tagRECT dashRect = Moved({blk.left, blk.top, blk.right, blk.bottom}, band.left, band.top);
                OCR_RESULT dash{};
                dash.wCode[0] = L'-';
                dash.wScore[0] = 100;
                dash.rc = Moved(dashRect, record.rcPosition.left, record.rcPosition.top);
                rects.insert(rects.begin() + static_cast<std::ptrdiff_t>(i + 1), dashRect);
                chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(i + 1), dash);
                const KERNALINDEX kernel = record.vecKernalIndex.empty() ? KERNALINDEX() : record.vecKernalIndex[0];
                // The kernel list may be shorter than the characters, so the insert position is
                // capped at its end.
                const size_t at = std::min(i + 1, record.vecKernalIndex.size());
                record.vecKernalIndex.insert(record.vecKernalIndex.begin() + static_cast<std::ptrdiff_t>(at), kernel);
                ++i;  // go on after the dash
                break;
            }
        }
    }
}

// Returns a count of characters, not a score. A complete match is preferred, the longest one
// winning and the first among equals; otherwise the entries with the most full hundreds in their
// score are returned. m_vecMatch is kept in step with chosen[0] because MatchModel rewrites from
// it.
int CBrandModel::FindMaxMatchModel(const std::vector<OCR_RESULT>& chars, const WordList& list,
                                   std::vector<int>& chosen) {
    chosen.clear();
    std::vector<wchar_t> text = BestCodeText(chars);
    std::vector<int> shortList;
    std::vector<CMatch> matches;
    int longestFull = 0, bestCount = 0, bestAverage = 0;
    for (size_t e = 0; e < list.size(); ++e) {
        const int L = static_cast<int>(list[e].size());
        if (L == 0) continue;
        const int s = MatchChars(text, 0, list[e], matches);
        const int v = s / L;
        if (v == 100 && L > longestFull) {
            chosen.assign(1, static_cast<int>(e));
            m_vecMatch = matches;
            longestFull = L;
            continue;
        }
        if (v != 100 && v <= 49) continue;
        // Full hundreds in the score: an entry of length 8 scoring 700 has average 87 and count 7.
        const int c = s / 100;
        if (c == bestCount) {
            if (v > bestAverage)
                shortList.insert(shortList.begin(), static_cast<int>(e));
            else
                shortList.push_back(static_cast<int>(e));
        } else if (c > bestCount) {
            // A longer partial match displaces a shorter complete one found earlier: a complete
            // match of length 5 is dropped when an entry of length 8 scores 600, average 75 and
            // count 6.
            if (c > longestFull) chosen.clear();
            shortList.assign(1, static_cast<int>(e));
            bestCount = c;
            bestAverage = v;
        }
    }
    // Tries to complete a short-listed entry by swapping in the second or third reading of one
    // character. The original is put back after each position, so two substitutions are never
    // combined.
    for (size_t p = 0; p < text.size(); ++p) {
        const wchar_t original = text[p];
        for (int k = 1; k <= 2; ++k) {
            if (!IsValidCode(chars[p].wCode[k])) continue;
            text[p] = static_cast<wchar_t>(chars[p].wCode[k]);
            for (int e : shortList) {
                const int L = static_cast<int>(list[static_cast<size_t>(e)].size());
                if (MatchChars(text, 0, list[static_cast<size_t>(e)], matches) / L == 100 && L > longestFull) {
                    chosen.assign(1, e);
                    m_vecMatch = matches;
                    longestFull = L;
                }
            }
        }
        text[p] = original;
    }
    if (!chosen.empty()) return longestFull;
    chosen = shortList;
    // matches holds whichever entry was scored last, so the first short-listed one is scored again
    // on the restored text.
    if (!chosen.empty()) MatchChars(text, 0, list[static_cast<size_t>(chosen[0])], m_vecMatch);
    return chosen.empty() ? 0 : bestCount;
}

void CBrandModel::MatchModel(std::vector<OCR_RESULT>& chars) {
    if (!FindMaxMatchModel(chars, m_vecBrandModel, m_vecChosen) || m_vecChosen.empty()) return;
    const std::vector<wchar_t>& model = m_vecBrandModel[static_cast<size_t>(m_vecChosen[0])];
    const int last = RewriteMatchedSpan(chars, model, m_vecMatch);
    if (last < 0) return;
    const int m = static_cast<int>(model.size());
    m_nModelLength = m;
    // Offset from character index to rectangle index for ReSplit. With a model of 8 characters and
    // last = 6 the shift is 1, so character 9 is looked up at rectangle 8.
    m_nShift = (m - 1) - last;
}

void CBrandModel::MatchMaxModel(COutPutResult& field, const CStdStr<wchar_t>& file) {
    if (!LoadModelFile(file)) return;
    for (CRecogUnit& unit : field.vecRecogUnit) {
        if (unit.recogInfo.vecResult.empty()) return;
        MatchModel(unit.recogInfo.vecResult);
    }
}

// Replaces one rectangle by a left and a right part, cut at the column with the smallest vertical
// extent, fewer counted pixels breaking ties. The list stays as it was if the index, image or
// clipped rectangle is unusable.
void CBrandModel::SplitCcW(CRawImage& image, std::vector<tagRECT>& rects, int index) {
    if (index < 0 || static_cast<size_t>(index) >= rects.size()) return;
    if (image.m_nBitCount != 1 || !image.HasPixels()) return;
    tagRECT r = rects[static_cast<size_t>(index)];
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, image.m_nWidth);
    r.bottom = std::min(r.bottom, image.m_nHeight);
    const int w = r.right - r.left;
    if (w <= 0 || r.bottom <= r.top) return;
    std::vector<PROJINFO> proj(static_cast<size_t>(w));
    CImageTool tool;
    tool.VGetProjInfo(image.m_lpRows, image.m_nWidth, image.m_nHeight, proj.data(), &r);
    // The cut is sought between 2/7 and 5/7 of the width, so that neither part becomes a sliver:
    // for w = 14, columns 4 to 9. A width of 1 leaves no column and nothing is split.
    const int from = static_cast<int>(std::floor(w * 0.2857143));
    const int to = static_cast<int>(std::floor(w * 0.71428573));
    int best = -1, empty = 0;
    for (int c = from; c < to; ++c) {
        const PROJINFO& p = proj[static_cast<size_t>(c)];
        const int span = p.nEnd - p.nStart;
        bool better = false, tie = false;
        if (best < 0) {
            better = true;
        } else {
            const PROJINFO& q = proj[static_cast<size_t>(best)];
            const int bestSpan = q.nEnd - q.nStart;
            better = span < bestSpan || (span == bestSpan && p.nCount < q.nCount);
            tie = span == bestSpan && p.nCount == q.nCount;
        }
        // Counts zero-extent columns so that the right part starts beyond them. If columns 6, 7
        // and 8 are the equal best, best = 6 and empty = 3: the left part ends at offset 5 and the
        // right one starts at 9.
        if (span == 0 && (better || tie)) ++empty;
        if (better) best = c;
    }
    if (best < 0) return;
    tagRECT first = r, second = r;
    first.right = std::max(r.left, r.left + best - 1);
    second.left = first.right + 1 + empty;
    // In a very narrow rectangle the skipped columns can use up the right part, for example w = 2
    // with column 0 of zero extent. The right part then becomes empty at the edge.
    if (second.left >= r.right) {
        second.left = r.right;
        first.right = r.right - 1;
    }
    rects[static_cast<size_t>(index)] = first;
    rects.insert(rects.begin() + index + 1, second);
}

// Reduces the record to the pieces of one rectangle, discarding its other characters, so callers
// must pass a copy. 1 means at least two pieces met the minimum width and were recognised again.
int CBrandModel::NeedSplit(CRecogInfo& record, int index, std::vector<tagRECT>& pieces) {
    pieces.clear();
    std::vector<tagRECT>& rects = record.locateInfo.vecLocateRect;
    if (index < 0 || static_cast<size_t>(index) >= rects.size()) return 0;
    std::vector<tagRECT> split(1, rects[static_cast<size_t>(index)]);
    SplitCcW(record.locateInfo.imgWork, split, 0);
    const int minWidth = std::max(record.locateInfo.nMinWidth, 1);
    for (const tagRECT& p : split)
        if (RectWidth(p) >= minWidth) pieces.push_back(p);
    rects = pieces;
    record.vecKernalIndex.assign(pieces.size(), KERNALINDEX());
    record.vecResult.resize(pieces.size());
    if (pieces.size() < 2) return 0;
    CLocateChar locate;
    for (size_t p = 0; p < pieces.size(); ++p) {
        OCR_RESULT& result = record.vecResult[p];
        result = OCR_RESULT{};
        locate.GetCharKernal(record, static_cast<int>(p), record.vecKernalIndex[p], result);
        if (result.wCode[0] <= 254) continue;
        // Promotes the first alternative with a code up to 254, along with its score, since the
        // pieces are expected to be letters or digits rather than CJK.
        for (int k = 1; k <= 4; ++k)
            if (result.wCode[k] <= 254) {
                std::swap(result.wCode[0], result.wCode[k]);
                std::swap(result.wScore[0], result.wScore[k]);
                break;
            }
    }
    return 1;
}

void CBrandModel::ReSplit(COutPutResult& field) {
    for (CRecogUnit& unit : field.vecRecogUnit) {
        CRecogInfo& record = unit.recogInfo;
        std::vector<OCR_RESULT>& chars = record.vecResult;
        int a0 = 0;
        // Finds where the tail starts: at the model's last character or, with no model length, at
        // the first code up to 254 other than a dash after the first CJK character.
        if (m_nModelLength >= 1) {
            a0 = m_nModelLength - 1;
        } else {
            size_t cjk = 0;
            while (cjk < chars.size() && !IsCJKChar(chars[cjk])) ++cjk;
            for (size_t i = cjk + 1; i < chars.size(); ++i)
                if (chars[i].wCode[0] <= 254 && chars[i].wCode[0] != L'-') {
                    a0 = static_cast<int>(i);
                    break;
                }
        }
        for (int i = a0 + 1; i < static_cast<int>(chars.size()); ++i) {
            const OCR_RESULT& c = chars[static_cast<size_t>(i)];
            if (!IsCJKChar(c)) continue;
            const int h = RectHeight(c.rc);
            // A CJK reading in the tail that is at least 80% as wide as it is tall may be two
            // merged characters. 40 by 45 gives 88 and is tried; 30 by 45 gives 66 and is left
            // alone.
            if (!(h < 1 || int64_t(RectWidth(c.rc)) * 100 / h > 79)) continue;
            std::vector<tagRECT>& rects = record.locateInfo.vecLocateRect;
            if (rects.empty()) break;
            // The match may have changed the number of characters but not the rectangles, so the
            // index is shifted back and clamped to the list.
            const int located = std::min(std::max(i - m_nShift, 0), static_cast<int>(rects.size()) - 1);
            CRecogInfo copy = record;
            std::vector<tagRECT> pieces;
            if (!NeedSplit(copy, located, pieces)) continue;
            OCR_RESULT a = copy.vecResult[0], b = copy.vecResult[1];
            a.rc = Moved(a.rc, record.rcPosition.left, record.rcPosition.top);
            b.rc = Moved(b.rc, record.rcPosition.left, record.rcPosition.top);
            // Rectangles and characters both grow by one, so m_nShift still holds for the
            // characters that follow.
            rects[static_cast<size_t>(located)] = pieces[0];
            rects.insert(rects.begin() + located + 1, pieces[1]);
            chars[static_cast<size_t>(i)] = a;
            chars.insert(chars.begin() + i + 1, b);
            std::vector<KERNALINDEX>& kernels = record.vecKernalIndex;
            if (static_cast<size_t>(located) < kernels.size()) {
                kernels[static_cast<size_t>(located)] = copy.vecKernalIndex[0];
                kernels.insert(kernels.begin() + located + 1, copy.vecKernalIndex[1]);
            }
            // Steps over the second half, so a fresh piece is not split again.
            ++i;
        }
    }
}

int CBrandModel::CheckModel(COutPutResult& field, CStdStr<wchar_t> file) {
    // Without a match the shift must be 0, so that characters and rectangles share one index in
    // ReSplit.
    m_nShift = 0;
    ReplaceOutPutResultChar(field);
    CheckCharLinker(field);
    MatchMaxModel(field, file);
    ReSplit(field);
    return 0;
}

}  // namespace libPelvarodinex
