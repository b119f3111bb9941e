#pragma once
// The location and recognition of one card for one chosen template: the
// regions in process order, the re-conversion of the template from a line
// of known content, the portrait crop and the character positions per
// output field.
#include <stdint.h>

#include <map>
#include <vector>

#include "locate/Base.h"
#include "locate/card/RegionProcess.h"
#include "template/files/IDCardTemplate.h"
#include "template/steps/RawImagePlus.h"

namespace libPelvarodinex {

// The template's card aspect code ("imageSizeType").
typedef int32_t IMAGESIZETYPE;

class CFullImage : public CBase {
public:
    CFullImage() = default;
    CFullImage(const CFullImage&) = delete;
    CFullImage& operator=(const CFullImage&) = delete;
    ~CFullImage() override;

    int SetCurrentRegionType(std::vector<int>& types);
    int SetDLRecogAttribute(std::map<int, int>& map, int gpuId);
    // Always 0.
    int Process(CIDCardTemplate& tpl, std::vector<CRawImagePlus>& images);
    int ClassifyMRZCard(CIDCardTemplate& tpl, std::vector<CRawImagePlus>& images);
    int GetHeadImage(CRawImage& out);
    int GetHeadImagePos(tagRECT& out);
    int GetAllRecogResultPos(CIDCardTemplate tpl, std::vector<std::vector<tagRECT>>& rects,
                             std::vector<int>& indexes);
    int Convert(CIDCardTemplate& tpl, int w, int h);
    // 1 when the height / width ratio is near the type's reference.
    int ConfirmImageRatio(IMAGESIZETYPE type, int width, int height);
    int IsNeedProcess(CRegion& region);
    int reconvert(CIDCardTemplate& tpl, int region, std::vector<CRawImagePlus>& images, int w, int h);

    CRawImage m_headImage;
    tagRECT m_rcHeadImage = {0, 0, 0, 0};
    CStdStr<wchar_t> m_strOand0Index;
    CRegionProcess m_regionProcess;
    std::vector<int> m_vecRegionType;
    std::map<int, int> m_mapDLRecogAttribute;
    int m_nGpuID = 0;

private:
    // Steps 1 to 5 of both drivers: W and H of the first working image.
    void Begin(CIDCardTemplate& tpl, std::vector<CRawImagePlus>& images);
    // Size of the first image that fits the region's light types.
    bool FittingSize(const CRegion& region, const std::vector<CRawImagePlus>& images, int& w, int& h) const;
    void RecogUnits(CIDCardTemplate& tpl);
};

}  // namespace libPelvarodinex
