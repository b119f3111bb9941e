#pragma once
// Contrast-limited adaptive histogram equalisation (CClahe, in the form
// published in Graphics Gems IV) and the template step built on it.
#include <stdint.h>

#include <vector>

#include "template/ProcessImgBase.h"

namespace libPelvarodinex {

class CClahe {
public:
    // 0 done (also, with nothing changed, for a clip limit of exactly 1);
    // -1000 no buffer, -1 / -2 more regions than the maximum, -3 / -4 a
    // side not divisible by its region count, -6 min not below max, -7
    // fewer than 2 regions on a side, -8 no memory for the mappings.
    int OptimizeImg(unsigned char* data, unsigned width, unsigned height, unsigned char min, unsigned char max,
                    unsigned regionsX, unsigned regionsY, unsigned bins, float clipLimit);

    unsigned m_uiMaxRegX = 16;
    unsigned m_uiMaxRegY = 16;
};

class COptimizeImageOnClahe : public CProcessImgBase {
public:
    static const CStdStringW mark_COptimizeImageOnClahe;
    static const CStdStringW attrN_fContrastType;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // 1 when an 8- or 24-bit image was equalised (a plane the equaliser
    // refuses comes back unchanged); 0 with nothing done.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    float fContrastType = 1.0f;
    // Answer of the last OptimizeImg call.
    int nLastResult = 0;
};

}  // namespace libPelvarodinex
