/*
 * Passes recognition requests to the kernel through a replaceable table of three calls. Directory,
 * platform, sub type and that table are static, so every CIPRecog object shares them and a change
 * through one is seen by all. The directory has to be set before an init, which hands it to the
 * kernel; an init and a parameter selection come before recognition. Nothing here locks the shared
 * state.
 */
#include "cardfind/IPRecog.h"

#include <string.h>

#include <algorithm>

#include "cardfind/IPRecogTesting.h"
#include "image/core/RawImage.h"
#include "util/IPCommanfunc.h"

namespace {
const IPRecogKernelCalls kRealKernel = {KernalInit, KernalSetParameter, KernalRecogChar};
}  // namespace

char CIPRecog::lpInstallDir[1024] = {0};
int32_t CIPRecog::m_nKernalSubType = -1;
enPlatform CIPRecog::m_currPlatform = PLATFORM_CARD;
uint8_t CIPRecog::m_bInit = 0;
IPRecogKernelCalls CIPRecog::m_kernel = kRealKernel;

void IPRecogResetState() {
    memset(CIPRecog::lpInstallDir, 0, sizeof(CIPRecog::lpInstallDir));
    CIPRecog::m_nKernalSubType = -1;
    CIPRecog::m_currPlatform = PLATFORM_CARD;
    CIPRecog::m_bInit = 0;
    CIPRecog::m_kernel = kRealKernel;
}

// The table is copied, so the caller's struct need not outlive the call, but its function pointers
// must stay valid.
void IPRecogSetKernelCalls(const IPRecogKernelCalls& calls) { CIPRecog::m_kernel = calls; }

int CIPRecog::SetEngineDirectory(const wchar_t* dir) {
    // The converter stops short without a terminator when the text does not
    // fit: keep the last byte for it.
    memset(lpInstallDir, 0, sizeof(lpInstallDir));
    if (dir) CIPCommanfunc::WCharToUTF8Char(lpInstallDir, dir, static_cast<int>(sizeof(lpInstallDir)) - 1);
    lpInstallDir[sizeof(lpInstallDir) - 1] = '\0';
    return 0;
}

int CIPRecog::SetPlatform(enPlatform platform) {
    const int value = static_cast<int>(platform);
    // The enum can carry any int, hence the check on the number itself.
    if (value != 0 && value != 1) return 0;
    m_currPlatform = platform;
    return 1;
}

int CIPRecog::RecogInit(KERNALMAINTYPE mainType, int subType) {
    // A failed load leaves m_bInit as it was, so an earlier success still shows.
    if (m_kernel.init(mainType, subType, lpInstallDir) != 0) return 1;
    m_bInit = 1;
    return 0;
}

int CIPRecog::SetRecogParameter(KERNALMAINTYPE mainType, int subType, int filterType, int fillingMethod) {
    return m_kernel.setParameter(mainType, subType, filterType, fillingMethod) != 0 ? 1 : 0;
}

int CIPRecog::RecogKernerInit(KERNALMAINTYPE mainType, int subType, int filterType, int fillingMethod) {
    // RecogInit and SetRecogParameter report success as 0, while this method reports it as 1.
    if (RecogInit(mainType, subType) != 0) return 0;
    return SetRecogParameter(mainType, subType, filterType, fillingMethod) == 0 ? 1 : 0;
}

int CIPRecog::SetPlatformRecogInfo() {
    const int sub = m_currPlatform == PLATFORM_BUSINESS_CARD ? 12 : m_nKernalSubType;
    return RecogKernerInit(KERNAL_GRAY, sub, 257, 1);
}

int CIPRecog::RecogChar(CRawImage* image, OCR_RESULT& result, tagRECT rect) {
    if (!image) return 1;
    // Mirrored border components reach one pixel beyond the image.
    rect.left = std::max<int32_t>(rect.left, 0);
    rect.top = std::max<int32_t>(rect.top, 0);
    rect.right = std::min<int32_t>(rect.right, image->m_nWidth);
    rect.bottom = std::min<int32_t>(rect.bottom, image->m_nHeight);
    // Tested before the pixel checks, so an empty rectangle gives 2 even on an image without
    // pixels.
    if (rect.top >= rect.bottom || rect.left >= rect.right) return 2;
    if (!image->HasPixels() || !image->IsGray()) return 1;
    OCR_REGION region;
    region.rc = rect;
    // The region borrows the image's rows and bits; no pixels are copied.
    region.ppLines = image->m_lpRows;
    region.nBitCount = image->m_nBitCount;
    region.nWidth = image->m_nWidth;
    region.nHeight = image->m_nHeight;
    region.nBytesPerLine = image->m_nLineBytes;
    region.pBits = image->m_lpBits;
    const int rc = m_kernel.recogChar(&region, &result);
    // The caller gets the clamped rectangle back, also when the kernel call failed.
    result.rc = region.rc;
    return rc;
}

int CIPRecog::RecogChar2017(CRawImage* image, OCR_RESULT& result, tagRECT rect, int sub) {
    if (!RecogKernerInit(KERNAL_GRAY, sub, 257, 1)) return 1;
    return RecogChar(image, result, rect);
}

// Clears the flag only; the kernel is not called and the directory, platform and sub type stay.
void CIPRecog::ReInit() { m_bInit = 0; }

// Takes effect at the next SetPlatformRecogInfo, and there only off the business-card platform.
void CIPRecog::SetType(int sub) { m_nKernalSubType = sub; }
