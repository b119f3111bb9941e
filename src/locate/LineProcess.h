#pragma once
// Recognition of a region's template lines, the anchors that hang on them,
// and the moving of located rectangles past a line missing on the card.
#include <map>
#include <vector>

#include "locate/AnchorProcess.h"
#include "locate/Base.h"
#include "locate/KeyWordProcess.h"
#include "locate/LocateChar.h"
#include "locate/Recog.h"
#include "locate/RecogUnitProcess.h"
#include "template/records/Region.h"

namespace libPelvarodinex {

class CLineProcess : public CBase {
public:
    CLineProcess() = default;
    CLineProcess(const CLineProcess&) = delete;
    CLineProcess& operator=(const CLineProcess&) = delete;
    ~CLineProcess() override;

    int ProcessAllLine(CRegion& region, std::vector<CAnchor>& anchors);
    // 0 done, 1 no recogniser configured, 2 empty line rectangle, 3 classic
    // location failed with no alternative.
    int Process(CRegion& region, int line, std::vector<CAnchor>& anchors);
    // 0 located or nothing to do, 1 location failed.
    int ProcessCharOnly(CRegion& region, int line);
    // 0, 1 bad line index.
    int ConfirmLineAnchor(CRegion& region, int line, std::vector<CAnchor>& anchors);
    int Convert(CLine& line, int w, int h);
    int SetDLRecogAttribute(std::map<int, int>& map, int gpuId);
    int GetDistance(tagPOINT& a, tagPOINT& b);

    CLocateChar m_locateChar;
    CRecog m_recog;
    CRecogUnitProcess m_recogUnitProcess;
    CKeyWordProcess m_keyWordProcess;
    CLocateAnchorProcess m_locateAnchorProcess;
    std::map<int, int> m_mapDLRecogAttribute;
    int m_nGpuID = 0;
    int m_nDLMode = 1;

private:
    bool DeepLearningPath(CRegion& region, int line, std::vector<CAnchor>& anchors);
    bool ClassicPath(CRegion& region, int line, std::vector<CAnchor>& anchors);
    // The walk past a failed line; true when a line was dropped.
    bool WalkAndDrop(CRegion& region, int failed, int step);
};

}  // namespace libPelvarodinex
