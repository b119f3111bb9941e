/*
 * Decides whether the classic or the deep-learning recogniser reads a line or unit, and runs the
 * deep-learning path. RunByOrder calls back into the driver for either path; the deep-learning
 * callback uses RunDeepLearning, which cuts the area from each chosen image, prepares it and hands
 * it to the kernel. The index of the winning entry then lets TakeDeepLearningResult fill the
 * classic record, so later steps work on one record whichever path succeeded.
 */
#include "locate/RecogPaths.h"

#include <algorithm>
#include <cmath>

namespace libPelvarodinex {

OrderOutcome RunByOrder(int dlOrder, int classicOrder, int classicKernelType, const std::function<bool()>& deepLearning,
                        const std::function<bool()>& classic) {
    // With order 1 for deep learning and 2 for classic, classic runs first; if it fails, one try
    // is left and deep learning follows, whose failure still ends as Done. With the orders
    // swapped, classic runs last and its failure gives ClassicFailed.
    int tries = (dlOrder != -1) + (classicOrder != -1);
    if (tries == 0) return OrderOutcome::NoOrder;
    int current = std::max(dlOrder, classicOrder);
    while (tries > 0) {
        --tries;
        if (dlOrder == current) {
            if (deepLearning()) return OrderOutcome::Done;
            current = classicOrder;
            if (tries == 0) return OrderOutcome::Done;
        } else if (classicKernelType == 0 && classicOrder == current) {
            if (classic()) return OrderOutcome::Done;
            if (tries == 0) return OrderOutcome::ClassicFailed;
            current = dlOrder;
        } else {
            return OrderOutcome::Done;
        }
    }
    return OrderOutcome::Done;
}

int PointDistance(const tagPOINT& a, const tagPOINT& b) {
    // Converting before subtracting keeps far-apart coordinates from overflowing int. Offsets of 2
    // and 2 give 2.83, which rounds to 3.
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy) + 0.5);
}

int ChooseDLMode(const CRegionRecogInfo& info, const std::map<int, int>& modes, int current) {
    if (info.vecRegionKernal.empty()) return current;
    int mainId = info.vecRegionKernal[0].nMainID;
    for (const CRegionKernalInfo& k : info.vecRegionKernal) mainId = std::max(mainId, static_cast<int>(k.nMainID));
    if (modes.empty()) return CRecog::kLineKernelsOnlyMode;
    const auto it = modes.find(mainId);
    if (it == modes.end()) return current;
    return it->second == 1 ? CRecog::kLineKernelsOnlyMode : it->second;
}

namespace {

bool CutImage(const CRawImage& source, const tagRECT& rect, const std::vector<tagPOINT>& quad, CRawImage& out) {
    CRawImage& src = const_cast<CRawImage&>(source);
    if (quad.size() == 4) {
        // The points run round the outline, so p0 to p1 and p0 to p3 are the two sides that set
        // the output size; the call takes p3 before p2.
        const tagPOINT &p0 = quad[0], &p1 = quad[1], &p2 = quad[2], &p3 = quad[3];
        return src.PerspectiveTransform(&out, p0.x, p0.y, p1.x, p1.y, p3.x, p3.y, p2.x, p2.y, PointDistance(p1, p0),
                                        PointDistance(p3, p0)) != 0;
    }
    return src.Crop(&out, rect) != 0;
}

std::vector<LIGHTTYPE> LightTypes(const std::vector<int32_t>& types) {
    std::vector<LIGHTTYPE> out;
    for (int32_t t : types) out.push_back(static_cast<LIGHTTYPE>(t));
    return out;
}

}  // namespace

int RunDeepLearning(CBase& stage, CRecog& recog, std::vector<CRegionRecogInfo>& infos, const tagRECT& rect,
                    const std::vector<tagPOINT>& quad, int gpuId, const std::map<int, int>& modes, int& mode) {
    for (size_t e = 0; e < infos.size(); ++e) {
        CRegionRecogInfo& R = infos[e];
        R.rcPosition = rect;
        R.vecLinePoints = quad;
        R.nGpuID = gpuId;
        std::vector<LIGHTTYPE> types = LightTypes(R.vecImageLightType);
        std::vector<int> indexes;
        stage.GetProcessImageIndex(types, indexes);
        for (int index : indexes) {
            const CRawImage* source = stage.m_vecImage[static_cast<size_t>(index)];
            if (!source) continue;
            CutImage(*source, rect, quad, R.imgWork);
            // The colour copy is taken before the processing steps, which overwrite imgWork.
            if (R.imgWork.IsGray())
                R.imgWork.GrayToTrueColor(&R.imgColor);
            else
                R.imgColor = R.imgWork;
            for (CProcessImage& step : R.vecProcessImage) {
                step.ProcessImage(R.imgWork);
                R.imgWork.m_nLightType = source->m_nLightType;
                // Each step works on the previous one's output, so a later step of the same bit
                // depth replaces what an earlier one stored here.
                if (R.imgWork.m_nBitCount == 8) R.imgGray = R.imgWork;
                if (R.imgWork.m_nBitCount == 1) R.imgBinary = R.imgWork;
            }
            // The mode belongs to the caller and carries over: a main ID missing from the map
            // keeps the value left by the previous image, entry or call.
            mode = ChooseDLMode(R, modes, mode);
            const bool runs = mode == 2 || mode == 3 || mode == CRecog::kLineKernelsOnlyMode;
            if (runs && recog.RecogRegionWithDL(R, mode) == 0) return static_cast<int>(e);
        }
    }
    return -1;
}

void TakeDeepLearningResult(const CRegionRecogInfo& from, CRecogInfo& to) {
    to.vecKernalIndex = from.vecKernalIndex;
    to.vecResult = from.vecResult;
    to.vecResultBeforeRepair = from.vecResultEx;
    if (!from.vecKernalIndex.empty()) {
        const int k = from.vecKernalIndex[0].nKernalIndex;
        if (k >= 0 && static_cast<size_t>(k) < from.vecRegionKernal.size()) {
            // The classic record may hold no kernel, so one is added to carry the main type.
            if (to.vecKernal.empty()) to.vecKernal.emplace_back();
            to.vecKernal[0].kernalMainType = from.vecRegionKernal[static_cast<size_t>(k)].kernalMainType;
        }
    }
    to.bMatchRegExp = false;
}

}  // namespace libPelvarodinex
