// The image-processing facade and the corner finder's shared steps: fuzzed
// frames (size, bit count, exactly height x line bytes of data) through
// IPLoadImageData, fuzzed setters, every wired getter (crop regions at
// fuzzed indexes, the sharpness of fuzzed regions with fuzzed measures),
// and the plane geometry and projective solve on fuzzed points within
// +/- 16,000; then the scanner, scan and photo entries with fuzzed row
// tables and buffers.
#include <stddef.h>
#include <stdint.h>

#include <cmath>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "CallerBuffers.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"

namespace {

// Rounds a row up to whole groups of four bytes. A width of 9 gives 4 bytes at 1 bit, 12 at 8
// bits, 20 at 16 bits and 28 at 24 bits; a bit count of 0 is sized as if it were 8. The width is
// widened to 64 bits first, so the products can't overflow an int.
int LineBytes(int width, int bits) {
    const int64_t w = width;
    if (bits == 1) return static_cast<int>((w + 31) / 32 * 4);
    if (bits == 24) return static_cast<int>((3 * w + 3) / 4 * 4);
    return static_cast<int>((w * (bits > 0 ? bits : 8) / 8 + 3) / 4 * 4);
}

// With coordinates within 16,000 of zero, a difference reaches at most 32,000 and a sum of two
// products of differences at most 2,048,000,000, which still fits a 32-bit int. The braces fix the
// order of the draws: x first, then y.
tagPOINT Point(FuzzedDataProvider& in) {
    return tagPOINT{in.ConsumeIntegralInRange<int32_t>(-16000, 16000), in.ConsumeIntegralInRange<int32_t>(-16000, 16000)};
}

// Sizes of zero or below leave the buffer empty, so the load sees a null pointer together with the
// bad size. The unsupported bit counts still get a full buffer, which makes the bit count the one
// reason to refuse them.
void Frame(FuzzedDataProvider& in) {
    static const int kBits[] = {1, 8, 24, 16, 32, 0};
    const int bits = kBits[in.ConsumeIntegralInRange<int>(0, 5)];
    const int width = in.ConsumeIntegralInRange<int>(-2, 300);
    const int height = in.ConsumeIntegralInRange<int>(-2, 200);
    std::vector<unsigned char> buffer;
    if (width > 0 && height > 0) {
        buffer.resize(static_cast<size_t>(LineBytes(width, bits)) * static_cast<size_t>(height));
        const std::vector<uint8_t> pattern = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, 64));
        pxfuzz::FillWithPattern(buffer, pattern);
    }
    const int loaded = IPLoadImageData(buffer.empty() ? nullptr : buffer.data(), width, height, bits);
    if (loaded != 0 && loaded != 1) __builtin_trap();
    // Checked in one direction: a load that reports success must have had positive sizes and 1, 8
    // or 24 bits. Refusing a usable frame does not trap.
    if (loaded && (width <= 0 || height <= 0 || (bits != 1 && bits != 8 && bits != 24))) __builtin_trap();
}

// Most values span their whole type, so extremes, negative sizes and non-finite floats can all be
// stored before the getters run. The mode and the platform are drawn from short ranges instead,
// because a full-range draw would almost never land on a small value.
void Setters(FuzzedDataProvider& in) {
    IPSetROI(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>());
    IPSetMinRegionInfo(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeFloatingPoint<double>());
    IPSetDetectSideLineMethod(in.ConsumeIntegral<int>());
    IPIsDetectRegionValid(in.ConsumeBool());
    IPIsDetect180Rotate(in.ConsumeBool());
    IPSetIDCardType(in.ConsumeIntegral<int>());
    const int mode = in.ConsumeIntegralInRange<int>(-2, 12);
    const int answer = IPSetVideoStreamDetectSideLineMethod(mode);
    if (answer != 0 && answer != -1) __builtin_trap();
    IPSetPixClear(in.ConsumeIntegral<int>());
    IPSetCardScale(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>());
    IPSetBCRatio(in.ConsumeFloatingPoint<float>());
    IPSetTiltCorrectionInfo(in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>(), in.ConsumeIntegral<int>(),
                            in.ConsumeIntegral<int>());
    IPSetExpandCardType(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>());
    IPSetCardOrBCPlatform(in.ConsumeIntegralInRange<int>(-1, 3));
    CImageProcess::SetSubKernalTypeVS(in.ConsumeIntegral<int>());
    CImageProcess::SetSubKernalTypeTY(in.ConsumeIntegral<int>());
    CImageProcess::SetSubKernalTypeCloud(in.ConsumeIntegral<int>());
    CImageProcess::JudgeInputImg(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>());
}

// Fills the facade's result lists directly, so the getters can be exercised without a crop having
// run. The lists are overwritten on each call, and the position list has to be empty again once it
// has been handed out.
void Getters(FuzzedDataProvider& in) {
    CImageProcess& facade = m_gImageProcess;
    // Lists that the crop operations would leave, of fuzzed lengths.
    const size_t rects = in.ConsumeIntegralInRange<size_t>(0, 4);
    facade.m_vecCropRect.assign(rects, tagRECT{1, 2, 3, 4});
    // The kind list may be shorter than the rectangle list: with 3 rectangles it can hold 1 kind,
    // leaving indexes 1 and 2 with a rectangle but no kind.
    facade.m_vecCropKind.assign(in.ConsumeBool() ? rects : rects / 2, 1);
    facade.m_vecCropAngle.assign(rects, 0.5f);
    facade.m_vecCropPos.assign(in.ConsumeIntegralInRange<size_t>(0, 20), 7);
    facade.m_vecDrawCorners.assign(in.ConsumeIntegralInRange<size_t>(0, 5), tagPOINT{3, 4});
    int v[16] = {};
    float f = 0;
    bool b = false;
    for (int k = 0; k < 3; ++k) {
        // The narrow range keeps hits frequent. There are at most 4 rectangles, so -1, 4 and 5 are
        // out of range whatever the list length.
        const int index = in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange<int>(-1, 5);
        const int r = IPGetCropRegion(index, v[0], v[1], v[2], v[3], v[4], f);
        // Here 0 means success, which is allowed only for an index inside the rectangle list. The
        // sign is tested before the cast, since a negative index would turn into a huge unsigned
        // value.
        if (r == 0 && (index < 0 || static_cast<size_t>(index) >= rects)) __builtin_trap();
    }
    IPGetConfirmPhotoInfo(v[0], v[1], v[2], v[3], v[4], f);
    std::vector<int> positions;
    const int handed = IPGetCropPos(positions);
    // The list was given 0 to 20 entries, yet a successful call may hand over only 9 or 18. The
    // check after it requires the facade's own list to be empty whether or not anything was handed
    // over.
    if (handed && positions.size() != 9 && positions.size() != 18) __builtin_trap();
    if (!facade.m_vecCropPos.empty()) __builtin_trap();
    IPGetDrawCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    IPGetPTFourCorners(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    IPGetConfirmRegion(v[0], v[1], v[2], v[3]);
    IPIsRotateConfirmRegion(&b);
    IPGetBCDirect();
    GetDlCropPos(v);
    // The second half of v serves as a separate eight-value output, so the two calls don't write
    // over each other.
    GetObjDetCropPos(v + 8);
    CRawImage out;
    IPGetPerspectiveImgData(out, v[0], v[1], v[2]);
    std::vector<CRawImage> images;
    IPGetPTImgResult(images);
    // One to four regions, each a whole measure of the frame.
    const int regions = in.ConsumeIntegralInRange<int>(1, 4);
    // Once the input is used up the provider returns the lowest value of each range, so further
    // rounds would measure the same region again; the loop stops there.
    for (int k = 0; k < regions && in.remaining_bytes() > 0; ++k) {
        if (in.ConsumeBool())
            IPSetGradientRegion(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(),
                                in.ConsumeIntegral<int>());
        else
            IPSetGradientRegion(in.ConsumeIntegralInRange<int>(-20, 320), in.ConsumeIntegralInRange<int>(-20, 220),
                                in.ConsumeIntegralInRange<int>(-20, 320), in.ConsumeIntegralInRange<int>(-20, 220));
        IPGetRegionGradientEx(in.ConsumeIntegralInRange<int>(-1, 6));
    }
    // Runs for about one input in sixteen, and also whenever the input is used up, because the
    // draw then yields 0. Whatever follows in the same run, a second frame or the second pass of
    // getters, then starts from the reset state.
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) IPResetInit();
}

void Geometry(FuzzedDataProvider& in) {
    CConfirmIDCardCorners finder;
    const tagPOINT a = Point(in), b = Point(in), c = Point(in), d = Point(in);
    CConfirmIDCardCorners::pxgetDistance(a, b);
    CConfirmIDCardCorners::pxgetDistancePoint2Line(a, b, c);
    CConfirmIDCardCorners::GetLine2LineAngle(a, b, c, d);
    tagPOINT cross = CConfirmIDCardCorners::GetCrossPoint(a, b, c, d);
    // The image size must be set before the point is checked, as the result has to lie within 0 to
    // width - 1 and 0 to height - 1. At a size of 1 by 1 that leaves only the point 0, 0.
    finder.m_nImgWidth = in.ConsumeIntegralInRange<int>(1, 4000);
    finder.m_nImgHeight = in.ConsumeIntegralInRange<int>(1, 4000);
    finder.CheckPointValid(cross);
    if (cross.x < 0 || cross.y < 0 || cross.x >= finder.m_nImgWidth || cross.y >= finder.m_nImgHeight) __builtin_trap();
    CConfirmIDCardCorners::PtInRect(Point(in), a, b, c, d);
    FOUR_LIINES quad{};
    // The corners are taken in the order drawn, so the quadrilateral may cross itself or collapse
    // to a line.
    quad.corners.points[0] = a, quad.corners.points[1] = b, quad.corners.points[2] = c, quad.corners.points[3] = d;
    std::vector<tagRECT> boxes(in.ConsumeIntegralInRange<size_t>(0, 6));
    // Each side comes from a separate draw, so left may exceed right and top may exceed bottom.
    for (tagRECT& r : boxes) r = tagRECT{Point(in).x, Point(in).y, Point(in).x, Point(in).y};
    std::vector<tagPOINT> centres;
    CConfirmIDCardCorners::RECT2XYPoint(boxes, centres);
    if (CConfirmIDCardCorners::GetNumOfInRect(quad, centres) > static_cast<int>(centres.size())) __builtin_trap();

    double src[4][2], dst[4][2];
    for (int i = 0; i < 4; ++i) {
        const tagPOINT s = Point(in), t = Point(in);
        src[i][0] = s.x, src[i][1] = s.y, dst[i][0] = t.x, dst[i][1] = t.y;
    }
    // The transforms below run even when the solve fails, so the matrix needs defined values from
    // the start. A solve that returns 0 must leave exactly 1.0 in the last element.
    double M[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (CConfirmIDCardCorners::pxgetPerspectiveTransformEx(src, dst, M) == 0 && M[2][2] != 1.0) __builtin_trap();
    for (int k = 0; k < 4; ++k) {
        const tagPOINT p = Point(in);
        float u = 0, v = 0;
        if (CConfirmIDCardCorners::transformPoint(p.x, p.y, u, v, M) && (!std::isfinite(u) || !std::isfinite(v)))
            __builtin_trap();
        // Feeds the mapped point back with the same variables as input and output, so the call
        // must cope with its results aliasing its arguments. A true result promises two finite
        // coordinates.
        if (CConfirmIDCardCorners::RevetransformPoint(u, v, u, v, M) && (!std::isfinite(u) || !std::isfinite(v)))
            __builtin_trap();
    }
}

// The scanner entries with fuzzed row tables: a missing row, odd sizes and
// bit counts; pages stay small (the detector's own target goes deep).
void ScannerRows(FuzzedDataProvider& in) {
    static const int kBits[] = {1, 8, 24, 16, 0};
    const int bits = kBits[in.ConsumeIntegralInRange<int>(0, 4)];
    const int width = in.ConsumeIntegralInRange<int>(-2, 900);
    const int height = in.ConsumeIntegralInRange<int>(-2, 650);
    // Rows are packed to whole bytes here, without the four-byte padding of LineBytes: 9 pixels at
    // 24 bits take 27 bytes rather than 28.
    const size_t line = width > 0 ? (static_cast<size_t>(width) * (bits > 0 ? bits : 8) + 7) / 8 : 0;
    std::vector<unsigned char> bytes(height > 0 ? line * static_cast<size_t>(height) : 0, in.ConsumeIntegral<uint8_t>());
    std::vector<unsigned char*> rows;
    for (int y = 0; y < height; ++y) rows.push_back(bytes.data() + line * static_cast<size_t>(y));
    // Only the table entry is cleared; the pixel block keeps its full size, so the same bytes can
    // still be passed as one buffer further down.
    if (!rows.empty() && in.ConsumeBool()) rows[in.ConsumeIntegralInRange<size_t>(0, rows.size() - 1)] = nullptr;
    unsigned char** table = rows.empty() ? nullptr : rows.data();
    IPSetDeviceAttribute(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>());
    if (in.ConsumeBool()) IPLoadImageDataBackGround(table, width, height, bits);
    bool quad = false, typed = false;
    int c[8] = {};
    // Only small pages reach the detector here, so it answers at once.
    if (width < 800 || height < 600)
        IPDetectCardBorderEx(table, width, height, bits, quad, typed, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
                             in.ConsumeBool(), in.ConsumeFloatingPoint<float>(), in.ConsumeBool());
    // Asked for even when the page was too large for the detector call above, so the getter must
    // also work with no detection before it.
    int direction = 0;
    float angle = 0;
    IPGetProdDirectAngle(direction, angle);
    // The scan auto-crop (every kind, valid or not) on the same table, and
    // the photo confirmation on the same bytes read as one buffer.
    if (width <= 400 && height <= 300) {
        // The starting value can never equal a list size, so a success that leaves the count
        // unwritten traps as well.
        int count = -5;
        bool horizontal = false;
        const int kind = in.ConsumeIntegralInRange<int>(-1, 9);
        const int found = IPAutoCropImage(table, width, height, bits, kind, count, horizontal);
        if (found && count != static_cast<int>(m_gImageProcess.m_vecCropRect.size())) __builtin_trap();
        IPSetDetectSideLineMethod(in.ConsumeBool() ? 3 : 0);
        const size_t need = width > 0 && height > 0 ? static_cast<size_t>(LineBytes(width, bits)) * height : 0;
        // The buffer entry is given padded rows, while the block was sized for packed ones. At 24
        // bits and 2 rows, a width of 9 needs 56 bytes but has 54 and is skipped; a width of 8
        // needs 48, has 48 and runs. Bad sizes need 0 bytes and go through with a null pointer.
        if (need <= bytes.size()) IPConfirmPhotoSide(bytes.empty() ? nullptr : bytes.data(), width, height, bits);
    }
}

}  // namespace

// The facade's state is global and outlives a call, so it is reset first; otherwise a finding
// would depend on the inputs run before it. The getters run twice, the second time possibly over a
// new frame but with the same settings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    ImageProcessResetState();
    Frame(in);
    Setters(in);
    Getters(in);
    if (in.ConsumeBool()) Frame(in);
    Getters(in);
    Geometry(in);
    ScannerRows(in);
    return 0;
}
