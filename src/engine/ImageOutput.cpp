// The engine's image savers: source, working, gray and head images and the
// per-card images of the multi-card recognition.
#include "engine/Process.h"

namespace libPelvarodinex {

namespace {

// A ratio of 0, the member's start value, or of 1 keeps full size, and so does any other light
// type: type 3 with ratio 2 is not reduced.
bool ReducedByStepRatio(int lightType, int ratio) {
    return ratio >= 2 && (lightType == 1 || lightType == 2 || lightType == 4);
}

// Saves each image's working image under the naming rule, reduced by the
// step ratio where it applies.
void SaveWorkingImages(std::vector<CRawImagePlus>& images, const std::wstring& path, int ratio) {
    for (CRawImagePlus& plus : images) {
        if (!plus.imgWork.HasPixels()) continue;
        // The count covers the whole list, images without pixels included, so an infrared image
        // gets its suffix even when it is the only one written.
        const std::wstring name = CProcess::LightTypeImagePath(path, plus.nLightType, images.size());
        if (ReducedByStepRatio(plus.nLightType, ratio)) {
            // The reduction goes into a separate image, so the working image keeps its full size
            // for later use.
            CRawImage reduced;
            plus.imgWork.ReduceImage(&reduced, ratio);
            reduced.Save(name.c_str(), 0);
        } else {
            plus.imgWork.Save(name.c_str(), 0);
        }
    }
}

}  // namespace

std::wstring CProcess::LightTypeImagePath(const std::wstring& path, int lightType, size_t imageCount) {
    if (imageCount <= 1 || (lightType != 2 && lightType != 4)) return path;
    // The split counts characters and does not look for a dot, so it expects a three-letter
    // extension: "card.jpg" has 8 characters, the cut is at 4 and an infrared image becomes
    // "cardIR.jpg". A path shorter than four characters gets the suffix in front.
    const size_t at = path.size() >= 4 ? path.size() - 4 : 0;
    std::wstring name = path;
    name.insert(at, lightType == 2 ? L"IR" : L"UV");
    return name;
}

int CProcess::SaveImage(const wchar_t* path) {
    // Before start-up there is no device to answer.
    if (!m_bImageLoaded) return m_pDevice ? m_pDevice->SaveImage(path) : 1;
    if (m_vecImages.empty() || !path) return 1;
    if (FrameConversionPending()) {
        // The conversion without the working copy and the 180-degree turn.
        const int lastRotate = m_nLastRotate;
        // The conversion reads the rotation from the member, so it is set to zero for this one
        // call and then restored for later users.
        m_nLastRotate = 0;
        NV21toRGBProcess();
        m_nLastRotate = lastRotate;
        if (!m_vecImages.empty()) m_vecImages[0].imgWork.Unload();
    }
    const std::wstring base(path);
    for (CRawImagePlus& plus : m_vecImages) {
        if (!plus.imgSource.HasPixels()) continue;
        // Source images are written at full size; the step ratio applies to working and head
        // images only.
        plus.imgSource.Save(LightTypeImagePath(base, plus.nLightType, m_vecImages.size()).c_str(), 0);
    }
    return 0;
}

int CProcess::SaveRecogImage(const wchar_t* path) {
    if (m_vecImages.empty() || !path) return 1;
    if (FrameConversionPending()) NV21toRGBProcess();
    SaveWorkingImages(m_vecImages, path, m_nGlobalStepRatio);
    return 0;
}

int CProcess::SaveRecogGrayImage(const wchar_t* path) {
    if (m_vecImages.empty() || !path) return 1;
    if (FrameConversionPending()) NV21toRGBProcess();
    const std::wstring base(path);
    for (CRawImagePlus& plus : m_vecImages) {
        if (!plus.imgWork.HasPixels()) continue;
        // The gray conversion works on a copy, because the working image must keep its colours.
        CRawImage gray(plus.imgWork);
        if (gray.m_nBitCount == 24) gray.TrueColorToGray(nullptr, -1);
        gray.Save(LightTypeImagePath(base, plus.nLightType, m_vecImages.size()).c_str(), 0);
    }
    return 0;
}

int CProcess::SaveGrayImage(const wchar_t* path) {
    if (!m_bImageLoaded) return m_pDevice ? m_pDevice->SaveGrayImage(path) : 1;
    if (m_vecImages.empty() || !path) return 1;
    if (FrameConversionPending()) NV21toRGBProcess();
    const std::wstring base(path);
    for (CRawImagePlus& plus : m_vecImages) {
        if (!plus.imgSource.HasPixels()) continue;
        // The source image itself turns gray here, not a copy, so a later SaveImage of the same
        // input writes the gray pixels.
        if (plus.imgSource.m_nBitCount == 24) plus.imgSource.TrueColorToGray(nullptr, -1);
        plus.imgSource.Save(LightTypeImagePath(base, plus.nLightType, m_vecImages.size()).c_str(), 0);
    }
    return 0;
}

int CProcess::SaveHeadImage(const wchar_t* path) {
    if (FrameConversionPending()) {
        NV21toRGBProcess();
        if (m_imgHead.HasPixels() && !m_vecImages.empty()) {
            for (const CRegion& region : m_CurTemplate.vecRegion)
                if (region.nRegionType == 0) m_vecImages[0].imgSource.Crop(&m_imgHead, region.rcRegion);
        }
    }
    // The missing head is tested before the path, so a null path without a head answers 2, not 1.
    if (!m_imgHead.HasPixels()) return 2;
    if (!path) return 1;
    int saved;
    if (m_nGlobalStepRatio >= 2) {
        CRawImage reduced;
        m_imgHead.ReduceImage(&reduced, m_nGlobalStepRatio);
        saved = reduced.Save(path, 0);
    } else {
        saved = m_imgHead.Save(path, 0);
    }
    // Save reports success as 1, while this interface uses 0 for success.
    return saved == 1 ? 0 : 1;
}

int CProcess::SaveRecImg4Cloud(int mainID, const wchar_t* path) {
    REGIONPOS* found = nullptr;
    // The search does not stop at the first match: when two cards share a main ID, the later
    // record is saved.
    for (REGIONPOS& record : m_vecRegionPos)
        if (record.nMainID == mainID) found = &record;
    if (!found || found->vecImages.empty() || !path) return 1;
    SaveWorkingImages(found->vecImages, path, m_nGlobalStepRatio);
    return 0;
}

}  // namespace libPelvarodinex
