#pragma once
// The recognition engine behind the card-recognition interface: one
// process-wide object (MainProcess) holding the kernel directory, the
// template set's templates and classifiers, the input images and the
// device. Later parts of the engine add their members in their place.
#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Device.h"
#include "engine/classify/ClassifierLight.h"
#include "engine/road/ResultRecords.h"
#include "locate/card/FullImage.h"
#include "locate/lines/DetectTextLineProcess.h"
#include "engine/features/UVFibre.h"
#include "engine/security/SecurityModels.h"
#include "image/core/RawImage.h"
#include "locate/MrzOand0.h"
#include "postproc/PostProcess.h"
#include "postproc/mrz/AnalyseMRZ.h"
#include "stdstr/StdStr.h"
#include "template/files/IDCardTemplate.h"
#include "template/records/Anchor.h"
#include "template/records/CardDescripInfo.h"
#include "template/records/CardID.h"
#include "template/steps/ProcessImage.h"
#include "template/steps/RawImagePlus.h"
#include "util/Types.h"

namespace libPelvarodinex {

class PerspectiveTransformIDCard;

// One per-card result of the multi-card recognition.
struct REGIONPOS {
    int nMainID = 0;
    std::vector<COutPutResult> vecOutPutResult;
    std::vector<CRawImagePlus> vecImages;
    CRawImage imgCard;
};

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

    // ---- Image input (ImageInput.cpp) ----
    // Frame contract: an NV21 frame of width x height holds at least
    // width x height + width x height / 2 bytes (luminance, then V, U
    // pairs); RGBA frames stride x height bytes; packed rows height rows
    // of width x bits / 8 bytes.
    int LoadImageToMemory(const wchar_t* path, int lightType);
    int LoadByteStream(const unsigned char* bytes, int length, int lightType);
    int LoadImageData(unsigned char* pixels, int width, int height, int bitCount, int lightType,
                      int xResolution, int yResolution, int imageSource);
    int LoadImagePath(const wchar_t* path, int lightType);
    int LoadBufferImage(unsigned char* frame, int width, int height, int bitCount, int mode);
    int LoadBufferImageAndroidEx(unsigned char* frame, int width, int height, int stride);
    int LoadBufferImageMRZIOS(unsigned char* rows, int width, int height, int bitCount);
    int LoadBufferImageEx(unsigned char* frame, int width, int height, int bitCount, int mode);
    int LoadImageDataBackGround(unsigned char** rows, int width, int height, int bitCount);
    // Needs two bytes: 1 BMP, 0 JPEG, -1 other.
    static int GetImageFileType(const unsigned char* bytes);
    int ResetImageData(int keepTemplate);
    int ResetImageData2PassportDevice(int keepTemplate);
    int GetRequiredImageType(int query);
    int NV21toRGB();
    int NV21toRGBProcess();
    static int ConvertYUVtoRGB(int y, int u, int v, unsigned char& r, unsigned char& g, unsigned char& b);
    // The region `rect` (clamped by the caller) of an NV21 frame as a
    // 24-bit image; the frame holds `frameBytes` bytes.
    static void NV21RegionToRGB(const unsigned char* frame, int width, int height, int64_t frameBytes,
                                tagRECT rect, CRawImage& out);
    // The same pixel by pixel through ConvertYUVtoRGB.
    static void NV21RegionToRGBPlain(const unsigned char* frame, int width, int height, int64_t frameBytes,
                                     tagRECT rect, CRawImage& out);
    // A kept frame whose colour conversion was left for later.
    bool FrameConversionPending() const;

    // ---- Image output (ImageOutput.cpp) ----
    int SaveImage(const wchar_t* path);
    int SaveRecogImage(const wchar_t* path);
    int SaveRecogGrayImage(const wchar_t* path);
    int SaveGrayImage(const wchar_t* path);
    int SaveHeadImage(const wchar_t* path);
    int SaveRecImg4Cloud(int mainID, const wchar_t* path);
    // "IR"/"UV" before the last four characters when several images are
    // loaded; the path as given otherwise.
    static std::wstring LightTypeImagePath(const std::wstring& path, int lightType, size_t imageCount);

    // ---- Source and completeness checks (SecurityChecks.cpp) ----
    // 1 photocopy, else the model's label; -1 no usable image; -2 enable
    // below 1; -3 model not loadable.
    int IDCopyPredict(int enable);
    int ColorIDCopyPredict(int enable);
    int CompleteDetect(int enable);
    // The plug-in's class (2 recapture); -1 no image; -2 plug-in, -3 model
    // not loadable. The flag is not used.
    int MoirePredict(int flag);
    // 1 photocopy, 2 colour copy, 4 screen recapture, 0 none found.
    int GetImageSourceType(int enable, int mask);
    // '|' after the province, city and county parts of an address.
    int SplitAdress(const wchar_t* address, wchar_t* out, int length) {
        return m_PostProcess.SplitChnAddress(address, out, length);
    }
    // A copy of the image the checks judge: 0, or -1 without one.
    int ChooseCheckImage(bool lastVisible, CRawImage& image);

    // ---- Recognition road ----
    // The road over the given kinds.
    int RecogActual(const std::vector<CID>& kinds);
    // One given kind; -101 for main ID 0 or an unknown kind.
    int RecogIDCardEX(int mainID, int subID);
    // Recognition of the classification template: the main ID, or -3 to -6.
    int RecogIDCardClass(int mainID, int subID);
    // The characters of an output field of the classification template.
    int GetOcrResult(int field, std::vector<OCR_RESULT>& characters);

    // ---- Model choice for the requested kinds ----
    // 0, or -8 when no model matches the requested kinds.
    int SetSVMIDForCard();
    // 0 found, 1 none, 2 no machine-learning filter.
    int MatchSVMIDFromVecID(int& svmID);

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

    // ---- Kept camera frame (image input) ----
    int m_nFrameBitCount = 0;
    int m_nFrameKind = 0;
    int64_t m_nFrameBytes = 0;
    bool m_bFacadeLoaded = false;
    // The selected automatic-processing block holds a perspective step;
    // the step itself when it is a PerspectiveTransformIDCard (not owned).
    bool m_bPerspectiveBlock = false;
    PerspectiveTransformIDCard* m_pPerspectiveStep = nullptr;
    bool m_bFrameConverted = false;
    bool m_bFrameDeferred = false;
    // Per-card results of the multi-card recognition.
    std::vector<REGIONPOS> m_vecRegionPos;

    // ---- Source and completeness classifiers (kept past FreeIDCard) ----
    CSIDCopy_Distinguish m_SIDCopyDistinguish;
    CFeatureExtract m_ColorCopyFeature;
    CFeatureExtract m_CompleteFeature;
    CMoirePredictor m_MoirePredictor;

    // Something was set up that the tear-down must release; the tear-down
    // at exit is registered once, by the first start-up of MainProcess.
    bool m_bTearDownPending = false;
    bool m_bExitHookSet = false;

    // ---- Recognition road (road/) ----
    // Requested kinds: 0; -1 unknown kind, 4 unreadable template file.
    int SetIDCardID(int mainID, int* subIDs, int count);
    int AddIDCardID(int mainID, int* subIDs, int count);
    int SetIDCardRecogID(int* mainIDs, int count);
    // One kind from the lowest set bit; no template loading. Always 0.
    int SetRecogID(int mask, int* subIDs, int count);
    int AddRecogID(int mask, int* subIDs, int count);
    void ResetIDCardID();
    // Bit i (0..15) is main ID i + 1, bit i (16..31) main ID i + 984.
    static int MainIDOfBit(int bit);
    // The mask of a main ID; 0 when its bit would be 32 or more.
    static int BitOfMainID(int mainID);

    int RecogIDCard();
    int RecognizeSpecifiedIDCard(int mainID, int subID);
    int AcquireAndRecogIDCard(int mainID, int subID, int mode);
    int Recog(int mask);
    int RecogEX();
    // The rectangle is clamped to the frame; an empty one answers 0.
    int RecogNV21ImageEx(unsigned char* frame, int width, int height, int left, int right, int top, int bottom,
                         int rotation, int mainID, int subID);
    int GetSubID() { return m_nLastSubID; }
    int GetClassifyResult() { return -1; }

    // 0 no classification, 1 classify, -1 a bad or unknown single kind.
    int isNeedClassification(const std::vector<CID>& kinds, bool& found, CIDCardTemplate& tpl);
    void classifyCurrImage(const std::vector<CID>& kinds, std::vector<CRawImagePlus>& images);
    bool findTemplate(int& mainID, int& subID, CIDCardTemplate& tpl);
    int prerocessImageGlobal(std::vector<CRawImagePlus>& images, int& ratio);
    int preprocessImage(CIDCardTemplate& tpl, std::vector<CRawImagePlus>& images);
    // Runs the three kinds of step calls on a copy of the images' state.
    static void RunSteps(std::vector<CProcessImage>& steps, std::vector<CRawImagePlus>& images);
    bool IsCredible();
    void PostprocessPassport();
    bool ActiveInheritedAnchor(CIDCardTemplate& tpl);
    int InheritCurrentAnchor(CIDCardTemplate& tpl, int mainID, int subID);
    // The kind's template is read when it is only listed: 0, -1, or 4.
    int LoadNamedKind(int mainID);
    // 180 degrees on the source and working images of the first `count`.
    void TurnImages(size_t count);
    // The road, then the 1015 retry on the first kind.
    int RecogWithRetry(const std::vector<CID>& kinds);

    // Settings.
    void SetParameter(int mode, int mainID);
    void SetProcessType(int type, int value);
    int AutoProcessImage();
    int SetIDCardRejectType(int mainID, bool enabled);
    void DisableRejectionFunction() { m_bSkipRejectionOnce = true; }
    int SetLanguage(int language);
    int SetRotateType(int rotation);
    void SetExpandCardType(int productType, int width, int height);
    void SetReadAllDG(int value);
    void SetGpuID(int id) { m_nGpuID = id; }
    int SetDLRecogAttribute(int mainID, int mode, int unused);
    int SetCurrentRegionType(int type);
    int IsHitRegionType(int type);

    // Results.
    int GetRecogResult(int field, wchar_t* buffer, int& length);
    int GetFieldName(int field, wchar_t* buffer, int& length);
    int GetFieldConf(int field);
    int GetFieldAttribute(int field);
    int GetRecogFieldPos(int field, int& left, int& top, int& right, int& bottom);
    int GetIDCardName(wchar_t* buffer, int& length);
    int GetRecogResultPos(int field, int character, int& left, int& top, int& right, int& bottom);
    int GetSrcRecogFieldPos(int field, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);
    int GetSrcRecogResultPos(int field, int character, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3,
                             int& x4, int& y4);
    // The rectangle's corners LT, RB, LB, RT in the source image.
    void MapToSource(const tagRECT& rect, int* corners);
    int GetHeadImage(CRawImage& image);
    int SetHeadImage(CRawImage& image);
    int GetHeadImageData(unsigned char* buffer, int& width, int& height, int& bitCount, int& lineBytes);
    int GetHeadImagePos(int& left, int& top, int& right, int& bottom);
    int GetFieldRecogUnitsNum(int field);
    int GetFieldRecogUnitPos(int field, int unit, int& left, int& top, int& right, int& bottom);
    // buffer holds the unit's text and its terminating zero.
    int GetFieldRecogUnitResult(int field, int unit, wchar_t* buffer);
    int GetFieldRecogUnitCharsPos(int field, int unit, int character, int& left, int& top, int& right,
                                  int& bottom);
    int GetIDCardRecogResult(int mainID, int field, wchar_t* buffer, int& length);
    int GetIDCardRecogFieldName(int mainID, int field, wchar_t* buffer, int& length);
    int GetIDcardFieldRecogUnitsNum(int mainID, int field);
    int GetIDcardFieldRecogUnitResult(int mainID, int field, int unit, wchar_t* buffer);
    int GetIDcardFieldRecogUnitCharsPos(int mainID, int field, int unit, int character, int& left, int& top,
                                        int& right, int& bottom);
    int RegionPos4Cloud(int mainID, int field, int& left, int& top, int& right, int& bottom);
    // The buffers hold the names and their terminating zeros.
    void GetCardInfo(int index, wchar_t* cardName, wchar_t* regionName, int& mainID, int& regionCode,
                     bool& autoClassify, int& sizeType);

    // Card-border settings read by the card-border detection.
    static int m_IP_nProdType;
    static int m_IP_nWidth;
    static int m_IP_nHeight;
    // The region driver of the last recognition.
    std::unique_ptr<CFullImage> m_pFullImage;
    // Kept so that the detector models load once.
    CDetectTextLineProcess m_DetectTextLine;
    std::vector<RECOGRESULT> m_vecRecogResult;
    std::vector<RECOGUNIT> m_vecRecogUnit;
    // ---- MRZ text analysis and detection (mrz/MrzAnalysisDrivers.cpp) ----
    // The engine's language goes to the analyser first: 0 analysed, 1 an
    // unsupported length.
    int Analyse_MRZ(const wchar_t* text, int mainID, int subID);
    int GetAnalyseMRZFieldName(int index, wchar_t* buffer, int& length);
    int GetAnalyseMRZResult(int index, wchar_t* buffer, int& length);
    // -1 not initialised; else a fresh detector's answer: 1 read, 0 no
    // two-line zone, -1 buffer too short.
    int DetectRecogMRZ(unsigned char** rows, int width, int height, int bitCount, wchar_t* text, int& length);
    CAnalyse_MRZ m_AnalyseMRZ;
    // ---- MRZ drivers (engine/mrz) ----
    // A passport second line of exactly 44 characters: 0 pass; 1 number,
    // 2 birth, 3 expiry, 4 optional data, 5 composite; -1 other lengths.
    int CheckMRZ(const wchar_t* line);
    // The checks of a document kind over a whole MRZ text; `pairs` takes up
    // to five (start, length) pairs. 0 pass, 1 a check failed, -1 no entry
    // for the kind or its length, -2 as -1 with a foreign character.
    int MrzVerify(int mainID, int subID, const wchar_t* text, int length, int& bits, int* pairs, int spare);
    // A gray frame of width x height bytes: 1 and the MRZ band, or 0.
    int GetAcquireMRZSignal(unsigned char* frame, int width, int height, int& left, int& top, int& right,
                            int& bottom);
    // On the fourth steady sighting: 1 two lines of 44, 2 two of 36, 3 three
    // of 30; else 0. Ex reads width x height gray bytes, IOS height rows of
    // width 24-bit pixels.
    int GetAcquireMRZSignalEx(unsigned char* frame, int width, int height, int left, int right, int top,
                              int bottom, int rotation);
    int GetAcquireMRZSignalIOS(unsigned char** rows, int width, int height, int left, int right, int top,
                               int bottom, int rotation);
    // -1 no image, -10 no zone, else the fixed template's recognition.
    int RecogMRZ(int left, int top, int right, int bottom, bool findAutomatically);
    int RecogMRZEx();
    int RecogThreeLinesMRZ();
    int RecogTwoLines36MRZ();
    // -2 no image loaded, -1 no input image, -10 no number line.
    int RecogIDNumber();
    int ClassifyIDCard(int mode, int& mainID, int& subID, int& rotation);
    int DetectRecognizeMRZ(int& mainID, int& subID);
    int ClassifyIDCardML(int mode, int& mainID, int& subID);
    int ClassifyAllCard(int mode, int& mainID, int& subID, int& rotation);
    // 1 the classification's MRZ lines are in the current template; 0 a
    // check failed.
    int IntegrateMRZ(int skipCheck);
    // A 44- or 36-character second line, read from a copy.
    int CheckMRZ2(const std::vector<OCR_RESULT>& line);
    int CheckMRZ2Visa(const std::vector<OCR_RESULT>& line);
    // The classification refinements' recognition: the hook when one is set
    // (tests), else RecogActual.
    int RecogActualForRefinement(const std::vector<CID>& kinds);
    // The verdict's second look: main 2 may become 31, main 22 or 29 either
    // of the two, by a recognition of the judging template.
    void RefineClassifiedKind();
    // The verdict's template becomes the current one: 0, or -5 without one.
    int SelectClassifiedTemplate();
    using RecogActualHook = int (*)(CProcess& engine, const std::vector<CID>& kinds, void* data);
    RecogActualHook m_pRecogActualHook = nullptr;
    void* m_pRecogActualHookData = nullptr;
    // The O/0 decision of the integrated MRZ lines.
    CMRZ_O_0_Processor m_MRZOand0;
    // ---- Ultraviolet, fibre, glare and card features (features/) ----
    // 1 genuine ultraviolet document; 0 otherwise, for a threshold outside
    // 1..99 or without both an infrared and an ultraviolet image.
    int CheckUVDocEx(int threshold);
    // The single 24-bit image test, sampling every step-th row and column;
    // 0 for a step below 1.
    int CheckUVDoc(unsigned char** rows, int width, int height, int bitCount, int step);
    // The number of fibres, 0 too few, -1 no ultraviolet or infrared image,
    // -2 no parameter set for the mode.
    int FibreDetect(int mode);
    // 0 with the box of fibre `index` of the last detection; 1 for an index
    // outside the list (nothing written).
    int GetFibrePos(int index, int& left, int& top, int& right, int& bottom);
    // 0 glare, -2 none or another frame kind, -3 no frame or image, -1 not
    // started.
    int DetectLightspot();
    // Six feature positions of the first working image: 0, or 1 when it has
    // no pixels.
    int GetThaiFeaturePos(int* x, int* y);
    // 0 saved, 1 no barcode strip (or not written).
    int SaveThaiIDBarCodeImage(const wchar_t* path);

    CUVFibre m_UVFibre;
    // ---- Camera frames and loaded-image crops (camera/) ----
    // Steady-card signal, shared by both signal checks and every engine:
    // 0 idle, 1 counting, -1 signalled; passing frames counted in state 1.
    static int m_nStatus;
    static int m_nFramesCount;
    int SetROI(int left, int top, int right, int bottom);
    void SetPixClear(int threshold);
    void SetVideoStreamCropType(int type);
    int SetConfirmSideMethod(int method);
    int IsDetectRegionValid(bool on);
    int IsDetect180Rotate(bool on);
    int SetDetectIDCardType(int cardType);
    int CheckColor();
    int ProcessImage(int kind);
    int GetFourSideLines(int& v0, int& v1, int& v2, int& v3, int& v4, int& v5, int& v6, int& v7, int& v8, int& v9,
                         int& v10, int& v11, int& v12, int& v13, int& v14, int& v15);
    int GetRealTimeFourConersEx(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx, int& rby);
    // Copies 9 or 18 crop positions once; out holds 18 ints.
    void GetCropPos(int* out);
    int CropBySideLine();
    // Frames are width x height 8-bit bytes.
    int GetAcquireSignalType(unsigned char* frame, int width, int height);
    int GetAcquireSignalTypeEx(unsigned char* frame, int width, int height);
    int GetAcquireSignalTypeEx(unsigned char* frame, int width, int height, int mode);
    int ConfirmSideLine(unsigned char* frame, int width, int height, int bitCount, float& a1, float& a2, float& a3,
                        float& a4);
    int ConfirmSideLineEx(int stripMode);
    int CheckPicIsClear(unsigned char* frame, int width, int height, int bitCount);
    int CheckPicIsClearEx();
    int DetectCardBorderEx(unsigned char** rows, int width, int height, int bitCount, bool& perspective,
                           bool& second, int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx,
                           int& rby, bool scaled, float scale, int& direction, float& angle, bool noAngle);
    int AutoCropImage(int type);
    int AutoRotateImage(int mode);
    int RotateImage();
    int SpecialAutoCropImage();
    int SpecialAutoCropImageEx();
    int SpecialAutoCropImageEx(int kind);
    // Always 1.
    static int SpecialCropImage(const CRawImage& source, CRawImage& out);
    static int SpecialCropImageEx(const CRawImage& source, CRawImage& out);
    static int SpecialCropImageEx3(const CRawImage& source, CRawImage& out);
    int CroppingImagePassportReader();
    // ---- Multi-card recognition (multicard/) ----
    // The cards cut from the first image, each classified and recognised in
    // turn: the first kept card's main ID, else the last result; -1 no
    // image, -4 no kind, -2 the crop failed, -3 no card recognised.
    int RecogIDCardID();
    // The identity-card form over kinds 2, 3 and 4; -5 a card the general
    // classifier cannot judge.
    int RecogIDCardIDSFZ();
    // One card with the fixed crop: the last card's result; -1, -4 or -5.
    int RecogIDCardIDW();
    // A card already cut by the corner model, read as kind 2 with its
    // margin strips in the width x height frame (largest first): 1
    // credible, -1 the card covers too little of the frame, -2 empty or not
    // read as kind 2.
    int ProcessImgAfterDlCrop(CRawImage card, int width, int height, CRawImage& head, std::vector<tagRECT>& margins);
};

// The engine of the card-recognition interface.
extern CProcess MainProcess;

}  // namespace libPelvarodinex
