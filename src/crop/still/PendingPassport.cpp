// The passport pipeline is built apart; until it lands it finds nothing.
#include "crop/still/CloudGeneral.h"

int CCloudGeneral::ProcessPassportEx(std::vector<CRawImage>&, CRawImage*, int, int, int) { return -1; }
