// Crops, turns and warps of the loaded input images.
#include <math.h>
#include <stdint.h>

#include <algorithm>

#include "engine/Process.h"
#include "engine/camera/CameraCalls.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

using camcall::ClampToInt;
using camcall::Ip;
using camcall::IpVoid;

namespace {

// Several types share one kind, and -1 makes AutoCropImage return 0 before it touches an image.
int CropKind(int type) {
    switch (type) {
        case 2:
        case 3:
            return 0;
        case 1031:
        case 1032:
            return 1;
        case 1030:
            return 2;
        case 5:
            return 3;
        case 6:
            return 4;
        default:
            return -1;
    }
}

// More than half of the lower-right part of the image is white once
// binarised: a light background.
bool LightBackground(const CRawImage& source) {
    // The part starts at a fixed pixel position, so an image under 1104 pixels wide or 880 high
    // has no such part and counts as not light.
    const tagRECT part = {1102, 878, source.m_nWidth - 1, source.m_nHeight - 1};
    if (part.right <= part.left || part.bottom <= part.top) return false;
    CRawImage piece;
    CRawImage(source).Crop(&piece, part);
    if (piece.m_nBitCount == 24) piece.TrueColorToGray(nullptr, -1);
    CRawImage binary, gray;
    piece.GrayToBinary(&binary, 6);
    binary.BinToGray(&gray);
    if (!gray.HasPixels() || gray.m_nBitCount != 8) return false;
    int64_t white = 0;
    for (int y = 0; y < gray.m_nHeight; ++y)
        for (int x = 0; x < gray.m_nWidth; ++x) white += gray.m_lpRows[y][x] == 255;
    // Doubling the count avoids a rounded half; exactly half white is still not light.
    return 2 * white > static_cast<int64_t>(gray.m_nWidth) * gray.m_nHeight;
}

struct Corners {
    int v[8];  // left-top, right-top, left-bottom, right-bottom (x, y each)
};

// Moves each corner outwards by 15 pixels in x and y, stopping at 0 and at the image size. With a
// width of 1000, a left x of 10 becomes 0 and a right x of 990 becomes 1000. The sums are done in
// 64 bits so that extreme coordinates cannot overflow before they are limited.
void Widen(Corners& c, int width, int height) {
    auto lower = [](int& v) { v = static_cast<int>(std::max<int64_t>(0, static_cast<int64_t>(v) - 15)); };
    auto raise = [](int& v, int limit) {
        v = static_cast<int>(std::min<int64_t>(limit, static_cast<int64_t>(v) + 15));
    };
    lower(c.v[0]);
    lower(c.v[1]);
    lower(c.v[3]);
    lower(c.v[4]);
    raise(c.v[2], width);
    raise(c.v[6], width);
    raise(c.v[5], height);
    raise(c.v[7], height);
}

// Straight-line distance between two corners with the fraction dropped: offsets of 30 and 40 give
// 50.
int Side(int x0, int y0, int x1, int y1) {
    const float dx = static_cast<float>(static_cast<int64_t>(x1) - x0);
    const float dy = static_cast<float>(static_cast<int64_t>(y1) - y0);
    return ClampToInt(static_cast<int64_t>(sqrtf(dx * dx + dy * dy)));
}

// Midpoint of two coordinates, cut towards zero: 10 and 13 give 11. Adding as double keeps large
// values from overflowing int.
int HalfSum(int a, int b) { return ClampToInt(static_cast<int64_t>((static_cast<double>(a) + b) * 0.5)); }

}  // namespace

// Crops each loaded image by its own detected region. The result is 1 even when no region was
// found in any of them; 0 means nothing was loaded or the type has no crop kind.
int CProcess::AutoCropImage(int type) {
    CStaticTime scope("CProcess::AutoCropImage");
    if (!m_bImageLoaded || m_vecImages.empty()) return 0;
    const int kind = CropKind(type);
    if (kind < 0) return 0;
    const AutoStepCalls& ip = StepCalls();
    for (auto& plus : m_vecImages) {
        CRawImage copy(plus.imgSource);
        // Types 2 and 3 use the same crop kind; this call, repeated before each image, is what
        // sets them apart.
        if (type == 2) Ip(ip.IPSetTiltCorrectionInfo, 0.005f, 0.3f, 1, 1);
        int count = 0;
        bool flag = false;
        Ip(ip.IPAutoCropImage, copy.m_lpRows, static_cast<int>(copy.m_nWidth), static_cast<int>(copy.m_nHeight),
           static_cast<int>(copy.m_nBitCount), kind, count, flag);
        // Without a region the image keeps its pixels, and the loop goes on to the next one.
        if (count <= 0) continue;
        tagRECT rect = {0, 0, 0, 0};
        int code = 0;
        float angle = 0;
        Ip(ip.IPGetCropRegion, 0, rect.left, rect.top, rect.right, rect.bottom, code, angle);
        copy.Crop(nullptr, rect);
        plus.imgSource = copy;
    }
    return 1;
}

int CProcess::AutoRotateImage(int mode) {
    CStaticTime scope("CProcess::AutoRotateImage");
    if (!m_bImageLoaded || m_vecImages.empty()) return 0;
    // The first image alone decides the turn. The others get the same one so that the set stays
    // aligned, and the loop starts at 1 because image 0 was already handed to this call.
    const int turn = stepcall::AutoRotate(m_vecImages[0].imgSource, mode);
    if (turn > 0) {
        for (size_t i = 1; i < m_vecImages.size(); ++i)
            m_vecImages[i].imgSource.Rotate(nullptr, static_cast<unsigned long>(turn), 0);
    }
    return 1;
}

// Does the same as AutoRotateImage with the mode fixed at 3.
int CProcess::RotateImage() {
    CStaticTime scope("CProcess::RotateImage");
    if (!m_bImageLoaded || m_vecImages.empty()) return 0;
    const int turn = stepcall::AutoRotate(m_vecImages[0].imgSource, 3);
    if (turn > 0) {
        for (size_t i = 1; i < m_vecImages.size(); ++i)
            m_vecImages[i].imgSource.Rotate(nullptr, static_cast<unsigned long>(turn), 0);
    }
    return 1;
}

int CProcess::SpecialAutoCropImage() {
    if (!m_bImageLoaded || m_vecImages.empty()) return 0;
    // Decided once, before the loop replaces the first image, so that one cropper serves the whole
    // set.
    const bool light = LightBackground(m_vecImages[0].imgSource);
    for (auto& plus : m_vecImages) {
        CRawImage out;
        if (light)
            SpecialCropImage(plus.imgSource, out);
        else
            SpecialCropImageEx3(plus.imgSource, out);
        plus.imgSource = out;
    }
    return 1;
}

int CProcess::SpecialAutoCropImageEx() {
    if (!m_bImageLoaded || m_vecImages.empty()) return 0;
    for (auto& plus : m_vecImages) {
        CRawImage out;
        SpecialCropImageEx(plus.imgSource, out);
        plus.imgSource = out;
    }
    return 1;
}

// Kind 0 picks the cropper by background, kind 3 goes straight to SpecialCropImageEx3, and other
// kinds return 0 with the images unchanged.
int CProcess::SpecialAutoCropImageEx(int kind) {
    if (kind == 0) return SpecialAutoCropImage();
    if (kind != 3 || !m_bImageLoaded || m_vecImages.empty()) return 0;
    for (auto& plus : m_vecImages) {
        CRawImage out;
        SpecialCropImageEx3(plus.imgSource, out);
        plus.imgSource = out;
    }
    return 1;
}

// Finds the card border in the first image of light type 2 and applies that one geometry to all
// images, which therefore have to show the card at the same pixel position. Returns 1 for fewer
// than two images, 2 when no border is found, and 0 otherwise, including when there is no image of
// that light type.
int CProcess::CroppingImagePassportReader() {
    if (m_vecImages.size() < 2) return 1;
    CRawImagePlus* infrared = nullptr;
    for (auto& plus : m_vecImages) {
        if (plus.nLightType == 2) {
            infrared = &plus;
            break;
        }
    }
    if (!infrared) {
        // No border can be looked for: the images stay as they are.
        for (auto& plus : m_vecImages) plus.imgSource.m_nXDpi = plus.imgSource.m_nYDpi = 300;
        return 0;
    }
    const int xDpi = infrared->imgSource.m_nXDpi, yDpi = infrared->imgSource.m_nYDpi;
    SetExpandCardType(0, 0, 0);
    // Detection and the trial straightening work on a copy; the infrared image itself is changed
    // later, in the loop with the others.
    CRawImage copy(infrared->imgSource);
    bool perspective = false, second = false;
    Corners c = {{0, 0, 0, 0, 0, 0, 0, 0}};
    int direction = 0;
    float angle = 0;
    int* v = c.v;
    if (DetectCardBorderEx(copy.m_lpRows, copy.m_nWidth, copy.m_nHeight, copy.m_nBitCount, perspective, second, v[0],
                           v[1], v[2], v[3], v[4], v[5], v[6], v[7], true, 0.5f, direction, angle, false) < 1)
        return 2;
    Widen(c, copy.m_nWidth, copy.m_nHeight);

    int outWidth = 0, outHeight = 0;
    bool straighten = false;
    tagRECT rect = {0, 0, 0, 0};
    if (perspective) {
        // The output size is the mean of opposite sides: a top of 1000 and a bottom of 1011 give a
        // width of 1005.
        const int64_t across = static_cast<int64_t>(Side(v[0], v[1], v[2], v[3])) + Side(v[4], v[5], v[6], v[7]);
        const int64_t down = static_cast<int64_t>(Side(v[0], v[1], v[4], v[5])) + Side(v[2], v[3], v[6], v[7]);
        outWidth = ClampToInt(static_cast<int64_t>(across * 0.5));
        outHeight = ClampToInt(static_cast<int64_t>(down * 0.5));
    } else {
        if (fabsf(angle) > 0.017f && !second) {
            copy.RotateSmallAngle(nullptr, -angle, true);
            bool p2 = false, s2 = false;
            // The second pass writes its angle here because the loop still needs the first one to
            // turn each image by the same amount.
            float unusedAngle = 0;
            DetectCardBorderEx(copy.m_lpRows, copy.m_nWidth, copy.m_nHeight, copy.m_nBitCount, p2, s2, v[0], v[1],
                               v[2], v[3], v[4], v[5], v[6], v[7], true, 0.5f, direction, unusedAngle, true);
            Widen(c, copy.m_nWidth, copy.m_nHeight);
            straighten = true;
        }
        // Each side of the upright rectangle is the midpoint of the two corners on that side.
        rect = {HalfSum(v[0], v[4]), HalfSum(v[1], v[3]), HalfSum(v[2], v[6]), HalfSum(v[5], v[7])};
    }

    for (auto& plus : m_vecImages) {
        CRawImage& source = plus.imgSource;
        if (perspective) {
            // Passing the corners in turned order makes the warp do the quarter turns as well. For
            // directions 1 and 3 the output sides swap, so 1000 by 630 becomes 630 by 1000.
            switch (direction) {
                case 0:
                    source.PerspectiveTransform(nullptr, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], outWidth,
                                                outHeight);
                    break;
                case 1:
                    source.PerspectiveTransform(nullptr, v[4], v[5], v[0], v[1], v[6], v[7], v[2], v[3], outHeight,
                                                outWidth);
                    break;
                case 2:
                    source.PerspectiveTransform(nullptr, v[6], v[7], v[4], v[5], v[2], v[3], v[0], v[1], outWidth,
                                                outHeight);
                    break;
                case 3:
                    source.PerspectiveTransform(nullptr, v[2], v[3], v[6], v[7], v[0], v[1], v[4], v[5], outHeight,
                                                outWidth);
                    break;
                default:
                    break;
            }
        } else {
            // The order matters: the rectangle was measured after straightening and before any
            // quarter turn, so the crop has to come between the two.
            CRawImage turned(source);
            if (straighten) turned.RotateSmallAngle(nullptr, -angle, true);
            turned.Crop(nullptr, rect);
            if (direction >= 1 && direction <= 3) turned.Rotate(nullptr, static_cast<unsigned long>(direction), 0);
            source = turned;
        }
        source.m_nXDpi = xDpi;
        source.m_nYDpi = yDpi;
    }
    return 0;
}

}  // namespace libPelvarodinex
