/*
 * Supplies a fixed list of function names against which a table of tests can be checked for
 * completeness. The names are plain strings, so nothing here links to the functions themselves,
 * and a name that drifts from its export shows up when the list is compared with the rows of
 * CardInterfaceTableTest.cpp. There each row carries its own name, and the two collections must
 * match name for name. A function added to the interface therefore needs an entry here and a row
 * there, while an entry or a row alone makes that comparison fail.
 */
#pragma once
// The exported names of the card-recognition interface, family by family,
// written out by hand: the flag and the 147 functions.
#include <string>
#include <vector>

namespace pxtest {

// Callers get a reference to one shared list that lives until the program ends, so they may keep
// it without a copy but cannot change it. Spelling counts to the letter: GetIDCardRecogFieldName
// has a capital C where GetIDcardFieldRecogUnitsNum has a small one. Order and grouping carry no
// meaning for the comparison, but a name entered twice would ask for two rows.
inline const std::vector<std::string>& CardInterfaceFunctions() {
    // Built on the first call, with initialisation that is thread-safe since C++11. As the
    // function is inline, the source files that include the header share this same vector.
    static const std::vector<std::string> names = {
        // Start-up, tear-down and version.
        "InitIDCard", "InitIDCardANSI", "FreeIDCard", "ReLoadTemplate", "GetVersionInfo",
        // Device.
        "GetCurrentDevice", "CheckDeviceOnline", "GetButtonDownType", "GetGrabSignalType", "SetIOStatus", "IsCardOn",
        "GetDeviceErrorCode", "SetDeviceAttribute",
        // Requested kinds.
        "SetIDCardID", "AddIDCardID", "SetIDCardRecogID", "ResetIDCardID", "SetRecogID", "AddRecogID",
        // Recognition, multi-card recognition and classification.
        "RecogIDCard", "RecogIDCardEX", "RecognizeSpecifiedIDCard", "AcquireAndRecogIDCard", "Recog", "RecogEX",
        "RecogNV21ImageEx", "GetSubID", "GetClassifyResult", "RecogIDCardID", "RecogIDCardIDSFZ", "RecogIDCardIDW",
        "ClassifyIDCard",
        // Image input.
        "LoadImageToMemory", "LoadFileStream", "LoadImageData", "LoadImagePath", "LoadBufferImage",
        "LoadBufferImageAndroidEx", "LoadBufferImageMRZIOS", "LoadBufferImageEx", "LoadImageDataBackGround",
        "ResetImageData", "GetRequiredImageType",
        // Image output.
        "SaveImage", "SaveRecogImage", "SaveRecogGrayImage", "SaveGrayImage", "SaveHeadImage", "SaveRecImg4Cloud",
        "SaveThaiIDBarCodeImage",
        // Results.
        "GetRecogResult", "GetFieldName", "GetResultType", "GetFieldConf", "GetIDCardName", "GetRecogFieldPos",
        "GetSrcRecogFieldPos", "GetRecogResultPos", "GetSrcRecogResultPos", "GetHeadImageData", "GetHeadImagePos",
        "GetFieldRecogUnitsNum", "GetFieldRecogUnitPos", "GetFieldRecogUnitCharsPos", "GetFieldRecogUnitResult",
        "GetIDCardRecogResult", "GetIDCardRecogFieldName", "GetIDcardFieldRecogUnitsNum",
        "GetIDcardFieldRecogUnitCharsPos", "GetIDcardFieldRecogUnitResult", "RegionPos4Cloud", "GetCardInfo",
        // Configuration.
        "SetLanguage", "SetIDCardRejectType", "DisableRejectFunction", "SetParameter", "SetProcessType",
        "AutoProcessImage", "SetRotateType", "SetReadAllDG", "SetGpuID", "SetDLRecogAttribute", "SetCurrentRegionType",
        "SetExpandCardTypeEx", "SetPixClearEx", "SetVideoStreamCropTypeEx",
        // Camera frames and image processing.
        "SetROI", "SetConfirmSideMethod", "IsDetectRegionValid", "IsDetect180Rotate", "SetDetectIDCardType",
        "GetAcquireSignalType", "GetAcquireSignalTypeEx", "GetAcquireSignalTypeExt", "ConfirmSideLine",
        "ConfirmSideLineEx", "CropBySideLine", "CheckPicIsClear", "CheckPicIsClearEx", "GetRealTimeFourConersEx",
        "GetFourSideLines", "DetectCardBorderEx", "AutoCropImage", "SpecialAutoCropImage", "SpecialAutoCropImageEx",
        "SpecialAutoCropImageExt", "CroppingImagePassportReader", "AutoRotateImage", "ProcessImage", "GetCropPos18",
        // Machine-readable zones.
        "RecogMRZ", "RecogMRZEx", "RecogThreeLinesMRZ", "RecogTwoLines36MRZ", "RecogIDNumber", "CheckMRZ", "MrzVerify",
        "Analyse_MRZ", "GetAnalyseMRZFieldName", "GetAnalyseMRZResult", "DetectRecogMRZ", "GetAcquireMRZSignal",
        "GetAcquireMRZSignalEx", "GetAcquireMRZSignalIOS",
        // Security features.
        "IDCopyPredict", "GetImageSourceType", "CompleteDetect", "CheckUVDoc", "FibreDetect", "GetFibrePos",
        "GetThaiFeaturePos", "DetectLightspot",
        // Text utilities and text blocks.
        "UTF8CharToWChar", "WCharToUTF8Char", "SplitChineseAddress", "GetRectPos", "GetRectPosVehicleNum",
        // Fixed answers.
        "RecogBusinessCard", "GetBusinessCardResult", "GetBusinessCardFieldName", "GetBusinessCardPosition",
        "GetBusinessCardResultCount", "RecogBusinessImage", "GetBCardCharCount", "GetBCardCharPosition",
        "SetBCardSaveImagePath", "InheritCurrentAnchors"};
    return names;
}

}  // namespace pxtest
