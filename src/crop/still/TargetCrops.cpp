// Crops to the target size from card estimates and quadrilaterals, the
// skew measures the pipelines turn by, and their gray/binary pairs.
#include <algorithm>
#include <cmath>
#include <utility>

#include "cardfind/RotateImage.h"
#include "crop/still/CloudGeneral.h"
#include "lines/core/LineMath.h"

using libIPLayout::TextLineInfo;

namespace {

// Corners left-top, right-top, left-bottom, right-bottom clamped on their
// outer sides only.
void ClampOuter(FOUR_POINTS& q, int maxX, int maxY) {
    q.points[0].x = std::max(0, q.points[0].x), q.points[0].y = std::max(0, q.points[0].y);
    q.points[1].x = std::min(maxX, q.points[1].x), q.points[1].y = std::max(0, q.points[1].y);
    q.points[2].x = std::max(0, q.points[2].x), q.points[2].y = std::min(maxY, q.points[2].y);
    q.points[3].x = std::min(maxX, q.points[3].x), q.points[3].y = std::min(maxY, q.points[3].y);
}

}  // namespace

// Shared path of the Fast entry points. Without estimates, or if no crop results, it returns -5;
// otherwise the given type, or whatever the licence-specific method GetDstImgJPDLCard returns.
int CCloudGeneral::DstRcFast(CardKind kind, std::vector<CRawImage>& crops, std::vector<tagRECT>& estimates, int type,
                             CRawImage& gray) {
    if (estimates.empty()) return -5;
    // Share of the working image a single estimate must cover for the whole picture to count as
    // the card. In a 1000 x 800 image, 980 x 780 covers about 0.956: enough for the limit of 0.95,
    // not for 0.96.
    const float limit = kind == CardKind::kTemporaryID ? 0.88f : kind == CardKind::kJPDLCard ? 0.96f : 0.95f;
    if (estimates.size() == 1 && m_nWorkWidth > 0 && m_nWorkHeight > 0) {
        const tagRECT& e = estimates[0];
        const float area = static_cast<float>(static_cast<int64_t>(e.right - e.left) * (e.bottom - e.top));
        if (area / static_cast<float>(m_nWorkHeight) / static_cast<float>(m_nWorkWidth) >= limit) {
            // The image already is the card.
            crops.push_back(m_imgSrc);
            return type;
        }
    }
    const int r = kind == CardKind::kJPDLCard ? GetDstImgJPDLCard(crops, gray, estimates, type)
                                               : DstImg(kind, crops, gray, estimates, type);
    // The crop list decides, not the code in r: DstImg returns type even when no selection
    // produced a crop.
    return crops.empty() ? -5 : r;
}

int CCloudGeneral::GetIDCardDstRcFast(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT> estimates,
                                      int type) {
    return DstRcFast(CardKind::kIDCard, crops, estimates, type, gray);
}

int CCloudGeneral::GetTemporaryIDCardDstRcFast(std::vector<CRawImage>& crops, CRawImage& gray,
                                               std::vector<tagRECT> estimates, int type) {
    return DstRcFast(CardKind::kTemporaryID, crops, estimates, type, gray);
}

int CCloudGeneral::GetDVCardDstRcFast(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT> estimates,
                                      int type) {
    return DstRcFast(CardKind::kLicence, crops, estimates, type, gray);
}

// Detects and selects the border lines for each estimate in turn; the selection methods are handed
// crops to fill. An empty gray image gives -1, with crops already cleared.
int CCloudGeneral::DstImg(CardKind kind, std::vector<CRawImage>& crops, CRawImage& gray,
                          std::vector<tagRECT>& estimates, int type) {
    crops.clear();
    if (gray.IsEmpty()) return -1;
    if (kind != CardKind::kTemporaryID && estimates.size() == 2 && m_vecKeyLineRects.empty()) {
        // Two cards and no key line: the first one unwarped, in working pixels.
        CRawImage first;
        m_imgWork.Crop(&first, estimates[0]);
        crops.push_back(first);
    }
    for (size_t i = 0; i < estimates.size(); ++i) {
        std::vector<LIINE_INFO> top, bottom, left, right;
        // The key line is applied to the first estimate only; later ones are selected from their
        // border lines alone.
        const bool useKeyLine = i == 0 && !m_vecKeyLineRects.empty();
        if (kind == CardKind::kTemporaryID) {
            // Detection takes the groups as top, bottom, left, right, but selection as left,
            // right, top, bottom. All four have the same type, so the compiler would not notice a
            // mix-up.
            DetectLineTemporaryIDCard(estimates[i], gray, 0.5f, top, bottom, left, right);
            SelectLineTemporaryIDCard(estimates[i], left, right, top, bottom, crops, useKeyLine);
        } else {
            DetectLineIDCard(estimates[i], gray, 0.5f, top, bottom, left, right);
            if (kind == CardKind::kLicence || kind == CardKind::kHouseholdRegister)
                SelectCardLines(kind, estimates[i], left, right, top, bottom, crops, useKeyLine);
            else
                SelectLineIDCard(estimates[i], left, right, top, bottom, crops, useKeyLine);
        }
    }
    return type;
}

int CCloudGeneral::GetDstImgIDCard(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT>& estimates,
                                   int type) {
    return DstImg(CardKind::kIDCard, crops, gray, estimates, type);
}

int CCloudGeneral::GetDstImgTemporaryIDCard(std::vector<CRawImage>& crops, CRawImage& gray,
                                            std::vector<tagRECT>& estimates, int type) {
    return DstImg(CardKind::kTemporaryID, crops, gray, estimates, type);
}

int CCloudGeneral::GetDstImgDVCard(std::vector<CRawImage>& crops, CRawImage& gray, std::vector<tagRECT>& estimates,
                                   int type) {
    return DstImg(CardKind::kLicence, crops, gray, estimates, type);
}

// Warps the first quadrilateral to the target size and turns the crop if it is judged upside down.
// The corners are in working pixels and scale is working size over image size, so dividing by it
// leads back to the given image: at 0.5, x = 200 becomes 400.
int CCloudGeneral::PtProcess(std::vector<CRawImage>& crops, CRawImage image, std::vector<FOUR_POINTS>& quads,
                             float scale) {
    // scale is a divisor below, so values next to zero are refused along with missing input.
    if (quads.empty() || image.IsEmpty() || (scale >= -1e-6f && scale < 1e-6f)) return -5;
    crops.clear();
    FOUR_POINTS q = quads[0];
    // Clamping has to come before the division, because the limits are in working pixels like the
    // corners.
    ClampOuter(q, m_nWorkWidth - 1, m_nWorkHeight - 1);
    int xy[8];
    for (int i = 0; i < 4; ++i) {
        xy[2 * i] = pxlines::TruncToInt(static_cast<float>(q.points[i].x) / scale);
        xy[2 * i + 1] = pxlines::TruncToInt(static_cast<float>(q.points[i].y) / scale);
    }
    CRawImage crop;
    image.PerspectiveTransform(&crop, xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], xy[6], xy[7], m_nDstWidth,
                               m_nDstHeight);
    if (crop.IsEmpty()) return -5;
    CRawImage gray, grayRot, bin;
    if (crop.m_nBitCount == 24) crop.TrueColorToGray(&gray, 0);
    else gray = crop;
    gray.GrayToBinary(&bin, 6);
    // The judge compares the crop in both positions, so it needs a turned copy of the gray image
    // as well. If it decides for the turned one, the crop gets the same turn with the same
    // arguments.
    gray.Rotate(&grayRot, 2, 0.0);
    CIPRotateImage judge;
    if (judge.Auto180Judge(crop, gray, grayRot, bin)) crop.Rotate(nullptr, 2, 0.0);
    crops.push_back(crop);
    m_bWarped = true;
    return 0;
}

// Unlike in PtProcess, the corners are already in the pixels of the given image, so they are
// clamped to its size and not scaled. There is no upside-down test either, and m_bWarped is not
// set.
int CCloudGeneral::PtPassPort(std::vector<CRawImage>& crops, CRawImage image, std::vector<FOUR_POINTS>& quads) {
    if (quads.empty() || image.IsEmpty()) return -5;
    crops.clear();
    FOUR_POINTS q = quads[0];
    ClampOuter(q, image.m_nWidth - 1, image.m_nHeight - 1);
    CRawImage crop;
    image.PerspectiveTransform(&crop, q.points[0].x, q.points[0].y, q.points[1].x, q.points[1].y, q.points[2].x,
                               q.points[2].y, q.points[3].x, q.points[3].y, m_nDstWidth, m_nDstHeight);
    if (crop.IsEmpty()) return -5;
    crops.push_back(crop);
    return 13;
}

// Measures the remaining skew of each finished crop on its lowest part and straightens the whole
// crop by it. m_fAngle is overwritten on the way and ends up with the value of the last crop.
void CCloudGeneral::ReCheckImg(std::vector<CRawImage>& crops) {
    for (CRawImage& slot : crops) {
        CRawImage crop(std::move(slot));
        CRawImage band, gray, bin;
        // The band is the bottom 30 percent: at a height of 1000 it starts at row 700.
        crop.Crop(&band, tagRECT{0, static_cast<int>(0.7 * crop.m_nHeight), crop.m_nWidth, crop.m_nHeight});
        // Each supported depth fills both gray and bin. With any other depth both stay empty,
        // GetAngle returns 0 and the crop goes back unturned.
        if (band.m_nBitCount == 24) {
            band.TrueColorToGray(&gray, 0);
            gray.GrayToBinary(&bin, 6);
        } else if (band.m_nBitCount == 8) {
            gray = band;
            gray.GrayToBinary(&bin, 6);
        } else if (band.m_nBitCount == 1) {
            bin = band;
            band.BinToGray(&gray);
        }
        m_fAngle = 0.0f;
        if (GetAngle(gray, bin)) crop.RotateEx(nullptr, 0, m_fAngle, 1, 0, 0);
        slot = std::move(crop);
    }
}

// The angle is delivered in m_fAngle, in radians; the return value only says whether to turn by
// it. The gray image is merely checked for being empty, the measuring uses the binary one.
int CCloudGeneral::GetAngle(CRawImage& gray, CRawImage& binary) {
    m_fAngle = 0.0f;
    if (gray.IsEmpty() || binary.IsEmpty()) return 0;
    // GetTextLines takes a non-const image, so it is given a copy and the caller's binary image
    // stays as it was.
    CRawImage copy(binary);
    std::vector<TextLineInfo> lines;
    GetTextLines(copy, lines);
    return GetAngleProcess(lines);
}

// Empty input returns 0 before GetAngleIDCardProcess runs, so m_bBigAngle is not set in that case.
int CCloudGeneral::GetAngleIDCard(CRawImage& gray, CRawImage& binary) {
    m_fAngle = 0.0f;
    if (gray.IsEmpty() || binary.IsEmpty()) return 0;
    CRawImage copy(binary);
    std::vector<TextLineInfo> lines;
    GetTextLines(copy, lines);
    return GetAngleIDCardProcess(lines);
}

// Derives the gray and binary image from the working image according to its depth. If that is
// empty or of another depth, both outputs keep their old content. The erosion applies to 8-bit
// input only, so for the other depths both public variants give the same result.
void CCloudGeneral::GrayBin(CRawImage& gray, CRawImage& binary, bool erode) {
    if (m_imgWork.IsEmpty()) return;
    if (m_imgWork.m_nBitCount == 24) {
        m_imgWork.TrueColorToGray(&gray, -1);
        gray.GrayToBinary(&binary, 6);
    } else if (m_imgWork.m_nBitCount == 8) {
        gray = m_imgWork;
        m_imgWork.GrayToBinary(&binary, 6);
        if (erode) binary.binErode(nullptr, 2, 1);
    } else if (m_imgWork.m_nBitCount == 1) {
        binary = m_imgWork;
        m_imgWork.BinToGray(&gray);
    }
}

void CCloudGeneral::GetGrayBinImg(CRawImage& gray, CRawImage& binary) { GrayBin(gray, binary, false); }

void CCloudGeneral::GetGrayBinImgTemporaryID(CRawImage& gray, CRawImage& binary) { GrayBin(gray, binary, true); }

// Finds the skew from side lines that run along printed content. Returns 0 with angle in radians,
// 1 if no side lines were detected and 2 if none has enough boxes near it; angle is written only
// with 0.
int CCloudGeneral::GetJapDriveAngle(CRawImage& gray, CRawImage& binary, float& angle) {
    std::vector<tagRECT> cc, near;
    GetValidCc(binary, cc);
    std::vector<LIINE_INFO> V, H;
    if (!DetectSideLine(gray, V, H, 0.5f)) return 1;
    std::vector<LIINE_INFO> keptH, keptV;
    int64_t sumH = 0, sumV = 0;
    for (const LIINE_INFO& l : H) {
        const int n = GetNearRectCount(l, cc, 0, near);
        // A line needs at least four nearby boxes to count. The sums let the direction with more
        // content win, however many lines each one has.
        if (n > 3) keptH.push_back(l), sumH += n;
    }
    for (const LIINE_INFO& l : V) {
        const int n = GetNearRectCount(l, cc, 0, near);
        if (n > 3) keptV.push_back(l), sumV += n;
    }
    std::vector<LIINE_INFO>& used = sumH >= sumV ? keptH : keptV;
    if (used.empty()) return 2;
    int bins[180] = {0};
    for (LIINE_INFO& l : used) {
        const int a = CalcLineAngle(l);
        if (a >= 0 && a < 180) ++bins[a];
    }
    int c = 0;
    // The strict comparison keeps the smallest angle when several bins are equally full.
    for (int i = 1; i < 180; ++i)
        if (bins[i] > bins[c]) c = i;
    int64_t weighted = 0, count = 0;
    for (int i = std::max(0, c - 5); i <= std::min(179, c + 5); ++i) {
        weighted += static_cast<int64_t>(i) * bins[i];
        count += bins[i];
    }
    if (count == 0) return 2;
    // The mean is an integer division and so a whole degree: one line at 88 and three at 90 give
    // 358 / 4 = 89, about 1.553 in radians.
    angle = static_cast<float>(static_cast<double>(weighted / count) * 3.141592653589793 / 180.0);
    return 0;
}

// Searches for the second page in a window to the right of the front, about as large as the front
// plus margins. Returns 1 with back in coordinates of image, or 0 with back unchanged.
int CCloudGeneral::GetDVCardBackRect(CRawImage& image, tagRECT front, tagRECT& back) {
    const int w = front.right - front.left, h = front.bottom - front.top;
    const int W = image.m_nWidth, H = image.m_nHeight;
    const int m = static_cast<int>(h / 6.0 + 0.5), f = static_cast<int>(w / 6.0 + 0.5);
    const int e = 4 * static_cast<int>(3 * w / 65.0);
    // For a front from x = 100 to 750, w is 650, f is 108 and e is 120, so the window starts at
    // 762 and ends at 762 + 650 + 120 + 108 = 1640, provided the image is that wide.
    const int left = std::min(W - 1, front.right + e - f);
    const int right = std::min(W - 1, left + w + e + f);
    const int top = std::max(1, front.top - m);
    const int bottom = std::min(H - 1, front.bottom + m);
    // A window the clamping leaves empty (the front at the right border)
    // has no back page to search.
    CRawImage window;
    if (!image.Crop(&window, tagRECT{left, top, right, bottom}) || window.IsEmpty()) return 0;
    std::vector<LIINE_INFO> V, Hl;
    if (!DetectSideLine(window, V, Hl, 1.0f)) return 0;
    // The validity check reads the working size for its border and area tests, and the lines are
    // in window coordinates, so the members must describe the window meanwhile. No return may be
    // added before they are restored below.
    m_nWorkWidth = window.m_nWidth;
    m_nWorkHeight = window.m_nHeight;
    std::vector<FOUR_LIINES> cands;
    SelectByParallelLinesEx(V, Hl, cands);
    for (FOUR_LIINES& c : cands) c.valid = Check4LinesValidNewForDV(c, true, 70, 1.0f) ? 1 : 0;
    m_nWorkWidth = W;
    m_nWorkHeight = H;
    std::vector<FOUR_LIINES> scored;
    for (FOUR_LIINES& c : cands) {
        if (!c.valid || c.perimeter <= 0) continue;
        // Supported share plus closeness to the expected ratio: 1800 of 2000 with a deviation of
        // 0.1 gives 0.9 + 1 - 0.1 = 1.8. The perimeter was tested just above, so the divisor is
        // positive.
        c.score = static_cast<float>(c.lengthSum) / static_cast<float>(c.perimeter) + 1.0f - c.ratioDeviation;
        scored.push_back(c);
    }
    if (scored.empty()) return 0;
    std::stable_sort(scored.begin(), scored.end(), sort_score);
    const FOUR_LIINES& best = scored[0];
    // The lines are relative to the window, so its origin is added. The rectangle spans the
    // outermost ends of the four lines, which keeps a slightly slanted page whole.
    back.left = left + std::min(best.lines[0].x1, best.lines[0].x2);
    back.right = left + std::max(best.lines[1].x1, best.lines[1].x2);
    back.top = top + std::min(best.lines[2].y1, best.lines[2].y2);
    back.bottom = top + std::max(best.lines[3].y1, best.lines[3].y2);
    return 1;
}
