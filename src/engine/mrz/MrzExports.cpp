// The exported MRZ functions and ClassifyIDCard: each forwards to
// MainProcess. A null out-parameter is written to a scratch value.
#include "engine/CardRecog.h"
#include "engine/Process.h"

using libPelvarodinex::MainProcess;

extern "C" {

// All exports here work on the one MainProcess object, so images, templates and counters left by
// one call are seen by the next.
int RecogMRZ(int left, int top, int right, int bottom, bool findAutomatically) {
    return MainProcess.RecogMRZ(left, top, right, bottom, findAutomatically);
}
int RecogMRZEx(void) { return MainProcess.RecogMRZEx(); }
int RecogThreeLinesMRZ(void) { return MainProcess.RecogThreeLinesMRZ(); }
int RecogTwoLines36MRZ(void) { return MainProcess.RecogTwoLines36MRZ(); }
int RecogIDNumber(void) { return MainProcess.RecogIDNumber(); }
// A null text may be passed on: the method tests for it and answers -1.
int CheckMRZ(wchar_t* text) { return MainProcess.CheckMRZ(text); }
int MrzVerify(int mainID, int subID, wchar_t* text, int length, int* bits, int* pairs, int spare) {
    int scratch = 0;
    // Both arms are int variables, so the reference binds to the caller's own value or to the
    // scratch one, with no copy between. The pairs pointer goes through as it is, since the method
    // tests it for null.
    return MainProcess.MrzVerify(mainID, subID, text, length, bits ? *bits : scratch, pairs, spare);
}
int GetAcquireMRZSignal(unsigned char* frame, int width, int height, int* left, int* top, int* right,
                        int* bottom) {
    int l = 0, t = 0, r = 0, b = 0;
    return MainProcess.GetAcquireMRZSignal(frame, width, height, left ? *left : l, top ? *top : t,
                                           right ? *right : r, bottom ? *bottom : b);
}
// The order here is left, right, top, bottom, unlike the left, top, right, bottom of
// GetAcquireMRZSignal. All are plain integers, so the compiler does not notice a swap.
int GetAcquireMRZSignalEx(unsigned char* frame, int width, int height, int left, int right, int top, int bottom,
                          int rotation) {
    return MainProcess.GetAcquireMRZSignalEx(frame, width, height, left, right, top, bottom, rotation);
}
int GetAcquireMRZSignalIOS(unsigned char** rows, int width, int height, int left, int right, int top, int bottom,
                           int rotation) {
    return MainProcess.GetAcquireMRZSignalIOS(rows, width, height, left, right, top, bottom, rotation);
}
int ClassifyIDCard(int mode, int* mainID, int* subID, int* rotation) {
    // In mode 1 the rotation is not written, whatever pointer is given.
    int main = 0, sub = 0, turn = 0;
    return MainProcess.ClassifyIDCard(mode, mainID ? *mainID : main, subID ? *subID : sub,
                                      rotation ? *rotation : turn);
}

}  // extern "C"
