// Placeholder answers until multi-card recognition lands: nothing loaded.
#include "engine/CardRecog.h"
#include "engine/Process.h"

namespace libPelvarodinex {

// Answers the three multi-card calls with -1 without looking at the image or the requested kinds;
// the exported C functions reach these answers through MainProcess.
int CProcess::RecogIDCardID() { return -1; }
int CProcess::RecogIDCardIDSFZ() { return -1; }
int CProcess::RecogIDCardIDW() { return -1; }

}  // namespace libPelvarodinex

using libPelvarodinex::MainProcess;

extern "C" {
int RecogIDCardID(void) { return MainProcess.RecogIDCardID(); }
int RecogIDCardIDSFZ(void) { return MainProcess.RecogIDCardIDSFZ(); }
int RecogIDCardIDW(void) { return MainProcess.RecogIDCardIDW(); }
}
