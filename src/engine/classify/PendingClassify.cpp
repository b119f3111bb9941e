// Placeholder answers until document classification lands; removed with it.
#include "engine/Process.h"
#include "engine/classify/ClassifierLight.h"

namespace libPelvarodinex {

// These answers are given without touching the arguments, so the kinds and the int references keep
// what the caller put there; a caller must test the returned code before using them.
int CClassifierLight::Classify(std::vector<CRawImagePlus>&, CProcess&, std::vector<CID>&, int&, int&) { return -2; }
int CClassifierLight::ClassifyMRZCard(std::vector<CRawImagePlus>&, CProcess&, std::vector<CID>&, int&, int&) {
    return -2;
}
int CClassifierLight::ClassifyCCJR(std::vector<CRawImagePlus>&, CProcess&, int&, int&) { return -4; }
int CProcess::SetSVMIDForCard() { return -8; }
int CProcess::MatchSVMIDFromVecID(int&) { return 2; }

}  // namespace libPelvarodinex
