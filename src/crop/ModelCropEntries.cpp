// Facade entries of the model and object-locator crops. The two corner-model
// entries serve a stream of pictures: the classic frame finder first, the
// model only after five classic failures in a row.
#include <algorithm>

#include "cardfind/IPRecog.h"
#include "crop/CallerImage.h"
#include "crop/ImageProcess.h"
#include "crop/invoice/CloudVAT.h"
#include "crop/still/CloudGeneral.h"

namespace {

// The null test comes first, so IsEmpty is asked only of a real image. A target of 1 by 1 pixel
// still passes. VATCloud takes a raw buffer and does its own checks instead.
bool BadInput(const CRawImage* image, int dstWidth, int dstHeight) {
    return !image || image->IsEmpty() || dstWidth < 1 || dstHeight < 1;
}

// Box of four clockwise corners (x, y pairs); -140 when it covers under 23 %
// of the picture, else 0 with the box clamped to the picture.
int ModelBox(const int32_t* c, int width, int height, tagRECT& box) {
    // Even entries are x and odd ones y. Taking extremes makes the order of the corners
    // irrelevant, so a tilted card gets its upright bounding box.
    const int minX = std::min({c[0], c[2], c[4], c[6]}), maxX = std::max({c[0], c[2], c[4], c[6]});
    const int minY = std::min({c[1], c[3], c[5], c[7]}), maxY = std::max({c[1], c[3], c[5], c[7]});
    // The differences are taken in 64 bits, because corners far outside the picture could overflow
    // a 32-bit subtraction.
    const int64_t bw = static_cast<int64_t>(maxX) - minX, bh = static_cast<int64_t>(maxY) - minY;
    if (bw < 1 || bh < 1) return -140;
    // The share is measured before clamping, so the part of a box outside the picture counts too.
    // In a 1000 by 1000 picture the limit is 230000: a box of 800 by 600 (480000) passes, one of
    // 400 by 500 (200000) gives -140.
    if (static_cast<double>(bw * bh) < 0.23 * static_cast<double>(width) * static_cast<double>(height)) return -140;
    box = tagRECT{std::max(0, std::min(minX, width)), std::max(0, std::min(minY, height)),
                  std::max(0, std::min(maxX, width)), std::max(0, std::min(maxY, height))};
    return 0;
}

}  // namespace

// The shared start of both corner-model entries and their classic path:
// 1 when the model path should run, else the entry's answer in answer.
static bool ClassicFirst(CImageProcess& ip, std::vector<CRawImage>& crops, CRawImage& image, int type, int dstWidth,
                         int dstHeight, int& answer) {
    // The counter belongs to the class, so all instances share one run of failures. Five classic
    // failures take it from 0 to 5; the next two calls go to the model, whose entries raise it to
    // 6 and then 7; the call after that resets it to 0 and tries the classic finder again.
    if (CImageProcess::m_nBeforeDLFalseNum > 6) CImageProcess::m_nBeforeDLFalseNum = 0;
    if (CImageProcess::m_nBeforeDLFalseNum > 4) return true;
    int ltx = 0, lty = 0, rtx = 0, rty = 0, lbx = 0, lby = 0, rbx = 0, rby = 0;
    // The finder takes no image: it relies on StartModelEntry having loaded the picture into ip. A
    // result below 1 is a failure and becomes the entry's answer unchanged.
    const int result = ip.FindIDCardCorners(ltx, lty, rtx, rty, lbx, lby, rbx, rby);
    answer = result;
    if (result < 1) {
        ++CImageProcess::m_nBeforeDLFalseNum;
        return false;
    }
    // Appended, not replaced: the caller reads the list when it wants it.
    const int clockwise[9] = {result, ltx, lty, rtx, rty, rbx, rby, lbx, lby};
    // Nine values per picture: the result, then the corners with right-bottom before left-bottom,
    // unlike the finder's own order. A positive answer does not promise a new crop, since the warp
    // below may still yield none.
    ip.m_vecCropPos.insert(ip.m_vecCropPos.end(), clockwise, clockwise + 9);
    CRawImage crop;
    // The warp answers 1 even when it refuses the corners.
    if (image.PerspectiveTransform(&crop, ltx, lty, rtx, rty, lbx, lby, rbx, rby, dstWidth, dstHeight) &&
        crop.HasPixels())
        crops.push_back(crop);
    // A single classic success ends the run of failures, so the model again needs five new ones.
    CImageProcess::m_nBeforeDLFalseNum = 0;
    (void)type;
    return false;
}

// Must run before ClassicFirst, which searches the picture loaded here. It empties crops but
// leaves m_vecCropPos alone, so positions from earlier pictures survive it.
static void StartModelEntry(CImageProcess& ip, std::vector<CRawImage>& crops, CRawImage& image, int type) {
    ip.LoadImageData(image.m_lpBits, image.m_nWidth, image.m_nHeight, image.m_nBitCount);
    ip.m_bDetect180 = true;
    ip.SetVideoStreamDetectSideLineMethod(0);
    CImageProcess::SetSubKernalTypeCloud(type);
    crops.clear();
}

// The size and clarity checks after a model crop over the corners it used.
static int CheckModelCrop(CImageProcess& ip, const std::vector<CRawImage>& crops, CRawImage& image,
                          const int32_t* corners) {
    ip.m_imgPerspective = image;
    tagRECT box{};
    // box is filled only when the answer is 0, so the -140 exit has to come before the clarity
    // check that reads it.
    const int sized = ModelBox(corners, ip.m_imgPerspective.m_nWidth, ip.m_imgPerspective.m_nHeight, box);
    if (sized != 0) return sized;
    // The gate measures its own copy of the image.
    if (!ip.CheckClarity(ip.m_imgPerspective, box)) return -143;
    return static_cast<int>(crops.size());
}

// A positive answer has two meanings: from the classic path it is the finder's result, from the
// model path the number of crops.
int CImageProcess::CloudPTFindEightCornersDL(const wchar_t* dir, std::vector<CRawImage>& crops, CRawImage* image,
                                             int type, int dstWidth, int dstHeight, int modelMain, int modelSub, int,
                                             const wchar_t* modelName) {
    if (BadInput(image, dstWidth, dstHeight)) return -101;
    StartModelEntry(*this, crops, *image, type);
    // The type is tested after the start step, so a refused type has already loaded the picture
    // and emptied crops.
    if (type != 0 && type != 2 && type != 3) return -100;
    int answer = 0;
    if (!ClassicFirst(*this, crops, *image, type, dstWidth, dstHeight, answer)) return answer;
    // Counted before the model is initialised, so a failed start (-301) also uses up one of the
    // two model turns.
    ++m_nBeforeDLFalseNum;
    if (m_eightCorners.InitEightCornersLocate(modelMain, modelSub, dir, modelName, false, 0) != 0) return -301;
    CCloudGeneral cloud;
    const int result =
        cloud.ProcessAllEightCornersDL(m_eightCorners, crops, *image, type, dstHeight, dstWidth, modelMain, modelSub);
    // Replaces the list, where the classic path appends: positions gathered from earlier pictures
    // are dropped here.
    m_vecCropPos = cloud.m_vecCropPos;
    if (result != type) return result;
    // CheckModelCrop reads eight values after the leading one, so fewer than nine would run past
    // the end of the list.
    if (m_vecCropPos.size() < 9) return -140;
    return CheckModelCrop(*this, crops, *image, m_vecCropPos.data() + 1);
}

int CImageProcess::CloudPTFindFourCornersDL(const wchar_t* dir, std::vector<CRawImage>& crops, CRawImage* image,
                                            int type, int dstWidth, int dstHeight, int modelMain, int modelSub, int,
                                            const wchar_t* modelName) {
    if (BadInput(image, dstWidth, dstHeight)) return -101;
    StartModelEntry(*this, crops, *image, type);
    int answer = 0;
    if (!ClassicFirst(*this, crops, *image, type, dstWidth, dstHeight, answer)) return answer;
    ++m_nBeforeDLFalseNum;
    if (m_fourCorners.InitFourCornersLocate(modelMain, modelSub, dir, modelName, false, 0) != 0) return -301;
    CCloudGeneral cloud;
    const int result =
        cloud.ProcessAllFourCornersDL(m_fourCorners, crops, *image, type, dstHeight, dstWidth, modelMain, modelSub);
    m_vecCropPos = cloud.m_vecCropPos;
    // Success is signalled by the type itself coming back; any other value is passed on as the
    // answer.
    if (result != type) return result;
    // The four-corner crop leaves the position list empty: check the
    // corners it warped with.
    return CheckModelCrop(*this, crops, *image, cloud.m_nFourCorners);
}

int CImageProcess::CloudPTFindCornersObjDetect(const wchar_t* dir, std::vector<CRawImage>& crops, CRawImage* image,
                                               int type, int dstWidth, int dstHeight) {
    if (BadInput(image, dstWidth, dstHeight)) return -101;
    SetSubKernalTypeCloud(type);
    crops.clear();
    // Checked before the locator is initialised, so an unlisted type costs no model load. Both
    // refusals give -100. This entry runs no classic search and leaves the failure counter alone.
    static const int kTypes[] = {2, 3, 5, 6, 16, 22, 28, 30, 1001, 2082};
    if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes)) return -100;
    if (m_objectDetect.InitObjectDetect(dir, type) != 0) return -100;
    CCloudGeneral cloud;
    const int result = cloud.ProcessAllObjDetect(m_objectDetect, crops, *image, type, dstHeight, dstWidth);
    m_vecCropPos = cloud.m_vecCropPos;
    return result == type ? static_cast<int>(crops.size()) : result;
}

int CImageProcess::PhonePTFindCornersObjDetect(const wchar_t* dir, CRawImage* image, int type, int dstWidth,
                                               int dstHeight) {
    if (BadInput(image, dstWidth, dstHeight)) return -101;
    SetSubKernalTypeCloud(type);
    if (type != 2 && type != 3) return -100;
    if (m_objectDetect.InitObjectDetect(dir, type) != 0) return -100;
    CCloudGeneral cloud;
    // The locator's result goes back as it is: there is no crop list here, so success is not
    // turned into a count.
    return cloud.ProcessAllObjDetectPhone(m_objectDetect, *image, type, dstWidth, dstHeight);
}

int CImageProcess::CloudPTFindCornersDL(const wchar_t* dir, std::vector<CRawImage>& crops, CRawImage* image, int type,
                                        int dstWidth, int dstHeight) {
    if (BadInput(image, dstWidth, dstHeight)) return -101;
    SetSubKernalTypeCloud(type);
    crops.clear();
    if (type != 0 && type != 2 && type != 3) return -100;
    // Here 0 means failure, the reverse of the other Init calls in these entries, where any
    // non-zero value does.
    if (m_segCrop.InitDL(dir) == 0) return -100;
    CCloudGeneral cloud;
    const int result = cloud.ProcessAllDL(m_segCrop, crops, *image, type, dstHeight, dstWidth);
    return result == type ? static_cast<int>(crops.size()) : result;
}

int CImageProcess::VATCloud(unsigned char* buffer, int width, int height, int bitCount, int kind, int& x0, int& y0,
                            int& x1, int& y1, int& x2, int& y2, int& x3, int& y3) {
    if (!buffer) return -1;
    // A side of exactly 400 pixels passes. On each refusal before finder.Process the eight corner
    // outputs keep the caller's values.
    if (width < 400 || height < 400) return -140;
    if (bitCount != 1 && bitCount != 8 && bitCount != 24) return -2;
    CIPRecog().SetType(7);
    CRawImage image;
    if (!pxcrop::ImageFromBuffer(image, buffer, width, height, bitCount)) return -1;
    CloudVAT finder;
    return finder.Process(image, kind, x0, y0, x1, y1, x2, y2, x3, y3);
}
