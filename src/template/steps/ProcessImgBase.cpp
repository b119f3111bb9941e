/*
 * Supplies the defaults and the shared run logic of the image steps. A step typically asks Check
 * whether it should run and then lets RunOverAllImages do the work. Both use vecProcessed, the
 * list of handled image indexes, which keeps an image from being processed twice until
 * RemoveTemporaryData empties it.
 */
#include "template/steps/ProcessImgBase.h"

#include <algorithm>

#include "template/records/RectInfo.h"
#include "template/TemplateValues.h"

namespace libPelvarodinex {

CProcessImgBase::~CProcessImgBase() {}

// Scales in place, so a second call would scale again. With x = 4000, a left of 2500 becomes 1000.
int CProcessImgBase::Convert(int x, int y) {
    rcProcess.left = ScaleByFactor(rcProcess.left, x);
    rcProcess.right = ScaleByFactor(rcProcess.right, x);
    rcProcess.top = ScaleByFactor(rcProcess.top, y);
    rcProcess.bottom = ScaleByFactor(rcProcess.bottom, y);
    return 1;
}

void CProcessImgBase::SetProcessType(int, int) {}
void CProcessImgBase::SetCropInfo(tagRECT, bool, float) {}
void CProcessImgBase::GetAutoProcessInfo(int&, bool&, bool&) {}
void CProcessImgBase::GetAutoProcessScaleInfo(int&, int&) {}
void CProcessImgBase::SetFourConers(int, int, int, int, int, int, int, int) {}
void CProcessImgBase::RemoveTemporaryData() { vecProcessed.clear(); }

int CProcessImgBase::IsHaveProcessed(int index) {
    return std::find(vecProcessed.begin(), vecProcessed.end(), index) != vecProcessed.end() ? 1 : 0;
}

void CProcessImgBase::SetGpuID(int) {}

int CProcessImgBase::InverseMappingPoint(std::vector<CRawImagePlus>&, tagPOINT&) { return 1; }

int CProcessImgBase::GetProcessRect(CMarkup& xml) {
    xml.IntoElem();
    CRectInfo().Read(xml, rcProcess);
    xml.OutOfElem();
    return 0;
}

int CProcessImgBase::SetResolution(int x, int y) {
    nResolutionX = x;
    nResolutionY = y;
    return 0;
}

int CProcessImgBase::GetRatio() { return nRatio; }

// One image decides for all. With nEnable 2 and a source flag of 0 at `index`, three images are
// marked 0, 1, 2, and a following RunOverAllImages applies nothing.
bool CProcessImgBase::Check(std::vector<CRawImagePlus>& images, int index) {
    bool run;
    if (nEnable == 3) {
        run = true;
    } else if (nEnable == 1 || nEnable == 2) {
        // An index naming no image has no source flag to match.
        const bool known = index >= 0 && static_cast<size_t>(index) < images.size();
        run = known && images[static_cast<size_t>(index)].nImageSource == (nEnable == 1 ? 0 : 1);
    } else {
        run = false;
    }
    if (!run)
        for (size_t i = 0; i < images.size(); ++i)
            if (!IsHaveProcessed(static_cast<int>(i))) vecProcessed.push_back(static_cast<int32_t>(i));
    return run;
}

int CProcessImgBase::RunOverAllImages(std::vector<CRawImagePlus>& images, int index,
                                      const std::function<void(CRawImagePlus&)>& measure,
                                      const std::function<void(CRawImage&)>& apply) {
    // A negative index names no image either.
    if (index < 0 || static_cast<size_t>(index) >= images.size()) return 1;
    // Only empty working images are filled, so the result of an earlier step is kept and built
    // upon.
    for (CRawImagePlus& image : images)
        if (image.imgWork.IsEmpty()) image.imgWork = image.imgSource;
    // With three images and vecProcessed {1}, measure is skipped and apply runs on images 0 and 2.
    if (measure && vecProcessed.empty()) measure(images[static_cast<size_t>(index)]);
    for (size_t i = 0; i < images.size(); ++i) {
        if (IsHaveProcessed(static_cast<int>(i))) continue;
        apply(images[i].imgWork);
        vecProcessed.push_back(static_cast<int32_t>(i));
    }
    return 0;
}

}  // namespace libPelvarodinex
