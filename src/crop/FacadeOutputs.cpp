// Image outputs of the facade operations beside the exported ones: the
// confirm image, the crop images and the post-processing that cuts, turns
// and straightens the crops of the last auto-crop.
#include <string.h>

#include <cmath>

#include "cardfind/RotateImage.h"
#include "crop/ImageProcess.h"

namespace {

// The image's rows into the caller's table; a null row is skipped.
void CopyRows(const CRawImage& image, unsigned char** rows) {
    if (!rows) return;
    const size_t lineBytes = static_cast<size_t>(image.m_nLineBytes);
    for (int y = 0; y < image.m_nHeight; ++y)
        if (rows[y]) memcpy(rows[y], image.m_lpRows[y], lineBytes);
}

void QuarterTurn(CRawImage& image, unsigned long code) { image.RotateEx(nullptr, code, 0.0, 0, 1, 0); }

// The 180-degree test with the direction judge's mode; the quarter turn a
// mode makes is applied by the judge itself, codes 2 and 3 still need the
// half turn.
void TurnUpright(CRawImage& image, int judgeMode) {
    const int code = CIPRotateImage().JudgeDirect(image, judgeMode);
    if (code == 2 || code == 3) QuarterTurn(image, 2);
}

}  // namespace

int CImageProcess::GetConfirmImage(unsigned char** rows, int& width, int& height, int& bitCount) const {
    if (!m_imgConfirm.HasPixels()) return 0;
    width = m_imgConfirm.m_nWidth;
    height = m_imgConfirm.m_nHeight;
    bitCount = m_imgConfirm.m_nBitCount;
    CopyRows(m_imgConfirm, rows);
    return 1;
}

int CImageProcess::GetCropImage(int index, unsigned char** rows, int& width, int& height, int& bitCount,
                                int& flag) const {
    if (index < 0) return -1;
    const size_t i = static_cast<size_t>(index);
    if (i >= m_vecCropImage.size() || i >= m_vecCropKind.size()) return -1;
    const CRawImage& crop = m_vecCropImage[i];
    width = crop.m_nWidth;
    height = crop.m_nHeight;
    bitCount = crop.m_nBitCount;
    flag = m_vecCropKind[i] != 0 ? 1 : 0;
    if (crop.HasPixels()) CopyRows(crop, rows);
    return 0;
}

// Straightens a crop whose skew (SkewImage, method 8) lies within the tilt
// limits; the two stored integers are the rotation's options.
static void Straighten(CImageProcess& ip, CRawImage& crop) {
    if (!crop.HasPixels()) return;
    float angle = 0.0f;
    ip.SkewImage(crop.m_lpRows, crop.m_nWidth, crop.m_nHeight, crop.m_nBitCount, angle, 8);
    const float a = std::fabs(angle);
    if (a >= ip.m_fTiltMinAngle && a <= ip.m_fTiltMaxAngle)
        crop.RotateEx(nullptr, 0, angle, ip.m_nTiltA, ip.m_nTiltB, 1);
}

// One crop rectangle of image, turned by its kind: byKind turns kinds 2, 3
// and 4 by their codes; kind 0 (and every crop without byKind) by code 3
// unless keepTurn, then by the 180-degree test.
static CRawImage CutAndTurn(CImageProcess& ip, CRawImage& image, size_t i, bool byKind, bool keepTurn,
                            int judgeMode) {
    CRawImage crop;
    if (!image.Crop(&crop, ip.m_vecCropRect[i]) || !crop.HasPixels()) return CRawImage();
    const int kind = i < ip.m_vecCropKind.size() ? ip.m_vecCropKind[i] : 0;
    if (byKind && kind >= 2 && kind <= 4) {
        static const unsigned long kCodes[] = {3, 2, 1};  // kinds 2, 3, 4
        QuarterTurn(crop, kCodes[kind - 2]);
    } else if (!byKind || kind == 0) {
        if (!keepTurn) QuarterTurn(crop, 3);
        TurnUpright(crop, judgeMode);
    }
    if (kind == 0) Straighten(ip, crop);
    return crop;
}

void CImageProcess::CropPostProcess(CRawImage& image, bool keepTurn) {
    std::vector<CRawImage> crops;
    for (size_t i = 0; i < m_vecCropRect.size(); ++i) {
        crops.push_back(CutAndTurn(*this, image, i, true, keepTurn, 2));
        if (i < m_vecCropKind.size() && m_vecCropKind[i] == 0) ++m_nIDCount;
    }
    m_vecCropImage = crops;
}

void CImageProcess::CropPostProcessForDVL(CRawImage& image, bool keepTurn) {
    std::vector<CRawImage> crops;
    for (size_t i = 0; i < m_vecCropRect.size(); ++i) crops.push_back(CutAndTurn(*this, image, i, false, keepTurn, 2));
    m_vecCropImage = crops;
}

void CImageProcess::PhotoCropPostProcess(CRawImage& image, bool keepTurn, int judgeMode) {
    if (m_vecCropRect.empty()) return;
    CRawImage crop = CutAndTurn(*this, image, 0, false, keepTurn, judgeMode);
    if (crop.HasPixels()) m_imgConfirm = crop;
}
