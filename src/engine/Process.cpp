// The engine object, start-up, tear-down, the version text and the device
// queries.
#include "engine/Process.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "crop/IP.h"
#include "kernel/OcrEngine.h"
#include "locate/Recog.h"
#include "locate/RecogUnitProcess.h"
#include "markup/Markup.h"
#include "template/records/DLKernalInfo.h"
#include "template/steps/PerspectiveSteps.h"
#include "util/Commanfunc.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

const wchar_t* const CProcess::kVersionText = L"Pelvarodinex SDK 6.8.1.5";

CProcess MainProcess;

namespace {

// The engine's tear-down at exit, while the other subsystems' process-wide
// objects still exist (they may be destroyed before MainProcess is).
void TearDownMainProcessAtExit() {
    // The tear-down clears the flag, so an engine the host has already freed is left alone here,
    // and the destructor that follows finds nothing pending.
    if (MainProcess.m_bTearDownPending) MainProcess.FreeIDCard();
}

// UTF-8 form of `text` into `out` (kBytes); false when it does not fit.
template <size_t kBytes>
bool Utf8Fits(const std::wstring& text, char (&out)[kBytes]) {
    // The call with a null buffer only measures; the added 1 is the terminating zero. With 260
    // bytes, a text of up to 259 UTF-8 bytes fits.
    if (CCommanfuncIDCard::WCharToUTF8Char(nullptr, text.c_str(), 0) + 1 > static_cast<int>(kBytes)) return false;
    std::memset(out, 0, kBytes);
    CCommanfuncIDCard::WCharToUTF8Char(out, text.c_str(), static_cast<int>(kBytes));
    return true;
}

}  // namespace

CProcess::CProcess() {}

CProcess::~CProcess() {
    if (m_bTearDownPending) FreeIDCard();
}

int CProcess::InitIDCard(const wchar_t* user, int templateSet, const wchar_t* directory) {
    // InitIDCardEx stores a new device pointer without releasing an earlier one, so a repeated
    // start has to go through this tear-down first.
    FreeIDCard();
    return InitIDCardEx(user, templateSet, directory);
}

int CProcess::GetRealDirectory(const wchar_t* directory, CStdStringW& result) {
    if (!directory || directory[0] == 0) {
        char cwd[kPathBytes] = {0};
        if (!getcwd(cwd, sizeof cwd)) return 1;
        result = CCommanfuncIDCard::s2ws(cwd) + L"/";
        return 0;
    }
    CStdStringW text(directory);
    // The index is valid because an empty text was handled above. "/data/ocr" becomes
    // "/data/ocr/", and callers rely on that ending when they append file names directly.
    const wchar_t last = text[text.size() - 1];
    if (last != L'/' && last != L'\\') text += L"/";
    result = text;
    return 0;
}

int CProcess::SetDLKernalInfoType(const std::wstring& directory) {
    if (directory.empty()) return -1;
    char path[kPathBytes];
    if (!Utf8Fits(directory + L"PelvarodinexConf.dat", path)) return -2;
    CMarkup xml;
    if (!xml.Load(path)) return -2;
    // The type stays -1 when the element or its value is missing. It is still handed to all five
    // setters and the answer is 0; only a file that cannot be loaded leaves them untouched.
    int type = -1;
    xml.ResetMainPos();
    if (xml.FindElem(L"Config")) {
        xml.IntoElem();
        if (xml.FindElem(L"DLKernalInfoType")) {
            const CStdStringW value = xml.GetAttrib(L"value");
            if (!value.empty()) type = CCommanfuncIDCard::Wtoi(value.c_str());
        }
        xml.OutOfElem();
    }
    CDetectTextLine::SetDLKernalInfoType(type);
    CPerspectiveEightCornersDL::SetDLKernalInfoType(type);
    CPerspectiveFourCornersDL::SetDLKernalInfoType(type);
    CPerspectiveEightCornersDLEx::SetDLKernalInfoType(type);
    CRegionKernalInfo::SetDLKernalInfoType(type);
    return 0;
}

void CProcess::ResetLogFile() { CStaticTime::SetSplitLine(); }

int CProcess::InitIDCardEx(const wchar_t*, int templateSet, const wchar_t* directory) {
    // Exit functions and static destructors run in reverse order of registration, so a hook set at
    // start-up runs before the destructors of globals built earlier. Only MainProcess may set it,
    // as the hook names that object. If registration fails, the flag stays false and the next
    // start-up tries again.
    if (this == &MainProcess && !m_bExitHookSet) {
        m_bExitHookSet = std::atexit(TearDownMainProcessAtExit) == 0;
    }
    // Set before anything is acquired, so that a start-up that returns early is still torn down by
    // the destructor or the exit hook.
    m_bTearDownPending = true;
    GetRealDirectory(directory, m_strKernalDir);

    // The directory has to reach these modules before the classifiers and templates are loaded
    // below. CRecog is only a temporary here, so what lasts is what the call stores outside that
    // object.
    CRecog().SetEngineDirectory(m_strKernalDir.c_str());
    CRecogUnitProcess::SetEngineDirectory(m_strKernalDir.c_str());
    CPerspectiveDLModel::SetEngineDirectory(m_strKernalDir);
    CPerspectiveEightCornersDL::SetEngineDirectory(m_strKernalDir);
    CPerspectiveEightCornersDLEx::SetEngineDirectory(m_strKernalDir);
    CPerspectiveFourCornersDL::SetEngineDirectory(m_strKernalDir);
    // The copy provides a writable, zero-terminated buffer for the call.
    std::vector<wchar_t> ipDirectory(m_strKernalDir.begin(), m_strKernalDir.end());
    ipDirectory.push_back(0);
    IPSetKernalDirectory(ipDirectory.data());

    SetDLKernalInfoType(m_strKernalDir);

    CStaticTime::SetLogAttribute(m_strKernalDir);
    ResetLogFile();
    // This object lives until the function returns, whereas the one in the inner block below ends
    // at once. Both come after the log directory has been set.
    CStaticTime scope(std::string("CProcess::InitIDCardEx"));
    { CStaticTime named(directory ? std::wstring(directory) : std::wstring(L"lpDirectory is null")); }

    CDeviceInfo info;
    info.nDeviceType = kNullDeviceType;
    m_pDevice = CDeviceFactory::CreateDevice(info);
    // A device that fails to initialise does not stop the start-up; its code is only kept for
    // GetDeviceErrorCode.
    if (m_pDevice) m_nDeviceErrorCode = m_pDevice->DeviceInit(m_strKernalDir.c_str());

    const int classifiers = LoadClassifierTemplateEx(templateSet);
    // An early return leaves m_bInitialised false, so the device queries answer as if not started,
    // while the pending tear-down still covers what was set up so far.
    if (classifiers != 0) return classifiers;
    const int templates = LoadRecogTemplate(templateSet);
    if (templates != 0) return templates;
    m_bInitialised = true;
    m_nTemplateSet = templateSet;
    return 0;
}

void CProcess::FreeIDCard() { FreeIDCardEx(); }

// InitIDCard also calls this on an engine that was never started, so every step must cope with
// having nothing to release.
void CProcess::FreeIDCardEx() {
    if (m_pDevice) {
        m_pDevice->DeviceFree();
        delete m_pDevice;
        m_pDevice = nullptr;
    }
    FreeClassifier(0);
    m_vecIDCardTemplates.clear();
    m_vecImages.clear();
    m_vecGlobalProcessImage.clear();
    m_vecTemplateProcessImage.clear();
    m_vecCardDescripInfo.clear();
    m_vecRequestedKinds.clear();
    // The per-card texts stay for the host; fields and units go.
    m_vecRegionPos.clear();
    m_vecRecogUnit.clear();
    m_vecCropPositions.clear();
    COcrEngine::FreeKernalAll();
    // The frame buffer comes from new[] and needs the array form; a null pointer is harmless. The
    // flag is cleared with it so that no released frame counts as kept.
    delete[] m_pFrameBuffer;
    m_pFrameBuffer = nullptr;
    m_bFrameKept = false;
    m_bInitialised = false;
    m_nAutoProcessMode = -1;
    m_nAutoProcessMainID = 0;
    IPResetInit();
    m_PostProcess.FreeDicData();
    m_nClassifierMode = -1;
    // With the flag cleared, the destructor and the exit hook do not tear down a second time.
    m_bTearDownPending = false;
}

int CProcess::LoadClassifierTemplateEx(int templateSet) {
    int mode = 0;
    const wchar_t* general = nullptr;
    const wchar_t* mrz = nullptr;
    // Sets 3 to 6 share the same two files and differ in the mode: set 3 gives mode 4, set 5 gives
    // mode 3. An unknown set returns before any member is changed.
    switch (templateSet) {
        case 1: case 2: case 7: case 8:
            mode = 2;
            general = L"QRZClassifier.xml";
            mrz = L"QRZClassifierMRZ.xml";
            break;
        case 3: case 4:
            mode = 4;
            general = L"QRZClassifier_S.xml";
            mrz = L"QRZClassifierMRZ_S.xml";
            break;
        case 5: case 6:
            mode = 3;
            general = L"QRZClassifier_S.xml";
            mrz = L"QRZClassifierMRZ_S.xml";
            break;
        default:
            return 3;
    }
    bool failed = false;
    if (m_GeneralClassifier.Init(m_strKernalDir.c_str(), general, templateSet, false) != 0) {
        m_GeneralClassifier.Free();
        // The MRZ classifier is tried only after the general one has loaded. If the MRZ one fails,
        // the general one stays loaded until FreeClassifier.
        failed = true;
    } else if (m_MRZClassifier.Init(m_strKernalDir.c_str(), mrz, templateSet, true) != 0) {
        m_MRZClassifier.Free();
        failed = true;
    }
    // The mode is stored even when loading failed; the tear-down puts it back to -1.
    m_nClassifierMode = mode;
    return failed ? 3 : 0;
}

void CProcess::FreeClassifier(int) {
    m_GeneralClassifier.Free();
    m_MRZClassifier.Free();
}

int CProcess::GetVersionInfo(wchar_t* buffer, int length) {
    if (!buffer || length <= 0) return 1;
    std::wmemset(buffer, 0, static_cast<size_t>(length));
    const size_t text = std::wcslen(kVersionText);
    // The text has 24 characters, so a length of 25 or more leaves a terminating zero from the
    // clearing above. A length of 10 receives the first ten characters and no zero.
    const size_t copy = static_cast<size_t>(length) < text ? static_cast<size_t>(length) : text;
    std::wmemcpy(buffer, kVersionText, copy);
    return 1;
}

int CProcess::GetCurrentDevice(wchar_t* buffer, int length) {
    if (!m_bInitialised) return 0;
    if (!buffer || length <= 0) return 1;
    std::wmemset(buffer, 0, static_cast<size_t>(length));
    if (m_pDevice) {
        const std::wstring& name = m_pDevice->GetDeviceInfo().strDeviceName;
        // The name is cut the same way as the version text, so the caller needs one character more
        // than the name for a terminating zero.
        const size_t copy = static_cast<size_t>(length) < name.size() ? static_cast<size_t>(length) : name.size();
        std::wmemcpy(buffer, name.c_str(), copy);
    }
    return 1;
}

int CProcess::CheckDeviceOnline() {
    if (!m_bInitialised) return 0;
    // Only the flag is tested; a device is always there once initialised.
    return m_pDevice ? m_pDevice->CheckDeviceOnline(m_strKernalDir.c_str()) : 0;
}

int CProcess::GetButtonDownType() {
    if (!m_bInitialised || !m_pDevice) return -1;
    return m_pDevice->GetButtonDownType();
}

int CProcess::GetGrabSignalType() {
    if (!m_bInitialised || !m_pDevice) return -1;
    return m_pDevice->GetGrabSignalType();
}

int CProcess::SetIOStatus(int io, bool open) {
    // A refusal is 1 here, unlike the -1 of the queries around it.
    if (!m_bInitialised || !m_pDevice) return 1;
    return m_pDevice->SetIOStatus(io, open);
}

int CProcess::IsCardOn() {
    if (!m_bInitialised || !m_pDevice) return -1;
    return m_pDevice->IsCardOn();
}

// The value is -1 until a start-up stores the device's answer, and the tear-down does not reset
// it, so it can still be read after FreeIDCard.
int CProcess::GetDeviceErrorCode() { return m_nDeviceErrorCode; }

// This goes straight to the image-processing settings and needs neither a started engine nor a
// device.
int CProcess::SetDeviceAttribute(int kind, int mode, int value) { return IPSetDeviceAttribute(kind, mode, value); }

int CProcess::AcquireImage(int) { return 0; }

}  // namespace libPelvarodinex
