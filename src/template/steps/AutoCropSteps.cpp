/*
 * Crops, turns and straightens card images as steps of a template. Read fills a step's settings;
 * ProcessImageALL goes through RunSteps, which calls the step's Process on each working image not
 * yet handled. The cropping steps first call AutoCrop and then FirstRegion, which fetches the
 * rectangle, code and angle of the latest crop, so no other crop may run between the two.
 * CIDCardAutoProcessEx2 does not search: it cuts out the rectangle given beforehand through
 * SetCropInfo.
 */
#include "template/steps/AutoCropSteps.h"

#include <stdint.h>

#include <cmath>
#include <string>

#include "template/steps/AutoStepCalls.h"
#include "template/steps/GeometrySteps.h"
#include "template/steps/ResizeSteps.h"
#include "template/TemplateValues.h"
#include "util/Commanfunc.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

const CStdStringW CAutoCropInTemplate::mark_CAutoCropInTemplate = L"CAutoCropInTemplate";
const CStdStringW CAutoCropInTemplate::attrN_nCropType = L"nCropType";
const CStdStringW CAutoRotateInTemplate::mark_CAutoRotateInTemplate = L"CAutoRotateInTemplate";
const CStdStringW CAutoRotateInTemplate::attrN_nRotateType = L"nRotateType";
const CStdStringW CIDCardAutoProcess::mark_CIDCardAutoProcess = L"CIDCardAutoProcess";
const CStdStringW CIDCardAutoProcess::attrN_nCropType = L"nCropType";
const CStdStringW CIDCardAutoProcess::attrN_nRotateType = L"nRotateType";
const CStdStringW CIDCardAutoProcess::attrN_bSameSize = L"bSameSize";
const CStdStringW CIDCardAutoProcess::attrN_nFilledType = L"nFilledType";
const CStdStringW CIDCardAutoProcess::attrN_nMinAngle = L"nMinAngle";
const CStdStringW CIDCardAutoProcess::attrN_nMaxAngle = L"nMaxAngle";
const CStdStringW CIDCardAutoProcessEx::mark_CIDCardAutoProcessEx = L"CIDCardAutoProcessEx";
const CStdStringW CIDCardAutoProcessEx::attrN_bCrop = L"bCrop";
const CStdStringW CIDCardAutoProcessEx::attrN_bRotate = L"bRotate";
const CStdStringW CIDCardAutoProcessEx::attrN_bTilt = L"bTilt";
const CStdStringW CIDCardAutoProcessEx::attrN_bResize = L"bResize";
const CStdStringW CIDCardAutoProcessEx::attrN_nWidth = L"nWidth";
const CStdStringW CIDCardAutoProcessEx::attrN_nHeight = L"nHeight";
const CStdStringW CIDCardAutoProcessEx2::mark_CIDCardAutoProcessEx2 = L"CIDCardAutoProcessEx2";
const CStdStringW CIDCardAutoProcessEx2::attrN_nCropType = L"nCropType";
const CStdStringW CIDCardAutoProcessEx2::attrN_bSameSize = L"bSameSize";
const CStdStringW CIDCardAutoProcessEx2::attrN_nFilledType = L"nFilledType";
const CStdStringW CIDCardAutoProcessEx2::attrN_nMinAngle = L"nMinAngle";
const CStdStringW CIDCardAutoProcessEx2::attrN_nMaxAngle = L"nMaxAngle";
const CStdStringW CIDCardAutoProcessEx2::attrN_bIs180Rotate = L"bIs180Rotate";
const CStdStringW CIDCardAutoProcessEx2::attrN_bIsValid = L"bIsValid";
const CStdStringW CIDCardAutoProcessEx2::attrN_bTilt = L"bTilt";

namespace {

double AttribReal(const CMarkup& xml, const CStdStringW& name) {
    return CCommanfuncIDCard::Wtof(xml.GetAttrib(name).c_str());
}

bool AttribFlag(const CMarkup& xml, const CStdStringW& name) { return AttribInt(xml, name) != 0; }

// Quarter and half turns by rotation code (1 clockwise, 2 half, 3
// anticlockwise); other codes leave the image.
void Turn(CRawImage& image, int code) {
    if (code >= 1 && code <= 3) image.Rotate(nullptr, static_cast<unsigned long>(code), 0.0);
}

// The turn that brings the crop upright by its region code; for code 0 the
// rotate type is adjusted with the crop flag and the text direction judged.
void Orient(CRawImage& crop, int code, bool horizontal, int32_t& rotateType, const std::string& prefix) {
    CStaticTime scope(prefix + "Rotate");
    switch (code) {
    // Region codes are not the codes Turn takes: region code 2 needs turn 3 (anticlockwise), 3
    // needs the half turn 2, and 4 needs turn 1 (clockwise). These cases return at once, so the
    // text direction is judged for code 0 alone.
    case 2: Turn(crop, 3); return;
    case 3: Turn(crop, 2); return;
    case 4: Turn(crop, 1); return;
    case 0: break;
    default: return;
    }
    // The caller's value itself is changed, and only ever narrowed. An upright crop turns 3 into 1
    // and 2 into 0; a horizontal one turns 3 into 2 and 1 into 0. Starting from 3, an upright crop
    // followed by a horizontal one gives 1 and then 0, which stays 0 for later crops.
    if (!horizontal) {
        if (rotateType == 3)
            rotateType = 1;
        else if (rotateType == 2)
            rotateType = 0;
    } else {
        if (rotateType == 3)
            rotateType = 2;
        else if (rotateType == 1)
            rotateType = 0;
    }
    int direction = 0;
    // A crop with no rows (one side 0) has no first row to hand over.
    unsigned char* pixels = crop.HasPixels() ? crop.m_lpRows[0] : nullptr;
    // The crop is turned only on a nonzero answer. Since direction starts at 0, for which Turn
    // does nothing, a call that leaves it unset does not move the image.
    if (stepcall::JudgeTextDirect(pixels, crop.m_nWidth, crop.m_nHeight, crop.m_nBitCount, rotateType, direction) !=
        0)
        Turn(crop, direction);
}

// Compares the size of the angle, so one pair of limits serves both directions: with 0.017 and
// 0.3, an angle of -0.1 passes. The limits themselves pass too, unlike in
// CIDCardAutoProcessEx2::Process.
bool Inclusive(double angle, double lo, double hi) {
    const double a = std::fabs(angle);
    return lo <= a && a <= hi;
}

void RotateFree(CRawImage& image, double angle, bool keepSize, int fill) {
    image.RotateEx(nullptr, 0, angle, 1, keepSize ? 1 : 0, fill);
}

// Runs the usual walk; `copyBack` also copies each processed working image
// into its source.
int RunSteps(CProcessImgBase& step, std::vector<CRawImagePlus>& images, int index, bool copyBack) {
    // The index is only checked, not used to pick an image: any index in range runs the whole
    // list. An empty list has no index in range and so answers 1.
    if (index < 0 || static_cast<size_t>(index) >= images.size()) return 1;
    // Only empty working images are filled from their source, so the result of an earlier step is
    // carried on into this one.
    for (CRawImagePlus& image : images)
        if (image.imgWork.IsEmpty()) image.imgWork = image.imgSource;
    for (size_t i = 0; i < images.size(); ++i) {
        if (step.IsHaveProcessed(static_cast<int>(i))) continue;
        step.Process(images[i].imgWork);
        if (copyBack) images[i].imgSource = images[i].imgWork;
        // The position is recorded whatever Process returned, so an image whose step answered -1
        // is marked just like one that succeeded.
        step.vecProcessed.push_back(static_cast<int32_t>(i));
    }
    return 0;
}

// The first region of the latest automatic crop, with its code and angle.
struct CropRegion {
    tagRECT rect = {0, 0, 0, 0};
    // With -1 Orient takes its default case, so a region whose code was not filled in is not
    // turned.
    int code = -1;
    float angle = 0.0f;
};

CropRegion FirstRegion(const std::string& prefix) {
    CStaticTime scope(prefix + "IPGetCropRegion");
    CropRegion region;
    stepcall::GetCropRegion(0, region.rect.left, region.rect.top, region.rect.right, region.rect.bottom, region.code,
                            region.angle);
    return region;
}

// The outcome is read from count, not from the return value. Callers preset count to -1, so their
// test for at least 1 also fails when the interface leaves it alone. An empty image is handed over
// with null rows.
int AutoCrop(CRawImage& image, int kind, int& count, bool& horizontal, const std::string& prefix) {
    CStaticTime scope(prefix + "IPAutoCropImage");
    return stepcall::AutoCropImage(image.IsEmpty() ? nullptr : image.m_lpRows, image.m_nWidth, image.m_nHeight,
                                   image.m_nBitCount, kind, count, horizontal);
}

void Resize(CRawImage& image, int width, int height, const std::string& prefix) {
    CStaticTime scope(prefix + "CReSizeImage");
    CReSizeImage resizer;
    resizer.SetParams(width, height);
    resizer.Process(image);
}

}  // namespace

// Several template types can share one kind, as 2 and 3 do. Type 13 gives 5 for
// CIDCardAutoProcess, but -1 for CAutoCropInTemplate, which then skips the crop.
int AutoCropKind(int cropType, bool passport) {
    switch (cropType) {
    case 2: case 3: return 0;
    case 1031: case 1032: return 1;
    case 1030: return 2;
    case 5: return 3;
    case 6: return 4;
    case 13: return passport ? 5 : -1;
    default: return -1;
    }
}

// ---- CAutoCropInTemplate

bool CAutoCropInTemplate::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CAutoCropInTemplate)) return false;
    nCropType = AttribInt(xml, attrN_nCropType);
    return true;
}

int CAutoCropInTemplate::Save(CMarkup&) { return 1; }

int CAutoCropInTemplate::Process(CRawImage& image) {
    // Starts as the whole image and is replaced only when a region is found, so every other path
    // writes the picture back as it was.
    CRawImage copy = image;
    const int kind = AutoCropKind(nCropType, false);
    if (kind >= 0) {
        int count = -1;
        bool horizontal = false;
        AutoCrop(image, kind, count, horizontal, "CAutoCropInTemplate::");
        if (count >= 1) {
            const CropRegion region = FirstRegion("CAutoCropInTemplate::");
            image.Crop(&copy, region.rect);
        }
    }
    image = copy;
    return 0;
}

int CAutoCropInTemplate::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunSteps(*this, images, index, false);
}

// ---- CAutoRotateInTemplate

bool CAutoRotateInTemplate::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CAutoRotateInTemplate)) return false;
    nRotateType = AttribInt(xml, attrN_nRotateType);
    return true;
}

int CAutoRotateInTemplate::Save(CMarkup&) { return 1; }

// Judges the orientation on a copy, reduced if large, but turns the full-size image, so the
// reduction costs the result no detail.
int CAutoRotateInTemplate::Process(CRawImage& image) {
    CRawImage copy = image;
    const int64_t pixels = static_cast<int64_t>(copy.m_nWidth) * copy.m_nHeight;
    // For example, 1000 x 1000 is judged at full size, 1280 x 960 (1228800 pixels) is reduced with
    // 2, and 2048 x 1536 (3145728) with 4. The product is formed in 64 bits so that large sides
    // cannot overflow.
    if (pixels > 1009999) {
        CRawImage small;
        copy.ReduceImage(&small, pixels >= 3010000 ? 4 : 2);
        copy = small;
    }
    const int d = stepcall::AutoRotate(copy, nRotateType);
    if (d < 1) return -1;
    if (d == 1) {
        Turn(image, 1);
    } else if (d == 2) {
        Turn(image, 2);
    } else if (d == 3) {
        // A clockwise quarter and then a half turn make 270 degrees clockwise, the same as one
        // anticlockwise quarter.
        Turn(image, 1);
        Turn(image, 2);
    }
    return 0;
}

int CAutoRotateInTemplate::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    RunSteps(*this, images, index, false);
    return 1;
}

// ---- CIDCardAutoProcess

void CIDCardAutoProcess::ReadCommon(CMarkup& xml) {
    nCropType = AttribInt(xml, attrN_nCropType);
    nRotateType = AttribInt(xml, attrN_nRotateType);
    bSameSize = AttribFlag(xml, attrN_bSameSize);
    nFilledType = AttribInt(xml, attrN_nFilledType);
    dMinAngle = AttribReal(xml, attrN_nMinAngle);
    dMaxAngle = AttribReal(xml, attrN_nMaxAngle);
}

bool CIDCardAutoProcess::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CIDCardAutoProcess)) return false;
    ReadCommon(xml);
    return true;
}

int CIDCardAutoProcess::Save(CMarkup&) { return 1; }

// Crops, brings the crop to a standard size, turns it upright and straightens it. All work is done
// on a separate copy and image is assigned only at the end, so the early returns for an unknown
// crop type or no region leave the crop unapplied, still with 0.
int CIDCardAutoProcess::Process(CRawImage& image) {
    CStaticTime scope(std::string("CIDCardAutoProcess::Process"));
    const std::string prefix = "CIDCardAutoProcess::";
    const int kind = AutoCropKind(nCropType, true);
    if (kind < 0) return 0;
    int count = -1;
    bool horizontal = false;
    AutoCrop(image, kind, count, horizontal, prefix);
    if (count < 1) return 0;
    const CropRegion region = FirstRegion(prefix);
    CRawImage copy;
    image.Crop(&copy, region.rect);
    // The target follows the shape of the crop, so a portrait one is not squeezed into a landscape
    // frame; a square crop takes 1280 x 960. This comes before Orient, which judges the text on
    // the resized picture.
    if (copy.m_nWidth < copy.m_nHeight)
        Resize(copy, 960, 1280, prefix);
    else
        Resize(copy, 1280, 960, prefix);
    // Passes the member itself, so the narrowing done in Orient carries over to the next image
    // this step handles.
    Orient(copy, region.code, horizontal, nRotateType, prefix);
    // The angle was measured before the turn but still applies, since quarter and half turns do
    // not change the tilt.
    if (Inclusive(region.angle, dMinAngle, dMaxAngle)) {
        CStaticTime rotate(prefix + "RotateEx");
        RotateFree(copy, region.angle, bSameSize, nFilledType);
    }
    image = copy;
    return 0;
}

int CIDCardAutoProcess::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunSteps(*this, images, index, false);
}

// ---- CIDCardAutoProcessEx

bool CIDCardAutoProcessEx::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CIDCardAutoProcessEx)) return false;
    ReadCommon(xml);
    bCrop = AttribFlag(xml, attrN_bCrop);
    bRotate = AttribFlag(xml, attrN_bRotate);
    bTilt = AttribFlag(xml, attrN_bTilt);
    bResize = AttribFlag(xml, attrN_bResize);
    // An absent or zero size keeps the target.
    if (const int width = AttribInt(xml, attrN_nWidth)) nWidth = width;
    if (const int height = AttribInt(xml, attrN_nHeight)) nHeight = height;
    return true;
}

// Has two separate paths. With bCrop set, turning, straightening and resizing all depend on a
// region being found; without one the image stays as it was, not even resized. With bCrop clear,
// count stays -1, the first block is skipped and the whole picture is worked on.
int CIDCardAutoProcessEx::Process(CRawImage& image) {
    CStaticTime scope(std::string("CIDCardAutoProcessEx::Process"));
    const std::string prefix = "CIDCardAutoProcessEx::";
    CRawImage copy = image;
    int count = -1;
    bool horizontal = false;
    // The crop type goes to the interface directly, without AutoCropKind, so here the attribute
    // must hold the interface's own kind, such as 0 where the other steps write 2 or 3.
    if (bCrop) AutoCrop(image, nCropType, count, horizontal, prefix);
    if (count >= 1) {
        const CropRegion region = FirstRegion(prefix);
        image.Crop(&copy, region.rect);
        if (bRotate) Orient(copy, region.code, horizontal, nRotateType, prefix);
        if (bTilt && Inclusive(region.angle, dMinAngle, dMaxAngle)) {
            CStaticTime rotate(prefix + "RotateEx");
            RotateFree(copy, region.angle, bSameSize, nFilledType);
        }
        // Resizing comes after the turn and uses one fixed target, 1280 x 960 by default, whatever
        // the shape of the crop; CIDCardAutoProcess picks its size by shape and does so before
        // turning.
        if (bResize) Resize(copy, nWidth, nHeight, prefix);
    }
    if (!bCrop) {
        if (bTilt) {
            // No crop has supplied an angle on this path, so the tilt correction works from the
            // picture itself within the same limits.
            CTiltCorrection tilt;
            tilt.SetParams(dMinAngle, dMaxAngle, nFilledType);
            tilt.Process(copy);
        }
        if (bRotate) stepcall::AutoRotate(copy, nRotateType);
        if (bResize) Resize(copy, nWidth, nHeight, prefix);
    }
    image = copy;
    return 0;
}

int CIDCardAutoProcessEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunSteps(*this, images, index, true);
}

// With on equal to 1 the three flags become exactly the mask; any other value only clears the
// flags named in it. Mask 5 with on 1 gives crop and tilt without rotate, and mask 4 with on 0
// then leaves crop alone. Mask 0 clears all three whatever on is, masks outside 0 to 7 change
// nothing, and bResize is not affected.
void CIDCardAutoProcessEx::SetProcessType(int mask, int on) {
    if (mask == 0) {
        bCrop = bRotate = bTilt = false;
        return;
    }
    if (mask < 1 || mask > 7) return;
    const bool crop = (mask & 1) != 0, rotate = (mask & 2) != 0, tilt = (mask & 4) != 0;
    if (on == 1) {
        bCrop = crop;
        bRotate = rotate;
        bTilt = tilt;
        return;
    }
    if (crop) bCrop = false;
    if (rotate) bRotate = false;
    if (tilt) bTilt = false;
}

// ---- CIDCardAutoProcessEx2

bool CIDCardAutoProcessEx2::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CIDCardAutoProcessEx2)) return false;
    nCropType = AttribInt(xml, attrN_nCropType);
    bSameSize = AttribFlag(xml, attrN_bSameSize);
    nFilledType = AttribInt(xml, attrN_nFilledType);
    dMinAngle = AttribReal(xml, attrN_nMinAngle);
    dMaxAngle = AttribReal(xml, attrN_nMaxAngle);
    bIs180Rotate = AttribFlag(xml, attrN_bIs180Rotate);
    bIsValid = AttribFlag(xml, attrN_bIsValid);
    bTilt = AttribFlag(xml, attrN_bTilt);
    return true;
}

int CIDCardAutoProcessEx2::Save(CMarkup&) { return 1; }

int CIDCardAutoProcessEx2::Process(CRawImage& image) {
    CStaticTime scope(std::string("CIDCardAutoProcessEx2::Process"));
    // Right and bottom may equal the image's width and height, so they are edges just past the
    // last pixel. A rectangle taken from a larger picture is refused here.
    if (rcCrop.right > image.m_nWidth || rcCrop.bottom > image.m_nHeight) return -1;
    // An empty rectangle (nothing was found) would leave no image at all.
    const int left = rcCrop.left > 0 ? rcCrop.left : 0, top = rcCrop.top > 0 ? rcCrop.top : 0;
    // The limited left and top serve this test only. A rectangle from -5 to 0 counts as empty,
    // while one from -5 to 100 passes and goes to Crop as it was set.
    if (rcCrop.right <= left || rcCrop.bottom <= top) return -1;
    CRawImage copy;
    image.Crop(&copy, rcCrop);
    const double a = std::fabs(static_cast<double>(fCropAngle));
    // Both limits are excluded here, and an angle too small or too large falls through to the tilt
    // correction if bTilt is set. With the default limits, 0.1 rotates by the given angle, while
    // 0.0 and 0.5 do not.
    if (dMinAngle < a && a < dMaxAngle) {
        RotateFree(copy, fCropAngle, bSameSize, nFilledType);
    } else if (bTilt) {
        CTiltCorrection tilt;
        tilt.SetParams(dMinAngle, dMaxAngle, nFilledType);
        tilt.Process(copy);
    }
    // Done last, on the straightened crop; a half turn keeps both the size and the tilt.
    if (bCropRotate) Turn(copy, 2);
    image = copy;
    return 0;
}

int CIDCardAutoProcessEx2::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunSteps(*this, images, index, true);
}

// Must be called before Process for each new picture: the rectangle starts as all zeros, which
// Process refuses with -1, and later keeps its last value until it is set again.
void CIDCardAutoProcessEx2::SetCropInfo(tagRECT rect, bool upsideDown, float angle) {
    rcCrop = rect;
    bCropRotate = upsideDown;
    fCropAngle = angle;
}

// Hands these settings to the caller, who is the one to act on them: this step's own Process uses
// none of the three.
void CIDCardAutoProcessEx2::GetAutoProcessInfo(int& cropType, bool& is180, bool& isValid) {
    cropType = nCropType;
    is180 = bIs180Rotate;
    isValid = bIsValid;
}

}  // namespace libPelvarodinex
