#pragma once
// What the line and unit drivers share: the choice between the classic and
// the deep-learning recogniser by processing order, and the deep-learning
// path over a rectangle or a quadrilateral.
#include <functional>
#include <map>
#include <vector>

#include "locate/Base.h"
#include "locate/Recog.h"
#include "template/records/RecogInfo.h"
#include "template/records/RegionRecogInfo.h"

namespace libPelvarodinex {

// Result of the order loop: no order set, done (whether or not a path
// succeeded), or the classic path failed with no try left.
enum class OrderOutcome { NoOrder, Done, ClassicFailed };

// Runs the paths by their orders (-1: not configured); the higher order
// first, the deep-learning one when both are equal.
OrderOutcome RunByOrder(int dlOrder, int classicOrder, int classicKernelType, const std::function<bool()>& deepLearning,
                        const std::function<bool()>& classic);

// Euclidean distance, rounded.
int PointDistance(const tagPOINT& a, const tagPOINT& b);

// The deep-learning mode for an entry: the map's value for its kernels'
// largest main ID (1 meaning the restricted mode); 0x3F3F3F for an empty
// map; unchanged for a main ID the map lacks.
int ChooseDLMode(const CRegionRecogInfo& info, const std::map<int, int>& modes, int current);

// Tries every entry on every chosen image; the index of the entry that
// succeeded, or -1.
int RunDeepLearning(CBase& stage, CRecog& recog, std::vector<CRegionRecogInfo>& infos, const tagRECT& rect,
                    const std::vector<tagPOINT>& quad, int gpuId, const std::map<int, int>& modes, int& mode);

// Copies a successful deep-learning entry's results into the classic
// record (kernel indexes, both character lists, the main type of the
// kernel that read it) and drops the pattern check.
void TakeDeepLearningResult(const CRegionRecogInfo& from, CRecogInfo& to);

}  // namespace libPelvarodinex
