#pragma once
// Character location of one text line or recognition unit. This part holds
// the choice of the kernel and character-ratio entry per character with its
// confidence (a confidence is 0..100, 100 best).
#include <vector>

#include "locate/Base.h"
#include "locate/Recog.h"
#include "template/records/KernalInfo.h"
#include "template/records/RecogInfo.h"

namespace libPelvarodinex {

class CLocateChar : public CBase {
public:
    CLocateChar() = default;
    ~CLocateChar() override;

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
};

}  // namespace libPelvarodinex
