// Class-wide state of the camera-frame checks.
#include "engine/Process.h"
#include "engine/camera/CameraTesting.h"

namespace libPelvarodinex {

int CProcess::m_nStatus = 0;
int CProcess::m_nFramesCount = 0;

void ResetSteadyCardForTesting() {
    CProcess::m_nStatus = 0;
    CProcess::m_nFramesCount = 0;
}

}  // namespace libPelvarodinex
