// The crops from the corner models, the object locator and the
// segmentation model, with the search for a second card beside the first.
#include <algorithm>
#include <cstring>

#include "cardfind/IPImageTool.h"
#include "crop/still/CloudGeneral.h"

namespace {

// Clockwise corners (LT, RT, RB, LB) into a warp, which takes LT, RT, LB, RB.
// The warp answers 1 even when it refuses the corners (all on one line):
// only an image it made is a crop.
bool WarpClockwise(CRawImage& from, const int* c, int width, int height, std::vector<CRawImage>& crops) {
    CRawImage crop;
    if (from.IsEmpty()) return false;
    if (!from.PerspectiveTransform(&crop, c[0], c[1], c[2], c[3], c[6], c[7], c[4], c[5], width, height) ||
        !crop.HasPixels())
        return false;
    crops.push_back(crop);
    return true;
}

// rc starts as zeros, so a box the call does not write measures 0 by 0 and fails BigEnough.
tagRECT BoxOf(int width, int height, const int* c) {
    tagRECT rc{};
    CCloudGeneral::GetDLCropRect(width, height, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], rc);
    return rc;
}

// Both sides must reach the limit: 100 by 100 passes, 99 by 300 does not.
bool BigEnough(const tagRECT& rc) { return rc.right - rc.left >= 100 && rc.bottom - rc.top >= 100; }

// Model units of 1/128 to pixels: width for even indexes, height for odd.
void ScaleModelUnits(int* values, int width, int height) {
    // Sixteen values are two sets of four x,y pairs, so the pointer must start at an x, or widths
    // and heights change places. 64 at an even index in a picture 1000 wide becomes 500; fractions
    // are cut off.
    for (int i = 0; i < 16; ++i)
        values[i] = static_cast<int>(values[i] * 0.0078125 * ((i % 2 == 0) ? width : height));
}

// Pairs 5 with 28 and 6 with 30, both ways. ProcessIDCardObjdet asks for the partner when it
// searches the second strip.
int Partner(int type) {
    switch (type) {
        case 5: return 28;
        case 28: return 5;
        case 6: return 30;
        case 30: return 6;
        default: return type;
    }
}

}  // namespace

// Measures up to four strips beside the box, each spanning the whole picture, and takes the one
// whose grey values spread most. strip is written only when the answer is true.
bool CCloudGeneral::ChooseSecondStrip(const CRawImage& image, tagRECT box, float sideFactor, tagRECT& strip) {
    const int W = image.m_nWidth, H = image.m_nHeight;
    // At least 1, so an empty box cannot divide by zero below.
    const int64_t boxArea = std::max<int64_t>(1, static_cast<int64_t>(box.right - box.left) * (box.bottom - box.top));
    // Whole-number division: the picture must hold the box area twice. 1000 by 800 with a box of
    // 400000 gives 2 and goes on; a box of 401000 gives 1 and stops.
    if (static_cast<int64_t>(W) * H / boxArea < 2) return false;
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    std::vector<tagRECT> cands;
    // Above and left need the box's full height or width; sideFactor eases only below and right.
    // For a box 300 high, 280 free rows below are enough at 0.9 (270) but not at 1.0, and 280 rows
    // above are too few at either.
    if (bh <= box.top) cands.push_back(tagRECT{0, 0, W, box.top});
    if (bw <= box.left) cands.push_back(tagRECT{0, 0, box.left, H});
    if (H - box.bottom >= sideFactor * bh) cands.push_back(tagRECT{0, box.bottom, W, H});
    if (W - box.right >= sideFactor * bw) cands.push_back(tagRECT{box.right, 0, W, H});
    if (cands.empty()) return false;
    CRawImage gray;
    if (image.m_nBitCount == 24) {
        CRawImage copy = image;
        copy.TrueColorToGray(&gray, -1);
    } else if (image.m_nBitCount == 8) {
        gray = image;
    } else {
        return false;
    }
    CIPImageTool tool;
    // Starts at 0, so a strip with no spread of grey is not chosen. A spread of 40.7 is stored as
    // 40, so a later strip with 40.2 still replaces it.
    int best = 0;
    bool chosen = false;
    for (const tagRECT& rc : cands) {
        float mean = 0, deviation = 0;
        tool.HistogramAnalysis(gray.m_lpRows, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, &mean,
                               &deviation);
        // The running best is held as a whole number.
        if (deviation > best) {
            best = static_cast<int>(deviation);
            strip = rc;
            chosen = true;
        }
    }
    return chosen;
}

// Empties crops before the type check, so a refused type leaves no old crops behind. Height comes
// before width here, while the warp takes width first.
int CCloudGeneral::ProcessAllObjDetect(CObjectDetect& detect, std::vector<CRawImage>& crops, CRawImage& image,
                                       int type, int dstHeight, int dstWidth) {
    crops.clear();
    static const int kTypes[] = {2, 3, 5, 6, 16, 22, 28, 30, 1001, 2082};
    if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes)) return -1;
    return ProcessIDCardObjdet(detect, crops, image, type, dstHeight, dstWidth);
}

int CCloudGeneral::ProcessAllEightCornersDL(CEightCornersCrop& model, std::vector<CRawImage>& crops,
                                            CRawImage& image, int type, int dstHeight, int dstWidth, int modelMain,
                                            int modelSub) {
    crops.clear();
    if (type != 0) return -1;
    return ProcessIDCardEightCornersDL(model, crops, image, type, dstHeight, dstWidth, modelMain, modelSub);
}

int CCloudGeneral::ProcessAllFourCornersDL(CFourCornersCrop& model, std::vector<CRawImage>& crops, CRawImage& image,
                                           int type, int dstHeight, int dstWidth, int modelMain, int modelSub) {
    crops.clear();
    if (type != 0) return -1;
    return ProcessIDCardFourCornersDL(model, crops, image, type, dstHeight, dstWidth, modelMain, modelSub);
}

int CCloudGeneral::ProcessAllDL(CSIDDLCrop& model, std::vector<CRawImage>& crops, CRawImage& image, int type,
                                int dstHeight, int dstWidth) {
    crops.clear();
    if (type != 0) return -1;
    return ProcessIDCardDL(model, crops, image, type, dstHeight, dstWidth);
}

// Locates without cutting and hands back the locator's own answer. 22, 1001 and 2082, which
// ProcessAllObjDetect accepts, are refused here.
int CCloudGeneral::ProcessAllObjDetectPhone(CObjectDetect& detect, CRawImage& image, int type, int width,
                                            int height) {
    static const int kTypes[] = {2, 3, 5, 6, 16, 28, 30};
    if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes)) return -1;
    return ProcessIDCardObjdetPhone(detect, image, type, width, height);
}

int CCloudGeneral::ProcessIDCardObjdetPhone(CObjectDetect& detect, CRawImage& image, int type, int, int) {
    ResetTemporary();
    int corners[8] = {};
    return detect.LocateProcess(image, type, corners);
}

// Takes the first card from the whole picture and the second from a strip beside it. A locator
// answer other than 0 goes back unchanged. Once the first box is big enough the answer is type,
// whatever the second search brings, so the number of cards has to be read from crops.
int CCloudGeneral::ProcessIDCardObjdet(CObjectDetect& detect, std::vector<CRawImage>& crops, CRawImage& image,
                                       int type, int dstHeight, int dstWidth) {
    ResetTemporary();
    int corners[8] = {};
    const int located = detect.LocateProcess(image, type, corners);
    if (located != 0) return located;
    const tagRECT box = BoxOf(image.m_nWidth, image.m_nHeight, corners);
    if (!BigEnough(box)) return -2;
    WarpClockwise(image, corners, dstWidth, dstHeight, crops);
    if (type != 5 && type != 6 && type != 28 && type != 30) return type;
    tagRECT strip{};
    if (!ChooseSecondStrip(image, box, 0.9f, strip)) return type;
    CRawImage part;
    if (!image.Crop(&part, strip)) return type;
    int second[8] = {};
    // A first card of type 5 looks for a 28 here. The corners count from the strip's own origin,
    // which is why the second warp reads part and not image.
    if (detect.LocateProcess(part, Partner(type), second) != 0) return type;
    if (BigEnough(BoxOf(image.m_nWidth, image.m_nHeight, second))) WarpClockwise(part, second, dstWidth, dstHeight, crops);
    return type;
}

int CCloudGeneral::ProcessIDCardEightCornersDL(CEightCornersCrop& model, std::vector<CRawImage>& crops,
                                               CRawImage& image, int type, int dstHeight, int dstWidth,
                                               int modelMain, int modelSub) {
    ResetTemporary();
    // The warps read this copy, so nothing the model does to image reaches the crops.
    CRawImage copy = image;
    // Two flags, then two sets of eight coordinates, at 2 to 9 and 10 to 17. A flag below 0 means
    // that its card was not found.
    int result[18] = {};
    if (model.ProcessEightCornersLocate(image, modelMain, modelSub, result) != 0) return -2;
    const int W = image.m_nWidth, H = image.m_nHeight;
    ScaleModelUnits(result + 2, W, H);
    if (result[0] >= 0) {
        const int* f = result + 2;
        // An entry is nine numbers: a tag (2 here, 3 for the other card) and the first-pass
        // corners in pixels. It goes in before the warp, so an entry can stand without a crop.
        m_vecCropPos.push_back(2);
        m_vecCropPos.insert(m_vecCropPos.end(), f, f + 8);
        const int minX = std::min({f[0], f[2], f[4], f[6]}), maxX = std::max({f[0], f[2], f[4], f[6]});
        const int minY = std::min({f[1], f[3], f[5], f[7]}), maxY = std::max({f[1], f[3], f[5], f[7]});
        // The direct warp needs a box of at least a quarter of the picture: in 1000 by 800, a box
        // of 500 by 400 just passes.
        const float boxArea = static_cast<float>(maxX - minX) * static_cast<float>(maxY - minY);
        if (4.0f * boxArea >= static_cast<float>(W) * static_cast<float>(H)) {
            WarpClockwise(copy, f, dstWidth, dstHeight, crops);
        } else {
            // Small in the picture: the model looks again at the card alone.
            const int m = static_cast<int>(0.1 * (maxX - minX));
            const tagRECT zoom{std::max(0, minX - m), std::max(0, minY - m), std::min(W, maxX + m),
                               std::min(H, maxY + m)};
            CRawImage part;
            int again[18] = {};
            bool warped = false;
            if (copy.Crop(&part, zoom) && model.ProcessEightCornersLocate(part, modelMain, modelSub, again) == 0 &&
                again[0] >= 0) {
                // The second answer is in units of part, so it scales by part's size and not by W
                // and H.
                ScaleModelUnits(again + 2, part.m_nWidth, part.m_nHeight);
                warped = WarpClockwise(part, again + 2, dstWidth, dstHeight, crops);
            }
            // Falls back to the first-pass corners, so a card found once is not lost when the
            // closer look fails.
            if (!warped) WarpClockwise(copy, f, dstWidth, dstHeight, crops);
        }
    }
    if (result[1] >= 0) {
        const int* b = result + 10;
        m_vecCropPos.push_back(3);
        m_vecCropPos.insert(m_vecCropPos.end(), b, b + 8);
        WarpClockwise(copy, b, dstWidth, dstHeight, crops);
    }
    return crops.empty() ? -2 : type;
}

int CCloudGeneral::ProcessIDCardFourCornersDL(CFourCornersCrop& model, std::vector<CRawImage>& crops,
                                              CRawImage& image, int type, int dstHeight, int dstWidth, int modelMain,
                                              int modelSub) {
    ResetTemporary();
    CRawImage copy = image;
    int result[10] = {};
    // Cleared before the model runs, so a failed call leaves zeros and not the corners of an
    // earlier picture.
    std::memset(m_nFourCorners, 0, sizeof m_nFourCorners);
    if (model.ProcessFourCornersLocate(image, modelMain, modelSub, result) != 0) return -2;
    // These corners go to the warp without ScaleModelUnits. They are kept only when the warp made
    // a crop. Eight ints follow result + 2, so m_nFourCorners must not grow beyond that.
    if (result[0] >= 0 && WarpClockwise(copy, result + 2, dstWidth, dstHeight, crops))
        std::memcpy(m_nFourCorners, result + 2, sizeof m_nFourCorners);
    return crops.empty() ? -2 : type;
}

int CCloudGeneral::ProcessIDCardDL(CSIDDLCrop& model, std::vector<CRawImage>& crops, CRawImage& image, int type,
                                   int dstHeight, int dstWidth) {
    ResetTemporary();
    CRawImage copy = image;
    int c[8] = {};
    // The model takes bytes per pixel: 24 bits give 3, 8 bits give 1. Only the answer 1 means that
    // c holds corners.
    const int answer = model.AutoCrop(copy.m_lpRows, copy.m_nWidth, copy.m_nHeight, copy.m_nBitCount / 8, c);
    if (answer != 1) return answer;
    const tagRECT box = BoxOf(copy.m_nWidth, copy.m_nHeight, c);
    if (!BigEnough(box)) return -2;
    // The segmentation model already gives the warp's order.
    CRawImage crop;
    if (copy.PerspectiveTransform(&crop, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], dstWidth, dstHeight) &&
        crop.HasPixels())
        crops.push_back(crop);
    tagRECT strip{};
    // 1.0 asks for a full card's space below or to the right, more than the locator's 0.9. From
    // here on a failure still returns type and keeps the first crop.
    if (!ChooseSecondStrip(copy, box, 1.0f, strip)) return type;
    CRawImage part;
    if (!copy.Crop(&part, strip)) return type;
    int s[8] = {};
    if (model.AutoCrop(part.m_lpRows, part.m_nWidth, part.m_nHeight, part.m_nBitCount / 8, s) != 1) return type;
    if (BigEnough(BoxOf(copy.m_nWidth, copy.m_nHeight, s))) {
        CRawImage second;
        if (part.PerspectiveTransform(&second, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], dstWidth, dstHeight) &&
            second.HasPixels())
            crops.push_back(second);
    }
    return type;
}
