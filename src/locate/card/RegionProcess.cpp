/*
 * Takes one region of a card from template coordinates to processed lines and units, working on
 * the images in m_vecImage, which must be set beforehand. Convert scales the record's coordinates
 * to the image size. Process and ProcessMRZCard then share Locate, which finds the region, finds
 * its text lines and processes them, each stage writing into the CRegion that the next one reads.
 * RecogUnitProcess runs after that over the lines in vecLine, and the two getters cut out or
 * report the located rectangle.
 */
#include "locate/card/RegionProcess.h"

#include <string>

#include "template/TemplateValues.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

CRegionProcess::~CRegionProcess() = default;

// Horizontal edges scale with w and vertical ones with h. The results overwrite the record, so it
// must still hold the template's values on entry.
int CRegionProcess::Convert(CRegion& region, int w, int h) {
    tagRECT& r = region.rcRegion;
    r.left = ScaleByFactor(r.left, w);
    r.right = ScaleByFactor(r.right, w);
    r.top = ScaleByFactor(r.top, h);
    r.bottom = ScaleByFactor(r.bottom, h);
    m_locateRegion.Convert(region.locateRegion, w, h);
    m_locateLine.Convert(region.locateLine, w, h);
    for (CLine& line : region.vecLine) m_lineProcess.Convert(line, w, h);
    return 1;
}

int CRegionProcess::SetDLRecogAttribute(std::map<int, int>& map, int gpuId) {
    if (&map != &m_mapDLRecogAttribute) m_mapDLRecogAttribute = map;
    m_nGpuID = gpuId;
    return 0;
}

// The result of ProcessAllLine is not passed on, so 0 does not tell whether a line was read.
// Without withDetector the detected text-line quads and the stored recognition attributes are not
// handed to the line stages.
int CRegionProcess::Locate(CRegion& region, std::vector<CAnchor>& anchors, bool withDetector) {
    m_locateRegion.SetFullImage(m_vecImage);
    m_locateRegion.SetRegionType(region.nRegionType);
    m_locateRegion.m_bRatioConfirmed = m_bRatioConfirmed;
    if (region.locateRegion.vecImageLightType.empty())
        region.locateRegion.vecImageLightType = region.vecImageLightType;
    if (m_locateRegion.LocateRegion(region.locateRegion, region.rcRegion, anchors) != 0) return 1;
    CLocateInfo& info = region.locateLine.locateInfo;
    info.rcPosition = region.rcRegion;
    // Types 0 and 3 need only the rectangle and end here, with rcPosition already set but no line
    // search.
    if (region.nRegionType == 0 || region.nRegionType == 3) return 0;
    region.locateRegion.imgRegion.Unload();
    m_locateLine.SetFullImage(m_vecImage);
    m_locateLine.m_bRatioConfirmed = m_bRatioConfirmed;
    if (info.vecImageLightType.empty()) info.vecImageLightType = region.vecImageLightType;
    if (withDetector) m_locateLine.SetTextLinesRect(m_vecTextLinePoints);
    if (m_locateLine.LocateLine(region, anchors) != 0) return 2;
    info.imgWork.Unload();
    m_lineProcess.SetFullImage(m_vecImage);
    m_lineProcess.m_bRatioConfirmed = m_bRatioConfirmed;
    if (withDetector) m_lineProcess.SetDLRecogAttribute(m_mapDLRecogAttribute, m_nGpuID);
    m_lineProcess.ProcessAllLine(region, anchors);
    return 0;
}

int CRegionProcess::Process(CRegion& region, std::vector<CAnchor>& anchors) { return Locate(region, anchors, true); }

int CRegionProcess::ProcessMRZCard(CRegion& region, std::vector<CAnchor>& anchors) {
    return Locate(region, anchors, false);
}

// The region's light types replace the unit's own in every case, but fill a recognition entry's
// list only where it is empty. The same anchors and oand0Index pass through all units in order, so
// what one unit writes there is seen by the next.
int CRegionProcess::RecogUnitProcess(CRegion& region, std::vector<CAnchor>& anchors, int oand0Field,
                                     CStdStr<wchar_t>& oand0Index) {
    m_recogUnit.SetFullImage(m_vecImage);
    m_recogUnit.m_bRatioConfirmed = m_bRatioConfirmed;
    for (CLine& line : region.vecLine) {
        m_recogUnit.SetDLRecogAttribute(m_mapDLRecogAttribute, m_nGpuID);
        for (CRecogUnit& unit : line.vecRecogUnit) {
            unit.recogInfo.locateInfo.vecImageLightType = region.vecImageLightType;
            for (CRegionRecogInfo& info : unit.vecRegionRecogInfo)
                if (info.vecImageLightType.empty()) info.vecImageLightType = region.vecImageLightType;
            m_recogUnit.Process(line, unit, anchors, oand0Field, oand0Index);
        }
    }
    return 0;
}

// The right edge may equal the first image's width: with a width of 1000, 1000 passes and 1001
// gives 1. A return of 0 does not promise a picture, because out stays untouched when no image
// fits the region's light types.
int CRegionProcess::GetRegionImage(const CRegion& region, CRawImage& out) {
    CStaticTime scope(std::string("CRegionProcess::GetRegionImage"));
    const tagRECT& r = region.rcRegion;
    if (r.left >= r.right || m_vecImage.empty() || !m_vecImage.front() || r.right > m_vecImage.front()->m_nWidth)
        return 1;
    std::vector<LIGHTTYPE> types;
    for (int32_t t : region.vecImageLightType) types.push_back(static_cast<LIGHTTYPE>(t));
    std::vector<int> indexes;
    GetProcessImageIndex(types, indexes);
    if (indexes.empty()) return 0;
    const int index = indexes.front();
    if (index < 0 || static_cast<size_t>(index) >= m_vecImage.size() || !m_vecImage[static_cast<size_t>(index)])
        return 0;
    CRawImage copy(*m_vecImage[static_cast<size_t>(index)]);
    copy.Crop(&out, r);
    return 0;
}

// Makes the same rectangle test as GetRegionImage but ignores light types, so it can report a
// position where that method delivers no image.
int CRegionProcess::GetRegionImagePos(const CRegion& region, tagRECT& out) {
    const tagRECT& r = region.rcRegion;
    if (r.left >= r.right || m_vecImage.empty() || !m_vecImage.front() || r.right > m_vecImage.front()->m_nWidth)
        return 1;
    out = r;
    return 0;
}

}  // namespace libPelvarodinex
