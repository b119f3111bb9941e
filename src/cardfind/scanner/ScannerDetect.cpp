// The scanner entry: background frame, device attributes, card type, the
// detection itself with its working images, the border-line filter for
// rotated cards and the skew measurement.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <cstdlib>

#include "cardfind/AutoLayout.h"
#include "cardfind/RotateImage.h"
#include "cardfind/autocrop/AutoCrop.h"
#include "cardfind/autocrop/AutoCropGeometry.h"
#include "cardfind/autocrop/AutoCropLines.h"
#include "cardfind/scanner/ScannerSupport.h"
#include "image/components/ConnectAnalyzer.h"
#include "image/geometry/ImageScale.h"

using namespace pxscanner;
using libIPLayout::TextLineInfo;

namespace {

// Largest scale and scaled page side; beyond them the scale is refused.
const float kMaxScale = 4.0f;
const double kMaxScaledSide = 16384.0;

// Refuses NaN, infinite, zero and negative scales as well as those above the limits. A width of
// 5000 at scale 4 gives 20000, over 16384, and is refused although the scale alone is allowed.
bool ScaleUsable(float scale, int width, int height) {
    if (!std::isfinite(scale) || !(scale > 0.0f) || scale > kMaxScale) return false;
    return static_cast<double>(width) * scale <= kMaxScaledSide && static_cast<double>(height) * scale <= kMaxScaledSide;
}

// Rounds up to whole bytes: 10 pixels take 2 bytes at 1 bit and 30 bytes at 24 bits.
size_t PixelBytes(int width, int bitCount) {
    return (static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 7) / 8;
}

}  // namespace

// Replaces the stored background with a copy of the caller's rows, so the caller keeps its own
// memory. The old frame is dropped first: after a failed load (-1) there is no background, and
// ProdDetectCardBorder works on the page alone.
int CAutoCrop::LoadImageDataBackGround(unsigned char** rows, int width, int height, int bitCount) {
    m_imgBackGround.Unload();
    if (!rows || width < 1 || height < 1 || (bitCount != 1 && bitCount != 8 && bitCount != 24)) return -1;
    // Every row pointer is checked before anything is allocated or copied, so a bad row cannot
    // leave a half-filled frame.
    for (int y = 0; y < height; ++y)
        if (!rows[y]) return -1;
    if (!m_imgBackGround.Init(width, height, bitCount, 300)) {
        m_imgBackGround.Unload();
        return -1;
    }
    // Only the pixel bytes: the caller's rows need not carry our padding.
    const size_t bytes = PixelBytes(width, bitCount);
    for (int y = 0; y < height; ++y) memcpy(m_imgBackGround.m_lpRows[y], rows[y], bytes);
    return 0;
}

// Stores the pair that ProdCheckLineIsBalck uses to choose its rule; the third argument is
// ignored.
int CAutoCrop::SetDeviceAttribute(int kind, int mode, int) {
    m_nDeviceKind = kind;
    m_nDeviceMode = mode;
    return 0;
}

// Width and height are given in unscaled page pixels. A scaled ProdDetectCardBorder multiplies
// both fields in place, so they hold the scaled size afterwards.
void CAutoCrop::SetProdCardType(int type, int width, int height) {
    m_nProdCardType = type;
    m_nProdCardWidth = width;
    m_nProdCardHeight = height;
}

// Hands out the values the last detection left in the members; the angle is in radians.
int CAutoCrop::ProdGetDirectAngle(int& direction, float& angle) {
    direction = m_nProdDirect;
    angle = m_fAngle;
    return 0;
}

// Builds the working images: the scaled page, its gray form and its binary form. The outputs are
// emptied first, so an early return 0 leaves no stale image from a previous call.
int CAutoCrop::ProdGet3Image(CRawImage& source, CRawImage& scaledImage, CRawImage& gray, CRawImage& binary,
                             bool scaled, float scale) {
    scaledImage.Unload();
    gray.Unload();
    binary.Unload();
    if (!source.HasPixels()) return 0;
    if (scaled) {
        // The gray conversion is called on source itself with no separate destination, so callers
        // must not count on its colour data after a scaled call.
        if (source.m_nBitCount == 24) source.TrueColorToGray(nullptr, -1);
        if (!CImageScale::ImageScale(&source, &scaledImage, scale, scale, false)) return 0;
    } else {
        scaledImage = source;
    }
    if (!scaledImage.HasPixels()) return 0;
    if (scaledImage.m_nBitCount == 8) {
        gray = scaledImage;
        gray.GrayToBinary(&binary, 6);
    } else if (scaledImage.m_nBitCount == 24) {
        scaledImage.TrueColorToGray(&gray, 0);
        gray.GrayToBinary(&binary, 6);
    } else if (scaledImage.m_nBitCount == 1) {
        scaledImage.BinToGray(&gray);
        // A 1-bit page is already binary, so it is copied instead of being thresholded again from
        // the gray form.
        binary = scaledImage;
    } else {
        return 0;
    }
    return gray.HasPixels() && binary.HasPixels() ? 1 : 0;
}

namespace {

struct Box {
    int left, top, right, bottom;
    int W() const { return right - left; }
    int H() const { return bottom - top; }
    int Cx() const { return (left + right) / 2; }
    int Cy() const { return (top + bottom) / 2; }
};

// Whether b may follow a in a text group (horizontal: side by side).
bool Neighbours(const Box& a, const Box& b, bool horizontal) {
    // Boxes without area cannot be compared by ratio. If only one of them has a zero side, the
    // minimum is 0 and the ratio test below refuses the pair.
    if ((a.W() == 0 || a.H() == 0) && (b.W() == 0 || b.H() == 0)) return false;
    const int hMax = std::max(a.H(), b.H()), hMin = std::min(a.H(), b.H());
    const int wMax = std::max(a.W(), b.W()), wMin = std::min(a.W(), b.W());
    if (hMax > 1.8 * hMin || wMax > 1.9 * wMin) return false;
    if (horizontal) {
        // For heights 20 and 24 the difference 4 is below 10, the gap must be under 12 (0.6 of a's
        // height) and the centres may differ by up to 16. Overlapping boxes have a negative gap
        // and pass that part.
        return std::abs(a.H() - b.H()) < 0.5 * hMin && b.left - a.right < static_cast<int>(0.6 * a.H()) &&
               std::abs(b.Cy() - a.Cy()) <= 0.8 * hMin;
    }
    return std::abs(a.W() - b.W()) < 0.5 * wMin && b.top - a.bottom < static_cast<int>(0.6 * a.W()) &&
           std::abs(b.Cx() - a.Cx()) <= 0.8 * wMin;
}

// Groups of at least 4 boxes, most boxes first.
std::vector<std::vector<Box>> Groups(std::vector<Box> boxes, bool horizontal) {
    std::stable_sort(boxes.begin(), boxes.end(), [horizontal](const Box& a, const Box& b) {
        return horizontal ? a.left < b.left : a.top < b.top;
    });
    std::vector<char> used(boxes.size(), 0);
    std::vector<std::vector<Box>> groups;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (used[i]) continue;
        used[i] = 1;
        std::vector<Box> group(1, boxes[i]);
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            if (used[j] || !Neighbours(group.back(), boxes[j], horizontal)) continue;
            used[j] = 1;
            group.push_back(boxes[j]);
        }
        // Boxes of a chain that is too short stay marked as used and are not offered to later
        // chains.
        if (group.size() >= 4) groups.push_back(group);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const std::vector<Box>& a, const std::vector<Box>& b) { return a.size() > b.size(); });
    return groups;
}

size_t FirstThree(const std::vector<std::vector<Box>>& groups) {
    size_t n = 0;
    for (size_t i = 0; i < groups.size() && i < 3; ++i) n += groups[i].size();
    return n;
}

}  // namespace

// Measures the slant of the text from connected components and leaves it in m_fAngle. Returns 0
// when the page is tilted by more than 2 degrees, and 1 when it is straight or when no group of
// characters was found, in which case m_fAngle is not changed.
int CAutoCrop::ProdCheckTilt(CRawImage& binary) {
    // The analysis runs on a member copy, so the caller's binary image stays as it is.
    m_imgProdWork = binary;
    std::vector<Box> boxes;
    if (m_imgProdWork.HasPixels() && m_imgProdWork.Is1Bit()) {
        CConnectAnalyzer analyzer(&m_imgProdWork);
        analyzer.Analyse(nullptr);
        for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
            const CBlockConnect& c = analyzer.m_BlockList[i];
            Box b{c.left, c.top, c.right, c.bottom};
            const int w = b.W(), h = b.H();
            if (w < 9 || w > 99 || h < 9 || h > 99) continue;
            // Keeps character-like shapes, with a width between 0.4 and 2 times the height: for
            // height 30, a width of 40 passes while 12 and 60 do not.
            if (!(static_cast<double>(w) / h > 0.4 && static_cast<double>(h) / w > 0.5)) continue;
            boxes.push_back(b);
        }
    }
    std::vector<std::vector<Box>> hor = Groups(boxes, true), ver = Groups(boxes, false);
    // The direction whose three largest groups hold more boxes wins; a tie counts as horizontal.
    const bool vertical = FirstThree(ver) > FirstThree(hor);
    const std::vector<std::vector<Box>>& groups = vertical ? ver : hor;
    if (groups.empty()) return 1;
    std::vector<float> angles;
    for (size_t i = 0; i < groups.size() && i < 5; ++i) {
        const Box& f = groups[i].front();
        const Box& l = groups[i].back();
        if (!vertical) {
            // Image rows grow downwards, so text rising to the right gives a positive angle. From
            // centre (100, 200) to (500, 180) it is atan(20 / 400), about 0.05 or 2.9 degrees. The
            // divisor is at least 1, which rules out division by zero.
            angles.push_back(static_cast<float>(atan(static_cast<double>(f.Cy() - l.Cy()) / std::max(l.Cx() - f.Cx(), 1))));
        } else {
            const int d = l.Cy() - f.Cy() > 0 ? l.Cy() - f.Cy() : 1;
            // For columns the sideways drift is divided by the height: (300, 100) to (310, 500)
            // gives atan(10 / 400), about 1.4 degrees.
            angles.push_back(static_cast<float>(atan(static_cast<double>(l.Cx() - f.Cx()) / d)));
        }
    }
    std::sort(angles.begin(), angles.end());
    // The median of at most five groups keeps one badly chained group from setting the angle. With
    // an even count the upper middle value is taken, such as index 2 of 4.
    m_fAngle = angles[angles.size() / 2];
    // The limit is 2 degrees in radians.
    return fabs(static_cast<double>(m_fAngle)) > 0.0349065850398866 ? 0 : 1;
}

// Averages the gray values on every fifth point of a path parallel to the line, shifted by offset
// rows or columns. Returns true when the line should be dropped; ProdFiltRoteLine uses that answer
// directly.
bool CAutoCrop::ProdCheckLineIsBalck(CRawImage& gray, const LIINE_INFO& line, bool horizontal, int offset) {
    const int w = gray.m_nWidth, h = gray.m_nHeight;
    int64_t sum = 0, samples = 0;
    if (horizontal) {
        const int lo = std::min(line.x1, line.x2), hi = std::max(line.x1, line.x2);
        for (int64_t x = lo; x <= hi; x += 5) {
            double y = line.y1;
            // Interpolates along a slanted line: between (100, 50) and (200, 60), x = 150 gives y
            // = 55, and offset -8 then reads row 47. Equal ends would divide by zero, so such a
            // line keeps y1.
            if (line.x2 != line.x1)
                y = line.y1 + static_cast<double>(x - line.x1) * (static_cast<double>(line.y2) - line.y1) /
                                  (static_cast<double>(line.x2) - line.x1);
            const int64_t yy = static_cast<int64_t>(SatInt(y)) + offset;
            if (x < 0 || x >= w || yy < 0 || yy >= h) continue;
            sum += gray.m_lpRows[yy][x];
            ++samples;
        }
    } else {
        const int lo = std::min(line.y1, line.y2), hi = std::max(line.y1, line.y2);
        for (int64_t y = lo; y <= hi; y += 5) {
            double x = line.x1;
            if (line.y2 != line.y1)
                x = line.x1 + static_cast<double>(y - line.y1) * (static_cast<double>(line.x2) - line.x1) /
                                  (static_cast<double>(line.y2) - line.y1);
            const int64_t xx = static_cast<int64_t>(SatInt(x)) + offset;
            if (xx < 0 || xx >= w || y < 0 || y >= h) continue;
            sum += gray.m_lpRows[y][xx];
            ++samples;
        }
    }
    // No sample means the shifted path lies wholly outside the image, and such a line is dropped.
    if (samples == 0) return true;
    const int64_t mean = sum / samples;
    // In this device mode darkness alone does not drop a line. A mean in the low range starting at
    // 1 keeps it, while a mean of 0 or a brighter one leaves the decision to the line's angle.
    if ((m_nDeviceKind == 2 || m_nDeviceKind == 3) && m_nDeviceMode == 1) {
        if (horizontal) {
            if (mean >= 1 && mean <= 10) return false;
            return line.angle > 90 && line.angle < 270;
        }
        if (line.x1 == line.x2) return false;
        if (mean >= 1 && mean <= 5) return false;
        const int a = line.angle;
        const bool nearAxis = std::abs(a - 90) <= 6 || std::abs(a - 270) <= 6 || a == 180;
        return !nearAxis;
    }
    return horizontal ? mean < 10 : mean < 5;
}

// Tests only lines with an end in the outer tenth of the image, reading 8 pixels further towards
// that edge; lines nearer the middle are kept. With either list empty nothing is filtered. The
// caller must set m_nImgWidth and m_nImgHeight for this gray image first.
void CAutoCrop::ProdFiltRoteLine(CRawImage& gray, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver) {
    if (hor.empty() || ver.empty()) return;
    const double W = m_nImgWidth, H = m_nImgHeight;
    std::vector<LIINE_INFO> keptH, keptV;
    for (const LIINE_INFO& l : hor) {
        bool drop = false;
        // A level line at y = 4 is read at row -4, finds no samples and is dropped.
        if (l.y1 < 0.1 * H || l.y2 < 0.1 * H) drop = ProdCheckLineIsBalck(gray, l, true, -8);
        else if (l.y1 > 0.9 * H || l.y2 > 0.9 * H) drop = ProdCheckLineIsBalck(gray, l, true, 8);
        if (!drop) keptH.push_back(l);
    }
    for (const LIINE_INFO& l : ver) {
        bool drop = false;
        if (l.x1 < 0.1 * W || l.x2 < 0.1 * W) drop = ProdCheckLineIsBalck(gray, l, false, -8);
        else if (l.x1 > 0.9 * W || l.x2 > 0.9 * W) drop = ProdCheckLineIsBalck(gray, l, false, 8);
        if (!drop) keptV.push_back(l);
    }
    hor.swap(keptH);
    ver.swap(keptV);
}

// Takes the angle from text lines with at least 5 blocks, combining their lengths and angles
// through CalAngle. Returns 1 only for a result within 10 degrees. A larger angle stays in
// m_fAngle, but the 0 sends ProdGetCardAngle on to the border lines.
int CAutoCrop::ProdGetAngleProcess(const std::vector<TextLineInfo>& lines) {
    std::vector<int> lengths;
    std::vector<float> angles;
    for (const TextLineInfo& line : lines) {
        if (line.m_vecBlocks.size() < 5) continue;
        float a = 0.0f;
        const int len = CalTextAngle(line.m_vecBlocks, true, a);
        if (len > 4) {
            lengths.push_back(len);
            angles.push_back(a);
        }
    }
    if (angles.empty()) return 0;
    m_fAngle = CalAngle(lengths, angles);
    return fabs(static_cast<double>(m_fAngle)) <= 10.0 * kPi / 180.0 ? 1 : 0;
}

// Fallback that averages the angles of the lines nearest to the four card edges. At least two must
// lie within 50 pixels of their edge and pass the angle limit. Angles 2, 3 and 4 average 3
// degrees, stored as about 0.052 radians. On failure m_fAngle is not touched.
int CAutoCrop::ProdGetAngleByRCLines(tagRECT rect, std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver) {
    if (hor.empty() || ver.empty()) return 0;
    // The line of the list whose centre lies closest to the edge.
    auto closest = [](const std::vector<LIINE_INFO>& lines, bool rows, int edge) {
        const LIINE_INFO* best = nullptr;
        int64_t bestD = 0;
        for (const LIINE_INFO& l : lines) {
            const int64_t d = Abs64(static_cast<int64_t>(rows ? Cy(l) : Cx(l)) - edge);
            // The strict comparison keeps the first of two equally close lines.
            if (!best || d < bestD) best = &l, bestD = d;
        }
        return std::make_pair(best, bestD);
    };
    const std::pair<const LIINE_INFO*, int64_t> found[4] = {
        closest(hor, true, rect.top), closest(hor, true, rect.bottom), closest(ver, false, rect.left),
        closest(ver, false, rect.right)};
    int64_t sum = 0;
    int n = 0;
    for (const auto& f : found) {
        if (!f.first || f.second >= 50 || f.first->angle > 5) continue;
        sum += f.first->angle;
        ++n;
    }
    if (n < 2) return 0;
    const double degrees = static_cast<double>(sum) / n;
    m_fAngle = static_cast<float>(degrees * kPi / 180.0);
    return 1;
}

// Looks for the remaining skew of an upright card, from text lines first and from border lines if
// the text gives no answer. Returns 0 when neither does, which ends the detection with -304.
int CAutoCrop::ProdGetCardAngle(CRawImage& gray, CRawImage& binary, tagRECT rect, std::vector<LIINE_INFO>& hor,
                                std::vector<LIINE_INFO>& ver) {
    m_fAngle = 0.0f;
    // When the four corners are known they already describe the slant, so the angle stays 0.
    if (m_bProdQuadCorners) return 1;
    if (!gray.HasPixels() || !binary.HasPixels()) return 0;
    if (rect.right - rect.left <= 0 || rect.bottom - rect.top <= 0) return 0;
    // The direction turn is made on a copy, so the layout can read the text lines while binary
    // keeps the orientation that rect refers to.
    CRawImage turned(binary);
    if (m_nProdDirect >= 1 && m_nProdDirect <= 3) turned.Rotate(nullptr, static_cast<unsigned long>(m_nProdDirect), 0.0);
    std::vector<TextLineInfo> lines;
    if (turned.HasPixels() && turned.Is1Bit()) {
        libIPLayout::CAutoLayout layout;
        layout.SetLayoutAtttib(true, true);
        layout.Analyze(turned, pxautocrop::Rect(0, 0, turned.m_nWidth, turned.m_nHeight), 300);
        for (TextLineInfo& line : layout.m_vecTextLines)
            if (line.m_vecBlocks.size() >= 2) lines.push_back(std::move(line));
    }
    if (ProdGetAngleProcess(lines)) return 1;
    return ProdGetAngleByRCLines(rect, hor, ver);
}

// Runs the whole detection. Returns 1 for a confirmed card, 2 for a tilted page or an unconfirmed
// card, 0 for a page without pixels or under 800 by 600, and -301 to -304 for failures from
// unusable input to a missing angle. The corner outputs are written only at the very end, so they
// mean nothing after an early return, including the 2 for a tilted page.
int CAutoCrop::ProdDetectCardBorder(CRawImage& page, bool& quadCorners, bool& typedCard, int& x1, int& y1, int& x2,
                                    int& y2, int& x3, int& y3, int& x4, int& y4, bool scaled, float scale,
                                    bool rotated) {
    if (!page.HasPixels() || page.m_nHeight < 600 || page.m_nWidth < 800) return 0;
    // This is the unscaled width; the size checks multiply it by m_fProdScale themselves.
    m_nProdPageWidth = page.m_nWidth;
    m_fAngle = 0.0f;
    quadCorners = false;
    m_bProdJudgeDirect = true;
    m_bProdTypedCard = false;
    // ProdGetBestRectEx sets this flag on success, so it has to be cleared or a quadrilateral from
    // the previous page would be taken for this one.
    m_bProdQuadCorners = false;
    std::fill(m_nProdCorner, m_nProdCorner + 8, 0);
    if (page.m_nBitCount != 1 && page.m_nBitCount != 8 && page.m_nBitCount != 24) return -301;
    // A bad scale is refused before the page or the card size is touched;
    // an unscaled detection must not keep the last scale.
    if (scaled && !ScaleUsable(scale, page.m_nWidth, page.m_nHeight)) return -301;
    m_fProdScale = scaled ? scale : 1.0f;

    // The background serves only if size and depth match the page exactly. Otherwise, and for
    // 1-bit pages, detection goes on without it and reports no error.
    const bool useBack = m_imgBackGround.HasPixels() && m_imgBackGround.m_nWidth == page.m_nWidth &&
                         m_imgBackGround.m_nHeight == page.m_nHeight &&
                         m_imgBackGround.m_nBitCount == page.m_nBitCount &&
                         (page.m_nBitCount == 8 || page.m_nBitCount == 24);
    CRawImage diffScaled, diffGray, diffBinary;
    if (useBack) {
        CRawImage diff;
        if (!diff.Init(page.m_nWidth, page.m_nHeight, page.m_nBitCount, 300)) return -301;
        // The difference is built before ProdGet3Image receives the page, because a scaled call
        // may convert the page to gray and its rows would no longer match the background.
        const size_t bytes = PixelBytes(page.m_nWidth, page.m_nBitCount);
        for (int y = 0; y < page.m_nHeight; ++y) {
            const unsigned char* p = page.m_lpRows[y];
            const unsigned char* b = m_imgBackGround.m_lpRows[y];
            unsigned char* d = diff.m_lpRows[y];
            // The bytes are promoted to int before the subtraction, so 40 - 200 gives 160 and does
            // not wrap.
            for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<unsigned char>(std::abs(p[i] - b[i]));
        }
        if (!ProdGet3Image(diff, diffScaled, diffGray, diffBinary, scaled, scale)) return -301;
    }
    CRawImage scaledPage, gray, binary;
    if (!ProdGet3Image(page, scaledPage, gray, binary, scaled, scale)) return -301;
    if (scaled) {
        // Once per detection, whether or not the background was used.
        m_nProdCardWidth = SatInt(static_cast<double>(static_cast<float>(m_nProdCardWidth) * scale));
        m_nProdCardHeight = SatInt(static_cast<double>(static_cast<float>(m_nProdCardHeight) * scale));
    }

    // Rotated mode skips both this tilt test and the later angle measurement. Otherwise a tilted
    // page stops here, with its angle already in m_fAngle.
    if (!rotated && !ProdCheckTilt(binary)) return 2;

    // Border lines are searched in the difference image when there is one; direction, text and
    // skew still use the page itself.
    CRawImage& lineGray = useBack ? diffGray : gray;
    // The line filter and the card-size checks read these members, so they must be set before
    // either runs.
    m_nImgWidth = lineGray.m_nWidth;
    m_nImgHeight = lineGray.m_nHeight;
    std::vector<LIINE_INFO> hor, ver;
    pxautocrop::FrameLines(lineGray.m_lpRows, lineGray.m_nWidth, lineGray.m_nHeight, 0.5, hor, ver);
    if (rotated) ProdFiltRoteLine(lineGray, hor, ver);
    // One direction alone is enough to go on; only a page with no lines at all fails here.
    if (hor.empty() && ver.empty()) return -302;

    m_bProdConfirmed = true;
    tagRECT rect = pxautocrop::Rect(0, 0, 0, 0);
    if (!ProdGetDstRect(gray, binary, hor, ver, rect)) return -303;

    if (m_bProdJudgeDirect) {
        CRawImage crop;
        CRawImage copy(gray);
        if (copy.Crop(&crop, rect) && crop.HasPixels()) {
            const bool tall = rect.bottom - rect.top >= rect.right - rect.left;
            m_nProdDirect = CIPRotateImage().JudgeDirect2017(crop, tall ? 3 : 2, 7);
        }
    }
    // Must come before ProdGetCardAngle, which measures nothing while the flag is set. Clearing it
    // makes a typed card report its plain rectangle together with a measured angle.
    if (m_bProdTypedCard) m_bProdQuadCorners = false;
    if (!rotated && !ProdGetCardAngle(gray, binary, rect, hor, ver)) return -304;

    const float s = scaled ? scale : 1.0f;
    quadCorners = m_bProdQuadCorners;
    typedCard = m_bProdTypedCard;
    // Brings working coordinates back to page pixels: at scale 0.5 a value of 400 becomes 800.
    auto unscale = [s](int v) { return SatInt(static_cast<double>(static_cast<float>(v) / s)); };
    if (m_bProdQuadCorners) {
        x1 = unscale(m_nProdCorner[0]);
        y1 = unscale(m_nProdCorner[1]);
        x2 = unscale(m_nProdCorner[2]);
        y2 = unscale(m_nProdCorner[3]);
        x3 = unscale(m_nProdCorner[4]);
        y3 = unscale(m_nProdCorner[5]);
        x4 = unscale(m_nProdCorner[6]);
        y4 = unscale(m_nProdCorner[7]);
    } else {
        // Scaling back can land just outside the page, so the rectangle is held between 0 and the
        // last pixel.
        const int left = std::max(unscale(rect.left), 0), top = std::max(unscale(rect.top), 0);
        const int right = std::min(unscale(rect.right), page.m_nWidth - 1);
        const int bottom = std::min(unscale(rect.bottom), page.m_nHeight - 1);
        x1 = left, y1 = top, x2 = right, y2 = top, x3 = left, y3 = bottom, x4 = right, y4 = bottom;
    }
    return m_bProdConfirmed ? 1 : 2;
}
