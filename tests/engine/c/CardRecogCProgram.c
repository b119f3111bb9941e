/* Starts the engine through the C header (on a folder without data: 3),
   reads the version, recognises with no kind named and resolves every
   name of the interface in the library given as the first argument. */
#include <dlfcn.h>
#include <stdio.h>
#include <wchar.h>

#include "engine/CardRecog.h"

int main(int argc, char** argv) {
    static const char* const names[] = {
        "bInitIDCard", "InitIDCard", "InitIDCardANSI", "FreeIDCard", "ReLoadTemplate", "GetVersionInfo",
        "GetCurrentDevice", "CheckDeviceOnline", "GetButtonDownType", "GetGrabSignalType", "SetIOStatus",
        "IsCardOn", "GetDeviceErrorCode", "SetDeviceAttribute",
        "LoadImageToMemory", "LoadFileStream", "LoadImageData", "LoadImagePath", "LoadBufferImage", "LoadBufferImageAndroidEx",
        "LoadBufferImageMRZIOS", "LoadBufferImageEx", "LoadImageDataBackGround", "ResetImageData", "GetRequiredImageType", "SaveImage",
        "SaveRecogImage", "SaveRecogGrayImage", "SaveGrayImage", "SaveHeadImage", "SaveRecImg4Cloud",
        "IDCopyPredict", "GetImageSourceType", "CompleteDetect",
        "SetIDCardID", "AddIDCardID", "SetIDCardRecogID", "ResetIDCardID", "SetRecogID", "AddRecogID", "RecogIDCard", "RecogIDCardEX", "RecognizeSpecifiedIDCard", "AcquireAndRecogIDCard", "Recog", "RecogEX", "RecogNV21ImageEx", "GetSubID", "GetClassifyResult", "GetRecogResult", "GetFieldName", "GetResultType", "GetFieldConf", "GetIDCardName", "GetRecogFieldPos", "GetSrcRecogFieldPos", "GetRecogResultPos", "GetSrcRecogResultPos", "GetHeadImageData", "GetHeadImagePos", "GetFieldRecogUnitsNum", "GetFieldRecogUnitPos", "GetFieldRecogUnitCharsPos", "GetFieldRecogUnitResult", "GetIDCardRecogResult", "GetIDCardRecogFieldName", "GetIDcardFieldRecogUnitsNum", "GetIDcardFieldRecogUnitCharsPos", "GetIDcardFieldRecogUnitResult", "RegionPos4Cloud", "GetCardInfo", "SetLanguage", "SetIDCardRejectType", "DisableRejectFunction", "SetParameter", "SetProcessType", "AutoProcessImage", "SetRotateType", "SetReadAllDG", "SetGpuID", "SetDLRecogAttribute", "SetCurrentRegionType", "SetExpandCardTypeEx",
        "SetPixClearEx", "SetVideoStreamCropTypeEx", "SetROI", "SetConfirmSideMethod", "IsDetectRegionValid",
        "IsDetect180Rotate", "SetDetectIDCardType", "GetAcquireSignalType", "GetAcquireSignalTypeEx",
        "GetAcquireSignalTypeExt", "ConfirmSideLine", "ConfirmSideLineEx", "CropBySideLine", "CheckPicIsClear",
        "CheckPicIsClearEx", "GetRealTimeFourConersEx", "GetFourSideLines", "DetectCardBorderEx", "AutoCropImage",
        "SpecialAutoCropImage", "SpecialAutoCropImageEx", "SpecialAutoCropImageExt", "CroppingImagePassportReader",
        "AutoRotateImage", "ProcessImage", "GetCropPos18"};
    wchar_t version[64];
    wchar_t text[8];
    int length = 7;
    wchar_t directory[] = L"/nonexistent-kernel-folder/";
    void* library;
    size_t i;
    int failures = 0;

    if (argc < 2) return 2;
    if (InitIDCard(NULL, 1, directory) != 3 || bInitIDCard) {
        printf("start-up without data files did not give 3\n");
        ++failures;
    }
    if (GetVersionInfo(version, 64) != 1 || wcscmp(version, L"Pelvarodinex SDK 6.8.1.5") != 0) {
        printf("wrong version text\n");
        ++failures;
    }
    /* No kind named: nothing to recognise and no field to read. */
    if (SetIDCardID(0, NULL, 0) != 0 || RecogIDCard() != -5 || GetRecogResult(0, text, &length) != 3) {
        printf("kinds, recognition or results answered wrongly\n");
        ++failures;
    }
    FreeIDCard();
    library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        printf("cannot open %s\n", argv[1]);
        return 1;
    }
    for (i = 0; i < sizeof names / sizeof names[0]; ++i) {
        if (!dlsym(library, names[i])) {
            printf("unresolved: %s\n", names[i]);
            ++failures;
        }
    }
    dlclose(library);
    return failures ? 1 : 0;
}
