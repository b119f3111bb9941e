#pragma once
// Text-line location inside one located region: runs the region's locate
// methods (grey-level and projection passes, connected components, or the
// whole-card detector's quadrilaterals), checks the rectangles found and
// hands them to the region's template lines.
#include <stdint.h>

#include <vector>

#include "locate/Base.h"
#include "template/records/Anchor.h"
#include "template/records/Region.h"
#include "util/Types.h"

namespace libPelvarodinex {

// Box order: left, then top.
bool CompareCcInfo(tagRECT a, tagRECT b);

class CLocateLineProcess : public CBase {
public:
    ~CLocateLineProcess() override;

    // ---- Driver and checks (LocateLineProcess.cpp) ----

    // 0 lines located and assigned, 1 not.
    int LocateLine(CRegion& region, std::vector<CAnchor>& anchors);
    int Convert(CLocateLine& record, int w, int h);
    // 0, 1 no quadrilaterals at all, 2 none in the region.
    int LocateLineByDBnet(CRegion& region);
    // 0 list cut, 1 not more lines than the minimum.
    int CheckLineSpace(CLocateInfo& info);
    // 0, or -1 (mode 1: a line is too tall).
    int CheckHeight(CLocateInfo& info, int mode);
    void RemoveInvalidLine(CRegion& region);
    // 0 accepted, 1 rejected.
    int PostProcessLinePos(CRegion& region, std::vector<CAnchor>& anchors);
    // 0, or 1 with fewer than three lines (keep empty).
    int GetRevomeLineInfo(const CLocateInfo& info, bool fromStart, std::vector<int>& keep);
    // Number of reference lines that matched no candidate.
    int CheckKeywords(CRegion& region, std::vector<CAnchor>& anchors, std::vector<tagRECT>& candidates);
    bool ConfirmLinePos(std::vector<CLine>& lines, const CLocateInfo& info);

    // ---- Grey-level and projection passes (LineSearches.cpp) ----

    // 3 when the working image is not 8-bit; 0, 1 vertical pass failed, 2.
    int LocateLinebyGrayChange(CLocateLine& record);
    int LocateLineByProject(CLocateLine& record);
    int LocateLineByProjectAndGray(CLocateLine& record, CRawImage& grey);
    int LocateLineByProjectEx(CLocateLine& record);
    // 0, 1.
    int LocateLineGrayVertical(CLocateInfo& info);
    int ConfirmLineEdge(int maxHeight, int minHeight, const float* deviation, const float* mean,
                        float averageDeviation, float averageMean, int rows, int& top, int& bottom);
    int LocateLineGrayHorizontal(CLocateInfo& info);
    int LocateLineGrayHorizontalEx(CLocateInfo& info);
    int LocateLineProjectHorizontal(CLocateInfo& info);
    // 0, 1; mode 2, 3 or 6.
    int LocateLineProjectVertical(CLocateInfo& info, int mode);

    // ---- Connected components (TextLineExtractor.cpp) ----

    // 0, 1 extraction failed, 2 too few lines of the size, 3 too few lines
    // given to template lines.
    int LocateLineByCc(CRegion& region, CRawImage& grey);

private:
    // The column-run passes; ex selects the mean-count threshold.
    int ColumnRuns(CLocateInfo& info, bool ex);
};

}  // namespace libPelvarodinex
