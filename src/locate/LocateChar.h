#pragma once
// Character location of one text line or recognition unit: crops the line,
// runs each locate method's image steps, finds boxes by components,
// projection or recognition, repairs them by geometry and by recognition,
// clusters, pads and straightens them, and leaves the boxes and the line
// images in the recognition record. Also the choice of the kernel and
// character-ratio entry per character with its confidence (0..100, 100
// best).
//
// Boxes are in pixels of the line crop; width right - left, height bottom -
// top; aspect width * 100 / max(height, 1).
#include <vector>

#include "locate/Base.h"
#include "locate/Recog.h"
#include "template/records/KernalInfo.h"
#include "template/records/RecogInfo.h"
#include "util/Match.h"

namespace libPelvarodinex {

class CLocateChar : public CBase {
public:
    CLocateChar() = default;
    // Builds its own parts afresh and copies nothing; assignment likewise
    // keeps what this object has.
    CLocateChar(const CLocateChar& other);
    CLocateChar& operator=(const CLocateChar&) { return *this; }
    ~CLocateChar() override;

    // ---- Location (LocateCharFind.cpp) ----

    // 0 located, 3 failure (boxes cleared).
    int LocateChar(CRecogInfo& info, bool flag, bool strict);
    // Boxes of a multi-row zone forming at least two rows: 0, 1 too few
    // boxes, 3 nothing found.
    int LocateAndClusterChar(CLocateInfo& info, const bool& noSort);
    // Point limits and the location record into pixels. 1.
    int Convert(CRecogInfo& info, int width, int height);
    // 0 enough boxes, 1 otherwise.
    int LocateCharByProject(CLocateInfo& info, CRawImage& image, tagRECT region);
    // Row bands of one box: 0, or 1 for none.
    int ConfirmCharPosByProject(const tagRECT& box, CRawImage& image, std::vector<tagRECT>& out);
    // 1 when a ruling line runs under the text; out's bottom then stops
    // above it.
    int DetectLinePos(CRawImage& image, tagRECT line, tagRECT& out, int lift);
    // Slant correction on a copy of the card image: 1 applied, else 0.
    int processSmallAngle(CRawImage image, CRecogInfo& info, int method);
    // Least squares through the box centres' x and the bottoms (useBottom)
    // or tops: 1 fitted, 0 not (fewer than 3 boxes or degenerate).
    int makeLine(std::vector<tagRECT>& boxes, int useBottom, float& isYOfX, float& intercept, float& slope);
    // Form-line removal through CInpaint_: the results replace the images
    // when something changed. 0 also for unfit images.
    int EraseLine(CRawImage& gray, CRawImage& binary, bool flag);
    int EraseLineInBinImage(CRawImage& gray, CRawImage& binary, int mode, bool flag);

    // ---- Cleaning, clustering and padding (LocateCharCluster.cpp) ----

    int ProcessCharInfo(CRawImage& image, CRecogInfo& info, bool strict);
    int DeleteChar(CRecogInfo& info);
    int ProcessCharPos(CLocateInfo& info);
    int ProcessClusteredChar(CRecogInfo& info, std::vector<std::vector<tagRECT>>& boxes,
                             std::vector<std::vector<OCR_RESULT>>& results,
                             std::vector<std::vector<KERNALINDEX>>& indexes);
    int ClusterChar(CRecogInfo& info, std::vector<std::vector<tagRECT>>& boxes,
                    std::vector<std::vector<OCR_RESULT>>& results, std::vector<std::vector<KERNALINDEX>>& indexes,
                    int mode);
    // An earlier box (start down to low) of the same kind as box index, or -1.
    int ConfirmSameType(const CLocateInfo& info, int index, int low, int start, int mode);
    int ClusterMRZChar(CLocateInfo& info);
    // Means over the boxes within the record's size limits (all 0 when none).
    int CalculateCc(const CLocateInfo& info, int& width, int& height, int& top, int& bottom);
    int CalculateCc(const std::vector<tagRECT>& boxes, int& width, int& height, int& top, int& bottom);
    int SmoonthBlock(CLocateInfo& info);
    int FilterMedian(CLocateInfo& info);
    int FilterLinearFitting(CLocateInfo& info);
    static void FilterGauss(std::vector<int>& out, std::vector<int>& in, float sigma);
    static int mid(int a, int b, int c);
    // By left, then right.
    static bool CompareCcInfo(const tagRECT& a, const tagRECT& b);
    static bool CompareResultInfo(OCR_RESULT a, OCR_RESULT b);

    // ---- Geometric repair (LocateCharMerge.cpp) ----

    // 1 when the box count ends in range, else 0.
    int MergeAndSpliteChar(CRawImage& image, CRecogInfo& record);
    int RemoveLineNoise(CRecogInfo& record);
    int MergeConfirmChar(CLocateInfo& info);
    int MergeCharVertical(CLocateInfo& info);
    // Box first becomes the union with box last, which goes. 0 bad indexes.
    int MergeChar(CLocateInfo& info, int first, int last);
    int MergeCharUpDown(CLocateInfo& info);
    // Rewrites the record's limits from the boxes: 1, 0 for fewer than two.
    int ConfirmParams(CLocateInfo& info);
    int SplitAllWideChar(CLocateInfo& info);
    // image is the 1-bit image the boxes lie in.
    int SplitCcW(CRawImage& image, std::vector<tagRECT>& boxes, int index);
    int SplitCcWPossbile(CRawImage& image, std::vector<tagRECT>& boxes, int index);
    int SplitCcH(CRawImage& image, std::vector<tagRECT>& boxes, int index);

    // ---- Merge by recognition (LocateCharConfirm.cpp) ----

    // Merges neighbouring boxes that read better as one character. 0.
    int ConfirmMergeResult(CRawImage& image, CRecogInfo& record);
    int AnalyMergeInfo(CRecogInfo& record, int**& S, int**& K, OCR_RESULT**& Rm);
    int CalcCharMaxMatch(int start, int count, int**& S, std::vector<CMatch>& P);
    // Confidence of boxes first..last read as one character, -1 on failure.
    int GetCharConfidence(CRecogInfo& record, int first, int last, int& kernel, OCR_RESULT& result);
    // CalcConfidence that overwrites rather than swaps; 0 unless freqType
    // is -1.
    int CalcConfidenceFreq(OCR_RESULT& result, CCharRatio ratio, int freqType);
    // Groups of boxes split where the gap to a box exceeds ratio times the
    // previous box's width. 1.
    int ClusterSpace(const std::vector<tagRECT>& boxes, float ratio, std::vector<std::vector<tagRECT>>& groups);

    // ---- Kernel choice (LocateCharKernel.cpp) ----

    // Recognises box `index` with the choice's kernel, or with every kernel
    // when it is -1, and keeps the most confident reading whose ratio entry
    // lies in that kernel's slice (ties keep the earlier kernel). 0 done, 1
    // no kernel record, 2 index beyond the boxes.
    int GetCharKernal(CRecogInfo& record, int index, KERNALINDEX& choice, OCR_RESULT& result);
    // The ratio entry that the recognised character matches, preferring
    // entries in [low, high); may move a fitting candidate to the front.
    void ConfirmCharRatio(OCR_RESULT& result, const std::vector<CCharRatio>& ratios, const int& low,
                          const int& high, int& index);
    int CalcConfidence(OCR_RESULT& result, CCharRatio ratio);
    // CalcConfidence; the word-frequency type is not used.
    int GetRecogedCharConfidence(OCR_RESULT& result, CCharRatio ratio, int wordFreqType);
    // ASCII and full-width Latin letters.
    static bool IsEng(unsigned short c);
    // ASCII and full-width digits.
    static bool IsNum(unsigned short c);

    CRecog m_recog;
    // Stored by LocateChar; nothing reads it.
    bool m_bLocateFlag = false;
    // Candidate groups recognised by GetCharConfidence since construction;
    // only measured, never read by the location.
    int m_nGroupRecognitions = 0;
};

}  // namespace libPelvarodinex
