// The crop pipelines by document type: the card frame of identity cards,
// temporary identity cards and licences, and the wrappers that post-process
// each pipeline's crops.
#include "cardfind/DetectDirectNew.h"
#include "crop/still/CloudGeneral.h"
#include "image/geometry/ImageScale.h"

// Picks the crop pipeline for a document type and finishes its crops. The identity card, temporary
// card and licence wrappers reset the object and run CardFrame, which scales, binarises, turns and
// deskews the picture before finding and cutting the card rectangles. Passport, Japanese vehicle
// licence and general documents use searches of their own, followed by a recheck of the crops.
// Negative results mean failure, and the wrappers pass them on before touching the crops.
int CCloudGeneral::ProcessAll(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width) {
    crops.clear();
    switch (type) {
        case 0: return ProcessIDCard(crops, image, type, height, width);
        case 4: return ProcessTemporaryIDCard(crops, image, type, height, width);
        case 5: return ProcessDrivingLicense(crops, image, type, height, width);
        case 6: return ProcessVehicleLicense(crops, image, type, height, width);
        case 13: return ProcessPassport(crops, image, type, height, width);
        case 2051: return ProcessJaPanVehicleLicense(crops, image, type, height, width);
        default: return ProcessGeneral(crops, image, type, height, width);
    }
}

// Crops within about 20 percent of the target width are left alone: 850 / 1000 is 0.85 and stays,
// 850 / 500 is 1.7 and is resized. The float is compared as a double, so exactly 1.2 (600 / 500)
// still counts as too far, while exactly 0.8 does not. factor is written either way, and cropWidth
// must not be zero.
bool CCloudGeneral::NeedsResize(int dstWidth, int cropWidth, float& factor) {
    factor = static_cast<float>(static_cast<double>(dstWidth) / static_cast<double>(cropWidth));
    const double f = factor;
    return f < 0.8 || f > 1.2;
}

// An empty crop (the fallback crop of an inverted estimate) has no width
// to divide by.
void CCloudGeneral::ResizeToTarget(std::vector<CRawImage>& crops, int dstWidth) {
    for (CRawImage& crop : crops) {
        if (crop.IsEmpty() || crop.m_nWidth < 1) continue;
        float f = 1.0f;
        // One factor serves both sides, so only the width is brought to the target; the height
        // follows.
        if (NeedsResize(dstWidth, crop.m_nWidth, f)) CImageScale::ResizeImage(&crop, f);
    }
}

// Shared body of the card types. m_imgSrc keeps the caller's resolution and depth, while gray and
// bin are at working scale; all three must get the same turns and tilts, or rectangles found on
// gray would no longer fit the source. Returns -1 for a missing picture or a side under 51 pixels,
// -2 when scaling fails, -5 when the steep-angle route fails, else the result of the cutting step.
int CCloudGeneral::CardFrame(int type, std::vector<CRawImage>& crops, CRawImage* image, int height, int width,
                             FrameVariant variant) {
    if (!image || image->IsEmpty() || image->m_nHeight < 51 || image->m_nWidth < 51) return -1;
    m_bWarped = false;
    m_bBigAngle = false;
    crops.clear();
    m_vecKeyLineRects.clear();
    m_imgSrc = *image;
    m_nDirect = 0;
    m_nDstHeight = height;
    m_nDstWidth = width;
    m_fScale = 1.0f;
    m_bDeskewed = false;
    m_imgWork = m_imgSrc;
    m_fCharHeight = 10.0f;

    bool resized = false;
    float scale = 1.0f;
    if (PreProcess(resized, scale) < 0) return -2;
    // Ratio of the working pictures to m_imgSrc, kept for relating the two.
    m_fScale = scale;

    const bool household = variant == FrameVariant::kHouseholdRegister;
    const bool jpdl = variant == FrameVariant::kJPDLCard;
    CRawImage gray, bin;
    // The variant is tested before the type, so a kJPDLCard call takes this path even with type 5
    // or 6, and a household register takes the licence path with any type other than 4.
    if (jpdl) GetGrayBinImg(gray, bin);
    else if (type == 4) GetGrayBinImgTemporaryID(gray, bin);
    else if (type == 5 || type == 6 || household) GetGrayBinImgDV(gray, bin);
    else GetGrayBinImg(gray, bin);

    // Selects both the direction mode and the skew method below; the kJPDLCard variant is excluded
    // because it has its own of each.
    const bool licence = (type == 5 || type == 6 || household) && !jpdl;
    if (jpdl) {
        // The ruling lines give the skew, before the direction is judged.
        float angle = 0.0f;
        // Zero is the success value here, unlike the skew calls further down, where non-zero means
        // there is a tilt to correct.
        if (GetJapDriveAngle(gray, bin, angle) == 0) {
            m_bDeskewed = true;
            m_fAngle = angle;
            m_imgSrc.RotateEx(nullptr, 0, angle, 1, 0, 1);
            gray.RotateEx(nullptr, 0, angle, 1, 0, 1);
            bin.RotateEx(nullptr, 0, angle, 1, 0, 1);
        }
    }
    CDetectDirectNew direct;
    m_nDirect = direct.CheckDirect2017(gray, bin, true, jpdl ? 21 : licence ? 17 : 18);
    if (m_nDirect != 0) {
        const unsigned long code = static_cast<unsigned long>(m_nDirect);
        // The source turns along with the working pictures, keeping their coordinates related by
        // scale alone.
        m_imgSrc.Rotate(nullptr, code, 0.0);
        gray.Rotate(nullptr, code, 0.0);
        bin.Rotate(nullptr, code, 0.0);
    }

    // The ruling-line skew stands in for the text-line skew of the others.
    const int tilted = jpdl ? 0 : licence ? GetAngleDVCard(gray, bin) : GetAngleIDCard(gray, bin);
    if (tilted) {
        m_bDeskewed = true;
        gray.RotateEx(nullptr, 0, m_fAngle, 1, 0, 1);
        bin.RotateEx(nullptr, 0, m_fAngle, 1, 0, 1);
        m_imgSrc.RotateEx(nullptr, 0, m_fAngle, 1, 0, 1);
    }
    // Size is taken again because turning swaps the sides and deskewing can change them.
    m_imgWork = gray;
    m_nWorkWidth = m_imgWork.m_nWidth;
    m_nWorkHeight = m_imgWork.m_nHeight;

    // m_bBigAngle was cleared on entry, so it tells about this picture only. The warp starts from
    // the caller's untouched picture, as its corners are searched afresh and owe nothing to the
    // turns made above. Success returns type, which is 0 here.
    if (type == 0 && variant == FrameVariant::kCard && m_bBigAngle) {
        CRawImage out;
        if (ToBigAngle(*image, out, height, width) && !out.IsEmpty()) {
            crops.push_back(out);
            return type;
        }
        return -5;
    }

    bool single = true;
    std::vector<tagRECT> rects;
    // Both variants leave before the switch, so type no longer chooses their finder. Each finder
    // fills rects from gray and bin, and the matching cutter turns those into crops.
    if (household) {
        GetHKBRectFast(gray, bin, single, rects);
        return GetHKBDstRcFast(crops, gray, rects, type);
    }
    if (jpdl) {
        GetJPDLCardRectFast(gray, bin, single, rects);
        return GetJPDLCardDstRcFast(crops, gray, rects, type);
    }
    switch (type) {
        case 4:
            GetTemporaryIDCardRectFast(gray, bin, single, rects);
            return GetTemporaryIDCardDstRcFast(crops, gray, rects, type);
        case 5:
            GetDLCardRectFast(gray, bin, single, rects);
            return GetDVCardDstRcFast(crops, gray, rects, type);
        case 6:
            GetVLCardRectFast(gray, bin, single, rects);
            return GetDVCardDstRcFast(crops, gray, rects, type);
        // Any type without a case of its own is handled as an identity card.
        default:
            GetIDCardRectFast(gray, bin, single, rects);
            return GetIDCardDstRcFast(crops, gray, rects, type);
    }
}

// The type argument is ignored and 0 is fixed, so the caller's value can carry another meaning, as
// it does in ProcessIDCard.
int CCloudGeneral::ProcessIDCardFast(std::vector<CRawImage>& crops, CRawImage* image, int type, int height,
                                     int width) {
    (void)type;
    return CardFrame(0, crops, image, height, width);
}

int CCloudGeneral::ProcessTemporaryIDCardFast(std::vector<CRawImage>& crops, CRawImage* image, int type, int height,
                                              int width) {
    (void)type;
    return CardFrame(4, crops, image, height, width);
}

int CCloudGeneral::ProcessDLCardFast(std::vector<CRawImage>& crops, CRawImage* image, int type, int height,
                                     int width) {
    (void)type;
    return CardFrame(5, crops, image, height, width);
}

int CCloudGeneral::ProcessVLCardFast(std::vector<CRawImage>& crops, CRawImage* image, int type, int height,
                                     int width) {
    (void)type;
    return CardFrame(6, crops, image, height, width);
}

// Here type also tells IDCardExcluDst which sides to keep: 2 looks for a front only, 3 for a back
// only, and others, such as the 0 from ProcessAll, for one of each, front first. Success is 0, and
// -6 means no crop was recognised as a wanted side.
int CCloudGeneral::ProcessIDCard(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width) {
    ResetTemporary();
    const int r = ProcessIDCardFast(crops, image, type, height, width);
    // Must come before the resize: a refused picture leaves m_nDstWidth at the 0 set by the reset.
    if (r < 0) return r;
    ResizeToTarget(crops, m_nDstWidth);
    return IDCardExcluDst(crops, type);
}

// Unlike identity cards, the crops are not sorted into front and back; whatever CardFrame cut is
// kept.
int CCloudGeneral::ProcessTemporaryIDCard(std::vector<CRawImage>& crops, CRawImage* image, int type, int height,
                                          int width) {
    ResetTemporary();
    const int r = ProcessTemporaryIDCardFast(crops, image, type, height, width);
    if (r < 0) return r;
    ResizeToTarget(crops, m_nDstWidth);
    return r;
}

int CCloudGeneral::ProcessDrivingLicense(std::vector<CRawImage>& crops, CRawImage* image, int type, int height,
                                         int width) {
    ResetTemporary();
    const int r = ProcessDLCardFast(crops, image, type, height, width);
    if (r < 0) return r;
    ResizeToTarget(crops, m_nDstWidth);
    return r;
}

// Crops keep the size they were cut at; no step here brings them to the target width.
int CCloudGeneral::ProcessVehicleLicense(std::vector<CRawImage>& crops, CRawImage* image, int type, int height,
                                         int width) {
    ResetTemporary();
    return ProcessVLCardFast(crops, image, type, height, width);
}

int CCloudGeneral::ProcessPassport(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width) {
    const int r = ProcessPassportEx(crops, image, type, height, width);
    // Success is exactly 13; any other value, negative or not, is handed on with the crops
    // unchecked.
    if (r != 13) return r;
    ReCheckImg(crops);
    if (crops.size() == 1 && !crops[0].IsEmpty()) {
        CRawImage& page = crops[0];
        const int w = page.m_nWidth, h = page.m_nHeight;
        CRawImage out;
        // A single page is stretched to exactly the target size, whatever its proportion, with
        // corners given row by row. If the warp fails, the unstretched page stays.
        if (page.PerspectiveTransform(&out, 0, 0, w - 1, 0, 0, h - 1, w - 1, h - 1, m_nDstWidth, m_nDstHeight)) {
            // page refers into crops and dies with this clear, which is why the result is held in
            // out.
            crops.clear();
            crops.push_back(out);
        }
    }
    return 13;
}

int CCloudGeneral::ProcessGeneral(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width) {
    const int r = ProcessTY(crops, image, type, height, width);
    if (r < 0) return r;
    // Crops already straightened by a perspective warp skip the recheck.
    if (!m_bWarped) ReCheckImgTY(crops, type);
    return type;
}

int CCloudGeneral::ProcessJaPanVehicleLicense(std::vector<CRawImage>& crops, CRawImage* image, int type, int height,
                                              int width) {
    // Same sequence as ProcessGeneral with another search; success returns the caller's type, 2051
    // when called from ProcessAll.
    const int r = ProcessJPDLTY(crops, image, type, height, width);
    if (r < 0) return r;
    // Only the tilt is corrected: no permit rectangle for this kind.
    if (!m_bWarped) ReCheckImgTY(crops, -1);
    return type;
}
