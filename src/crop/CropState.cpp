// Every piece of process-wide state of the crop layer, and its test reset.
#include <new>

#include "cardfind/IPRecogTesting.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/CropTesting.h"
#include "crop/DLCropWrappers.h"
#include "crop/ImageProcess.h"

// Each static defined here has a matching assignment in ImageProcessResetState; a new one needs
// both, or its value leaks from one test into the next.
int32_t CImageProcess::m_nCount = 0;
int32_t CImageProcess::m_nPixFalseNum = 0;
int32_t CImageProcess::m_nPix1 = 0;
int32_t CImageProcess::m_nPix2 = 0;
int32_t CImageProcess::m_nPix3 = 0;
int32_t CImageProcess::m_nBeforeDLFalseNum = 0;
int32_t CImageProcess::m_nIDCount = 0;

bool CConfirmIDCardCorners::m_bLastExist = false;
int32_t CConfirmIDCardCorners::m_LTX = 0;
int32_t CConfirmIDCardCorners::m_LTY = 0;
int32_t CConfirmIDCardCorners::m_RTX = 0;
int32_t CConfirmIDCardCorners::m_RTY = 0;
int32_t CConfirmIDCardCorners::m_LBX = 0;
int32_t CConfirmIDCardCorners::m_LBY = 0;
int32_t CConfirmIDCardCorners::m_RBX = 0;
int32_t CConfirmIDCardCorners::m_RBY = 0;
int32_t CConfirmIDCardCorners::DetectLine_count = 0;
// The start value 3 is repeated in the reset, so the two have to change together.
int32_t g_nCornerGrayMethod = 3;

bool CEightCornersCrop::bIsDllLoaded = false;
bool CFourCornersCrop::bIsDllLoaded = false;
bool CSIDDLCrop::bIsInit = false;
bool CObjectDetect::bIsInit = false;

// Built by a static initialiser; the statics above are constant-initialised,
// so the order between files does not matter.
CImageProcess m_gImageProcess;

// Rebuilds the facade in its own storage, so its address stays valid for code that holds a pointer
// to it. Between the destructor and the placement new no object exists there, so no other thread
// may use the facade during the call.
void ImageProcessResetState() {
    m_gImageProcess.~CImageProcess();
    new (&m_gImageProcess) CImageProcess();
    // Static members are not part of the object rebuilt above and are set back one by one.
    CImageProcess::m_nCount = 0;
    CImageProcess::m_nPixFalseNum = 0;
    CImageProcess::m_nPix1 = 0;
    CImageProcess::m_nPix2 = 0;
    CImageProcess::m_nPix3 = 0;
    CImageProcess::m_nBeforeDLFalseNum = 0;
    CImageProcess::m_nIDCount = 0;
    CConfirmIDCardCorners::m_bLastExist = false;
    CConfirmIDCardCorners::m_LTX = CConfirmIDCardCorners::m_LTY = 0;
    CConfirmIDCardCorners::m_RTX = CConfirmIDCardCorners::m_RTY = 0;
    CConfirmIDCardCorners::m_LBX = CConfirmIDCardCorners::m_LBY = 0;
    CConfirmIDCardCorners::m_RBX = CConfirmIDCardCorners::m_RBY = 0;
    CConfirmIDCardCorners::DetectLine_count = 0;
    g_nCornerGrayMethod = 3;
    // Cleared after the old facade is destroyed; with its flag clear, a corner wrapper opens the
    // plug-in again on its next load.
    CEightCornersCrop::bIsDllLoaded = false;
    CFourCornersCrop::bIsDllLoaded = false;
    CSIDDLCrop::bIsInit = false;
    CObjectDetect::bIsInit = false;
    IPRecogResetState();
}
