// The multi-card entries of the card-recognition interface.
#include "engine/CardRecog.h"
#include "engine/Process.h"

using libPelvarodinex::MainProcess;

extern "C" {
int RecogIDCardID(void) { return MainProcess.RecogIDCardID(); }
int RecogIDCardIDSFZ(void) { return MainProcess.RecogIDCardIDSFZ(); }
int RecogIDCardIDW(void) { return MainProcess.RecogIDCardIDW(); }
}
