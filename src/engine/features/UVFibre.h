#pragma once
// Fluorescent fibres in an ultraviolet image: short bright strokes whose
// edges are confirmed by the edge map and that have no print under them in
// the infrared image.
#include <vector>

#include "image/components/ImageTool.h"
#include "image/core/RawImage.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CUVFibre {
public:
    // Offset of the work region inside the ultraviolet image.
    static constexpr int kRegionLeft = 20;
    static constexpr int kRegionTop = 100;
    static constexpr int kRegionRightMargin = 20;
    static constexpr int kRegionBottomMargin = 20;

    // Loads the first parameter set without choosing it.
    CUVFibre();

    // Chooses the set of mode 1 or 2 unless one was chosen before; true when
    // a set is in force afterwards.
    bool InitParameters(int mode);
    // The number of fibres (at least nMinFibreCount), 0 too few or an empty
    // work region, -2 no parameter set for the mode.
    int IsExistFibre(CRawImage uv, CRawImage ir, int mode);
    // Bright candidates of the work crop (boxes in crop pixels).
    void GetCCFromVChannel(CRawImage image, std::vector<tagRECT>& boxes, int mode);
    // Cross-section tests on 8-bit patches of 0 and 255.
    bool FilterCCFromVChannel(CRawImage patch, tagRECT box);
    bool IsAvailableRect(CRawImage patch);
    bool DiagonalDensity(CRawImage patch);
    // Fewer than 21 infrared pixels at the box darker than nTextGray.
    bool TextCheck(CRawImage irGray, tagRECT box);
    // The pairing of edge and bright candidates: every overlapping pair adds
    // its union (moved back to ultraviolet pixels) to the fibre list; the
    // number of pairs.
    int PairCandidates(const std::vector<tagRECT>& edges, const std::vector<tagRECT>& bright, int mode);
    // 0 with the box of fibre `index`; 1 for an index outside the list,
    // nothing written.
    int GetFibrePos(int index, int& left, int& top, int& right, int& bottom) const;

    std::vector<tagRECT> m_vecFibres;
    int nMinFibreCount;
    int nCannyLow;
    int nCannyHigh;
    int nMaxFibreWidth;
    int nTextGray;
    float fBrightFactor;
    float fMaxDensity;
    bool m_bParamsSet = false;
    CImageTool m_ImageTool;

private:
    void LoadSet(int mode);
};

}  // namespace libPelvarodinex
