/*
 * Drives the recognition kernels: it picks a kernel entry, initialises it, passes its parameters,
 * hands over an image region and collects codes and boxes. Classic kernels (main types 1 to 3) and
 * model-based ones (4 to 9) have parallel paths for this. SetEngineDirectory has to come first,
 * because both initialisations pass the class-wide lpInstallDir. RecogRegionWithDL tries entries
 * in turn for a whole field, RecogAllChar works box by box, and ProcessRecogResult repairs a
 * result against the field's pattern.
 */
#include "locate/Recog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/OcrEngine.h"
#include "locate/LocateChar.h"
#include "util/Commanfunc.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

int MatchRegExpress(CRegExp& regExp, CRecogInfo& info, int mode) {
    return regExp.MatchRegExpress(info.charOrder.c_str(), info.vecResult.data(),
                                  static_cast<int>(info.vecResult.size()), mode);
}

namespace {

// The field pattern's hyphen check reads at most this many characters.
constexpr int kPatternCheckLength = 300;
constexpr size_t kModelNameBytes = 256;

const CRawImage& ClassicImage(const CRecogInfo& info, int type, const CRawImage& empty) {
    switch (type) {
    case 0: return info.imgGray;
    case 1: return info.imgBinary;
    case 2: return info.imgColor;
    default: return empty;
    }
}

const CRawImage& DLImage(const CRegionRecogInfo& info, int type, const CRawImage& empty) {
    switch (type) {
    case 0: return info.imgGray;
    case 1: return info.imgBinary;
    case 2: return info.imgColor;
    default: return empty;
    }
}

// The first model entry of the configured model type, or null.
const CDLKernalInfo* ConfiguredModel(const CRegionKernalInfo& k) {
    for (const CDLKernalInfo& d : k.vecDLKernalInfo)
        if (d.nType == CRegionKernalInfo::DLKernalInfoType) return &d;
    return nullptr;
}

OCR_REGION RegionOf(const CRawImage& image, tagRECT rc) {
    OCR_REGION region;
    region.rc = rc;
    region.ppLines = image.m_lpRows;
    region.nBitCount = image.m_nBitCount;
    region.nWidth = image.m_nWidth;
    region.nHeight = image.m_nHeight;
    region.nBytesPerLine = image.m_nLineBytes;
    region.pBits = image.m_lpBits;
    return region;
}

// Recognises the whole image as one region and keeps the results whose best
// code the filter lists (all without a filter). False when none came back.
bool RecogWholeImage(const CRawImage& image, const CStdStringW& filter, std::vector<OCR_RESULT>& kept) {
    kept.clear();
    if (!image.HasPixels()) return false;
    // The landed kernel reads regions right and bottom exclusive.
    COcrEngine::RecogOneRegion(RegionOf(image, tagRECT{0, 0, image.m_nWidth, image.m_nHeight}));
    // The call without a buffer asks for the number of results, the next one fills a buffer of
    // that size. Both refer to the region just recognised, so no other recognition may come
    // between.
    int count = 0;
    COcrEngine::GetRegionResult(nullptr, count);
    if (count < 1) return false;
    std::vector<OCR_RESULT> all(static_cast<size_t>(count));
    COcrEngine::GetRegionResult(all.data(), count);
    for (const OCR_RESULT& r : all)
        if (filter.empty() || filter.Find(static_cast<wchar_t>(r.wCode[0])) >= 0) kept.push_back(r);
    return true;
}

void ShiftResults(std::vector<OCR_RESULT>& results, const tagRECT& by) {
    for (OCR_RESULT& r : results) {
        r.rc.left += by.left;
        r.rc.right += by.left;
        r.rc.top += by.top;
        r.rc.bottom += by.top;
    }
}

// True when the text holds \S and a hyphen not followed by '1', a hyphen at the end included: \S-A
// passes, \S-1 does not.
bool PatternWantsHyphenCheck(const CStdStringW& pattern) {
    const CStdStringW text = pattern.Left(kPatternCheckLength);
    if (text.find(L"\\S") == CStdStringW::npos) return false;
    for (size_t p = text.find(L'-'); p != CStdStringW::npos; p = text.find(L'-', p + 1))
        if (p + 1 >= text.size() || text[p + 1] != L'1') return true;
    return false;
}

}  // namespace

CRecog::CRecog() {
    // The flag is class-wide, so the engine starts with the first object and not with later ones.
    if (!m_bInitDLL) {
        COcrEngine::Init();
        m_bInitDLL = 1;
    }
}

int CRecog::SetEngineDirectory(const wchar_t* dir) {
    std::memset(lpInstallDir, 0, sizeof lpInstallDir);
    // One byte short of the buffer, so the text always ends in a zero.
    if (dir) CCommanfuncIDCard::WCharToUTF8Char(lpInstallDir, dir, static_cast<int>(sizeof lpInstallDir) - 1);
    return 0;
}

// bInited lives in the entry passed in. RecogChar passes the one in info.vecKernal, so the kernel
// starts once for that entry; after a failure the flag stays false and the next call tries again.
int CRecog::RecogInit(CKernalInfo& k) {
    if (k.bInited) return 0;
    if (KernalInit(k.kernalMainType, k.nKernalSubType, lpInstallDir) != 0) return 1;
    k.bInited = true;
    return 0;
}

int CRecog::DLRecogInit(CRegionKernalInfo& k) {
    const CDLKernalInfo* d = ConfiguredModel(k);
    if (!d) return 1;
    char model[kModelNameBytes];
    std::memset(model, 0, sizeof model);
    CCommanfuncIDCard::WCharToUTF8Char(model, d->strModel.c_str(), static_cast<int>(sizeof model) - 1);
    return DLKernalInit(k.kernalMainType, k.nKernalSubType, d->nID, d->nIndex, d->nTYType, d->nParam1, d->nParam2,
                        lpInstallDir, model) == 0
               ? 0
               : 1;
}

// The kernel's selection calls are the ones COcrEngine forwards to; the
// template's main type goes over as the plain int it was read as.
int CRecog::SetRecogParameter(CKernalInfo k) {
    if (KernalSetParameter(k.kernalMainType, k.nKernalSubType, k.nFilterType, k.nFillingMethod) != 0) return 1;
    if (!k.strFilterPlus.empty()) KernalSetFilterPlus(k.strFilterPlus.c_str());
    return 0;
}

int CRecog::SetRecogParameter(CRegionKernalInfo k) {
    const CDLKernalInfo* d = ConfiguredModel(k);
    if (!d) return 1;
    if (DLKernalSetParameter(k.kernalMainType, k.nKernalSubType, d->nID, d->nIndex, d->nTYType, d->nParam1,
                             d->nParam2, 0, k.nGpuID) != 0)
        return 1;
    if (!k.strFilterPlus.empty()) KernalSetFilterPlus(k.strFilterPlus.c_str());
    return 0;
}

int CRecog::RecogCharEx(CRawImage* image, OCR_RESULT& result, tagRECT rect) {
    CKernalInfo k;
    k.kernalMainType = KERNAL_GRAY;
    k.nKernalSubType = 7;
    k.nFilterType = 511;
    k.nFillingMethod = 1;
    if (RecogInit(k) != 0) return 1;
    if (SetRecogParameter(k) != 0) return 1;
    if (!image || !image->HasPixels()) return 2;
    // Exclusive box, kept inside the image.
    rect.left = std::max<int32_t>(rect.left, 0);
    rect.top = std::max<int32_t>(rect.top, 0);
    rect.right = std::min<int32_t>(rect.right, image->m_nWidth);
    rect.bottom = std::min<int32_t>(rect.bottom, image->m_nHeight);
    if (rect.top >= rect.bottom || rect.left >= rect.right) return 2;
    OCR_REGION region = RegionOf(*image, rect);
    if (KernalRecogChar(&region, &result) != 0) return 1;
    // result.rc is the clipped box with right and bottom exclusive, unlike the inclusive one
    // RecogChar stores.
    result.rc = rect;
    return 0;
}

int CRecog::RecogChar(CRecogInfo& info, const int& charIndex, const int& kernelIndex, OCR_RESULT& result) {
    if (charIndex < 0 || static_cast<size_t>(charIndex) >= info.locateInfo.vecLocateRect.size()) return 1;
    if (kernelIndex < 0 || static_cast<size_t>(kernelIndex) >= info.vecKernal.size()) return 1;
    CKernalInfo& k = info.vecKernal[static_cast<size_t>(kernelIndex)];
    if (k.nRecogType != 1) return 1;
    const CRawImage empty;
    const CRawImage& image = ClassicImage(info, k.nRecogImgeType, empty);
    if (RecogInit(k) != 0) return 1;
    if (SetRecogParameter(k) != 0) return 1;
    // The located box is inclusive.
    tagRECT box = info.locateInfo.vecLocateRect[static_cast<size_t>(charIndex)];
    box.left = std::max<int32_t>(box.left, 0);
    box.top = std::max<int32_t>(box.top, 0);
    box.right = std::min<int32_t>(box.right, image.m_nWidth - 1);
    box.bottom = std::min<int32_t>(box.bottom, image.m_nHeight - 1);
    if (box.top >= box.bottom || box.left >= box.right) return 2;
    // The kernel wants exclusive ends, so one is added: columns 10 to 20 go over as 10 to 21,
    // eleven wide. Clipping to the width less 1 leaves room for it.
    OCR_REGION region = RegionOf(image, tagRECT{box.left, box.top, box.right + 1, box.bottom + 1});
    if (KernalRecogChar(&region, &result) != 0) return 1;
    result.rc = box;
    return 0;
}

// info changes only after every check has passed. 1 is an entry of another recognition type, 2
// refused parameters, 4 a main type outside 1 to 3 or a failed start, 3 no results or a count out
// of bounds.
int CRecog::RecogRegion(CRecogInfo& info, CKernalInfo k) {
    if (k.nRecogType != 0) return 1;
    if (SetRecogParameter(k) != 0) return 2;
    if (k.kernalMainType < 1 || k.kernalMainType > 3) return 4;
    if (RecogInit(k) != 0) return 4;
    const CRawImage empty;
    const CRawImage& image = ClassicImage(info, k.nRecogImgeType, empty);
    std::vector<OCR_RESULT> kept;
    if (!RecogWholeImage(image, k.strFilterPlus, kept)) return 3;
    const int n = static_cast<int>(kept.size());
    const CLocateInfo& L = info.locateInfo;
    // -1 means no upper limit. With a minimum of 0 an empty outcome passes here, whereas the
    // overload for model-based kernels refuses it.
    if (n < L.nMinElementNum || (L.nMaxElementNum != -1 && n > L.nMaxElementNum)) return 3;
    info.locateInfo.vecLocateRect.clear();
    for (const OCR_RESULT& r : kept) info.locateInfo.vecLocateRect.push_back(r.rc);
    info.vecResult = kept;
    return 0;
}

int CRecog::RecogRegion(CRegionRecogInfo& info, CRegionKernalInfo k) {
    if (k.nRecogType != 0 || k.nKernalSubType == -1) return 1;
    if (SetRecogParameter(k) != 0) return 2;
    if (k.kernalMainType < 4 || k.kernalMainType > 9) return 3;
    if (DLRecogInit(k) != 0) return 3;
    const CDLKernalInfo* d = ConfiguredModel(k);
    if (!d) return 4;
    const CRawImage empty;
    const CRawImage& image = DLImage(info, d->nRecogImgeType, empty);
    std::vector<OCR_RESULT> kept;
    if (!RecogWholeImage(image, k.strFilterPlus, kept)) return 3;
    const int n = static_cast<int>(kept.size());
    if (n >= info.nMinElementNum && n != 0 && (info.nMaxElementNum == -1 || n <= info.nMaxElementNum)) {
        info.vecResult = kept;
        return 0;
    }
    return 3;
}

// Entries are tried in order and the first success ends the search; 1 means there are none, 2 that
// none succeeded.
int CRecog::RecogRegionWithDL(CRegionRecogInfo& info, int mode) {
    CStaticTime scope(std::string("CRecog::RecogRegionWithDL"));
    if (info.vecRegionKernal.empty()) return 1;
    for (size_t i = 0; i < info.vecRegionKernal.size(); ++i) {
        const CRegionKernalInfo& entry = info.vecRegionKernal[i];
        if (entry.nRecogType != 0) continue;
        const int type = entry.kernalMainType;
        // Type 4 is eligible in every mode; in kLineKernelsOnlyMode, 5, 7 and 8 drop out and 6 and
        // 9 remain.
        const bool eligible =
            type == 4 || (type >= 5 && type <= 9 && (mode != kLineKernelsOnlyMode || type == 6 || type == 9));
        if (!eligible) continue;
        CRegionKernalInfo copy = entry;
        copy.nGpuID = info.nGpuID;
        if (RecogRegion(info, copy) != 0) continue;
        KERNALINDEX index;
        index.nKernalIndex = static_cast<int32_t>(i);
        info.vecKernalIndex.assign(info.vecResult.size(), index);
        // The kernel's boxes count from the corner of the field image; adding rcPosition's left
        // and top moves them: with left 100, 5 to 20 becomes 105 to 120.
        ShiftResults(info.vecResult, info.rcPosition);
        return 0;
    }
    return 2;
}

int CRecog::RecogAllChar(CRecogInfo& info, bool chooseKernel) {
    CStaticTime scope(std::string("CRecog::RecogAllChar"));
    if (info.vecKernal.empty()) return 1;
    const std::vector<tagRECT>& boxes = info.locateInfo.vecLocateRect;
    const size_t n = boxes.size();
    OCR_RESULT zero;
    std::memset(&zero, 0, sizeof zero);
    info.vecResult.resize(n, zero);
    info.vecKernalIndex.resize(n, KERNALINDEX());
    CLocateChar locate;
    for (size_t i = 0; i < n; ++i) {
        KERNALINDEX candidate;
        if (info.vecKernal.size() == 1) {
            info.vecKernalIndex[i].nKernalIndex = 0;
            candidate.nKernalIndex = 0;
        } else {
            const tagRECT& b = boxes[i];
            const int64_t h = std::max<int64_t>(static_cast<int64_t>(b.bottom) - b.top, 1);
            // Width as a percentage of height, the height taken as at least 1. A box 30 x 25 gives
            // 120 and keeps its stored kernel; 10 x 25 gives 40, outside 91 to 199, and passes -1.
            const int64_t aspect = (static_cast<int64_t>(b.right) - b.left) * 100 / h;
            const int32_t stored = info.vecKernalIndex[i].nKernalIndex;
            candidate.nKernalIndex = stored >= 0 && aspect >= 91 && aspect <= 199 ? stored : -1;
        }
        // Ratio index and confidence come from the finished entry before, so characters have to be
        // handled in order; the first one starts from the defaults.
        if (i > 0) {
            candidate.nCharRatioIndex = info.vecKernalIndex[i - 1].nCharRatioIndex;
            candidate.nConfidence = info.vecKernalIndex[i - 1].nConfidence;
        }
        if (chooseKernel) locate.GetCharKernal(info, static_cast<int>(i), candidate, info.vecResult[i]);
        info.vecKernalIndex[i] = candidate;
    }
    ShiftResults(info.vecResult, info.rcPosition);
    return 0;
}

int CRecog::ProcessRecogResult(CRecogInfo& info) {
    if (info.vecResult.empty()) return 0;
    if (static_cast<int64_t>(info.vecResult.size()) < info.locateInfo.nMinElementNum) return 0;
    info.vecResultBeforeRepair = info.vecResult;
    ConFirmSpecialChar(info);
    if (!info.bMatchRegExp) return 1;
    // Without a pattern the matcher answers 0 and keeps the failure of the
    // record it checked before: nothing to repair.
    if (info.charOrder.empty()) return 0;
    int previous = -1;
    for (;;) {
        // Each round matches, asks where the match stopped and changes at most that one character.
        // The loop ends on a match, without failure details, at a position outside the results, or
        // when the match stops where it did in the round before, since the last change did not
        // help.
        if (MatchRegExpress(m_regExp, info, 0) == 1) return 1;
        std::vector<wchar_t> acceptable;
        std::vector<int> states;
        int position = -1;
        if (!m_regExp.GetNFANoMatchInfo(acceptable, states, position)) break;
        if (position < 0 || position == previous) break;
        if (static_cast<size_t>(position) >= info.vecResult.size()) break;
        OCR_RESULT& r = info.vecResult[static_cast<size_t>(position)];
        // A single possible character above 31 is written in without asking the candidates: where
        // only '<' can follow, it replaces whatever code was read.
        if (acceptable.size() == 1 && acceptable[0] > 31) {
            r.wCode[0] = static_cast<uint16_t>(acceptable[0]);
        } else if (!acceptable.empty()) {
            // Otherwise the first of candidates 1 to 4 that moves the automaton on from the states
            // it had reached wins. Where a digit is needed, 'O', '0' becomes '0', 'O': the swap
            // keeps the old best as a candidate.
            for (int c = 1; c <= 4; ++c) {
                // An unfilled candidate (0) would pass as an empty move.
                if (r.wCode[c] == 0 || r.wCode[c] == 0xFFFF) continue;
                std::vector<int> next;
                if (!m_regExp.TransitNFA(states, r.wCode[c], next)) continue;
                std::swap(r.wCode[0], r.wCode[c]);
                r.wScore[0] = r.wScore[c];
                break;
            }
        }
        previous = position;
    }
    return MatchRegExpress(m_regExp, info, 0) == 1 ? 1 : 0;
}

void CRecog::ConFirmSpecialChar(CRecogInfo& info) {
    if (!PatternWantsHyphenCheck(info.charOrder)) return;
    std::vector<OCR_RESULT>& results = info.vecResult;
    // 0x4E00 is the Chinese character for one, a single horizontal stroke that looks like a
    // hyphen. Both codes stay out of the averages, as they are what the widths have to decide.
    const uint16_t kHyphen = '-', kOne = 0x4E00;
    int64_t narrowSum = 0, narrowCount = 0, wideSum = 0, wideCount = 0;
    for (const OCR_RESULT& r : results) {
        const uint16_t c = r.wCode[0];
        const int64_t w = static_cast<int64_t>(r.rc.right) - r.rc.left;
        if (c < 255 && c != kHyphen) {
            narrowSum += w;
            ++narrowCount;
        } else if (c >= 256 && c != kOne) {
            wideSum += w;
            ++wideCount;
        }
    }
    const int64_t avgNarrow = narrowCount ? narrowSum / narrowCount : 0;
    const int64_t avgWide = wideCount ? wideSum / wideCount : 0;
    for (size_t i = 0; i < results.size(); ++i) {
        OCR_RESULT& r = results[i];
        if (r.wCode[0] != kOne && r.wCode[0] != kHyphen) continue;
        // Results are corrected from left to right, so the neighbour before has its final code
        // already. Between two narrow neighbours a stroke is a hyphen whatever its width: 'A',
        // 0x4E00, '5' becomes 'A', '-', '5'.
        if (i > 0 && i + 1 < results.size() && results[i - 1].wCode[0] < 255 && results[i + 1].wCode[0] < 255) {
            r.wCode[0] = kHyphen;
            continue;
        }
        const int64_t w = static_cast<int64_t>(r.rc.right) - r.rc.left;
        const int64_t dn = std::llabs(w - avgNarrow), dw = std::llabs(w - avgWide);
        // Only narrow characters, average 12: the tolerance is 4, so width 15 gives a hyphen and
        // 20 the character. Both kinds, 12 and 30: the nearer average decides, 18 gives a hyphen,
        // 24 the character, and the tie at 21 a hyphen. Only wide ones, average 30: width 15 is
        // off by more than 10 and gives a hyphen, 25 gives the character. With neither average the
        // code stays.
        if (avgNarrow >= 1 && avgWide < 1)
            r.wCode[0] = dn <= avgNarrow / 3 ? kHyphen : kOne;
        else if (avgNarrow >= 1 && avgWide >= 1)
            r.wCode[0] = dn <= dw ? kHyphen : kOne;
        else if (avgWide >= 1)
            r.wCode[0] = dw > avgWide / 3 ? kHyphen : kOne;
    }
}

}  // namespace libPelvarodinex
