#pragma once
// A line's recognition units: their rectangles from anchors and the line's
// characters, then their own recognition or a copy of the line's.
#include <map>
#include <string>
#include <vector>

#include "locate/Base.h"
#include "locate/LocateChar.h"
#include "locate/MrzOand0.h"
#include "locate/Recog.h"
#include "template/records/Anchor.h"
#include "template/records/Line.h"
#include "template/records/RecogUnit.h"

namespace libPelvarodinex {

class CRecogUnitProcess : public CBase {
public:
    CRecogUnitProcess() = default;
    // Owns an O/0 model.
    CRecogUnitProcess(const CRecogUnitProcess&) = delete;
    CRecogUnitProcess& operator=(const CRecogUnitProcess&) = delete;
    ~CRecogUnitProcess() override;

    // 0 done, 1 unit not located, 2 empty unit rectangle, 3 classic
    // location failed with no alternative.
    int Process(CLine& line, CRecogUnit& unit, std::vector<CAnchor>& anchors, int oand0Field,
                CStdStr<wchar_t>& oand0Index);
    int Locate(const CLine& line, CRecogUnit& unit, std::vector<CAnchor>& anchors);
    // 0 valid, 1 invalid.
    int ConfirmPos(const CLine& line, CRecogUnit& unit, std::vector<CAnchor>& anchors, tagRECT& rect);
    int Convert(CRecogUnit& unit, int w, int h);
    // The engine directory (UTF-8), where the O/0 model is looked for.
    static int SetEngineDirectory(const wchar_t* dir);
    int SetDLRecogAttribute(std::map<int, int>& map, int gpuId);
    int GetDistance(tagPOINT& a, tagPOINT& b);

    static std::string lpDir;

    CLocateChar m_locateChar;
    CRecog m_recog;
    CMRZ_O_0_Processor m_oand0;
    std::map<int, int> m_mapDLRecogAttribute;
    int m_nDLMode = 1;
    int m_nGpuID = 0;
};

}  // namespace libPelvarodinex
