// Crop variants of the still-image crop object that no entry calls: the
// household-register and second licence-card crops, a general crop by the
// slanted selection, a vehicle-licence text region, the one-or-two-cards
// test, a crop by the card auto-crop and the text-direction judgement the
// facade's entry shares.
#include <algorithm>
#include <cmath>

#include "cardfind/DetectDirectNew.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "crop/CallerImage.h"
#include "crop/ScanScale.h"
#include "crop/still/CloudGeneral.h"
#include "image/geometry/ImageScale.h"

using libIPLayout::CAutoLayout;
using libIPLayout::TextLineInfo;

namespace {

// Saturating conversion, because casting a double outside the int range is undefined. The
// comparisons are written negated so that a NaN fails the first one and comes out as INT32_MIN.
int ToInt(double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<int>(v);
}

// Strict comparisons: boxes that merely share an edge do not overlap. With a.right and b.left both
// 10, the test becomes 10 < 10 and fails.
bool Overlaps(const tagRECT& a, const tagRECT& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Grows u in place, so u has to start as a real box; starting from a zero rectangle would pull the
// origin into the union.
void Unite(tagRECT& u, const tagRECT& r) {
    u.left = std::min(u.left, r.left);
    u.top = std::min(u.top, r.top);
    u.right = std::max(u.right, r.right);
    u.bottom = std::max(u.bottom, r.bottom);
}

}  // namespace

int CCloudGeneral::GetHKBDstRcFast(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT> estimates,
                                   int type) {
    return DstRcFast(CardKind::kHouseholdRegister, crops, estimates, type, gray);
}

int CCloudGeneral::GetDstImgHKB(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT>& estimates,
                                int type) {
    return DstImg(CardKind::kHouseholdRegister, crops, gray, estimates, type);
}

int CCloudGeneral::SelectLineHKB(tagRECT estimate, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                 std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom,
                                 std::vector<CRawImage>& crops, bool useKeyLine) {
    return SelectCardLines(CardKind::kHouseholdRegister, estimate, left, right, top, bottom, crops, useKeyLine);
}

int CCloudGeneral::GetJPDLCardDstRcFast(std::vector<CRawImage>& crops, CRawImage& gray,
                                        std::vector<tagRECT> estimates, int type) {
    return DstRcFast(CardKind::kJPDLCard, crops, estimates, type, gray);
}

// Returns type even when nothing was cut, for example when m_vecKeyLineRects is empty, so the
// caller has to look at crops and not just at the code. crops is cleared before the empty test and
// therefore holds no old images on -1 either.
int CCloudGeneral::GetDstImgJPDLCard(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT>& estimates,
                                     int type) {
    crops.clear();
    if (gray.IsEmpty()) return -1;
    for (size_t i = 0; i < estimates.size(); ++i) {
        std::vector<LIINE_INFO> top, bottom, left, right;
        DetectLineIDCard(estimates[i], gray, 0.6f, top, bottom, left, right);
        // Only the first card, and only with its key line, is cut.
        if (i == 0 && !m_vecKeyLineRects.empty())
            SelectLineJPDLCard(estimates[i], left, right, top, bottom, crops, true);
    }
    return type;
}

int CCloudGeneral::SelectLineJPDLCard(tagRECT estimate, std::vector<LIINE_INFO>& left,
                                      std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& top,
                                      std::vector<LIINE_INFO>& bottom, std::vector<CRawImage>& crops,
                                      bool useKeyLine) {
    return SelectCardLines(CardKind::kJPDLCard, estimate, left, right, top, bottom, crops, useKeyLine);
}

// Returns type on success, -1 for an unusable image, -2 when PreProcess fails, -3 without side
// lines, -5 without a quadrilateral, or the negative answer of PtProcess. On -1 crops keeps its
// former content, since it is cleared after that test.
int CCloudGeneral::ProcessEx(std::vector<CRawImage>& crops, CRawImage& image, int type, int dstHeight,
                             int dstWidth) {
    if (image.IsEmpty() || image.m_nWidth < 50 || image.m_nHeight < 50 || image.m_nBitCount == 1) return -1;
    crops.clear();
    // PreProcess receives no image or size as an argument, so the images and the target size are
    // placed in the members before it is called.
    m_imgSrc = image;
    m_imgWork = image;
    m_nDstHeight = dstHeight;
    m_nDstWidth = dstWidth;
    bool resized = false;
    float scale = 1.0f;
    if (PreProcess(resized, scale) < 0) return -2;
    m_fScale = scale;
    CRawImage gray, bin;
    GetGrayBinImg(gray, bin);
    std::vector<LIINE_INFO> V, H;
    if (!DetectSideLine(gray, V, H, 0.6f)) return -3;
    std::vector<FOUR_POINTS> quads;
    if (!SlantSelectLines(V, H, quads) || quads.empty()) return -5;
    const int r = PtProcess(crops, gray, quads, 1.0f);
    return r < 0 ? r : type;
}

// Builds region as the union of the plausible text boxes, then replaces it with a quadrilateral
// from the side lines if one of three selections finds one. Returns 0, with region untouched, when
// there are no boxes or none is kept; otherwise 1, even if region is still just the text union.
int CCloudGeneral::CalVLTextLineRegion(CRawImage& image, std::vector<tagRECT>& boxes, tagRECT& region,
                                       bool vertical) {
    if (boxes.empty()) return 0;
    int64_t sw = 0, sh = 0;
    for (const tagRECT& b : boxes) {
        sw += static_cast<int64_t>(b.right) - b.left;
        sh += static_cast<int64_t>(b.bottom) - b.top;
    }
    const int64_t n = static_cast<int64_t>(boxes.size());
    const int64_t w = sw / n, h = sh / n;
    auto along = [vertical](const tagRECT& b) {
        return vertical ? static_cast<int64_t>(b.bottom) - b.top : static_cast<int64_t>(b.right) - b.left;
    };
    auto across = [vertical](const tagRECT& b) {
        return vertical ? static_cast<int64_t>(b.right) - b.left : static_cast<int64_t>(b.bottom) - b.top;
    };
    // Read as: along the text is the width of horizontal text and the
    // height of vertical text, across the other side.
    std::vector<tagRECT> kept;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const tagRECT& b = boxes[i];
        if (along(b) < 8) continue;
        // Integer form of "thinner than a third of the mean", or half of it for vertical text.
        // With horizontal text and a mean height of 30, a height of 9 gives 27 and is dropped,
        // while 10 gives 30 and stays.
        if (across(b) * (vertical ? 2 : 3) < (vertical ? w : h)) continue;
        bool touching = false;
        // Neighbours are sought in the full list, so a box that was itself dropped for its size
        // can still count as touching.
        for (size_t j = 0; j < boxes.size() && !touching; ++j) touching = j != i && Overlaps(b, boxes[j]);
        if (!(static_cast<double>(across(b)) > 1.5 * static_cast<double>(w)) && !touching) continue;
        kept.push_back(b);
    }
    if (kept.empty()) return 0;
    region = kept[0];
    for (size_t i = 1; i < kept.size(); ++i) {
        const tagRECT& b = kept[i];
        // The first kept box enters the union untested; later ones need at least a third of the
        // mean extent along the text. With a mean width of 90, a width of 30 joins and 29 does
        // not.
        const bool grows = vertical ? (static_cast<int64_t>(b.bottom) - b.top) * 3 >= h
                                    : (static_cast<int64_t>(b.right) - b.left) * 3 >= w;
        if (grows) Unite(region, b);
    }
    std::vector<LIINE_INFO> V, H;
    if (!DetectSideLine(image, V, H, 0.5f)) return 1;
    std::vector<FOUR_POINTS> quads;
    // Copies are taken before any selection runs, so each fallback starts from the lines as
    // detected: the second filters its own copy by region, the third works on unfiltered ones.
    std::vector<LIINE_INFO> V2 = V, H2 = H, V3 = V, H3 = H;
    if (!SelectLinesNew(V, H, quads, boxes, true, 70, 90) || quads.empty()) {
        quads.clear();
        FilterLines(region, V2, H2);
        if (!SelectLines(region, V2, H2, quads, boxes) || quads.empty()) {
            quads.clear();
            if (!SelectLinesEx(region, V3, H3, quads) || quads.empty()) return 1;
        }
    }
    // Point 0 supplies left and top and point 3 right and bottom, so this depends on the corner
    // order within the quadrilateral.
    region = tagRECT{quads[0].points[0].x, quads[0].points[0].y, quads[0].points[3].x, quads[0].points[3].y};
    return 1;
}

// Answers 0 as well when there is no usable 1-bit image or no line of two or more blocks, so 0
// does not by itself prove that two cards were seen.
int CCloudGeneral::CheckIsSingleEx() {
    CRawImage gray, bin;
    GetGrayBinImgDV(gray, bin);
    if (bin.IsEmpty() || bin.m_nBitCount != 1 || bin.m_nWidth < 2 || bin.m_nHeight < 2) return 0;
    CAutoLayout layout;
    layout.SetLayoutAtttib(true, false);
    layout.Analyze(bin, tagRECT{0, 0, bin.m_nWidth - 1, bin.m_nHeight - 1}, 300);
    std::vector<TextLineInfo> lines;
    for (TextLineInfo& line : layout.m_vecTextLines)
        if (line.m_vecBlocks.size() >= 2) lines.push_back(std::move(line));
    if (lines.empty()) return 0;
    tagRECT u = lines[0].m_rcLine;
    for (const TextLineInfo& line : lines) Unite(u, line.m_rcLine);
    bool stacked = true;
    return CheckIsSingle(u, lines, stacked);
}

// Finds the card on a rescaled copy but cuts it from the full-size image. Appends one crop and
// returns 1; on 0 crops is unchanged. Existing entries are not cleared.
int CCloudGeneral::CropVLCardByAutoCrop(unsigned char** rows, int width, int height, int bitCount, int type,
                                        std::vector<CRawImage>& crops) {
    CRawImage image;
    if (!pxcrop::ImageFromRows(image, rows, width, height, bitCount)) return 0;
    // The area is computed in 64 bits because width times height can exceed an int.
    const float factor = ScanPreScaleFactor(type, static_cast<int64_t>(width) * height);
    CRawImage scaled;
    CRawImage* work = &image;
    if (factor != 1.0f) {
        if (!CImageScale::ImageScale(&image, &scaled, factor, factor, true) || !scaled.HasPixels()) return 0;
        work = &scaled;
    }
    CAutoCrop finder;
    // Type 0 may answer found with no rectangle: that is nothing found.
    if (!finder.AutoCrop(*work, type) || finder.m_vecCardRect.empty()) return 0;
    const tagRECT f = finder.m_vecCardRect[0];
    // Dividing by factor leads back to full-size coordinates: with a factor of 0.5, a left edge
    // found at 100 becomes 200. The result is then held within 1 and the image size less one.
    const tagRECT r{std::max(1, ToInt(f.left / factor)), std::max(1, ToInt(f.top / factor)),
                    std::min(width - 1, ToInt(f.right / factor)), std::min(height - 1, ToInt(f.bottom / factor))};
    CRawImage cut;
    if (!image.Crop(&cut, r) || cut.IsEmpty()) return 0;
    // Kinds 2, 3 and 4 fix the turn directly. Kind 0, also assumed when the finder gives no kind,
    // has it judged from the text, and any other kind leaves the cut unturned.
    const int kind = finder.m_vecCardKind.empty() ? 0 : finder.m_vecCardKind[0];
    int code = 0;
    switch (kind) {
        case 2: code = 3; break;
        case 3: code = 2; break;
        case 4: code = 1; break;
        case 0: JudgeTextDirect(cut, finder.m_bHorizontal ? 2 : 1, code); break;
        default: break;
    }
    if (code > 0 && code < 4) cut.Rotate(nullptr, static_cast<unsigned long>(code), 0.0);
    const float angle = finder.m_vecCardAngle.empty() ? 0.0f : finder.m_vecCardAngle[0];
    const float a = std::fabs(angle);
    // The tilt is removed after the coded turn, and only if its size lies between 0.017 and 0.3:
    // 0.1 is corrected, while 0.01 and 0.5 are left alone.
    if (a >= 0.017f && a <= 0.3f) cut.RotateEx(nullptr, 0, angle, 1, 0, 1);
    crops.push_back(cut);
    return 1;
}

// Returns 0 for an unusable buffer but 1 with direction 0 for a mode outside 1 to 3. The mode is
// tested first, so no image is built for it.
int CCloudGeneral::JudgeTextDirect(unsigned char* pixels, int width, int height, int bitCount, int mode,
                                   int& direction) {
    direction = 0;
    if (!pixels || width < 1 || height < 1 || bitCount < 1) return 0;
    if (mode < 1 || mode > 3) return 1;
    CRawImage image;
    if (!pxcrop::ImageFromBuffer(image, pixels, width, height, bitCount)) return 0;
    return JudgeTextDirect(image, mode, direction);
}

// The image is taken by value because the gray conversion is done in place. A return of 1 says
// that the judgement ran or the mode was out of range, not that a turn is needed; that is what
// direction tells.
int CCloudGeneral::JudgeTextDirect(CRawImage image, int mode, int& direction) {
    direction = 0;
    if (!image.HasPixels()) return 0;
    if (mode < 1 || mode > 3) return 1;
    if (image.m_nBitCount == 24) image.TrueColorToGray(nullptr, -1);
    // Light print on a dark card reads as its inverse.
    if (mode == 1 || mode == 2) IsBlackImageEx(image);
    CRawImage gray, binary;
    // 24-bit input has become gray by now, so any depth other than 8 is treated as 1-bit here.
    if (image.m_nBitCount == 8) {
        gray = image;
        image.GrayToBinary(&binary, 6);
    } else {
        binary = image;
        image.BinToGray(&gray);
    }
    direction = CDetectDirectNew().CheckDirect2017(gray, binary, false, mode == 3 ? 7 : 12);
    return 1;
}
