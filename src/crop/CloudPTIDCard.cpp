/*
 * Finds a card in an image, cuts it out upright and collects the crops in m_vecResult. Process
 * stores the source, lets FindCorners detect card rectangles on a possibly scaled copy and map
 * them back, and then has ExclusiveCard test the first crop. For the obverse, four edge lines are
 * detected, scored and intersected to drive a perspective warp; if that fails, the rectangle is
 * cropped, rotated and resized instead. m_cardInfo and m_rcKeyLine are shared by these steps and
 * must describe the current card before a side is processed. The source image is borrowed, not
 * owned.
 */
#include "crop/CloudPTIDCard.h"

#include <math.h>

#include <algorithm>
#include <climits>

#include "cardfind/ExclusiveCard.h"
#include "cardfind/RotateImage.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "crop/CornerPadding.h"
#include "crop/ScanScale.h"
#include "image/geometry/ImageScale.h"
#include "image/geometry/Resize.h"

namespace {

// The comparisons are negated so that NaN fails the first one and gives INT_MIN instead of
// reaching the cast.
int ToInt(double v) {
    if (!(v > -2147483648.0)) return INT_MIN;
    if (!(v < 2147483647.0)) return INT_MAX;
    return static_cast<int>(v);
}
// Adds in 64 bits so that large coordinates cannot overflow; the shift rounds down, so 5 and 8
// give 6.
int64_t Mid(int32_t a, int32_t b) { return (static_cast<int64_t>(a) + b) >> 1; }

}  // namespace

CloudPTIDCard::CloudPTIDCard()
    : m_pSrcImg(nullptr),
      m_nWidth(0),
      m_nHeight(0),
      m_bHasBack(false),
      m_nSide(0),
      m_nDstWidth(0),
      m_nDstHeight(0),
      m_rcMinROI{0, 0, 0, 0},
      m_rcMaxROI{0, 0, 0, 0},
      m_cardInfo{tagRECT{0, 0, 0, 0}, 0.0f, 0, false, 0},
      m_pAutoCrop(new CAutoCrop),
      m_rcKeyLine{0, 0, 0, 0},
      m_nCardCount(0),
      m_bHorizontal(false),
      m_fScale(1.0f) {}

// Only an image with pixels gets its size, scale 1 and an auto-crop.
CloudPTIDCard::CloudPTIDCard(CRawImage* image) : CloudPTIDCard() {
    if (!image || !image->HasPixels()) {
        // The delegated constructor has already allocated the auto-crop, so it is released here.
        // The null pointer makes GetAutoCropResult return -1.
        delete m_pAutoCrop;
        m_pAutoCrop = nullptr;
        m_fScale = 0.0f;
        return;
    }
    m_pSrcImg = image;
    m_nWidth = image->m_nWidth;
    m_nHeight = image->m_nHeight;
}

CloudPTIDCard::~CloudPTIDCard() { delete m_pAutoCrop; }

// Maps type 2, 3 and 0 to side 0, 1 and 2 and refuses other types. Note the parameter order:
// height comes before width.
bool CloudPTIDCard::Process(int type, CRawImage& image, int dstHeight, int dstWidth) {
    int side;
    if (type == 2) side = 0;
    else if (type == 3) side = 1;
    else if (type == 0) side = 2;
    else return false;
    m_nSide = side;
    m_nDstHeight = dstHeight;
    m_nDstWidth = dstWidth;
    if (!Init(&image)) return false;
    m_vecResult.clear();
    if (FindCorners() != 0 || m_vecResult.empty()) return false;

    auto test = [this](int code) {
        // A new checker is made for each code, and only the first crop is tested, even when two
        // were found.
        ExclusiveCard check(nullptr);
        return check.process(m_vecResult.front(), code);
    };
    const int front = 4, back = 5;
    // FindCorners has replaced m_nSide with the side it detected, so that side, not the requested
    // type, decides which code is tried first.
    if (m_nSide == 0) {
        if (test(front) == 1) return true;
        return test(back) == 1;
    }
    if (m_nSide == 1) {
        if (test(back) == 1) return true;
        return test(front) == 1;
    }
    // Both sides: only two plain refusals reject.
    const int f = test(front), b = test(back);
    // A code other than 0 from either test is enough here, whereas the branches above insist on
    // exactly 1.
    return !(f == 0 && b == 0);
}

int CloudPTIDCard::GetPTResult(std::vector<CRawImage>& crops) {
    crops = m_vecResult;
    return static_cast<int>(crops.size());
}

// Keeps only the pointer, so the image must outlive the processing that follows.
int CloudPTIDCard::Init(CRawImage* image) {
    if (!image || !image->HasPixels()) return 0;
    m_pSrcImg = image;
    m_nWidth = image->m_nWidth;
    m_nHeight = image->m_nHeight;
    return 1;
}

// Prepares the image for detection. The factor comes from the pixel count and is kept in m_fScale,
// which GetAutoCropResult needs to undo the scaling; a factor of exactly 1 just copies.
int CloudPTIDCard::ImageScale(CRawImage& detection) {
    m_fScale = ScanPreScaleFactor(0, static_cast<int64_t>(m_nWidth) * m_nHeight);
    if (m_fScale == 1.0f) {
        detection = *m_pSrcImg;
        return detection.HasPixels() ? 1 : 0;
    }
    return CImageScale::ImageScale(m_pSrcImg, &detection, m_fScale, m_fScale, true) && detection.HasPixels() ? 1 : 0;
}

int CloudPTIDCard::GetAutoCropResult(CRawImage& detection) {
    // The image constructor leaves no auto-crop for a null image.
    if (!m_pAutoCrop || !m_pAutoCrop->AutoCrop(detection, 0)) return -1;
    m_vecCardRect = m_pAutoCrop->m_vecCardRect;
    m_vecCardKind = m_pAutoCrop->m_vecCardKind;
    m_vecCardAngle = m_pAutoCrop->m_vecCardAngle;
    m_bHorizontal = m_pAutoCrop->m_bHorizontal;
    m_rcKeyLine = m_pAutoCrop->m_vecKeyLineRects.empty() ? tagRECT{0, 0, 0, 0} : m_pAutoCrop->m_vecKeyLineRects[0];
    m_nCardCount = static_cast<int>(m_vecCardRect.size());
    m_bHasBack = m_pAutoCrop->m_bHasCardBack;
    // Cut only a rectangle that exists: the auto-crop may succeed without one.
    m_imgCard.Unload();
    // Cropped before the rectangles are mapped back, because detection and its rectangles still
    // share the same scale here.
    if (!m_vecCardRect.empty()) detection.Crop(&m_imgCard, m_vecCardRect[0]);
    if (fabsf(m_fScale - 1.0f) > 1e-6f) {
        const float s = m_fScale;
        auto back = [this, s](tagRECT& r) {
            // Dividing by the factor returns to source coordinates: at 0.5, a left of 100 becomes
            // 200. The limits keep the rectangle at least one pixel inside the left and top and no
            // further than width - 1 and height - 1.
            r.left = std::max(1, ToInt(r.left / s));
            r.top = std::max(1, ToInt(r.top / s));
            r.right = std::min(m_nWidth - 1, ToInt(r.right / s));
            r.bottom = std::min(m_nHeight - 1, ToInt(r.bottom / s));
        };
        for (tagRECT& r : m_vecCardRect) back(r);
        // An empty key line stays all zero; mapping would raise its left and top to 1.
        if (!RcIsEmpty(m_rcKeyLine)) back(m_rcKeyLine);
    }
    return 0;
}

// Derives the side from the number of rectangles: one is back or front, two are both sides if a
// back was seen and otherwise front only. Other counts give -5, which also guarantees FindCorners
// that the rectangles it indexes exist.
int CloudPTIDCard::GetCardSide() {
    if (m_nCardCount == 1) m_nSide = m_bHasBack ? 1 : 0;
    else if (m_nCardCount == 2) m_nSide = m_bHasBack ? 2 : 0;
    else return -5;
    return 0;
}

// Non-zero kinds are directions stored one higher, so kind 1 gives 0 and kind 4 gives 3. Kind 0
// has none, so it is judged from the cropped card, with 1 and 3 exchanged to match the numbering
// used here.
int CloudPTIDCard::CardDirectTran(int kind) {
    if (kind != 0) return kind - 1;
    CRawImage card(m_imgCard);
    const int d = CIPRotateImage().JudgeDirect(card, 3);
    if (d == 1) return 3;
    if (d == 3) return 1;
    return d;
}

// Returns 0 when at least one crop was made, -1 when scaling or auto-crop fails, -5 for an
// unusable card count and -13 when no side gave a crop.
int CloudPTIDCard::FindCorners() {
    CRawImage detection;
    if (!ImageScale(detection)) return -1;
    if (GetAutoCropResult(detection) != 0) return -1;
    if (GetCardSide() != 0) return -5;
    auto take = [this](size_t i, int side) {
        m_cardInfo.rcCard = m_vecCardRect[i];
        m_cardInfo.bHorizontal = m_bHorizontal;
        // Kinds and angles may be fewer than the rectangles; missing ones count as 0.
        m_cardInfo.nDirect = CardDirectTran(i < m_vecCardKind.size() ? m_vecCardKind[i] : 0);
        m_cardInfo.fAngle = i < m_vecCardAngle.size() ? m_vecCardAngle[i] : 0.0f;
        m_cardInfo.nSide = side;
    };
    take(0, 0);
    bool any = false;
    if (m_nSide == 0) {
        // Works directly on the source, so on success the caller's image itself is replaced by the
        // card.
        any = ObverseSideFindCorners(*m_pSrcImg) == 1;
    } else if (m_nSide == 1) {
        m_cardInfo.nSide = 1;
        m_rcKeyLine = tagRECT{0, 0, 0, 0};
        any = BackSidePTFindCorners(*m_pSrcImg) == 1;
    } else {
        // The obverse step overwrites the image it is given, and the back still needs the full
        // source, hence the copy.
        CRawImage copy(*m_pSrcImg);
        any = ObverseSideFindCorners(copy) == 1;
        // Must wait until the obverse is done, since it overwrites the shared m_cardInfo.
        take(1, 1);
        m_rcKeyLine = tagRECT{0, 0, 0, 0};
        if (BackSidePTFindCorners(*m_pSrcImg) == 1) any = true;
    }
    return any ? 0 : -13;
}

int CloudPTIDCard::ObverseSideFindCorners(CRawImage& image) {
    // The first method assigns image only as its last step, so after a failure the fallback still
    // starts from the full picture. Codes other than 0 all lead to the fallback.
    if (ObverseSideFindCornersProcess(image) == 0 || ImgCropAndRotate(image)) {
        m_vecResult.push_back(image);
        return 1;
    }
    return 0;
}

// Reads m_pSrcImg and not a parameter. Bit counts other than 1, 8 and 24 leave gray empty and
// return 0.
int CloudPTIDCard::ImageGray(CRawImage& gray) {
    gray.Unload();
    if (!m_pSrcImg || !m_pSrcImg->HasPixels()) return 0;
    if (m_pSrcImg->m_nBitCount == 24) m_pSrcImg->TrueColorToGray(&gray, 0);
    else if (m_pSrcImg->m_nBitCount == 8) gray = *m_pSrcImg;
    else if (m_pSrcImg->m_nBitCount == 1) m_pSrcImg->BinToGray(&gray);
    return gray.HasPixels() ? 1 : 0;
}

// Sets the band in which edge lines are sought: the card shrunk by a tenth per side and the card
// grown by a tenth, the latter clamped to the image. A card from x 100 to 1100 gives 200 to 1000
// inside and 0 to 1200 outside.
bool CloudPTIDCard::SetMinMaxROIRegion(tagRECT card, int side, int direct) {
    if (card.right <= 0 || card.bottom <= 0 || (side != 0 && side != 1) || direct < 0 || direct > 3) return false;
    const int64_t dx = (static_cast<int64_t>(card.right) - card.left) / 10;
    const int64_t dy = (static_cast<int64_t>(card.bottom) - card.top) / 10;
    auto c = [](int64_t v) { return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, v))); };
    m_rcMinROI = tagRECT{c(card.left + dx), c(card.top + dy), c(card.right - dx), c(card.bottom - dy)};
    m_rcMaxROI = tagRECT{c(std::max<int64_t>(0, card.left - dx)), c(std::max<int64_t>(0, card.top - dy)),
                         c(std::min<int64_t>(static_cast<int64_t>(m_nWidth) - 1, card.right + dx)),
                         c(std::min<int64_t>(static_cast<int64_t>(m_nHeight) - 1, card.bottom + dy))};
    return true;
}

double CloudPTIDCard::DetectZoom(int width, int height) {
    if (static_cast<int64_t>(width) * height < 1000001) return 0.8;
    // The shorter side in thousands, rounded down to one decimal: 3000 x 750 gives 0.7. Values
    // above 1 go back to 0.8, so 1500 x 1200 gives 0.8, and a shorter side below 100 gives 0.1
    // instead of zero.
    double z = floor(std::min(width, height) / 1000.0 * 10) / 10;
    if (z > 1.00000001) z = 0.8;
    else if (z <= 1e-8) z = 0.1;
    return z;
}

// Detects the lines in the gray source but warps the image passed in, so both must share the same
// coordinates. Each failing step has its own negative code, and image changes only on success.
int CloudPTIDCard::ObverseSideFindCornersProcess(CRawImage& image) {
    CRawImage gray;
    if (!ImageGray(gray)) return -6;
    if (!SetMinMaxROIRegion(m_cardInfo.rcCard, m_cardInfo.nSide, m_cardInfo.nDirect)) return -3;
    const double zoom = DetectZoom(gray.m_nWidth, gray.m_nHeight);
    std::vector<LIINE_INFO> left, top, right, bottom;
    int flags[4] = {0, 0, 0, 0};
    if (!m_lineDetector.pxDetectCardLineBaseLSDFourEdge(gray, m_cardInfo.rcCard, m_rcMinROI, m_rcMaxROI, zoom, left,
                                                        top, right, bottom, flags, false))
        return -2;
    if (!SelectFourEdgeLine(left, top, right, bottom)) return -7;
    CRawImage padded;
    bool expanded = false;
    tagPOINT p[4];
    if (!ConfirmCorners(image, padded, expanded, left[0], top[0], right[0], bottom[0], p)) return -4;
    CRawImage card;
    // When padding was added, the corners have already been shifted to match it, so they fit only
    // the padded image.
    const CRawImage& from = expanded ? padded : image;
    if (!const_cast<CRawImage&>(from).PerspectiveTransform(&card, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y,
                                                          p[3].x, p[3].y, m_nDstWidth, m_nDstHeight) ||
        !card.HasPixels())
        return -12;
    image = card;
    return 0;
}

// Each list is filtered and sorted with its best line first. The later steps look only at element
// 0, so this must succeed before the corners are computed.
bool CloudPTIDCard::SelectFourEdgeLine(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                       std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom) {
    if (left.empty() || top.empty() || right.empty() || bottom.empty()) return false;
    if (!SelectSingleLine(left, m_cardInfo, 1) || !SelectSingleLine(right, m_cardInfo, 2) ||
        !SelectSingleLine(top, m_cardInfo, 3) || !SelectSingleLine(bottom, m_cardInfo, 4))
        return false;
    return FilterSingleLine(left[0], top[0], right[0], bottom[0]);
}

// Keeps lines longer than a sixth of the card side they follow and no further from the expected
// edge than a third of the card's other dimension. On a card 900 x 600, a left line needs more
// than 100 in length and a midpoint within 300 of the edge. lines is replaced only when something
// is kept.
bool CloudPTIDCard::SelectSingleLine(std::vector<LIINE_INFO>& lines, IDCardInfo info, int kind) {
    const tagRECT& rc = info.rcCard;
    if (lines.empty() || rc.right == 0 || rc.bottom == 0 || info.nDirect < 0 || info.nDirect > 3) return false;
    if (kind < 1 || kind > 4) return false;
    const int64_t W = static_cast<int64_t>(rc.right) - rc.left, H = static_cast<int64_t>(rc.bottom) - rc.top;
    std::vector<LIINE_INFO> kept;
    for (LIINE_INFO l : lines) {
        const bool vertical = kind <= 2;
        const int64_t across = vertical ? H : W, along = vertical ? W : H;
        const int64_t mid = vertical ? Mid(l.x1, l.x2) : Mid(l.y1, l.y2);
        const int64_t edge = kind == 1 ? rc.left : kind == 2 ? rc.right : kind == 3 ? rc.top : rc.bottom;
        const int64_t d = llabs(mid - edge);
        if (!(6 * static_cast<int64_t>(l.length) > across && 3 * d <= along)) continue;
        // Closeness adds between 40 and 60 points, while one unit of length adds 40, so distance
        // matters only between lines of nearly equal length. Length 500 at distance 90 of 900
        // scores 20000 + 54.
        const double share = along != 0 ? 60.0 * static_cast<double>(along - d) / static_cast<double>(along) : 0.0;
        l.score = ToInt(40.0 * l.length + share);
        l.deviation = 0;
        kept.push_back(l);
    }
    if (kept.empty()) return false;
    std::stable_sort(kept.begin(), kept.end(), reSort_line_score);
    lines.swap(kept);
    return true;
}

bool CloudPTIDCard::FilterSingleLine(const LIINE_INFO& left, const LIINE_INFO& top, const LIINE_INFO& right,
                                     const LIINE_INFO& bottom) const {
    // Without a key line, or for the back, there is nothing to compare with and the lines are
    // accepted.
    if (m_cardInfo.nSide == 1 || RcIsEmpty(m_rcKeyLine)) return true;
    const tagRECT& k = m_rcKeyLine;
    const int64_t l = Mid(left.x1, left.x2), r = Mid(right.x1, right.x2);
    const int64_t t = Mid(top.y1, top.y2), b = Mid(bottom.y1, bottom.y2);
    // The key line must lie inside two of the card's edges, and the direction decides which two:
    // upright, the right edge must be right of it and the bottom edge below it.
    switch (m_cardInfo.nDirect) {
        case 0: return r > k.right && b > k.bottom;
        case 1: return l < k.left && b > k.bottom;
        case 2: return l < k.left && t < k.top;
        case 3: return r > k.right && t < k.top;
        default: return false;
    }
}

// Intersects the infinite lines through a-b and c-d, so the point may lie beyond the segments. For
// (0,0)-(10,0) and (4,-5)-(4,5), t is 40 / 100 = 0.4 and the result (4,0). Parallel lines, or two
// equal points, give (-1,-1).
tagPOINT CloudPTIDCard::GetCrossPoint(tagPOINT a, tagPOINT b, tagPOINT c, tagPOINT d) {
    const double ux = static_cast<double>(b.x) - a.x, uy = static_cast<double>(b.y) - a.y;
    const double vx = static_cast<double>(d.x) - c.x, vy = static_cast<double>(d.y) - c.y;
    const double p = ux * vy, q = uy * vx;
    if (p == q) return tagPOINT{-1, -1};
    const double t = ((static_cast<double>(c.x) - a.x) * vy - (static_cast<double>(c.y) - a.y) * vx) / (p - q);
    const double x = a.x + t * ux + 0.5, y = a.y + t * uy + 0.5;
    // Tested before the cast, which is undefined outside the integer range; a NaN fails the test
    // too.
    if (!(x > -2147483649.0 && x < 2147483648.0 && y > -2147483649.0 && y < 2147483648.0)) return tagPOINT{-1, -1};
    return tagPOINT{static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

bool CloudPTIDCard::ConfirmCorners(const CRawImage& image, CRawImage& padded, bool& expanded, const LIINE_INFO& left,
                                   const LIINE_INFO& top, const LIINE_INFO& right, const LIINE_INFO& bottom,
                                   tagPOINT out[4]) const {
    expanded = false;
    auto cross = [](const LIINE_INFO& a, const LIINE_INFO& b) {
        return GetCrossPoint(tagPOINT{a.x1, a.y1}, tagPOINT{a.x2, a.y2}, tagPOINT{b.x1, b.y1}, tagPOINT{b.x2, b.y2});
    };
    // Order: top left, top right, bottom left, bottom right. The table below indexes this order.
    tagPOINT p[4] = {cross(left, top), cross(right, top), cross(left, bottom), cross(right, bottom)};
    const CornerPads pads = PadsForCorners(p, image.m_nWidth, image.m_nHeight);
    // Corners that need room beyond the image get white padding, and the points are then moved by
    // the same pads so that they stay on the same picture content.
    if (pads.Any()) {
        if (!ExpandToWhite(image, padded, pads) || !ShiftCorners(p, pads)) return false;
        expanded = true;
    }
    // Each row lists which corner becomes the output's top left, top right, bottom left and bottom
    // right. Direction 2 starts with corner 3, the bottom right, so the warp also turns the card
    // by half a turn.
    static const int kOrder[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {3, 2, 1, 0}, {2, 0, 3, 1}};
    const int d = m_cardInfo.nDirect >= 0 && m_cardInfo.nDirect <= 3 ? m_cardInfo.nDirect : 0;
    for (int i = 0; i < 4; ++i) out[i] = p[kOrder[d][i]];
    return true;
}

// Fallback without edge lines. The crop comes first because rcCard is in source coordinates, which
// no longer hold after a rotation.
int CloudPTIDCard::ImgCropAndRotate(CRawImage& image) {
    if (!image.HasPixels()) return 0;
    tagRECT rc = m_cardInfo.rcCard;
    int code = 0;
    switch (m_cardInfo.nDirect) {
        case 0: {
            const int64_t margin = static_cast<int64_t>(image.m_nWidth) - rc.right;
            // Widens an upright card to the right by 15 pixels, or by half the remaining margin
            // when that is under 21: a margin of 12 adds 6.
            const int64_t grow = margin < 21 ? margin / 2 : 15;
            rc.right = static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, rc.right + grow)));
            break;
        }
        case 1: code = 3; break;
        case 2: code = 2; break;
        case 3: code = 1; break;
        default: break;
    }
    if (!image.Crop(nullptr, rc)) return 0;
    if (code != 0 && !image.Rotate(nullptr, static_cast<unsigned long>(code), 0.0)) return 0;
    const float a = fabsf(m_cardInfo.fAngle);
    // Only moderate tilts are corrected; smaller and larger angles leave the crop as it is. The
    // result is not checked, so a failed correction does not reject the card.
    if (a >= 0.017f && a <= 0.3f) image.RotateEx(nullptr, 0, m_cardInfo.fAngle, 1, 0, 1);
    return ImgResize(image);
}

int CloudPTIDCard::ImgResize(CRawImage& image) {
    ReSizeImage resize;
    // Crops from this path get this fixed size, independent of m_nDstWidth and m_nDstHeight, which
    // only the perspective path uses.
    resize.SetReSizeParams(1008, 638);
    return resize.Process(&image);
}
