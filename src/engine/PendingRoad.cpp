// Placeholder answers until the recognition road lands; removed with it.
#include "engine/Process.h"

namespace libPelvarodinex {

int CProcess::RecogActual(const std::vector<CID>&) { return -5; }
int CProcess::RecogIDCardEX(int, int) { return -101; }
int CProcess::RecogIDCardClass(int, int) { return -5; }
int CProcess::GetOcrResult(int, std::vector<OCR_RESULT>& characters) {
    characters.clear();
    return 0;
}

}  // namespace libPelvarodinex
