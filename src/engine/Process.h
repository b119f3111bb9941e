#pragma once
// The recognition engine behind the card-recognition interface: one
// process-wide object (MainProcess) holding the kernel directory, the
// template set's templates and classifiers, the input images and the
// device. Later parts of the engine add their members in their place.
#include <stdint.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/Device.h"
#include "engine/classify/ClassifierLight.h"
#include "image/core/RawImage.h"
#include "postproc/PostProcess.h"
#include "stdstr/StdStr.h"
#include "template/files/IDCardTemplate.h"
#include "template/records/Anchor.h"
#include "template/records/CardDescripInfo.h"
#include "template/records/CardID.h"
#include "template/steps/ProcessImage.h"
#include "template/steps/RawImagePlus.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CProcess {
public:
    // Room of the working directory and of the configuration file's UTF-8
    // path, the terminating zero included.
    static constexpr int kPathBytes = 260;
    static const wchar_t* const kVersionText;

    CProcess();
    // Tears down first.
    ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // Tear-down, then InitIDCardEx. The user is not used.
    int InitIDCard(const wchar_t* user, int templateSet, const wchar_t* directory);
    // 0; 3 classifiers not loaded or unknown set; 4 templates not loaded.
    int InitIDCardEx(const wchar_t* user, int templateSet, const wchar_t* directory);
    void FreeIDCard();
    void FreeIDCardEx();

    // '/' appended unless the text ends in '/' or '\'; null or empty: the
    // working directory + "/". 0, or 1 when that cannot be read (result
    // unchanged).
    int GetRealDirectory(const wchar_t* directory, CStdStringW& result);
    // Reads PelvarodinexConf.dat in the directory and hands its model type
    // to the five kernel-info setters: 0; -1 empty directory; -2 the file
    // cannot be loaded or its UTF-8 path does not fit (nothing handed on).
    int SetDLKernalInfoType(const std::wstring& directory);
    // 0 or 3.
    int LoadClassifierTemplateEx(int templateSet);
    void FreeClassifier(int unused);
    // 0 or 4.
    int LoadRecogTemplate(int templateSet);
    // Full path. Non-zero when the reader fails or no template group exists
    // afterwards.
    int ReadTemplate(const wchar_t* file);
    // 4 on failure, else 0.
    int AddSingleTemplate(CStdStringW file);
    // 0 loaded; 1 listed (the path becomes the pending path); -1 unknown.
    int CheckTemplateExist(int mainID);
    // Drops every group, then reads the file: 0, or 1 on failure.
    int ReLoadTemplate(const wchar_t* file);
    // Clears `length` characters and copies the version text cut to them.
    // 1. Writes nothing for a null buffer or length <= 0.
    int GetVersionInfo(wchar_t* buffer, int length);
    void ResetLogFile();

    int GetCurrentDevice(wchar_t* buffer, int length);
    int CheckDeviceOnline();
    int GetButtonDownType();
    int GetGrabSignalType();
    int SetIOStatus(int io, bool open);
    int IsCardOn();
    int GetDeviceErrorCode();
    int SetDeviceAttribute(int kind, int mode, int value);
    int AcquireImage(int mode);

    // Members in their table's order.
    int m_nRotateType = 0;
    CDevice* m_pDevice = nullptr;
    CPostProcess m_PostProcess;
    std::vector<CProcessImage> m_vecGlobalProcessImage;
    std::vector<CProcessImage> m_vecTemplateProcessImage;
    std::vector<CStdStringW> m_vecTemplatePath;
    std::vector<CCardDescripInfo> m_vecCardDescripInfo;
    std::vector<CCountryRegionInfo> m_vecCountryRegionInfo;
    std::vector<std::vector<CIDCardTemplate>> m_vecIDCardTemplates;
    CIDCardTemplate m_CurTemplate;
    CIDCardTemplate m_ClassifyTemplate;
    CIDCardTemplate m_AutoProcessTemplate;
    CRawImage m_imgKeptSource;
    std::vector<CRawImagePlus> m_vecImages;
    bool m_bInitialised = false;
    CStdStringW m_strKernalDir;
    bool m_bImageLoaded = false;
    bool m_bIDsNamedByKind = false;
    int m_nLastMainID = 0;
    int m_nLastSubID = 0;
    int m_nLastRotate = 0;
    bool m_bClassified = false;
    CRawImage m_imgHead;
    tagRECT m_rcHead = {0, 0, 0, 0};
    CStdStringW m_strPendingTemplatePath;
    int m_nAutoProcessMode = -1;
    int m_nAutoProcessMainID = 0;
    float m_fCropAngle = 0;
    bool m_bCropFlag = false;
    int m_nProcessType = 7;
    int m_nProcessValue = 1;
    bool m_bAutoProcessPrepared = false;
    int m_nConfirmedCorners[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int m_nRealTimeCorners[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // The kept camera frame (owned, new[]).
    bool m_bFrameKept = false;
    unsigned char* m_pFrameBuffer = nullptr;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    std::vector<int> m_vecRegionTypes;
    bool m_bAnchorsKept = false;
    int m_nKeptMainID = -1;
    std::vector<CAnchor> m_vecKeptAnchors;
    int m_nTemplateSet = 0;
    int m_nLanguage = 0;
    bool m_bStepsCached = false;
    int m_nCachedMainID = -1;
    bool m_bSkipRejectionOnce = false;
    CClassifierLight m_GeneralClassifier;
    CClassifierLight m_MRZClassifier;
    std::map<int, int> m_mapDLRecogAttribute;
    int m_nGpuID = 0;
    bool m_bSkipAutoProcessOnce = false;
    tagRECT m_rcROI = {0, 0, 0, 0};
    tagRECT m_rcCrop = {0, 0, 0, 0};
    float m_fTiltAngle = 0;
    std::vector<std::pair<int, bool>> m_vecRejectList;
    int m_nMRZSignalCounters[3] = {0, 0, 0};
    int m_nDeviceErrorCode = -1;
    int m_nSharpnessThreshold = 80;
    int m_nCropType = 0;
    int m_nGlobalStepRatio = 0;
    bool m_bReadAllDG = false;
    bool m_bCardBorderPadding = false;
    int m_nVerticalOffset = 0;
    int m_nImageSourceVerdict = 0;
    int m_nClassifierMode = -1;
    std::vector<CID> m_vecRequestedKinds;
    std::vector<int> m_vecCropPositions;

    // Something was set up that the tear-down must release; the tear-down
    // at exit is registered once, by the first start-up of MainProcess.
    bool m_bTearDownPending = false;
    bool m_bExitHookSet = false;
};

// The engine of the card-recognition interface.
extern CProcess MainProcess;

}  // namespace libPelvarodinex
