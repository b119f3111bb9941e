/* Starts the engine through the C header (on a folder without data: 3),
   reads the version, recognises with no kind named, calls one export of
   each family on the engine that did not start and resolves every name of
   the interface in the library given as the first argument. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "engine/CardRecog.h"

/* The exit status is 0 when every check holds, 1 when a check fails or the library can't be
   opened, and 2 when the argument is absent. Mismatches are counted instead of ending the run, so
   one run prints each group that answered wrongly. */
int main(int argc, char** argv) {
    /* The loop at the end takes its length from this table, so a new export needs only a new
       string here. The first entry is a variable and not a function; dlsym looks up both in the
       same way. */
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
    /* The folder and path texts are arrays, not pointers to literals, so they are writable storage
       wherever they are passed. */
    wchar_t directory[] = L"/nonexistent-kernel-folder/";
    wchar_t path[] = L"/nonexistent-kernel-folder/card.jpg";
    wchar_t shortLine[] = L"P<UTO<<";
    /* A 4 by 4 image at 8 bits takes 16 bytes, so the 24 bytes here cover what the loaders below
       are told to expect. */
    unsigned char pixels[24] = {0};
    char narrow[16] = {0};
    /* The fives are markers: a call that fails should leave them as they are, which the position
       check below tests on box[0]. */
    int box[4] = {5, 5, 5, 5};
    void* library;
    size_t i;
    int failures = 0;

    if (argc < 2) return 2;
    /* The || evaluates the call before it reads the flag, so the flag is seen as the failed
       start-up left it. */
    if (InitIDCard(NULL, 1, directory) != 3 || bInitIDCard) {
        printf("start-up without data files did not give 3\n");
        ++failures;
    }
    /* The version is readable although the start-up failed. The text has 24 characters, so with
       its terminator it fits well within the 64 elements. */
    if (GetVersionInfo(version, 64) != 1 || wcscmp(version, L"Pelvarodinex SDK 6.8.1.5") != 0) {
        printf("wrong version text\n");
        ++failures;
    }
    /* No kind named: nothing to recognise and no field to read. */
    if (SetIDCardID(0, NULL, 0) != 0 || RecogIDCard() != -5 || GetRecogResult(0, text, &length) != 3) {
        printf("kinds, recognition or results answered wrongly\n");
        ++failures;
    }
    /* One export of every other family, on the engine that did not start. */
    if (CheckDeviceOnline() != 0 || IsCardOn() != -1) {
        printf("device answered wrongly\n");
        ++failures;
    }
    /* The two loaders report the engine that did not start differently, 1 from one and -1 from the
       other, so their codes can't be compared with one shared constant. */
    if (LoadImageData(pixels, 4, 4, 8, 1, 300, 300, 0) != 1 || LoadBufferImageEx(pixels, 4, 4, 8, 0) != -1) {
        printf("image input answered wrongly\n");
        ++failures;
    }
    if (SaveRecogImage(path) != 1 || SaveHeadImage(path) != 2) {
        printf("image output answered wrongly\n");
        ++failures;
    }
    if (GetRecogResultPos(0, 0, &box[0], &box[1], &box[2], &box[3]) != 1 || box[0] != 5 ||
        GetFieldRecogUnitsNum(0) != -1) {
        printf("result positions answered wrongly\n");
        ++failures;
    }
    /* No result is compared here; the call only has to link and return with an index of -1. */
    SetParameter(-1, 0);
    if (SetCurrentRegionType(2) != -101 || SetLanguage(0) != 0 || AutoProcessImage() != -1) {
        printf("configuration answered wrongly\n");
        ++failures;
    }
    if (SetROI(0, 0, 4, 4) != 0 || CropBySideLine() != -1 || ProcessImage(4) != 1) {
        printf("camera operations answered wrongly\n");
        ++failures;
    }
    if (CheckMRZ(shortLine) != -1 || RecogMRZEx() != -1) {
        printf("MRZ answered wrongly\n");
        ++failures;
    }
    if (IDCopyPredict(1) != -1 || CheckUVDoc(0) != 0 || DetectLightspot() != -1 ||
        GetFibrePos(0, &box[0], &box[1], &box[2], &box[3]) != 1) {
        printf("security checks answered wrongly\n");
        ++failures;
    }
    if (RecogIDCardID() != -1 || ClassifyIDCard(4, &box[0], &box[1], &box[2]) != -6) {
        printf("multi-card recognition or classification answered wrongly\n");
        ++failures;
    }
    /* The 8 counts the terminator of the 7 characters, while the expected result 7 does not. All
       of them are ASCII, so each takes one byte in UTF-8, and strcmp also needs the output to be
       terminated. */
    if (WCharToUTF8Char(narrow, shortLine, 8) != 7 || strcmp(narrow, "P<UTO<<") != 0 ||
        GetRectPos(path, &box[0], &box[1], &box[2], &box[3], 0, path) != 1) {
        printf("text helpers answered wrongly\n");
        ++failures;
    }
    if (RecogBusinessCard() != -1 || InheritCurrentAnchors() != 0 || GetClassifyResult() != -1) {
        printf("fixed answers wrong\n");
        ++failures;
    }
    /* This release follows a start-up that failed, so it has to cope with an engine that was never
       ready. */
    FreeIDCard();
    /* RTLD_NOW binds all functions at once, so an undefined function inside the library fails here
       and not at some later call. */
    library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        printf("cannot open %s\n", argv[1]);
        return 1;
    }
    for (i = 0; i < sizeof names / sizeof names[0]; ++i) {
        /* A missing name doesn't end the loop, so all unresolved names are printed together. */
        if (!dlsym(library, names[i])) {
            printf("unresolved: %s\n", names[i]);
            ++failures;
        }
    }
    dlclose(library);
    /* The count is reduced to 0 or 1 because a process status keeps only its low 8 bits: 256
       failures returned directly would read as success. */
    return failures ? 1 : 0;
}
