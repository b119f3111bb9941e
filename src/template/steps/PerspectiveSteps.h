#pragma once
// Automatic-processing steps that straighten a photographed card into an
// upright rectangle of a fixed size. The finder steps hand the whole job to
// the image-processing interface (corner models, object locator, classic
// corner finder) and keep its first crop; the warp steps map four corners
// set by the engine onto a destination rectangle.
#include <stdint.h>

#include <vector>

#include "template/records/DLKernalInfo.h"
#include "template/steps/ProcessImgBase.h"

namespace libPelvarodinex {

// What the finder steps share: reading, the run, and the output image.
class CPerspectiveFinderBase : public CProcessImgBase {
public:
    static const CStdStringW attrN_nType;
    static const CStdStringW attrN_nWidth;
    static const CStdStringW attrN_nHeight;
    static const CStdStringW attrN_nProcessOrder;

    int Save(CMarkup& xml) override;
    // Stops at the first image whose Process answers non-zero.
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    int32_t nHeight = 1036;
    int32_t nWidth = 1472;
    int32_t nType = 0;
    int32_t nProcessOrder = 0;

protected:
    // The four attributes of the step's element; false when it is absent.
    bool ReadElement(CMarkup& xml, const CStdStringW& element);
    // A positive answer with an output image replaces the image and gives 0;
    // a positive answer without one leaves it and is returned, as are 0
    // and negative answers.
    static int TakeFirstOutput(int answer, std::vector<CRawImage>& outputs, CRawImage& image);
};

class CPerspectiveDLModel : public CPerspectiveFinderBase {
public:
    static const CStdStringW mark_PerspectiveDLModel;
    static CStdStringW m_DLDirectory;
    static void SetEngineDirectory(const CStdStringW& directory);

    bool Read(CMarkup& xml) override;
    int Process(CRawImage& image) override;
};

// The two corner-model finders: a model record chosen by the class's model
// type.
class CPerspectiveCornersModelBase : public CPerspectiveFinderBase {
public:
    void SetGpuID(int gpuID) override;

    std::vector<CDLKernalInfo> vecDLKernalInfo;
    int32_t nGpuID = 0;

protected:
    bool ReadModelElement(CMarkup& xml, const CStdStringW& element);
    // The first record of the model type, or null.
    const CDLKernalInfo* Record(int modelType) const;
};

class CPerspectiveEightCornersDL : public CPerspectiveCornersModelBase {
public:
    static const CStdStringW mark_PerspectiveEightCornersDL;
    static CStdStringW m_DLDirectory;
    static int DLKernalInfoType;
    static void SetEngineDirectory(const CStdStringW& directory);
    static void SetDLKernalInfoType(int type);

    bool Read(CMarkup& xml) override;
    int Process(CRawImage& image) override;
};

class CPerspectiveFourCornersDL : public CPerspectiveCornersModelBase {
public:
    static const CStdStringW mark_PerspectiveFourCornersDL;
    static CStdStringW m_DLDirectory;
    static int DLKernalInfoType;
    static void SetEngineDirectory(const CStdStringW& directory);
    static void SetDLKernalInfoType(int type);

    bool Read(CMarkup& xml) override;
    int Process(CRawImage& image) override;
};

class CPerspectiveObjDectIDCard : public CPerspectiveFinderBase {
public:
    static const CStdStringW mark_PerspectiveObjDectIDCard;

    CPerspectiveObjDectIDCard() {
        nHeight = 709;
        nWidth = 1039;
        nType = 6;
    }
    bool Read(CMarkup& xml) override;
    // The object locator looks in the working directory; 0 when that
    // cannot be read.
    int Process(CRawImage& image) override;
};

class CPerspectiveTransformExIDCard : public CPerspectiveFinderBase {
public:
    static const CStdStringW mark_PerspectiveTransformEx;

    bool Read(CMarkup& xml) override;
    int Process(CRawImage& image) override;
};

// The two warp steps: source corners from the engine, destination corners
// from the output size and the offsets.
class CPerspectiveWarpBase : public CProcessImgBase {
public:
    static const CStdStringW attrN_nType;
    static const CStdStringW attrN_nWidth;
    static const CStdStringW attrN_nHeight;
    static const CStdStringW attrN_nOffsetLeft;
    static const CStdStringW attrN_nOffsetRight;
    static const CStdStringW attrN_nOffsetTop;
    static const CStdStringW attrN_nOffsetBottom;

    int Save(CMarkup& xml) override;
    // Replaces the image by the warp of the source corners; 0.
    int Process(CRawImage& image) override;
    void GetAutoProcessScaleInfo(int& width, int& height) override;
    // Top-left, top-right, bottom-left, bottom-right.
    void SetFourConers(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) override;
    void CalculateDestImageCrossCorners();

    int32_t nSrc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32_t nOffsetLeft = 0;
    int32_t nOffsetRight = 0;
    int32_t nOffsetTop = 0;
    int32_t nOffsetBottom = 0;
    int32_t nDst[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32_t nHeight = 638;
    int32_t nWidth = 1004;
    int32_t nType = 0;

protected:
    explicit CPerspectiveWarpBase(const char* scope) : m_scope(scope) {}
    // The size, type and offset attributes.
    void ReadCommon(CMarkup& xml);
    // The run: `stopOnFailure` stops at the first non-zero Process.
    int RunAll(std::vector<CRawImagePlus>& images, int index, bool stopOnFailure);

private:
    // The timing scope of Process.
    const char* m_scope;
};

class CPerspectiveEightCornersDLEx : public CPerspectiveWarpBase {
public:
    static const CStdStringW mark_PerspectiveEightCornersDLEx;
    static CStdStringW m_DLDirectory;
    static int DLKernalInfoType;
    static void SetEngineDirectory(const CStdStringW& directory);
    static void SetDLKernalInfoType(int type);

    CPerspectiveEightCornersDLEx() : CPerspectiveWarpBase("CPerspectiveEightCornersDLEx::Process") {}
    bool Read(CMarkup& xml) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;
    // Only the type; the two flags stay as the caller set them.
    void GetAutoProcessInfo(int& type, bool& is180, bool& isValid) override;

    // Read and not used by the warp.
    std::vector<CDLKernalInfo> vecDLKernalInfo;
};

class PerspectiveTransformIDCard : public CPerspectiveWarpBase {
public:
    static const CStdStringW mark_PerspectiveTransform;
    static const CStdStringW attrN_bIs180Rotate;
    static const CStdStringW attrN_bIsValid;

    PerspectiveTransformIDCard() : CPerspectiveWarpBase("PerspectiveTransformIDCard::Process") {}
    bool Read(CMarkup& xml) override;
    // Goes on over every image whatever Process answers.
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;
    void GetAutoProcessInfo(int& type, bool& is180, bool& isValid) override;

    // Only reported to the engine.
    bool bIs180Rotate = false;
    bool bIsValid = false;
};

}  // namespace libPelvarodinex
