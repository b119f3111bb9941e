// The exported card-recognition functions: each forwards to MainProcess.
#include "engine/CardRecog.h"

#include <string>

#include "engine/Process.h"
#include "util/Commanfunc.h"

using libPelvarodinex::MainProcess;

extern "C" {

bool bInitIDCard = false;

int InitIDCard(wchar_t* user, int templateSet, wchar_t* kernelDirectory) {
    const int result = MainProcess.InitIDCard(user, templateSet, kernelDirectory);
    if (result == 0) bInitIDCard = true;
    return result;
}

int InitIDCardANSI(char* user, int templateSet, char* kernelDirectory) {
    // A null text is read as empty, never converted.
    std::wstring wideUser = CCommanfuncIDCard::s2ws(user ? user : "");
    std::wstring wideDirectory = CCommanfuncIDCard::s2ws(kernelDirectory ? kernelDirectory : "");
    return InitIDCard(&wideUser[0], templateSet, &wideDirectory[0]);
}

void FreeIDCard(void) {
    bInitIDCard = false;
    MainProcess.FreeIDCard();
}

int ReLoadTemplate(wchar_t* templateFile) { return MainProcess.ReLoadTemplate(templateFile); }
int GetVersionInfo(wchar_t* buffer, int length) { return MainProcess.GetVersionInfo(buffer, length); }

int GetCurrentDevice(wchar_t* buffer, int length) { return MainProcess.GetCurrentDevice(buffer, length); }
int CheckDeviceOnline(void) { return MainProcess.CheckDeviceOnline(); }
int GetButtonDownType(void) { return MainProcess.GetButtonDownType(); }
int GetGrabSignalType(void) { return MainProcess.GetGrabSignalType(); }
int SetIOStatus(int io, bool open) { return MainProcess.SetIOStatus(io, open); }
int IsCardOn(void) { return MainProcess.IsCardOn(); }
int GetDeviceErrorCode(void) { return MainProcess.GetDeviceErrorCode(); }
int SetDeviceAttribute(int kind, int mode, int value) { return MainProcess.SetDeviceAttribute(kind, mode, value); }

}  // extern "C"
