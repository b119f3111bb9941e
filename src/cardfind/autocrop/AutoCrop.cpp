/*
 * Checks the input, picks the pipeline for a document type and leaves the cards it finds in three
 * parallel lists of rectangle, kind and angle. Every pipeline but the ID card's starts with
 * Prepare, which makes the gray and binary images, judges the text direction and collects merged
 * lines; the pipeline then narrows the region and hands it to its own crop method. Image size,
 * text direction and results are members, so Prepare has to run before any crop step, and a new
 * call discards the results of the last one.
 */
#include "cardfind/autocrop/AutoCrop.h"

#include <math.h>

#include <algorithm>
#include <cstdlib>

#include "cardfind/autocrop/AutoCropGeometry.h"
#include "cardfind/autocrop/AutoCropLines.h"

using namespace pxautocrop;

CAutoCrop::CAutoCrop()
    : m_nTextSide(0),
      m_nTextLineHeight(0),
      m_nTextLineWidth(0),
      m_nMinCardWidth(300),
      m_nMinCardHeight(200),
      m_nProdDirect(0),
      m_bProdJudgeDirect(true),
      m_nProdCorner{},
      m_bProdQuadCorners(false),
      m_nImgWidth(0),
      m_nImgHeight(0),
      m_bHorizontal(true),
      m_nCropType(0),
      m_fAngle(0.0f),
      m_fProdScale(1.0f),
      m_nProdPageWidth(0),
      m_nDeviceKind(-1),
      m_nDeviceMode(-1),
      m_bHasCardBack(false),
      m_nProdCardType(0),
      m_nProdCardHeight(0),
      m_nProdCardWidth(0),
      m_bProdTypedCard(false),
      m_bProdConfirmed(true) {}

CAutoCrop::~CAutoCrop() {
    m_imgProdWork.Unload();
    m_imgBackGround.Unload();
}

namespace {
// These are the depths MakeWorkImages handles. Its last branch treats whatever is neither 24 nor 8
// bits as 1-bit, so another depth has to be added in both places.
bool Supported(const CRawImage& image) {
    return image.HasPixels() && (image.m_nBitCount == 1 || image.m_nBitCount == 8 || image.m_nBitCount == 24);
}
}  // namespace

// The lists are emptied before the input is checked, so a rejected call returns 0 with no results
// left from the previous image. The licence, passport and organization pipelines return 1
// unconditionally, because their crop methods push one rectangle on every path.
int CAutoCrop::AutoCrop(CRawImage& image, int type) {
    m_nCropType = type;
    m_vecCardRect.clear();
    m_vecCardKind.clear();
    m_vecCardAngle.clear();
    if (type < 0 || type > 6 || !Supported(image)) return 0;
    switch (type) {
        case 0: return AutoCropIDCard(image);
        case 1:
        case 2: return CropTaiwanOrHealth(image, type);
        case 3:
        case 4: return CropLicence(image);
        case 5: return CropPassport(image);
        default: return CropOrganization(image);
    }
}

// Type 0 means a business card here and 6 is rejected, unlike in AutoCrop; 1 to 5 share the page
// pipelines.
int CAutoCrop::AutoPhotoCrop(CRawImage& image, int type) {
    m_nCropType = type;
    m_vecCardRect.clear();
    m_vecCardKind.clear();
    m_vecCardAngle.clear();
    if (type < 0 || type > 5 || !Supported(image)) return 0;
    switch (type) {
        case 0: return CropBusinessCard(image);
        case 1:
        case 2: return CropTaiwanOrHealth(image, type);
        case 3:
        case 4: return CropLicence(image);
        default: return CropPassport(image);
    }
}

// For 8-bit input, method counts only with grayToo; otherwise 6 is used. Prepare passes false, so
// a pipeline asking for method 8 gets it on a colour image but gets 6 on a gray one.
void CAutoCrop::MakeWorkImages(CRawImage& image, CRawImage& gray, CRawImage& binary, int grayFilter, int method,
                               bool grayToo) {
    if (image.m_nBitCount == 24) {
        image.TrueColorToGray(&gray, grayFilter);
        gray.GrayToBinary(&binary, method);
    } else if (image.m_nBitCount == 8) {
        gray = image;
        image.GrayToBinary(&binary, grayToo ? method : 6);
    } else {
        image.BinToGray(&gray);
        binary = image;
    }
}

// The one place here that appends, so that index i means the same card in all three lists.
void CAutoCrop::PushCard(const tagRECT& rect, int kind, float angle) {
    m_vecCardRect.push_back(rect);
    m_vecCardKind.push_back(kind);
    m_vecCardAngle.push_back(angle);
}

void CAutoCrop::Prepare(CRawImage& image, CRawImage& gray, CRawImage& binary, std::vector<tagRECT>& boxes,
                        tagRECT& region, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int grayFilter,
                        int method, bool thin, bool fullRegion, bool textRegion) {
    MakeWorkImages(image, gray, binary, grayFilter, method, false);
    // The size members must be set before the text and crop steps below, which measure distances
    // to the page edges from them.
    m_nImgWidth = binary.m_nWidth;
    m_nImgHeight = binary.m_nHeight;
    CRawImage copy(binary);
    JudgeTextDirection(copy, boxes, m_bHorizontal, thin);
    region = fullRegion ? Rect(0, 0, m_nImgWidth, m_nImgHeight) : Rect(0, 0, m_nImgWidth - 1, m_nImgHeight - 1);
    if (textRegion) CalTextLineRegion(boxes, region, m_bHorizontal, true);
    DetectLine(gray, hor, ver, 0.3);
    // Merging needs the ascending order in which DetectLine delivers both lists.
    MergeLine(hor, ver);
}

int CAutoCrop::CropTaiwanOrHealth(CRawImage& image, int type) {
    CRawImage gray, binary;
    std::vector<tagRECT> boxes;
    std::vector<LIINE_INFO> hor, ver;
    tagRECT region;
    Prepare(image, gray, binary, boxes, region, hor, ver, 0, 8, true, true, true);
    AccurateCrop(binary, boxes, region, hor, ver, m_bHorizontal, true, 0, 1);
    // For type 1 the rectangle found from the text lines replaces the first card, but only if its
    // shape is plausible: 640 x 400 gives 1.6 and is taken, 800 x 400 gives 2.0 and leaves the
    // line-based crop in place.
    if (type == 1) {
        tagRECT title = Rect(0, 0, m_nImgWidth, m_nImgHeight);
        if (FindRegion(m_vecTextLine, title, 1) && Height(title) != 0) {
            double aspect = static_cast<double>(Width(title)) / Height(title);
            if (aspect >= 1.4 && aspect <= 1.77 && !m_vecCardRect.empty()) m_vecCardRect[0] = title;
        }
    }
    return m_vecCardRect.empty() ? 0 : 1;
}

int CAutoCrop::CropLicence(CRawImage& image) {
    CRawImage gray, binary;
    std::vector<tagRECT> boxes;
    std::vector<LIINE_INFO> hor, ver;
    tagRECT region;
    Prepare(image, gray, binary, boxes, region, hor, ver, 0, 6, false, true, false);
    // CalSingleRegion reads this to decide which end of a double page to keep. Resetting it stops
    // a value from an earlier image on the same object from steering the cut.
    m_nTextSide = 0;
    CalVLTextLineRegion(hor, ver, boxes, region, m_bHorizontal, true);
    CalSingleRegion(image, boxes, region, m_bHorizontal);
    // Print lines go only after the region is final, since the test is relative to it, and before
    // the crop, which could otherwise take one for a border.
    RemoveInRegionLine(boxes, hor, ver, m_bHorizontal, region);
    AccurateCropVehicleLicense(binary, boxes, region, hor, ver, m_bHorizontal, 0, 0);
    // The crop pushes kind 0; the orientation can be judged only now, from colours inside the
    // finished rectangle.
    if (!m_vecCardRect.empty()) m_vecCardKind[0] = CalDVLDirect(image, m_vecCardRect[0], m_bHorizontal);
    return 1;
}

int CAutoCrop::CropPassport(CRawImage& image) {
    CRawImage gray, binary;
    std::vector<tagRECT> boxes;
    std::vector<LIINE_INFO> hor, ver;
    tagRECT region;
    Prepare(image, gray, binary, boxes, region, hor, ver, 0, 6, false, true, true);
    AccurateCropPassport(binary, boxes, region, hor, ver, m_bHorizontal, 0, 1);
    return 1;
}

int CAutoCrop::CropOrganization(CRawImage& image) {
    CRawImage gray, binary;
    std::vector<tagRECT> boxes;
    std::vector<LIINE_INFO> hor, ver;
    tagRECT region;
    Prepare(image, gray, binary, boxes, region, hor, ver, 0, 6, true, true, true);
    tagRECT lines = Rect(0, 0, m_nImgWidth, m_nImgHeight);
    CalLineRegion(hor, ver, lines);
    tagRECT q = region;
    CalBSRegion(boxes, region, lines, q);
    AccurateCropOrganization(binary, boxes, q, hor, ver, m_bHorizontal, 0, 1);
    return 1;
}

int CAutoCrop::CropBusinessCard(CRawImage& image) {
    CRawImage gray, binary;
    std::vector<tagRECT> boxes;
    std::vector<LIINE_INFO> hor, ver;
    tagRECT region;
    Prepare(image, gray, binary, boxes, region, hor, ver, -1, 6, true, false, true);
    tagRECT lines = Rect(1, 1, m_nImgWidth - 1, m_nImgHeight - 1);
    CalLineRegion(hor, ver, lines);
    tagRECT q = region;
    CalBSRegion(boxes, region, lines, q);
    AccuratePhotoCropBSCard(binary, boxes, q, hor, ver, m_bHorizontal, true, 0, 0);
    if (!m_vecCardRect.empty()) ResizeRegionByGradient(gray, hor, ver, m_bHorizontal);
    return 1;
}

void CAutoCrop::DetectLine(CRawImage& gray, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                           double zoom) {
    hor.clear();
    ver.clear();
    // The lists are already empty here, so an unusable image yields no lines instead of stale
    // ones.
    if (!gray.HasPixels() || gray.m_nBitCount != 8) return;
    FrameLines(gray.m_lpRows, gray.m_nWidth, gray.m_nHeight, zoom, hor, ver);
}

namespace {
// One list of MergeLine; `across` reads the coordinate across the lines
// (y for horizontal lines), `along` the one along them.
template <typename Across, typename Along>
void MergeList(std::vector<LIINE_INFO>& lines, Across across, Along along) {
    if (lines.empty()) return;
    std::vector<LIINE_INFO> out;
    out.push_back(lines[0]);
    // Only the last kept line can absorb others. A line absorbed during an earlier pass meets that
    // widened line again at its own index, counts as merged once more and is therefore not pushed.
    for (size_t i = 1; i < lines.size(); ++i) {
        bool merged = false;
        for (size_t j = i; j < lines.size(); ++j) {
            LIINE_INFO& k = out.back();
            int32_t *kA1, *kA2, *kL1, *kL2;
            across(k, kA1, kA2);
            along(k, kL1, kL2);
            LIINE_INFO line = lines[j];
            int32_t *jA1, *jA2, *jL1, *jL2;
            across(line, jA1, jA2);
            along(line, jL1, jL2);
            int64_t gap = std::llabs(static_cast<int64_t>(std::min(*jA1, *jA2)) - std::max(*kA1, *kA2));
            if (gap <= 19) {
                if (std::max(*jL1, *kL1) < std::min(*jL2, *kL2)) {
                    *kL1 = std::min(*jL1, *kL1);
                    *kL2 = std::max(*jL2, *kL2);
                    // The merged line runs straight at the mean of both positions: horizontal
                    // lines at y 100 and 110 that overlap in x become one at 105. The 64-bit sums
                    // keep large coordinates from overflowing.
                    int64_t mean = ((static_cast<int64_t>(*kA1) + *kA2) / 2 + (static_cast<int64_t>(*jA1) + *jA2) / 2) / 2;
                    *kA1 = *kA2 = static_cast<int32_t>(mean);
                    merged = true;
                }
            } else if (gap > 20) {
                // With lines in ascending order the later ones lie further away still. A gap of
                // exactly 20 neither merges nor ends the scan.
                break;
            }
        }
        if (!merged) out.push_back(lines[i]);
    }
    lines.swap(out);
}
}  // namespace

void CAutoCrop::MergeLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver) {
    MergeList(
        hor, [](LIINE_INFO& l, int32_t*& a, int32_t*& b) { a = &l.y1, b = &l.y2; },
        [](LIINE_INFO& l, int32_t*& a, int32_t*& b) { a = &l.x1, b = &l.x2; });
    MergeList(
        ver, [](LIINE_INFO& l, int32_t*& a, int32_t*& b) { a = &l.x1, b = &l.x2; },
        [](LIINE_INFO& l, int32_t*& a, int32_t*& b) { a = &l.y1, b = &l.y2; });
}

int CAutoCrop::GetLineLength(const LIINE_INFO& line) {
    double dx = static_cast<double>(line.x2) - line.x1;
    double dy = static_cast<double>(line.y2) - line.y1;
    float length = sqrtf(static_cast<float>(dx * dx + dy * dy));
    // 2147483520 is the largest float below 2^31, so anything from there on is capped before the
    // cast, which would be undefined for larger values. Other lengths lose their fraction.
    return length >= 2147483520.0f ? INT32_MAX : static_cast<int>(length);
}
