#pragma once
// Base of every template-configured image step. A step reads its own XML
// element, converts its template-unit settings to pixels and runs on one
// image or over the engine's input images.
#include <stdint.h>

#include <functional>
#include <vector>

#include "markup/Markup.h"
#include "template/steps/RawImagePlus.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CProcessImgBase {
public:
    CProcessImgBase() = default;
    CProcessImgBase(const CProcessImgBase&) = default;
    CProcessImgBase& operator=(const CProcessImgBase&) = default;
    virtual ~CProcessImgBase();

    // The slot order is part of the interface.
    virtual bool Read(CMarkup& xml) = 0;
    virtual int Save(CMarkup& xml) = 0;
    // Process rectangle: left, right by x / 10000, top, bottom by y / 10000.
    virtual int Convert(int x, int y);
    virtual int Process(CRawImage& image) = 0;
    virtual int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) = 0;
    virtual void SetProcessType(int type, int subType);
    virtual void SetCropInfo(tagRECT rect, bool crop, float angle);
    virtual void GetAutoProcessInfo(int& angle, bool& cropped, bool& rotated);
    virtual void GetAutoProcessScaleInfo(int& scaleX, int& scaleY);
    virtual void SetFourConers(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    // Forgets the images handled, so the next recognition runs again.
    virtual void RemoveTemporaryData();
    virtual int IsHaveProcessed(int index);
    virtual void SetGpuID(int gpuID);
    // Maps a point of the processed image back; the base leaves it.
    virtual int InverseMappingPoint(std::vector<CRawImagePlus>& images, tagPOINT& point);

    // With the step's element as main position: its "RECT" child.
    int GetProcessRect(CMarkup& xml);
    int SetResolution(int x, int y);
    int GetRatio();
    // Applies the enable mode against the image-source flag of image
    // `index`: 1 any source 0, 2 source 1, 3 always, other modes never.
    // When the step is not to run, every image is marked handled. True when
    // the step is to run.
    bool Check(std::vector<CRawImagePlus>& images, int index);

    // The usual ProcessImageALL: 1 when `index` names no image; otherwise
    // empty working images start as copies of their sources, `measure` (when
    // given) runs once on image `index` while nothing is handled yet, and
    // `apply` runs on the working image of every image not yet handled,
    // which is then marked; 0.
    int RunOverAllImages(std::vector<CRawImagePlus>& images, int index,
                         const std::function<void(CRawImagePlus&)>& measure,
                         const std::function<void(CRawImage&)>& apply);

    tagRECT rcProcess = {0, 0, 0, 0};
    int32_t nResolutionX = 0;
    int32_t nResolutionY = 0;
    // Scale factor left by a resizing step.
    int32_t nRatio = 0;
    // Free for the step classes.
    int32_t nParam1 = 0;
    int32_t nParam2 = 0;
    int32_t nParam3 = 0;
    // "nEnable" of the holding "CProcessImage".
    int32_t nEnable = 3;
    // Indexes of the input images already handled.
    std::vector<int32_t> vecProcessed;
};

}  // namespace libPelvarodinex
