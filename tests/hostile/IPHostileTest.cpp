// The image-processing interface called the way a careless app calls it:
// null buffers, empty and negative sizes, bit counts it does not take,
// buffers exactly as large as claimed, getters before anything ran, calls
// repeated. One row per export and case; each answers its documented code.
#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "HostileBuffers.h"
#include "crop/CropTesting.h"
#include "crop/IP.h"
#include "image/core/RawImage.h"

namespace {

using hostile::Consecutive;
using hostile::Row;
using hostile::RowTable;

// The corners start at 7 so that a row can tell what a getter did with them: 0 means it wrote a
// cleared value, 7 means it left the argument alone.
struct Corners {
    int v[8] = {7, 7, 7, 7, 7, 7, 7, 7};
};

// The eight corner references of the corner getters.
template <typename F>
int WithCorners(F f) {
    // The corners live for this one call and are then dropped, so rows that use this helper
    // compare the returned code alone. Rows that also check the values build their own Corners.
    Corners c;
    return f(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], c.v[6], c.v[7]);
}

// Rows keep the result in a local variable and pass its address, so the image outlives the call.
// Those rows turn on sizes, targets and null arguments, not on what the picture shows.
CRawImage Blank(int width, int height, int bitCount = 8) {
    CRawImage image;
    image.Init(width, height, bitCount, 300);
    return image;
}

// Loads an exactly sized 8-bit frame as the current frame.
int LoadFrame(int width, int height) {
    // The frame buffer is destroyed on return. When a row goes on to ask about the loaded frame,
    // the caller's memory no longer exists.
    std::vector<unsigned char> frame = Consecutive(width, height, 8);
    return IPLoadImageData(frame.data(), width, height, 8);
}

// Takes the buffer and the claimed sizes separately, so a row can hand over a real 8 x 8 buffer
// and claim a width of -8 or a depth of 16 for it.
int LoadFrame(std::vector<unsigned char> frame, int width, int height, int bitCount) {
    return IPLoadImageData(frame.data(), width, height, bitCount);
}

int HCP(unsigned char* buffer, int width, int height, int bitCount) {
    return WithCorners([&](int& a, int& b, int& c, int& d, int& e, int& f, int& g, int& h) {
        return IPHCPCloud(buffer, width, height, bitCount, 0, a, b, c, d, e, f, g, h);
    });
}
// The tall flag and the angle are outputs the export needs somewhere to put; their values are not
// checked.
int BC(unsigned char* buffer, int width, int height, int bitCount) {
    bool tall = false;
    float angle = 0;
    return WithCorners([&](int& a, int& b, int& c, int& d, int& e, int& f, int& g, int& h) {
        return IPBCCloud(buffer, width, height, bitCount, 0, tall, angle, a, b, c, d, e, f, g, h);
    });
}
int VAT(unsigned char* buffer, int width, int height, int bitCount) {
    return WithCorners([&](int& a, int& b, int& c, int& d, int& e, int& f, int& g, int& h) {
        return IPVATCloud(buffer, width, height, bitCount, 0, a, b, c, d, e, f, g, h);
    });
}
int Border(unsigned char** rows, int width, int height, int bitCount) {
    bool quad = true, typed = true;
    return WithCorners([&](int& a, int& b, int& c, int& d, int& e, int& f, int& g, int& h) {
        return IPDetectCardBorderEx(rows, width, height, bitCount, quad, typed, a, b, c, d, e, f, g, h, false, 1.0f,
                                    false);
    });
}
int AutoCrop(unsigned char** rows, int width, int height, int bitCount) {
    // Starts at -7, a count no crop could report. If the call answers 0 and the count has changed,
    // the row gets 9999; a nonzero answer is passed through and fails by itself against the
    // expected 0.
    int count = -7;
    bool horizontal = false;
    const int answer = IPAutoCropImage(rows, width, height, bitCount, 0, count, horizontal);
    // A refused call leaves the count as it was.
    return answer == 0 && count != -7 ? 9999 : answer;
}
int StillCrop(CRawImage* image, int type, int width, int height) {
    std::vector<CRawImage> crops;
    return IPPTFindFourCorners(crops, image, type, width, height);
}
// The argument that StillCrop takes as a type is fixed at 99 here. The rows using this helper are
// refused for the image or the target width, both with -101.
int StillCropModel(CRawImage* image, int width, int height) {
    std::vector<CRawImage> crops;
    return IPPTFindFourCornersDLModel(crops, image, 99, width, height);
}
// The first argument is null in this helper and in the three after it. Rows that expect -101
// therefore also show that a bad image or target is answered ahead of the null first argument.
int EightCorners(CRawImage* image, int width, int height) {
    std::vector<CRawImage> crops;
    return IPPTFindEightCornersDL(nullptr, crops, image, 0, width, height, 0, 0, 0, nullptr);
}
int FourPointCorners(CRawImage* image, int width, int height) {
    std::vector<CRawImage> crops;
    return IPPTFindFourPointCornersDL(nullptr, crops, image, 0, width, height, 0, 0, 0, nullptr);
}
int ObjDet(CRawImage* image, int type, int width, int height) {
    std::vector<CRawImage> crops;
    return IPPTFindFourCornersObjDet(nullptr, crops, image, type, width, height);
}
int Segmentation(CRawImage* image, int width, int height) {
    std::vector<CRawImage> crops;
    return IPPTFindFourCornersDL(nullptr, crops, image, 0, width, height);
}
int SideLine(unsigned char* buffer, int width, int height, int bitCount) {
    float a = 0, b = 0, c = 0, d = 0;
    return IPConfirmSideLine(buffer, width, height, bitCount, a, b, c, d);
}
int SideByID(unsigned char* buffer, int width, int height, int bitCount) {
    float angle = 0;
    return IPConfirmSideByID(buffer, width, height, bitCount, angle);
}
int TextDirect(unsigned char* buffer, int width, int height, int bitCount, int kind) {
    // Starts at 5 so that an untouched direction is caught: 5 left over gives 9999, whatever the
    // call answered.
    int direction = 5;
    const int answer = IPJudgeTextDirect(buffer, width, height, bitCount, kind, direction);
    return direction == 0 ? answer : 9999;  // the direction is always written
}
int Skew(unsigned char** rows, int width, int height, int bitCount) {
    float angle = 3.0f;
    return IPSkewImage(rows, width, height, bitCount, angle, 6);
}
// The six outputs start at 7 and must all still be 7, so a refused index has to leave the caller's
// values alone. IPGetConfirmRegion is held to the opposite rule and must write zeros.
int CropRegion(int index) {
    int l = 7, t = 7, r = 7, b = 7, k = 7;
    float a = 7;
    const int answer = IPGetCropRegion(index, l, t, r, b, k, a);
    return l == 7 && t == 7 && r == 7 && b == 7 && k == 7 && a == 7 ? answer : 9999;
}
// The sixteen outputs are not looked at; the row compares the returned code.
int GetSideLine() {
    int v[16];
    return IPGetSideLine(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14],
                         v[15]);
}

// Builds the rows without calling an export; the calls happen later in RunTable. By then this
// function's locals are gone, so a row may capture by value or create what it needs, but must not
// hold a reference to anything declared here.
std::vector<Row> Table() {
    std::vector<Row> t;
    auto add = [&t](const std::string& call, std::function<int()> run, int expected, int times = 1) {
        t.push_back(Row{call, std::move(run), expected, times});
    };

    // Configuration: the Part's 0 whatever the value, twice over.
    add("IPSetKernalDirectory(null)", [] { return IPSetKernalDirectory(nullptr); }, 0, 2);
    add("IPSetCardOrBCPlatform(-5)", [] { return IPSetCardOrBCPlatform(-5); }, 0, 2);
    // Returns a literal 0, so this row shows no more than that the call comes back, twice in a
    // row, with nothing loaded.
    add("IPResetInit before anything loaded, twice", [] { IPResetInit(); return 0; }, 0, 2);

    // Frame input: 1 loaded, 0 refused.
    add("IPLoadImageData(null)", [] { return IPLoadImageData(nullptr, 8, 8, 8); }, 0);
    // The buffer is a real 64 bytes in this and the next rows, so the refusal has to come from the
    // claimed size or depth.
    add("IPLoadImageData width 0", [] { return LoadFrame(Consecutive(8, 8, 8), 0, 8, 8); }, 0);
    add("IPLoadImageData width -8", [] { return LoadFrame(Consecutive(8, 8, 8), -8, 8, 8); }, 0);
    add("IPLoadImageData height -1", [] { return LoadFrame(Consecutive(8, 8, 8), 8, -1, 8); }, 0);
    // One line of INT_MAX pixels at 24 bits is about 51.5 billion bits, far beyond int. The row
    // asks for a plain refusal where an int product of the sizes would overflow.
    add("IPLoadImageData huge sizes", [] { return LoadFrame(Consecutive(8, 8, 8), INT_MAX, INT_MAX, 24); }, 0);
    // Depths outside the 1, 8 and 24 that the exact rows below load successfully. The value is
    // captured by copy because the loop ends before the row runs.
    for (int bits : {0, -8, 4, 16, 32})
        add("IPLoadImageData bit count " + std::to_string(bits),
            [bits] { return LoadFrame(Consecutive(8, 8, 8), 8, 8, bits); }, 0);
    // Lines are padded to four bytes: 5 pixels take 8 bytes at 8 bits and 16 at 24 bits, and 33
    // pixels take 8 at 1 bit. The three buffers are thus 24, 48 and 16 bytes, and a loader that
    // reads further leaves them.
    add("IPLoadImageData exact 8-bit 5x3", [] { return LoadFrame(Consecutive(5, 3, 8), 5, 3, 8); }, 1, 2);
    add("IPLoadImageData exact 24-bit 5x3", [] { return LoadFrame(Consecutive(5, 3, 24), 5, 3, 24); }, 1);
    add("IPLoadImageData exact 1-bit 33x2", [] { return LoadFrame(Consecutive(33, 2, 1), 33, 2, 1); }, 1);

    // Video-stream side lines before a frame, after a refused frame, and on
    // caller buffers they cannot use.
    add("IPSetROI inverted", [] { return IPSetROI(100, 100, -5, -5); }, 0);
    add("IPSetMinRegionInfo negative", [] { return IPSetMinRegionInfo(-1, -1, -1.0); }, 0);
    add("IPSetDetectSideLineMethod(INT_MIN)", [] { return IPSetDetectSideLineMethod(INT_MIN); }, 0);
    add("IPIsDetectRegionValid", [] { return IPIsDetectRegionValid(true); }, 0, 2);
    add("IPIsDetect180Rotate", [] { return IPIsDetect180Rotate(true); }, 0, 2);
    add("IPIsRotateConfirmRegion(null)", [] { return IPIsRotateConfirmRegion(nullptr); }, 0);
    add("IPSetIDCardType(-1)", [] { return IPSetIDCardType(-1); }, 0);
    add("IPConfirmSideLineEx without frame", [] { float a = 0; return IPConfirmSideLineEx(1, a); }, 0, 2);
    // A depth of 16 over 8-bit data is refused, and the next call must then answer as if no frame
    // had been given.
    add("IPConfirmSideLineEx after a refused frame",
        [] { LoadFrame(Consecutive(64, 48, 8), 64, 48, 16); float a = 0; return IPConfirmSideLineEx(0, a); }, 0);
    add("IPConfirmSideLine(null)", [] { return SideLine(nullptr, 64, 48, 8); }, 0);
    add("IPConfirmSideLine width 0", [] { auto b = Consecutive(64, 48, 8); return SideLine(b.data(), 0, 48, 8); }, 0);
    add("IPConfirmSideLine height -48",
        [] { auto b = Consecutive(64, 48, 8); return SideLine(b.data(), 64, -48, 8); }, 0);
    // A 1-bit picture can be loaded as a frame, as shown above, but the side-line call gives 0 for
    // one in a caller buffer.
    add("IPConfirmSideLine 1-bit buffer", [] { auto b = Consecutive(64, 48, 1); return SideLine(b.data(), 64, 48, 1); },
        0);
    add("IPConfirmSideLine bit count 16",
        [] { auto b = Consecutive(64, 48, 24); return SideLine(b.data(), 64, 48, 16); }, 0);
    // The call is well formed, yet a uniform picture also answers 0. What counts is the reading:
    // 66 pixels at 24 bits pad from 198 to 200 bytes, so 50 lines are exactly 10000 bytes. The
    // region is set inside the row because a reset comes before it.
    add("IPConfirmSideLine exact blank 24-bit 66x50",
        [] { IPSetROI(4, 4, 60, 44); auto b = Consecutive(66, 50, 24); return SideLine(b.data(), 66, 50, 24); }, 0, 2);
    add("IPConfirmSideByID(null)", [] { return SideByID(nullptr, 100, 60, 8); }, 0);
    add("IPConfirmSideByID width -1", [] { auto b = Consecutive(100, 60, 8); return SideByID(b.data(), -1, 60, 8); },
        0);
    add("IPConfirmSideByID 1-bit buffer", [] { auto b = Consecutive(100, 60, 1); return SideByID(b.data(), 100, 60, 1); },
        0);
    // 101 pixels pad to 104 bytes, so the buffer is 104 x 61 = 6344 bytes, and the odd width shows
    // up any confusion between width and line length.
    add("IPConfirmSideByID exact blank 8-bit 101x61",
        [] { IPSetROI(2, 2, 99, 59); auto b = Consecutive(101, 61, 8); return SideByID(b.data(), 101, 61, 8); }, 0, 2);
    // The outputs start at 7 and must come back as 0, so the getter has to write them even when
    // nothing has been confirmed.
    add("IPGetConfirmRegion before anything", [] {
        int l = 7, t = 7, r = 7, b = 7;
        const int answer = IPGetConfirmRegion(l, t, r, b);
        return l == 0 && t == 0 && r == 0 && b == 0 ? answer : 9999;
    }, 0);
    add("IPGetSideLine without frame", [] { return GetSideLine(); }, 0, 2);
    // The smallest frame in the table: 3 pixels pad to 4 bytes, 8 bytes in two lines.
    add("IPGetSideLine on a blank tiny frame", [] { LoadFrame(3, 2); return GetSideLine(); }, 0);

    // Camera-frame corners.
    add("IPSetVideoStreamDetectSideLineMethod(-1)", [] { return IPSetVideoStreamDetectSideLineMethod(-1); }, -1);
    add("IPSetVideoStreamDetectSideLineMethod(INT_MAX)", [] { return IPSetVideoStreamDetectSideLineMethod(INT_MAX); },
        -1);
    // The results of the three setters are not used; the literal 0 shows that negative values do
    // not stop them from returning.
    add("IPSetPixClear, IPSetCardScale, IPSetBCRatio negative", [] {
        IPSetPixClear(-1);
        IPSetCardScale(-1, 0);
        IPSetBCRatio(-1.0f);
        return 0;
    }, 0);
    add("IPGetFourCorners without frame",
        [] { return WithCorners([](int& a, int& b, int& c, int& d, int& e, int& f, int& g, int& h) {
            return IPGetFourCorners(a, b, c, d, e, f, g, h); }); }, -101, 2);
    add("IPGetFourCornersRT without frame",
        [] { return WithCorners([](int& a, int& b, int& c, int& d, int& e, int& f, int& g, int& h) {
            return IPGetFourCornersRT(a, b, c, d, e, f, g, h); }); }, -101, 2);
    // The height of 0 makes the load fail, and the corner call must still answer -101, the code
    // for having no frame.
    add("IPGetFourCornersRT after a refused frame", [] {
        LoadFrame(Consecutive(64, 48, 8), 64, 0, 8);
        return WithCorners([](int& a, int& b, int& c, int& d, int& e, int& f, int& g, int& h) {
            return IPGetFourCornersRT(a, b, c, d, e, f, g, h); });
    }, -101);
    // The corners are created inside the row, so the second run starts from 7 again and proves for
    // itself that the call wrote zeros.
    add("IPGetDrawCorners before any call", [] {
        Corners c;
        const int answer = IPGetDrawCorners(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], c.v[6], c.v[7]);
        for (int v : c.v)
            if (v != 0) return 9999;
        return answer;
    }, 0, 2);
    add("IPGetBCDirect before any call", [] { return IPGetBCDirect(); }, 0);
    // With -144 the width and height are cleared to 0 but the bit count keeps its 7. Callers
    // cannot take the third value as set after a failure.
    add("IPGetPerspectiveImgData before any call", [] {
        CRawImage image;
        int w = 7, h = 7, bits = 7;
        const int answer = IPGetPerspectiveImgData(image, w, h, bits);
        return w == 0 && h == 0 && bits == 7 ? answer : 9999;
    }, -144, 2);

    // Still images and single documents.
    add("IPPTFindFourCorners(null image)", [] { return StillCrop(nullptr, 0, 896, 569); }, -101);
    add("IPPTFindFourCorners empty image", [] { CRawImage e; return StillCrop(&e, 0, 896, 569); }, -101);
    add("IPPTFindFourCorners target width 0", [] { CRawImage i = Blank(200, 200); return StillCrop(&i, 0, 0, 569); },
        -101);
    add("IPPTFindFourCorners target height -1",
        [] { CRawImage i = Blank(200, 200); return StillCrop(&i, 0, 896, -1); }, -101);
    // The pointer and the target are fine here, so the answer is about the picture's own size. The
    // same -140 comes back below for 0x0, 120x90 and 399x2000.
    add("IPPTFindFourCorners 150x250", [] { CRawImage i = Blank(150, 250); return StillCrop(&i, 1, 896, 569); }, -140);
    add("IPPTFindFourCornersDLModel(null image)", [] { return StillCropModel(nullptr, 896, 569); }, -101);
    add("IPPTFindFourCornersDLModel target width -1",
        [] { CRawImage i = Blank(200, 200); return StillCropModel(&i, -1, 569); }, -101);
    // Answers 0 without touching its arguments, where IPGetDrawCorners answers 0 and clears them.
    // The check for 7 holds that difference in place.
    add("IPGetPTFourCorners", [] {
        Corners c;
        const int answer = IPGetPTFourCorners(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], c.v[6], c.v[7]);
        for (int v : c.v)
            if (v != 7) return 9999;
        return answer;
    }, 0, 2);
    add("IPGetPTImgResult", [] { std::vector<CRawImage> crops; return IPGetPTImgResult(crops); }, 1, 2);
    // The vector begins with one element and must still have one, so with no crop made the call
    // neither empties nor extends the caller's list. The element's value is not compared.
    add("IPGetCropPos before any crop", [] {
        std::vector<int> positions{5};
        const int answer = IPGetCropPos(positions);
        return positions.size() == 1 ? answer : 9999;
    }, 0, 2);
    // A null buffer or an unsupported depth gives -1, while a zero or negative size over a real
    // buffer gives -140.
    add("IPHCPCloud(null)", [] { return HCP(nullptr, 200, 200, 8); }, -1);
    add("IPHCPCloud 0x0", [] { auto b = Consecutive(200, 200, 8); return HCP(b.data(), 0, 0, 8); }, -140);
    add("IPHCPCloud width -200", [] { auto b = Consecutive(200, 200, 8); return HCP(b.data(), -200, 200, 8); }, -140);
    // The buffer is sized for 24 bits, so it is larger than the 16-bit claim needs and the row
    // turns on the depth alone.
    add("IPHCPCloud bit count 16", [] { auto b = Consecutive(200, 200, 24); return HCP(b.data(), 200, 200, 16); }, -1);
    add("IPBCCloud(null)", [] { return BC(nullptr, 200, 200, 24); }, -1);
    add("IPBCCloud 120x90", [] { auto b = Consecutive(120, 90, 8); return BC(b.data(), 120, 90, 8); }, -140);
    add("IPBCCloud bit count 0", [] { auto b = Consecutive(200, 200, 8); return BC(b.data(), 200, 200, 0); }, -1);
    add("IPVATCloud(null)", [] { return VAT(nullptr, 400, 400, 8); }, -1);
    // One pixel narrower than the 400 used by the neighbouring rows. A height of 2000 does not
    // make up for it.
    add("IPVATCloud 399x2000", [] { auto b = Consecutive(399, 2000, 8); return VAT(b.data(), 399, 2000, 8); }, -140);
    add("IPVATCloud height -400", [] { auto b = Consecutive(400, 400, 8); return VAT(b.data(), 400, -400, 8); }, -140);
    // IPVATCloud has its own code, -2, for a depth it does not take; IPHCPCloud and IPBCCloud
    // answer -1 for that.
    add("IPVATCloud bit count 16", [] { auto b = Consecutive(400, 400, 24); return VAT(b.data(), 400, 400, 16); }, -2);

    // Model and object-locator crops: no plug-in, no directory.
    add("IPPTFindFourCornersDL(null image)", [] { return Segmentation(nullptr, 896, 569); }, -101);
    // With a usable image and target the null directory is reached and gives -100. With a null
    // image, as in the row before, -101 comes first.
    add("IPPTFindFourCornersDL(null directory)",
        [] { CRawImage i = Blank(200, 200); return Segmentation(&i, 896, 569); }, -100, 2);
    add("IPPTFindEightCornersDL(null image)", [] { return EightCorners(nullptr, 896, 569); }, -101);
    add("IPPTFindEightCornersDL target height 0",
        [] { CRawImage i = Blank(200, 200); return EightCorners(&i, 896, 0); }, -101);
    add("IPPTFindFourPointCornersDL(null image)", [] { return FourPointCorners(nullptr, 896, 569); }, -101);
    add("IPPTFindFourPointCornersDL target width -1",
        [] { CRawImage i = Blank(200, 200); return FourPointCorners(&i, -1, 569); }, -101);
    add("IPPTFindFourCornersObjDet(null image)", [] { return ObjDet(nullptr, 2, 896, 569); }, -101);
    add("IPPTFindFourCornersObjDet type 4, null directory",
        [] { CRawImage i = Blank(200, 200); return ObjDet(&i, 4, 896, 569); }, -100, 2);
    // Called directly because this export takes no list of crops for a helper to supply.
    add("IPPTFindFourCornersObjDetPhone(null image)",
        [] { return IPPTFindFourCornersObjDetPhone(nullptr, nullptr, 2, 896, 569); }, -101);
    add("IPPTFindFourCornersObjDetPhone type 5, null directory", [] {
        CRawImage i = Blank(200, 200);
        return IPPTFindFourCornersObjDetPhone(nullptr, &i, 5, 896, 569);
    }, -100, 2);
    add("GetDlCropPos(null)", [] { return GetDlCropPos(nullptr); }, 0);
    add("GetObjDetCropPos(null)", [] { return GetObjDetCropPos(nullptr); }, 0);
    // The vector holds eight ints and no more, so a ninth write would leave the allocation.
    // Starting from 7 shows that all eight were written as 0.
    add("GetDlCropPos into exactly eight values", [] {
        std::vector<int> values(8, 7);
        const int answer = GetDlCropPos(values.data());
        for (int v : values)
            if (v != 0) return 9999;
        return answer;
    }, 0);
    add("GetObjDetCropPos into exactly eight values before any locate", [] {
        std::vector<int> values(8, 7);
        const int answer = GetObjDetCropPos(values.data());
        for (int v : values)
            if (v != 0) return 9999;
        return answer;
    }, 0);

    // Scan auto-crop, photo confirmation, scanner.
    add("IPAutoCropImage(null table)", [] { return AutoCrop(nullptr, 100, 100, 8); }, 0);
    add("IPAutoCropImage width 0", [] { RowTable r(100, 100, 8); return AutoCrop(r.table(), 0, 100, 8); }, 0);
    add("IPAutoCropImage height -100", [] { RowTable r(100, 100, 8); return AutoCrop(r.table(), 100, -100, 8); }, 0);
    // The null pointer sits in the middle, so looking at the first or last row alone would not
    // find it. The line's memory still belongs to the table's other list and is released as usual.
    // AutoCrop also requires that the count stays at -7.
    add("IPAutoCropImage a null row", [] {
        RowTable r(100, 100, 8);
        r.rows[50] = nullptr;
        return AutoCrop(r.table(), 100, 100, 8);
    }, 0);
    add("IPAutoCropImage bit count 16", [] { RowTable r(100, 100, 24); return AutoCrop(r.table(), 100, 100, 16); }, 0);
    add("IPGetCropRegion(0) with no rectangles", [] { return CropRegion(0); }, -1, 2);
    add("IPGetCropRegion(-1)", [] { return CropRegion(-1); }, -1);
    add("IPGetCropRegion(INT_MIN)", [] { return CropRegion(INT_MIN); }, -1);
    add("IPConfirmPhotoSide(null)", [] { return IPConfirmPhotoSide(nullptr, 200, 200, 8); }, -1);
    add("IPConfirmPhotoSide width 0",
        [] { auto b = Consecutive(200, 200, 8); return IPConfirmPhotoSide(b.data(), 0, 200, 8); }, -1);
    add("IPConfirmPhotoSide bit count 0",
        [] { auto b = Consecutive(200, 200, 8); return IPConfirmPhotoSide(b.data(), 200, 200, 0); }, -1);
    add("IPConfirmPhotoSide bit count 16",
        [] { auto b = Consecutive(200, 200, 24); return IPConfirmPhotoSide(b.data(), 200, 200, 16); }, -1);
    // A picture with valid arguments but a width of 90 gets -2, apart from the -1 for arguments
    // that cannot be used. 90 pixels pad to 92 bytes, so the buffer is 92 x 400 = 36800 bytes.
    add("IPConfirmPhotoSide exact 90x400",
        [] { auto b = Consecutive(90, 400, 8); return IPConfirmPhotoSide(b.data(), 90, 400, 8); }, -2, 2);
    // The outputs are not compared afterwards; the row fixes the answer 0 and that the call can be
    // repeated.
    add("IPGetConfirmPhotoInfo with no rectangle", [] {
        int l = 7, t = 7, r = 7, b = 7, k = 7;
        float a = 7;
        return IPGetConfirmPhotoInfo(l, t, r, b, k, a);
    }, 0, 2);
    add("IPSetTiltCorrectionInfo inverted", [] { return IPSetTiltCorrectionInfo(5.0f, -5.0f, -1, -1); }, 0);
    add("IPDetectCardBorderEx(null table)", [] { return Border(nullptr, 800, 600, 8); }, 0);
    add("IPDetectCardBorderEx width 0", [] { RowTable r(800, 600, 8); return Border(r.table(), 0, 600, 8); }, 0);
    add("IPDetectCardBorderEx height -600", [] { RowTable r(800, 600, 8); return Border(r.table(), 800, -600, 8); },
        0);
    // Here the last of 600 rows is null, so a check that stops one row early would miss it.
    add("IPDetectCardBorderEx a null row", [] {
        RowTable r(800, 600, 8);
        r.rows[599] = nullptr;
        return Border(r.table(), 800, 600, 8);
    }, 0);
    add("IPDetectCardBorderEx bit count 16", [] { RowTable r(800, 600, 24); return Border(r.table(), 800, 600, 16); },
        0);
    // The codes differ from IPLoadImageData: a refused background is -1 and a loaded one is 0, as
    // the exact 1-bit row below shows.
    add("IPLoadImageDataBackGround(null table)", [] { return IPLoadImageDataBackGround(nullptr, 800, 600, 8); }, -1, 2);
    add("IPLoadImageDataBackGround width -1",
        [] { RowTable r(8, 8, 8); return IPLoadImageDataBackGround(r.table(), -1, 8, 8); }, -1);
    add("IPLoadImageDataBackGround bit count 16",
        [] { RowTable r(8, 8, 24); return IPLoadImageDataBackGround(r.table(), 8, 8, 16); }, -1);
    // 33 one-bit pixels need 5 bytes and pad to 8. The three lines are separate allocations, so
    // running on from one line into the next is out of bounds.
    add("IPLoadImageDataBackGround exact 1-bit 33x3",
        [] { RowTable r(33, 3, 1); return IPLoadImageDataBackGround(r.table(), 33, 3, 1); }, 0, 2);
    add("IPSetDeviceAttribute negative", [] { return IPSetDeviceAttribute(-1, -1, -1); }, 0);
    add("IPSetExpandCardType negative", [] { IPSetExpandCardType(-1, -1, 0); return 0; }, 0);
    add("IPGetProdDirectAngle before any scan", [] {
        int direction = 7;
        float angle = 7;
        return IPGetProdDirectAngle(direction, angle);
    }, 0, 2);

    // Image quality and text direction.
    add("IPSetGradientRegion inverted", [] { return IPSetGradientRegion(50, 50, -50, -50); }, 0);
    // The region is set first in this and the next rows, so the 0 cannot be put down to having no
    // region.
    add("IPGetRegionGradient(null)", [] {
        IPSetGradientRegion(0, 0, 50, 50);
        return IPGetRegionGradient(nullptr, 50, 50, 8, 0);
    }, 0);
    add("IPGetRegionGradient width 0", [] {
        IPSetGradientRegion(0, 0, 50, 50);
        auto b = Consecutive(50, 50, 8);
        return IPGetRegionGradient(b.data(), 0, 50, 8, 0);
    }, 0);
    add("IPGetRegionGradient bit count 1", [] {
        IPSetGradientRegion(0, 0, 50, 50);
        auto b = Consecutive(50, 50, 8);
        return IPGetRegionGradient(b.data(), 50, 50, 1, 0);
    }, 0);
    // 8-bit rows come unpadded: width x height bytes, here 13 x 11.
    for (int measure : {0, 1, 2, 3, 4, -1, 99})
        add("IPGetRegionGradient exact unpadded 8-bit, measure " + std::to_string(measure), [measure] {
            IPSetGradientRegion(-5, -5, 100, 100);
            std::vector<unsigned char> b(13 * 11, 90);
            return IPGetRegionGradient(b.data(), 13, 11, 8, measure);
        }, 0);
    // At 24 bits the lines are padded again: 13 pixels take 39 bytes, rounded up to 40, so the
    // buffer is 440 bytes.
    add("IPGetRegionGradient exact blank 24-bit 13x11", [] {
        IPSetGradientRegion(0, 0, 13, 11);
        auto b = Consecutive(13, 11, 24);
        return IPGetRegionGradient(b.data(), 13, 11, 24, 0);
    }, 0, 2);
    add("IPGetRegionGradientEx without frame", [] { IPSetGradientRegion(0, 0, 50, 50); return IPGetRegionGradientEx(0); },
        0, 2);
    // The refused load must leave the call answering as it does with no frame, although a region
    // has been set.
    add("IPGetRegionGradientEx after a refused frame", [] {
        LoadFrame(Consecutive(50, 50, 8), 50, 50, 16);
        IPSetGradientRegion(0, 0, 50, 50);
        return IPGetRegionGradientEx(0);
    }, 0);
    add("IPSkewImage(null table)", [] { return Skew(nullptr, 100, 100, 8); }, 0);
    add("IPSkewImage width -1", [] { RowTable r(100, 100, 8); return Skew(r.table(), -1, 100, 8); }, 0);
    add("IPSkewImage height 0", [] { RowTable r(100, 100, 8); return Skew(r.table(), 100, 0, 8); }, 0);
    // The first row is the null one here, complementing the middle and last rows used for the
    // other row tables.
    add("IPSkewImage a null row", [] {
        RowTable r(100, 100, 8);
        r.rows[0] = nullptr;
        return Skew(r.table(), 100, 100, 8);
    }, 0);
    add("IPSkewImage bit count 16", [] { RowTable r(100, 100, 24); return Skew(r.table(), 100, 100, 16); }, 0);
    // IPEvaluateBinary refuses with -1 where IPSkewImage refuses with 0, although both take a row
    // table.
    add("IPEvaluateBinary(null table)", [] { return IPEvaluateBinary(nullptr, 100, 100, 1, 0); }, -1);
    add("IPEvaluateBinary width 0", [] { RowTable r(100, 100, 1); return IPEvaluateBinary(r.table(), 0, 100, 1, 0); },
        -1);
    add("IPEvaluateBinary a null row", [] {
        RowTable r(100, 100, 1);
        r.rows[99] = nullptr;
        return IPEvaluateBinary(r.table(), 100, 100, 1, 0);
    }, -1);
    add("IPEvaluateBinary bit count 16",
        [] { RowTable r(100, 100, 24); return IPEvaluateBinary(r.table(), 100, 100, 16, 0); }, -1);
    add("IPJudgeTextDirect(null)", [] { return TextDirect(nullptr, 100, 100, 8, 1); }, 0);
    add("IPJudgeTextDirect height -1",
        [] { auto b = Consecutive(100, 100, 8); return TextDirect(b.data(), 100, -1, 8, 1); }, 0);
    add("IPJudgeTextDirect bit count 0",
        [] { auto b = Consecutive(100, 100, 8); return TextDirect(b.data(), 100, 100, 0, 1); }, 0);
    // The one row of this export that answers 1. TextDirect still requires direction 0, so an
    // unknown kind is taken as a finished call with no turn. 101 pixels at 24 bits pad from 303 to
    // 304 bytes a line.
    add("IPJudgeTextDirect kind 7 on an exact buffer",
        [] { auto b = Consecutive(101, 99, 24); return TextDirect(b.data(), 101, 99, 24, 7); }, 1, 2);
    add("IPDetectLightspot without frame", [] {
        int l = 0, t = 0, r = 10, b = 10;
        return IPDetectLightspot(l, t, r, b);
    }, -1, 2);
    // The frame is loaded and the rectangle covers exactly its 40 x 30 pixels, so -1 is not caused
    // by a lacking frame or a rectangle outside it.
    add("IPDetectLightspot with no guide", [] {
        LoadFrame(40, 30);
        int l = 0, t = 0, r = 40, b = 30;
        return IPDetectLightspot(l, t, r, b);
    }, -1);
    return t;
}

// The reset runs before each row and once after the last, so the order of rows does not matter. It
// does not run between the repeats of one row, so a second call meets whatever the first left
// behind.
TEST(HostileIPCallers, EveryExportAnswersItsCode) { hostile::RunTable(Table(), ImageProcessResetState); }

}  // namespace
