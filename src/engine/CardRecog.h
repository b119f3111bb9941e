/* The card-recognition interface: start the engine on a kernel directory
   and a template set, query the version and the (null) device. Every
   function works on the one process-wide engine and serves one caller at a
   time.

   Compiles as C and as C++: wchar_t texts are zero-terminated wide text,
   bool comes from stdbool.h under C. Buffer lengths count wide
   characters. */
#ifndef PX_CARDRECOG_H
#define PX_CARDRECOG_H

#include <wchar.h>

#ifndef PX_EXPORT
#define PX_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* 1 after a start-up through InitIDCard or InitIDCardANSI that returned 0,
   0 after FreeIDCard. The library never reads it. */
PX_EXPORT extern bool bInitIDCard;

/* ---- Start-up, tear-down and version ---- */

/* 0 started; 3 classifier files not loaded or unknown set; 4 template
   files not loaded. The user is not used. An empty or null directory is
   the working directory. */
PX_EXPORT int InitIDCard(wchar_t* user, int templateSet, wchar_t* kernelDirectory);
/* The same with UTF-8 texts; null reads as empty. */
PX_EXPORT int InitIDCardANSI(char* user, int templateSet, char* kernelDirectory);
PX_EXPORT void FreeIDCard(void);
/* Replaces every loaded template by those of one file: 0, or 1. */
PX_EXPORT int ReLoadTemplate(wchar_t* templateFile);
/* Clears `length` characters of the buffer and copies the version text
   into them, terminated only when there is room. 1. */
PX_EXPORT int GetVersionInfo(wchar_t* buffer, int length);

/* ---- Device ---- */

/* 0 before start-up; otherwise the device name (empty) and 1. */
PX_EXPORT int GetCurrentDevice(wchar_t* buffer, int length);
PX_EXPORT int CheckDeviceOnline(void);
PX_EXPORT int GetButtonDownType(void);
PX_EXPORT int GetGrabSignalType(void);
PX_EXPORT int SetIOStatus(int io, bool open);
PX_EXPORT int IsCardOn(void);
PX_EXPORT int GetDeviceErrorCode(void);
PX_EXPORT int SetDeviceAttribute(int kind, int mode, int value);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* PX_CARDRECOG_H */
