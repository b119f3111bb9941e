/*
 * Finds the text lines of a region in prepared images and assigns the rectangles found to the
 * region's line records. For each image and each configured method, the region is cropped and
 * preprocessed, then searched; the rectangles pass spacing, height and content checks in crop
 * coordinates and are then moved to full-image coordinates. Padding, keyword matching and the
 * assignment to lines follow, and 0 from that last stage ends the search. Two methods skip these
 * stages and return their own result; one of them takes ready-made quadrilaterals instead of
 * searching pixels. The stages share the rectangle list and working image held in the region's
 * locate info, so their order matters.
 */
#include "locate/lines/LocateLineProcess.h"

#include <algorithm>
#include <string>

#include "image/components/ConnectAnalyzer.h"
#include "lines/core/LineMath.h"
#include "locate/LineProcess.h"
#include "locate/Recog.h"
#include "template/TemplateValues.h"
#include "util/Match.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

using pxlines::SaturateToInt;
using pxlines::TruncToInt;

namespace {

std::vector<LIGHTTYPE> Types(const std::vector<int32_t>& list) {
    std::vector<LIGHTTYPE> types;
    for (int32_t t : list) types.push_back(static_cast<LIGHTTYPE>(t));
    return types;
}

// The subtraction is done in 64 bits so that extreme coordinates cannot overflow an int.
int64_t Height(const tagRECT& r) { return static_cast<int64_t>(r.bottom) - r.top; }
int64_t Width(const tagRECT& r) { return static_cast<int64_t>(r.right) - r.left; }

// Search rectangles of the record: hundredths into pixels, kept inside the
// working image so that no pass reads beyond it.
void ConvertSearchRect(tagRECT& r, int w, int h) {
    // Left and right scale with the width, top and bottom with the height: 50 hundredths of a 400
    // pixel width becomes 200. The inner max with 0 keeps the upper bound valid even for a
    // negative size.
    r.left = std::min(std::max(ScaleByFactor(r.left, w, 100), 0), std::max(w, 0));
    r.right = std::min(std::max(ScaleByFactor(r.right, w, 100), 0), std::max(w, 0));
    r.top = std::min(std::max(ScaleByFactor(r.top, h, 100), 0), std::max(h, 0));
    r.bottom = std::min(std::max(ScaleByFactor(r.bottom, h, 100), 0), std::max(h, 0));
}

std::vector<wchar_t> Chars(const CStdStringW& s) { return std::vector<wchar_t>(s.begin(), s.end()); }

// Takes the first code of each result, so the text has exactly one character per recognised
// position.
std::vector<wchar_t> BestCodes(const std::vector<OCR_RESULT>& results) {
    std::vector<wchar_t> text;
    for (const OCR_RESULT& r : results) text.push_back(static_cast<wchar_t>(r.wCode[0]));
    return text;
}

}  // namespace

// Orders by left edge and breaks ties by top edge. Equal rectangles compare false both ways, which
// std::sort requires.
bool CompareCcInfo(tagRECT a, tagRECT b) { return a.left < b.left || (a.left == b.left && a.top < b.top); }

CLocateLineProcess::~CLocateLineProcess() = default;

// Horizontal paddings scale with the width and vertical ones with the height. The values are
// overwritten in place, so a second call would scale them again. The result is 1 here in every
// case, unlike LocateLine, where 0 means success.
int CLocateLineProcess::Convert(CLocateLine& record, int w, int h) {
    record.locateInfo.Convert(w, h);
    record.nLeftPlus = ScaleByFactor(record.nLeftPlus, w);
    record.nRightPlus = ScaleByFactor(record.nRightPlus, w);
    record.nTopPlus = ScaleByFactor(record.nTopPlus, h);
    record.nBottomPlus = ScaleByFactor(record.nBottomPlus, h);
    return 1;
}

// Returns 0 as soon as one image and method pair yields confirmed lines, and 1 when all pairs are
// exhausted. The region is changed along the way: the record's search rectangles become pixels,
// and the locate info keeps the last working image and rectangles.
int CLocateLineProcess::LocateLine(CRegion& region, std::vector<CAnchor>& anchors) {
    CStaticTime scope(std::string("CLocateLineProcess::LocateLine"));
    CLocateLine& record = region.locateLine;
    CLocateInfo& I = record.locateInfo;
    if (I.nMinHeight < 3) return 1;
    std::vector<LIGHTTYPE> types = Types(I.vecImageLightType);
    std::vector<int> indexes;
    GetProcessImageIndex(types, indexes);
    bool first = true;
    const tagRECT G = region.rcRegion;
    for (int index : indexes) {
        // An index may point outside the image list or at an empty slot; such entries are skipped
        // and the next image is tried.
        if (index < 0 || static_cast<size_t>(index) >= m_vecImage.size() || !m_vecImage[static_cast<size_t>(index)])
            continue;
        CRawImage source(*m_vecImage[static_cast<size_t>(index)]);
        CRawImage crop;
        source.Crop(&crop, G);
        for (CLocateMethod& method : I.vecLocateMethod) {
            // Each method starts again from the untouched crop, so the steps of one method do not
            // feed into the next.
            I.imgWork = crop;
            CRawImage grey;
            {
                CStaticTime steps(std::string("CLocateLineProcess::LocateLine ProcessImage"));
                // Steps run in order on the same image. The light type of the crop is put back
                // after each one, and the latest non-empty 8-bit result is kept in grey for the
                // methods that need grey values beside the final image. Grey stays empty if no
                // step yields 8 bits.
                for (CProcessImage& step : method.vecProcessImage) {
                    step.ProcessImage(I.imgWork);
                    I.imgWork.m_nLightType = crop.m_nLightType;
                    if (I.imgWork.m_nBitCount == 8 && !I.imgWork.IsEmpty()) grey = I.imgWork;
                }
            }
            // The search rectangles are converted in place, so this must happen once per call: a
            // second conversion would read pixel values as hundredths. It waits for the steps to
            // finish because the size of the processed image is the reference.
            if (first) {
                ConvertSearchRect(record.rcHorizontal, I.imgWork.m_nWidth, I.imgWork.m_nHeight);
                ConvertSearchRect(record.rcVertical, I.imgWork.m_nWidth, I.imgWork.m_nHeight);
                first = false;
            }
            // Rectangles left by an earlier method or image must not count towards this one.
            I.vecLocateRect.clear();
            int result = 1;
            bool searched = true;
            switch (method.nLocateMethod) {
                case 0: LocateLinebyGrayChange(record); break;
                case 1: LocateLineByProject(record); break;
                case 3: LocateLineByProjectAndGray(record, grey); break;
                case 6: LocateLineByProjectEx(record); break;
                // This method and the next judge success themselves, so their result is taken as
                // it is and the checks below are skipped. An unknown method number keeps result at
                // 1 and counts as a failure.
                case 4: result = LocateLineByCc(region, grey); searched = false; break;
                case 5: result = LocateLineByDBnet(region); searched = false; break;
                default: searched = false; break;
            }
            if (searched) {
                result = 1;
                if (I.bCheckSpace) CheckLineSpace(I);
                // A negative minimum is raised to 0 first; cast directly to size_t it would become
                // a huge count that no list could reach.
                const size_t need = static_cast<size_t>(std::max(I.nMinElementNum, 0));
                bool ok = I.vecLocateRect.size() >= need;
                if (ok && I.bCheckHeight > 0 && CheckHeight(I, I.bCheckHeight) != 0) ok = false;
                if (ok && I.bRemoveInValidLine) RemoveInvalidLine(region);
                // Counted again because RemoveInvalidLine can take the list below the minimum that
                // was met above.
                if (ok && I.vecLocateRect.size() < need) ok = false;
                if (ok) {
                    // Up to here the rectangles are relative to the crop. Adding the region's
                    // corner turns them into full-image coordinates, cut to the region.
                    // RemoveInvalidLine has to run before this, since it cuts its samples out of
                    // the cropped working image.
                    for (tagRECT& r : I.vecLocateRect) {
                        r.left = SaturateToInt(std::max<int64_t>(static_cast<int64_t>(r.left) + G.left, G.left));
                        r.right = SaturateToInt(std::min<int64_t>(static_cast<int64_t>(r.right) + G.left, G.right));
                        r.top = SaturateToInt(std::max<int64_t>(static_cast<int64_t>(r.top) + G.top, G.top));
                        r.bottom = SaturateToInt(std::min<int64_t>(static_cast<int64_t>(r.bottom) + G.top, G.bottom));
                    }
                    // Lines of type 1 all receive the rightmost right edge, other types the
                    // leftmost left edge. Right edges of 210, 250 and 240 all become 250, so a
                    // line that was found too short still covers the full extent.
                    if (I.nLineType == 1) {
                        int32_t right = G.left;
                        for (const tagRECT& r : I.vecLocateRect) right = std::max(right, r.right);
                        for (tagRECT& r : I.vecLocateRect) r.right = right;
                    } else {
                        int32_t left = G.right;
                        for (const tagRECT& r : I.vecLocateRect) left = std::min(left, r.left);
                        for (tagRECT& r : I.vecLocateRect) r.left = left;
                    }
                    result = PostProcessLinePos(region, anchors);
                }
            }
            if (result == 0) return 0;
        }
    }
    return 1;
}

// Cuts the list at the first vertical gap of nMaxSpace or more and drops everything after it. With
// a limit of 30, a line ending at 100 followed by one starting at 130 is cut there. The list must
// run from top to bottom. A list no longer than the minimum is left alone, but a cut may go below
// the minimum, which the caller then tests.
int CLocateLineProcess::CheckLineSpace(CLocateInfo& I) {
    std::vector<tagRECT>& R = I.vecLocateRect;
    const int64_t n = static_cast<int64_t>(R.size());
    if (I.nMinElementNum >= n) return 1;
    size_t keep = R.size();
    for (size_t i = 1; i < R.size(); ++i) {
        if (static_cast<int64_t>(R[i].top) - R[i - 1].bottom >= I.nMaxSpace) {
            keep = i;
            break;
        }
    }
    R.resize(keep);
    return 0;
}

// Mode 1 rejects the whole set if one line is higher than 1.32 times the standard: with a standard
// of 20 the limit is 26.4, so 27 fails. Mode 2 repairs instead of rejecting: above 1.5 times the
// standard, the bottom edge is kept and the top is moved to one standard height above it, but not
// above 0. Other modes accept everything.
int CLocateLineProcess::CheckHeight(CLocateInfo& I, int mode) {
    const int s = I.nStandardHeight;
    if (mode == 1) {
        for (const tagRECT& r : I.vecLocateRect)
            if (static_cast<double>(Height(r)) > 1.32 * s) return -1;
        return 0;
    }
    if (mode == 2) {
        for (tagRECT& r : I.vecLocateRect)
            if (static_cast<double>(Height(r)) > 1.5 * s)
                r.top = SaturateToInt(std::max<int64_t>(static_cast<int64_t>(r.bottom) - s, 0));
    }
    return 0;
}

// Judges each rectangle by the shapes of its connected components and erases those that do not
// look like a row of characters. The index advances only when a rectangle is kept, because erasing
// moves the next one into its place.
void CLocateLineProcess::RemoveInvalidLine(CRegion& region) {
    CLocateInfo& I = region.locateLine.locateInfo;
    std::vector<tagRECT>& R = I.vecLocateRect;
    if (static_cast<int64_t>(R.size()) <= I.nMinElementNum) return;
    size_t i = 0;
    while (i < R.size()) {
        CRawImage crop;
        I.imgWork.Crop(&crop, R[i]);
        CRawImage binary;
        // Component analysis needs a 1-bit image, so colour goes through grey and grey is
        // binarised directly. Other depths are passed on unchanged, and only those that are
        // already 1-bit get analysed.
        if (crop.m_nBitCount == 24) {
            CRawImage gray;
            crop.TrueColorToGray(&gray, 0);
            gray.GrayToBinary(&binary, 8);
        } else if (crop.m_nBitCount == 8) {
            crop.GrayToBinary(&binary, 3);
        } else {
            binary = crop;
        }
        std::vector<tagRECT> boxes;
        if (!binary.IsEmpty() && binary.m_nBitCount == 1) {
            CConnectAnalyzer analyzer(&binary);
            analyzer.Analyse(nullptr);
            for (int k = 0; k < analyzer.m_BlockList.m_nCount; ++k) {
                const CBlockConnect& b = analyzer.m_BlockList.m_pData[k];
                boxes.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
            }
        }
        if (boxes.empty()) return;
        std::sort(boxes.begin(), boxes.end(), CompareCcInfo);
        for (size_t k = 1; k < boxes.size(); ++k) {
            if (static_cast<int64_t>(boxes[k].left) - boxes[k - 1].right < 3) {
                tagRECT& u = boxes[k - 1];
                const tagRECT& b = boxes[k];
                u = tagRECT{std::min(u.left, b.left), std::min(u.top, b.top), std::max(u.right, b.right),
                            std::max(u.bottom, b.bottom)};
                boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
        std::vector<tagRECT> large;
        int wide = 0, veryWide = 0;
        for (const tagRECT& b : boxes) {
            const int64_t w = Width(b), h = Height(b);
            // Components of 12 pixels or less in either direction are ignored, so specks and thin
            // strokes do not influence the ratios.
            if (w <= 12 || h <= 12) continue;
            large.push_back(b);
            if (1.5 * static_cast<double>(h) < static_cast<double>(w)) {
                ++wide;
                if (3 * h < w) ++veryWide;
            }
        }
        const int64_t nLarge = static_cast<int64_t>(large.size());
        bool remove = true;
        // Fewer than a third of the large boxes may be wider than 1.5 times their height, and
        // fewer than a fifth wider than 3 times. With 7 boxes, 2 wide ones pass (6 < 7) and 1 very
        // wide one passes (5 < 7), but 3 wide ones fail. With no large box the test is 0 < 0, so
        // the line is removed.
        if (3 * wide < nLarge && 5 * veryWide < nLarge) {
            int64_t sum = 0;
            for (const tagRECT& b : large) sum += Height(b);
            const int64_t h = sum / std::max<int64_t>(nLarge, 1);
            std::sort(large.begin(), large.end(), CompareCcInfo);
            remove = false;
            // Even well-shaped boxes are refused if two neighbours are more than three average
            // heights apart.
            for (size_t k = 1; k < large.size(); ++k)
                if (static_cast<int64_t>(large[k].left) - large[k - 1].right > 3 * h) remove = true;
        }
        if (remove)
            R.erase(R.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// Pads the rectangles, trims surplus ones, then checks keywords and assigns lines. L holds the
// rectangles as found and P their padded copies; both must stay the same length and order, so
// every removal is done on both.
int CLocateLineProcess::PostProcessLinePos(CRegion& region, std::vector<CAnchor>& anchors) {
    CLocateLine& record = region.locateLine;
    CLocateInfo& I = record.locateInfo;
    std::vector<tagRECT>& L = I.vecLocateRect;
    const tagRECT G = region.rcRegion;
    if (region.vecLine.empty()) return 1;
    std::vector<tagRECT> P(L.size());
    for (size_t i = 0; i < L.size(); ++i) {
        tagRECT& p = P[i];
        p.left = SaturateToInt(std::max<int64_t>(static_cast<int64_t>(L[i].left) + record.nLeftPlus, G.left));
        p.right = SaturateToInt(std::min<int64_t>(static_cast<int64_t>(L[i].right) + record.nRightPlus, G.right));
        // The top may move up only as far as the previous line's unpadded bottom, and it never
        // moves below its own original top. With a line ending at 30, the next starting at 40 and
        // a padding of -15, the result is 30 rather than 25. The bottom edge mirrors this.
        const int64_t topLimit = i == 0 ? G.top : L[i - 1].bottom;
        p.top = SaturateToInt(std::min<int64_t>(
            std::max<int64_t>(static_cast<int64_t>(L[i].top) + record.nTopPlus, topLimit), L[i].top));
        const int64_t bottomLimit = i + 1 == L.size() ? G.bottom : L[i + 1].top;
        p.bottom = SaturateToInt(std::max<int64_t>(
            std::min<int64_t>(static_cast<int64_t>(L[i].bottom) + record.nBottomPlus, bottomLimit), L[i].bottom));
    }
    // A maximum of -1 means no upper limit, so in that case only bPostProcess triggers the
    // trimming.
    if (I.bPostProcess || (I.nMaxElementNum != -1 && static_cast<int64_t>(L.size()) > I.nMaxElementNum)) {
        CLineProcess lines;
        lines.SetFullImage(m_vecImage);
        // Rectangles are dropped from one end until ProcessCharOnly accepts one there or the
        // minimum count is reached. If the first line is tied to the start, that end is the top,
        // tested with the first line; otherwise it is the bottom, tested with the last line.
        while (static_cast<int64_t>(L.size()) > I.nMinElementNum && !L.empty() && !region.vecLine.empty()) {
            if (!region.vecLine.front().bStartOffset) {
                const int last = static_cast<int>(region.vecLine.size()) - 1;
                region.vecLine.back().rcLine = P.back();
                if (lines.ProcessCharOnly(region, last) == 0) break;
                L.pop_back();
                P.pop_back();
            } else {
                region.vecLine.front().rcLine = P.front();
                if (lines.ProcessCharOnly(region, 0) == 0) break;
                L.erase(L.begin());
                P.erase(P.begin());
            }
        }
        std::vector<int> keep;
        GetRevomeLineInfo(I, region.vecLine.front().bStartOffset, keep);
        // The spacing filter is applied only if it removes something and still leaves at least the
        // minimum.
        if (static_cast<int64_t>(keep.size()) >= I.nMinElementNum && keep.size() < L.size()) {
            std::vector<tagRECT> keptL, keptP;
            for (size_t i = 0; i < L.size(); ++i) {
                if (std::find(keep.begin(), keep.end(), static_cast<int>(i)) == keep.end()) continue;
                keptL.push_back(L[i]);
                keptP.push_back(P[i]);
            }
            L.swap(keptL);
            P.swap(keptP);
        }
    }
    // ConfirmLinePos reads its rectangles from the locate info, so the padded ones are swapped in
    // for the check and the assignment. The unpadded ones return afterwards, whether or not the
    // lines were confirmed.
    const std::vector<tagRECT> saved = L;
    L = P;
    const int missing = CheckKeywords(region, anchors, P);
    const bool confirmed = missing == 0 && ConfirmLinePos(region.vecLine, I);
    I.vecLocateRect = saved;
    return confirmed ? 0 : 1;
}

// Collects in keep the indexes of a chain of rectangles whose gaps lie between nMinSpace and
// nMaxSpace, both included. It starts at the first or the last rectangle and jumps to the nearest
// one that fits. Allowing 5 to 20, rows 0-20, 22-40, 30-50 and 60-80 give 0, 2, 3, since the gap
// of 2 to the second row is too small. With fewer than three rectangles keep stays empty.
int CLocateLineProcess::GetRevomeLineInfo(const CLocateInfo& I, bool fromStart, std::vector<int>& keep) {
    CStaticTime scope(std::string("CLocateLineProcess::GetRevomeLineInfo"));
    keep.clear();
    const std::vector<tagRECT>& L = I.vecLocateRect;
    const int n = static_cast<int>(L.size());
    if (n < 3) return 1;
    auto fits = [&](int a, int b) {
        const int64_t gap = static_cast<int64_t>(L[static_cast<size_t>(b)].top) - L[static_cast<size_t>(a)].bottom;
        return I.nMinSpace <= gap && gap <= I.nMaxSpace;
    };
    auto full = [&]() {
        return I.nMaxElementNum != -1 && static_cast<int64_t>(keep.size()) >= I.nMaxElementNum;
    };
    if (fromStart) {
        keep.push_back(0);
        int cur = 0;
        while (cur < n - 1) {
            int found = -1;
            for (int k = cur + 1; k < n; ++k)
                if (fits(cur, k)) {
                    found = k;
                    break;
                }
            if (found >= 0) {
                keep.push_back(found);
                cur = found;
            } else {
                // Nothing fits after this rectangle, so the search continues from its neighbour,
                // which is not itself added to keep.
                ++cur;
            }
            if (full()) break;
        }
    } else {
        keep.push_back(n - 1);
        int cur = n - 1;
        while (cur >= 1) {
            int found = -1;
            for (int k = cur - 1; k >= 0; --k)
                if (fits(k, cur)) {
                    found = k;
                    break;
                }
            if (found >= 0) {
                // Inserting at the front keeps the indexes ascending, although this branch walks
                // from the last rectangle upwards.
                keep.insert(keep.begin(), found);
                cur = found;
            } else {
                --cur;
            }
            if (full()) break;
        }
    }
    return 0;
}

// Tries each line that has reference text and a positive threshold on the candidate rectangles.
// The first match returns 0 at once, so one matching line is enough; 0 also results when no line
// has a keyword to check. Otherwise the number of unmatched lines is returned.
int CLocateLineProcess::CheckKeywords(CRegion& region, std::vector<CAnchor>& /*anchors*/,
                                      std::vector<tagRECT>& candidates) {
    CLineProcess lines;
    lines.SetFullImage(m_vecImage);
    int missing = 0;
    for (size_t t = 0; t < region.vecLine.size(); ++t) {
        {
            const CLine& T = region.vecLine[t];
            if (T.reconvertInfo.strContent.empty() || T.reconvertInfo.nThreshold <= 0) continue;
        }
        // If the line already has character rectangles, the first candidate is recognised with
        // them and ProcessCharOnly is skipped. After that c is 0, so each later candidate has its
        // characters located anew.
        int64_t c = static_cast<int64_t>(region.vecLine[t].recogInfo.locateInfo.vecLocateRect.size());
        for (const tagRECT& p : candidates) {
            CLine& T = region.vecLine[t];
            T.rcLine = p;
            if (c < 1 && lines.ProcessCharOnly(region, static_cast<int>(t)) != 0) {
                c = 0;
                continue;
            }
            // The line is looked up again because ProcessCharOnly receives the whole region and
            // may have changed it.
            CLine& U = region.vecLine[t];
            CRecog recog;
            recog.RecogAllChar(U.recogInfo, true);
            if (!U.recogInfo.vecResult.empty()) {
                const std::vector<wchar_t> reference = Chars(U.reconvertInfo.strContent);
                std::vector<CMatch> matches;
                CTextMatch matcher;
                const int score = matcher.MatchChars(reference, 0, BestCodes(U.recogInfo.vecResult), matches);
                // The total score is divided by the reference length in whole numbers: 350 over 4
                // characters gives 87, which meets a threshold of 87 but not 88. The length cannot
                // be 0, since lines with empty content were skipped above.
                if (score / static_cast<int>(reference.size()) >= U.reconvertInfo.nThreshold) return 0;
            }
            c = 0;
        }
        ++missing;
    }
    return missing;
}

// Hands out rectangles to lines from both ends, then adds or removes lines so that the list
// follows what was found. The vector is edited in place and may grow or shrink. True means the two
// passes accounted for at least nMinElementNum lines.
bool CLocateLineProcess::ConfirmLinePos(std::vector<CLine>& lines, const CLocateInfo& I) {
    CStaticTime scope(std::string("CLocateLineProcess::ConfirmLinePos"));
    const std::vector<tagRECT>& R = I.vecLocateRect;
    const int n = static_cast<int>(R.size());
    const int m = static_cast<int>(lines.size());
    if (n < I.nMinElementNum) return false;
    // The two tables are inverses: owner gives the line that holds a rectangle, taken the
    // rectangle given to a line, and -1 means none. Both use positions from before any insertion
    // or removal below.
    std::vector<int> owner(static_cast<size_t>(n), -1);
    std::vector<int> taken(static_cast<size_t>(m), -1);
    int count = 0;
    auto give = [&](int line, int r) {
        CLine& L = lines[static_cast<size_t>(line)];
        L.rcLine = R[static_cast<size_t>(r)];
        L.bPositioned = true;
        owner[static_cast<size_t>(r)] = line;
        taken[static_cast<size_t>(line)] = r;
    };
    // Forward from the first line.
    int k = 0, fs = -1;
    // Lines tied to the start take rectangles from the top in order. The pass stops at the first
    // line not tied to the start, or at the first one marked as not existing, whose position is
    // kept in fs.
    for (int i = 0; i < m; ++i) {
        const CLine& L = lines[static_cast<size_t>(i)];
        if (!L.bExist) {
            fs = i;
            break;
        }
        if (!L.bStartOffset) break;
        if (L.bPositioned) {
            ++count;
            if (taken[static_cast<size_t>(i)] >= 0) k = taken[static_cast<size_t>(i)] + 1;
        } else if (k < n && owner[static_cast<size_t>(k)] < 0) {
            give(i, k);
            ++k;
            ++count;
        }
    }
    // Backward from the last line.
    int j = n - 1, bs = -1;
    // The mirror image for lines tied to the end. A line already served by the forward pass only
    // moves j to just above its rectangle, so no rectangle is given twice. Afterwards the
    // rectangles from k to j are unassigned.
    for (int i = m - 1; i >= 0; --i) {
        const CLine& L = lines[static_cast<size_t>(i)];
        if (!L.bExist) {
            bs = i;
            break;
        }
        if (!L.bEndOffset) break;
        if (!L.bPositioned) {
            if (j >= 0 && owner[static_cast<size_t>(j)] < 0) {
                give(i, j);
                --j;
                ++count;
            }
        } else if (taken[static_cast<size_t>(i)] >= 0) {
            j = taken[static_cast<size_t>(i)] - 1;
        }
    }
    // Surplus rectangles: lines between the passes, or stripped copies.
    if (n > I.nMinElementNum) {
        const bool strip = I.nMaxElementNum != -1;
        auto place = [&](size_t at, int r) {
            CLine& L = lines[at];
            L.rcLine = R[static_cast<size_t>(r)];
            L.bPositioned = true;
            // With an upper limit set, the extra line keeps its rectangle but is marked as not
            // existing and not to be read, and its anchors, keywords and units are cleared.
            // Without a limit it remains a full copy.
            if (strip) {
                L.bExist = false;
                L.bNeedRecog = false;
                L.vecCLocateAnchor.clear();
                L.vecKeyWord.clear();
                L.vecRecogUnit.clear();
            }
        };
        auto valid = [&](int64_t at) { return at >= 0 && at < static_cast<int64_t>(lines.size()); };
        // Only the end pass assigned rectangles, so the surplus lies above them and is worked
        // through upwards from j.
        if (k == 0 && j < n - 1) {
            const int a = owner[static_cast<size_t>(j + 1)];
            for (int r = j; r >= 0; --r) {
                if (fs <= r && r <= bs) {
                    if (valid(bs)) {
                        lines[static_cast<size_t>(bs)].rcLine = R[static_cast<size_t>(r)];
                        lines[static_cast<size_t>(bs)].bPositioned = true;
                    }
                    // Moving bs, or fs in the other branch, takes the filled line out of the range
                    // that the shortage step below erases.
                    --bs;
                } else if (valid(a)) {
                    const CLine copy = lines[static_cast<size_t>(a)];
                    // Each copy goes in front of the previous one at the same position a, and its
                    // nIndex is one more than that of the line now following it.
                    lines.insert(lines.begin() + a, copy);
                    const int32_t next = lines[static_cast<size_t>(a) + 1].nIndex;
                    place(static_cast<size_t>(a), r);
                    lines[static_cast<size_t>(a)].nIndex = SaturateToInt(static_cast<int64_t>(next) + 1);
                }
            }
        } else if (k > 0) {
            const int a = owner[static_cast<size_t>(k - 1)];
            for (int r = k; r <= j; ++r) {
                if (fs <= r && r <= bs) {
                    if (valid(fs)) {
                        lines[static_cast<size_t>(fs)].rcLine = R[static_cast<size_t>(r)];
                        lines[static_cast<size_t>(fs)].bPositioned = true;
                    }
                    ++fs;
                } else {
                    const int64_t src = static_cast<int64_t>(a) + (r - k);
                    const int64_t at = std::max(r - 1, 0);
                    if (!valid(src) || at > static_cast<int64_t>(lines.size())) continue;
                    const CLine copy = lines[static_cast<size_t>(src)];
                    lines.insert(lines.begin() + at, copy);
                    const int64_t target = src + 1;
                    if (!valid(target)) continue;
                    place(static_cast<size_t>(target), r);
                    lines[static_cast<size_t>(target)].nIndex = SaturateToInt(static_cast<int64_t>(a) + 1 - k + r);
                }
            }
        }
    }
    // Shortage: drop the lines left without a rectangle.
    if (n < m) {
        // Without a non-existing line met in the forward pass, every line without a position goes;
        // otherwise the lines from fs to bs go. Both loops run backwards so that erasing does not
        // shift the positions still to be visited.
        if (fs < 0) {
            for (int i = m - 1; i >= 0; --i)
                if (static_cast<size_t>(i) < lines.size() && !lines[static_cast<size_t>(i)].bPositioned)
                    lines.erase(lines.begin() + i);
        } else {
            for (int i = bs; i >= fs; --i)
                if (i >= 0 && static_cast<size_t>(i) < lines.size()) lines.erase(lines.begin() + i);
        }
    }
    return count >= I.nMinElementNum;
}

// Assigns ready-made text quadrilaterals to the lines in the order they are stored. The arithmetic
// takes the corners as top left, top right, bottom right, bottom left, in the same coordinates as
// the region. It returns 1 when there are no quadrilaterals and 2 when none touches the region by
// a corner; LocateLine treats both as failure.
int CLocateLineProcess::LocateLineByDBnet(CRegion& region) {
    const std::vector<std::vector<tagPOINT>>& Q = m_vecTextLinePoints;
    if (Q.empty()) return 1;
    const tagRECT G = region.rcRegion;
    std::vector<std::vector<tagPOINT>> cands;
    for (const std::vector<tagPOINT>& q : Q) {
        if (q.size() < 4) continue;
        bool inside = false;
        for (size_t c = 0; c < 4; ++c)
            if (G.left < q[c].x && q[c].x < G.right && G.top < q[c].y && q[c].y < G.bottom) inside = true;
        if (inside) cands.push_back(std::vector<tagPOINT>(q.begin(), q.begin() + 4));
    }
    // One corner inside the region is enough at first. When that gives more candidates than lines,
    // only quadrilaterals lying wholly within the region, borders included, are kept.
    if (cands.size() > region.vecLine.size()) {
        std::vector<std::vector<tagPOINT>> kept;
        for (const std::vector<tagPOINT>& q : cands) {
            bool outside = false;
            for (const tagPOINT& p : q)
                if (p.x < G.left || p.x > G.right || p.y < G.top || p.y > G.bottom) outside = true;
            if (!outside) kept.push_back(q);
        }
        cands.swap(kept);
    }
    if (cands.empty()) return 2;
    // The unpadded corners are kept because rcLine is built from them, while vecLinePoints
    // receives the padded ones.
    const std::vector<std::vector<tagPOINT>> plain = cands;
    const CLocateLine& record = region.locateLine;
    for (std::vector<tagPOINT>& q : cands) {
        // Corners move by whole pixels: each product is truncated.
        int64_t x[4], y[4];
        for (size_t c = 0; c < 4; ++c) {
            x[c] = q[c].x;
            y[c] = q[c].y;
        }
        const int64_t lp = record.nLeftPlus, rp = record.nRightPlus;
        const int64_t tp = record.nTopPlus, bp = record.nBottomPlus;
        // Horizontal padding follows the slope of the top edge, so a tilted line is extended along
        // its own direction. From (100,50) to (300,60) the slope is 0.05; a left padding of -50
        // moves the corner to x 50 and y 48, as -2.5 is truncated to -2. Equal x values are
        // skipped to avoid dividing by zero.
        if (x[1] != x[0] && (lp != 0 || rp != 0)) {
            const float s = static_cast<float>(y[1] - y[0]) / static_cast<float>(x[1] - x[0]);
            x[0] += lp;
            x[3] += lp;
            x[1] += rp;
            x[2] += rp;
            y[0] += TruncToInt(s * static_cast<float>(lp));
            y[3] += TruncToInt(s * static_cast<float>(lp));
            y[1] += TruncToInt(s * static_cast<float>(rp));
            y[2] += TruncToInt(s * static_cast<float>(rp));
        }
        // Vertical padding follows the left edge in the same way, using the corners already moved
        // by the horizontal step.
        if (y[3] != y[0] && (tp != 0 || bp != 0)) {
            const float t = static_cast<float>(x[3] - x[0]) / static_cast<float>(y[3] - y[0]);
            y[0] += tp;
            y[1] += tp;
            y[2] += bp;
            y[3] += bp;
            x[0] += TruncToInt(t * static_cast<float>(tp));
            x[1] += TruncToInt(t * static_cast<float>(tp));
            x[2] += TruncToInt(t * static_cast<float>(bp));
            x[3] += TruncToInt(t * static_cast<float>(bp));
        }
        q[0] = tagPOINT{SaturateToInt(std::max<int64_t>(x[0], G.left)), SaturateToInt(std::max<int64_t>(y[0], G.top))};
        q[1] = tagPOINT{SaturateToInt(std::min<int64_t>(x[1], G.right)), SaturateToInt(std::max<int64_t>(y[1], G.top))};
        q[2] = tagPOINT{SaturateToInt(std::min<int64_t>(x[2], G.right)), SaturateToInt(std::min<int64_t>(y[2], G.bottom))};
        q[3] = tagPOINT{SaturateToInt(std::max<int64_t>(x[3], G.left)), SaturateToInt(std::min<int64_t>(y[3], G.bottom))};
    }
    while (region.vecLine.size() > cands.size()) region.vecLine.pop_back();
    CLocateInfo& I = region.locateLine.locateInfo;
    // Surplus lines were dropped from the end just before, and surplus candidates are ignored
    // here, so both lists are indexed within bounds.
    const size_t used = std::min(region.vecLine.size(), cands.size());
    for (size_t i = 0; i < used; ++i) {
        const std::vector<tagPOINT>& p = plain[i];
        // The upright box spans the outermost corners of the tilted shape on each side.
        const tagRECT box{std::min(p[0].x, p[3].x), std::min(p[0].y, p[1].y), std::max(p[1].x, p[2].x),
                          std::max(p[2].y, p[3].y)};
        CLine& L = region.vecLine[i];
        L.rcLine = box;
        L.vecLinePoints = cands[i];
        I.vecLocateRect.push_back(box);
        I.vecLocatePoints.push_back(cands[i]);
    }
    return 0;
}

}  // namespace libPelvarodinex
