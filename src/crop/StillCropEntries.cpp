// Facade entries of the still-image crop: the dispatcher by document type
// (two forms) and the business-card and HCP corner entries on caller
// buffers.
#include "cardfind/IPRecog.h"
#include "crop/CallerImage.h"
#include "crop/CloudPTIDCard.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/ImageProcess.h"
#include "crop/still/CloudGeneral.h"

namespace {

// The checks both dispatcher forms share; 0 when the pipelines may run.
int StartCrop(std::vector<CRawImage>& crops, const CRawImage* image, int type, int dstWidth, int dstHeight) {
    // These refusals come before crops is cleared, so the caller's earlier crops survive them. The
    // null test has to precede IsEmpty.
    if (!image || image->IsEmpty() || dstHeight < 1 || dstWidth < 1) return -101;
    if (CImageProcess::JudgeInputImg(image->m_nWidth, image->m_nHeight)) return -140;
    CImageProcess::SetSubKernalTypeCloud(type);
    crops.clear();
    return 0;
}

// A pipeline result equal to the requested type counts as success and is replaced by the number of
// crops: type 6 with two crops gives 2. Other results pass through as codes.
int Counted(const std::vector<CRawImage>& crops, int result, int type) {
    return result == type ? static_cast<int>(crops.size()) : result;
}

// Identity-card sides: the pipeline's crops, else the fallback's.
int IDCardCrops(CCloudGeneral* cloud, std::vector<CRawImage>& crops, CRawImage* image, int type, int dstWidth,
                int dstHeight) {
    // A null pipeline goes straight to the fallback; the second dispatcher form uses this.
    if (cloud) {
        const int r = cloud->ProcessAll(crops, image, type, dstHeight, dstWidth);
        if (r == type) return static_cast<int>(crops.size());
    }
    // Crops from a pipeline that did not succeed must not mix with those of the fallback.
    crops.clear();
    // The identity-card corner finder changes its image: it gets a copy.
    CRawImage copy = *image;
    CloudPTIDCard fallback;
    // Height goes before width here and in ProcessAll, the reverse of this function's own
    // parameters.
    if (fallback.Process(type, copy, dstHeight, dstWidth)) return fallback.GetPTResult(crops);
    return 0;
}

// Runs the general pipeline with type 13 first, then the corner finder on a copy. A nonzero finder
// result is returned as it is; zero means the copy has become the single crop. The finder takes
// width before height, unlike ProcessAll.
int PassportCrops(std::vector<CRawImage>& crops, CRawImage* image, int dstWidth, int dstHeight) {
    CCloudGeneral cloud;
    const int r = cloud.ProcessAll(crops, image, 13, dstHeight, dstWidth);
    if (r == 13) return static_cast<int>(crops.size());
    crops.clear();
    // The passport corner finder from the zone turns its copy into the page.
    CRawImage copy = *image;
    CConfirmIDCardCorners finder;
    const int found = finder.FindCornersCloudOrMBPassport(copy, dstWidth, dstHeight);
    if (found != 0) return found;
    crops.push_back(copy);
    return 1;
}

}  // namespace

// Returns the crop count on success, otherwise a code from the checks or the pipeline. The type
// picks the route: identity cards and passports have a fallback, the remaining types rely on the
// pipeline alone.
int CImageProcess::CloudPTFindCorners(std::vector<CRawImage>& crops, CRawImage* image, int type, int dstWidth,
                                      int dstHeight) {
    const int start = StartCrop(crops, image, type, dstWidth, dstHeight);
    if (start != 0) return start;
    switch (type) {
        case 0:
        case 2:
        case 3: {
            CCloudGeneral cloud;
            return IDCardCrops(&cloud, crops, image, type, dstWidth, dstHeight);
        }
        case 4:
        case 5:
        case 6:
        case 16:
        case 2051: {
            CCloudGeneral cloud;
            return Counted(crops, cloud.ProcessAll(crops, image, type, dstHeight, dstWidth), type);
        }
        case 13: return PassportCrops(crops, image, dstWidth, dstHeight);
        case 14:
        case 25:
        case 99:
        case 2080: {
            CCloudGeneral cloud;
            const int r = cloud.ProcessAll(crops, image, type, dstHeight, dstWidth);
            // Taken over whatever the result is, because the pipeline object ends with this block.
            m_vecCropPos = cloud.m_vecCropPos;
            return Counted(crops, r, type);
        }
        // An unlisted type is refused after StartCrop has already emptied crops and set the
        // sub-kernel type.
        default: return -100;
    }
}

// The unnamed first parameter merely selects this overload. Types 4, 14, 16, 25 and 2080 get -100
// here, identity cards skip the general pipeline, and type 99 runs without storing m_vecCropPos.
int CImageProcess::CloudPTFindCorners(CImageProcess&, std::vector<CRawImage>& crops, CRawImage* image, int type,
                                      int dstWidth, int dstHeight) {
    const int start = StartCrop(crops, image, type, dstWidth, dstHeight);
    if (start != 0) return start;
    switch (type) {
        case 0:
        case 2:
        case 3: return IDCardCrops(nullptr, crops, image, type, dstWidth, dstHeight);
        case 5:
        case 6:
        case 99:
        case 2051: {
            CCloudGeneral cloud;
            return Counted(crops, cloud.ProcessAll(crops, image, type, dstHeight, dstWidth), type);
        }
        case 13: return PassportCrops(crops, image, dstWidth, dstHeight);
        default: return -100;
    }
}

int CImageProcess::CloudHCPFindCorners(unsigned char* buffer, int width, int height, int bitCount, int type, int& x0,
                                       int& y0, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3) {
    // The size is tested before the buffer, so a small image with a null buffer gives -140, not
    // -1.
    if (width < 100 || height < 100) return -140;
    if (!buffer || (bitCount != 1 && bitCount != 8 && bitCount != 24)) return -1;
    CIPRecog().SetType(7);
    CRawImage image;
    if (!pxcrop::ImageFromBuffer(image, buffer, width, height, bitCount)) return -1;
    CCloudGeneral cloud;
    return cloud.HCPProcess(image, type, x0, y0, x1, y1, x2, y2, x3, y3);
}

// Uses the same checks and codes as CloudHCPFindCorners. On an early return portrait, angle and
// the eight coordinates are left unwritten, so the caller must test the result before reading
// them.
int CImageProcess::CloudBCFindCorners(unsigned char* buffer, int width, int height, int bitCount, int type,
                                      bool& portrait, float& angle, int& x0, int& y0, int& x1, int& y1, int& x2,
                                      int& y2, int& x3, int& y3) {
    if (width < 100 || height < 100) return -140;
    if (!buffer || (bitCount != 1 && bitCount != 8 && bitCount != 24)) return -1;
    CIPRecog().SetType(7);
    CRawImage image;
    if (!pxcrop::ImageFromBuffer(image, buffer, width, height, bitCount)) return -1;
    CCloudGeneral cloud;
    return cloud.BCProcess(image, type, portrait, angle, x0, y0, x1, y1, x2, y2, x3, y3);
}
