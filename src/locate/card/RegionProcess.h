#pragma once
// One region of a card: its location from the anchors, its text lines,
// their recognition, and later the recognition of its units.
#include <map>
#include <vector>

#include "locate/Base.h"
#include "locate/LineProcess.h"
#include "locate/LocateRegionProcess.h"
#include "locate/RecogUnitProcess.h"
#include "locate/lines/LocateLineProcess.h"
#include "template/records/Anchor.h"
#include "template/records/Region.h"

namespace libPelvarodinex {

class CRegionProcess : public CBase {
public:
    CRegionProcess() = default;
    CRegionProcess(const CRegionProcess&) = delete;
    CRegionProcess& operator=(const CRegionProcess&) = delete;
    ~CRegionProcess() override;

    int Convert(CRegion& region, int w, int h);
    // 0, 1 region not located, 2 lines not located.
    int Process(CRegion& region, std::vector<CAnchor>& anchors);
    int ProcessMRZCard(CRegion& region, std::vector<CAnchor>& anchors);
    int RecogUnitProcess(CRegion& region, std::vector<CAnchor>& anchors, int oand0Field,
                         CStdStr<wchar_t>& oand0Index);
    // 0, or 1 for an empty rectangle or one beyond the first image's width.
    int GetRegionImage(const CRegion& region, CRawImage& out);
    int GetRegionImagePos(const CRegion& region, tagRECT& out);
    int SetDLRecogAttribute(std::map<int, int>& map, int gpuId);

    CLocateRegionProcess m_locateRegion;
    CLocateLineProcess m_locateLine;
    CLineProcess m_lineProcess;
    CRecogUnitProcess m_recogUnit;
    std::map<int, int> m_mapDLRecogAttribute;
    int m_nGpuID = 0;

private:
    int Locate(CRegion& region, std::vector<CAnchor>& anchors, bool withDetector);
};

}  // namespace libPelvarodinex
