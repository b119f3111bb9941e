// Kernel and character-ratio choice per located character.
#include <algorithm>
#include <cstdlib>

#include "locate/LocateChar.h"

namespace libPelvarodinex {

namespace {

// Both values mark an empty candidate place; CalcConfidence stops summing at the first one.
bool ValidCode(uint16_t c) { return c != 0 && c != 0xFFFF; }

// Width as a percentage of height, so 20 by 40 gives 50. A height below 1 counts as 1 to avoid
// dividing by zero.
int64_t Aspect(const tagRECT& rc) {
    const int64_t h = std::max<int64_t>(static_cast<int64_t>(rc.bottom) - rc.top, 1);
    return (static_cast<int64_t>(rc.right) - rc.left) * 100 / h;
}

// Whether a candidate code belongs to the entry's character type.
bool Fits(uint16_t c, const CCharRatio& ratio) {
    // Types 1 to 4 are CJK ideographs, digits, capitals and small letters, in half-width forms
    // only. Type 10 looks in the entry's own characters, and an unknown type fits nothing.
    switch (ratio.charType) {
    case 0: return true;
    case 1: return c >= 0x4E00 && c <= 0x9FA5;
    case 2: return c >= '0' && c <= '9';
    case 3: return c >= 'A' && c <= 'Z';
    case 4: return c >= 'a' && c <= 'z';
    case 10: return ratio.strChars.Find(static_cast<wchar_t>(c)) >= 0;
    default: return false;
    }
}

// The one character of a type-10 entry that names exactly one, or 0.
uint16_t SingleChar(const CCharRatio& ratio) {
    return ratio.charType == 10 && ratio.strChars.GetLength() == 1 ? static_cast<uint16_t>(ratio.strChars.GetAt(0)) : 0;
}

}  // namespace

// Takes nothing over from the other object, so the copy starts with its own fresh recogniser and
// without the other's images.
CLocateChar::CLocateChar(const CLocateChar& /*other*/) : CBase(), m_recog() {}

CLocateChar::~CLocateChar() {}

// Accepts full-width letters as well, which Fits does not.
bool CLocateChar::IsEng(unsigned short c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xFF21 && c <= 0xFF3A) ||
           (c >= 0xFF41 && c <= 0xFF5A);
}

bool CLocateChar::IsNum(unsigned short c) { return (c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19); }

// An incoming nKernalIndex of -1 tries every kernel, another value only that one. The answer 0
// means the inputs were usable, not that a kernel was chosen: without a match the confidence stays
// 0.
int CLocateChar::GetCharKernal(CRecogInfo& record, int index, KERNALINDEX& choice, OCR_RESULT& result) {
    if (record.vecKernal.empty()) return 1;
    if (index < 0 || static_cast<size_t>(index) >= record.locateInfo.vecLocateRect.size()) return 2;
    const int kernels = static_cast<int>(record.vecKernal.size());
    std::vector<CCharRatio> list;
    // Start of each kernel's part in the joined list: kernels with 3 and 2 ratios give 0, 3 and 5.
    std::vector<int> sliceStart(static_cast<size_t>(kernels) + 1, 0);
    const int only = choice.nKernalIndex;
    if (only == -1) {
        for (int k = 0; k < kernels; ++k) {
            sliceStart[static_cast<size_t>(k)] = static_cast<int>(list.size());
            const std::vector<CCharRatio>& r = record.vecKernal[static_cast<size_t>(k)].vecCharRatio;
            list.insert(list.end(), r.begin(), r.end());
        }
        sliceStart[static_cast<size_t>(kernels)] = static_cast<int>(list.size());
    } else if (only >= 0 && only < kernels) {
        list = record.vecKernal[static_cast<size_t>(only)].vecCharRatio;
    }
    choice.nConfidence = 0;
    bool chosen = false;
    const int first = only == -1 ? 0 : only, last = only == -1 ? kernels - 1 : only;
    for (int k = first; k <= last; ++k) {
        const int low = only == -1 ? sliceStart[static_cast<size_t>(k)] : 0;
        const int high = only == -1 ? sliceStart[static_cast<size_t>(k) + 1] : static_cast<int>(list.size());
        OCR_RESULT r;
        if (m_recog.RecogChar(record, index, k, r) != 0) continue;
        int e = -1;
        ConfirmCharRatio(r, list, low, high, e);
        // A ratio outside this kernel's part belongs to another kernel, so this result is passed
        // over.
        if (e < low || e >= high) continue;
        const int c = GetRecogedCharConfidence(r, list[static_cast<size_t>(e)], record.nWordFreqType);
        // Only a higher confidence replaces the choice, so the earlier kernel wins a tie. The
        // first usable one is taken even at 0.
        if (!chosen || c > choice.nConfidence) {
            chosen = true;
            choice.nKernalIndex = k;
            // Stored relative to the kernel's own list: entry 4 with a start of 3 becomes 1.
            choice.nCharRatioIndex = e - low;
            choice.nConfidence = c;
            result = r;
        }
    }
    return 0;
}

// Makes two picks, one by character type and one by nearest width-to-height ratio, and then
// settles between them. It may also change which candidate stands first in result.
void CLocateChar::ConfirmCharRatio(OCR_RESULT& result, const std::vector<CCharRatio>& ratios, const int& low,
                                   const int& high, int& index) {
    if (ratios.size() == 1) {
        index = 0;
        return;
    }
    const int64_t ra = Aspect(result.rc);
    index = -1;
    int near = -1;
    int64_t dnear = 1000000;
    int b = 0;
    bool stopped = false;
    for (b = 0; b <= 2; ++b) {
        for (int j = 0; j < static_cast<int>(ratios.size()); ++j) {
            const CCharRatio& entry = ratios[static_cast<size_t>(j)];
            const int64_t d = std::llabs(entry.nWHRatio - ra);
            const bool inside = j >= low && j < high;
            // On equal distance an entry of this kernel's own part wins; one from outside has to
            // be strictly nearer.
            if (inside ? d <= dnear : d < dnear) {
                near = j;
                dnear = d;
            }
            // An outside entry is taken only while nothing fits yet, and a fitting one from the
            // own part may replace it.
            if ((index == -1 || inside) && Fits(result.wCode[b], entry)) index = j;
        }
        if (index >= 0 && near != -1) {
            stopped = true;
            break;
        }
    }
    // No candidate fitted a type, so none may be promoted at the end.
    if (!stopped) b = 0;
    if (index != near) {
        if (index < 0) {
            index = near;
        } else if (near >= 0) {
            const int64_t di = std::llabs(ratios[static_cast<size_t>(index)].nWHRatio - ra);
            const int64_t dn = std::llabs(ratios[static_cast<size_t>(near)].nWHRatio - ra);
            // Shape overrules type only when it is clearly better. With a measured ratio of 50, a
            // type entry of 100 and a nearest of 55, the gap is 50 - 5 = 45, and the nearest wins.
            if (di - dn > 25) {
                index = near;
                b = 0;
                const uint16_t ch = SingleChar(ratios[static_cast<size_t>(near)]);
                if (ch != 0 && ch != result.wCode[0]) {
                    int same = -1;
                    for (int p = 1; p <= 4; ++p)
                        if (result.wCode[p] == ch) {
                            same = p;
                            break;
                        }
                    result.wCode[0] = ch;
                    // The forced character takes the score it had as a lower candidate. If it was
                    // not among them, the last valid candidate's score stands in.
                    if (same > 0) {
                        std::swap(result.wScore[0], result.wScore[same]);
                    } else {
                        for (int p = 4; p >= 1; --p)
                            if (ValidCode(result.wCode[p])) {
                                result.wScore[0] = result.wScore[p];
                                break;
                            }
                    }
                }
            }
        }
        if (index == -1) return;
    }
    if (b > 0) {
        result.wCode[0] = result.wCode[b];
        std::swap(result.wScore[0], result.wScore[b]);
    }
}

// Rates the result from 0 up, nine parts by score and one part by shape. It also reorders result
// so that the fitting candidate stands first.
int CLocateChar::CalcConfidence(OCR_RESULT& result, CCharRatio ratio) {
    int sum = 0;
    for (int i = 0; i < 5 && ValidCode(result.wCode[i]); ++i) sum += result.wScore[i];
    if (sum == 0) return 0;
    int fitting = -1;
    // Only the first two candidates are considered; a fit further down gives confidence 0.
    for (int c = 0; c <= 1 && fitting < 0; ++c) {
        const uint16_t ch = SingleChar(ratio);
        if (ch != 0) {
            // A one-character entry names the character outright.
            result.wCode[0] = ch;
            fitting = c;
        } else if (Fits(result.wCode[c], ratio)) {
            fitting = c;
        }
    }
    if (fitting < 0 || ratio.nWHRatio == 0) return 0;
    const int dc = result.wScore[fitting];
    if (fitting == 1) {
        std::swap(result.wCode[0], result.wCode[1]);
        std::swap(result.wScore[0], result.wScore[1]);
    }
    int64_t ra = Aspect(result.rc);
    const int64_t height = static_cast<int64_t>(result.rc.bottom) - result.rc.top;
    // At such small heights one pixel changes the ratio a lot: 30 wide is 300 at height 10 but 333
    // at height 9. For flat, wide characters the expected ratio is therefore used.
    if (ra > 199 && ratio.nWHRatio > 199 && height < 11) ra = ratio.nWHRatio;
    const int64_t w = ratio.nWHRatio;
    const int64_t s1 = std::llabs(w - std::llabs(ra - w)) * 100 / std::max<int64_t>(w, 1);
    // A lower score of the chosen candidate gives a higher value. With sum 200 and score 20 this
    // is 90; a ratio of 50 against 60 makes s1 83, and the result is (810 + 83) / 10 = 89.
    const int64_t s2 = static_cast<int64_t>(sum - dc) * 100 / std::max(sum, 1);
    return static_cast<int>((9 * s2 + s1) / 10);
}

int CLocateChar::GetRecogedCharConfidence(OCR_RESULT& result, CCharRatio ratio, int /*wordFreqType*/) {
    return CalcConfidence(result, ratio);
}

}  // namespace libPelvarodinex
