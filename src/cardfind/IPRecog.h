#pragma once
// The card-finding and crop layers' only road to the character-recognition
// kernel. The state is process-wide (static members); objects are empty and
// built on the stack wherever a caller needs one.
#include <stdint.h>

#include "kernel/Kernal.h"
#include "util/Types.h"

class CRawImage;

// A fixed underlying type: callers pass any int, and other values are refused.
enum enPlatform : int32_t { PLATFORM_CARD = 0, PLATFORM_BUSINESS_CARD = 1 };

// The three kernel calls the bridge makes; tests put their own in place.
struct IPRecogKernelCalls {
    int (*init)(int mainType, int subType, const char* kernelDir);
    int (*setParameter)(int mainType, int subType, int filterType, int fillingMethod);
    int (*recogChar)(const OCR_REGION* region, OCR_RESULT* result);
};

class CIPRecog {
public:
    CIPRecog() {}
    ~CIPRecog() {}

    // Always 0; a directory that does not fit is cut (and terminated).
    int SetEngineDirectory(const wchar_t* dir);
    // 1 stored; 0 for values other than 0 and 1 (nothing changes).
    int SetPlatform(enPlatform platform);
    // 0 loaded, 1 not.
    int RecogInit(KERNALMAINTYPE mainType, int subType);
    // 0 stored, 1 the kernel refused.
    int SetRecogParameter(KERNALMAINTYPE mainType, int subType, int filterType, int fillingMethod);
    // Note the sense: 1 when both the load and the selection succeed, else 0.
    int RecogKernerInit(KERNALMAINTYPE mainType, int subType, int filterType, int fillingMethod);
    // The orientation recogniser: sub type 12 on the business-card
    // platform, else m_nKernalSubType. As RecogKernerInit.
    int SetPlatformRecogInfo();
    // 0 recognised; 1 the image is not 8-bit or the kernel failed; 2 the
    // rectangle (right and bottom exclusive) is empty once clamped to the
    // image, and the result is untouched.
    int RecogChar(CRawImage* image, OCR_RESULT& result, tagRECT rect);
    // Loads sub type sub first: 1 when that fails, else as RecogChar.
    int RecogChar2017(CRawImage* image, OCR_RESULT& result, tagRECT rect, int sub);
    void ReInit();
    void SetType(int sub);

    static char lpInstallDir[1024];
    static int32_t m_nKernalSubType;
    static enPlatform m_currPlatform;
    static uint8_t m_bInit;
    static IPRecogKernelCalls m_kernel;
};
