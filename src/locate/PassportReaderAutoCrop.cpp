/*
 * Looks for machine-readable rows in the upper two fifths of a picture, then in the lower two
 * fifths, and crops according to the outcome. A hit below sets m_bRotatePP, which
 * AutoCropPPSizeImage reads, so ConfirmCardMainTypeByMRZ or SetIsRotatePP has to run before it.
 * Two further checks judge by edge layout and by brightness.
 */
#include "locate/PassportReaderAutoCrop.h"

#include <algorithm>
#include <cmath>

#include "image/components/ImageTool.h"
#include "lines/edges/GetEdge.h"
#include "locate/LocateChar.h"
#include "template/steps/JudgeLayMode.h"

namespace libPelvarodinex {

namespace {

// Rows of machine-readable characters in one strip of the picture.
bool FindRows(const CRawImage& image, tagRECT strip, CLocateInfo& info) {
    CRawImage copy = image, part;
    if (copy.Crop(&part, strip) != 1 || !part.HasPixels()) return false;
    info.rcPosition = tagRECT{0, 0, part.m_nWidth, part.m_nHeight};
    CLocateChar locate;
    locate.SetFullImage(part);
    const bool noSort = true;
    return locate.LocateAndClusterChar(info, noSort) == 0;
}

}  // namespace

int CPassportReaderAutoCrop::ConfirmCardMainTypeByMRZ(const CRawImage& image, CLocateInfo& info) {
    const int W = image.m_nWidth, H = image.m_nHeight;
    // For a 1500 x 1000 picture the strips are x 50 to 1450 with y 10 to 400, then y 600 to 999.
    if (FindRows(image, tagRECT{W / 30, H / 100, 29 * W / 30, 2 * H / 5}, info)) return 0;
    if (FindRows(image, tagRECT{W / 30, 3 * H / 5, 29 * W / 30, H - 1}, info)) {
        // Only set, never cleared here: an object used for several pictures keeps a true flag
        // until SetIsRotatePP resets it.
        m_bRotatePP = true;
        return 0;
    }
    return 1;
}

int CPassportReaderAutoCrop::AutoCropImage(const CRawImage& image, CRawImage& out, CLocateInfo& info,
                                           tagRECT& rect) {
    const int W = image.m_nWidth, H = image.m_nHeight;
    CRawImage copy = image;
    if (ConfirmCardMainTypeByMRZ(image, info) == 1) {
        CRawImage part, turned;
        copy.Crop(&part, tagRECT{0, 0, 59 * W / 100, 99 * H / 100});
        part.Rotate(&turned, 1, 0.0);
        // Sizes are read after the turn, since the crop is cut from the turned image: its left
        // fifth and lower third go. rect stays as the caller passed it.
        const int w = turned.m_nWidth, h = turned.m_nHeight;
        turned.Crop(&out, tagRECT{w / 5, 0, w, 67 * h / 100});
        return 1;
    }
    rect = tagRECT{0, 0, W, 15 * H / 16};
    CRawImage part;
    copy.Crop(&part, rect);
    part.Rotate(&out, 2, 0.0);
    return 0;
}

int CPassportReaderAutoCrop::AutoCropPPSizeImage(const CRawImage& image, CRawImage& out, tagRECT& rect) {
    rect = tagRECT{0, 0, image.m_nWidth, 15 * image.m_nHeight / 16};
    CRawImage copy = image, part;
    copy.Crop(&part, rect);
    if (m_bRotatePP)
        out = part;
    else
        part.Rotate(&out, 2, 0.0);
    return 0;
}

int CPassportReaderAutoCrop::AutoCropNoPPSizeImage(const CRawImage&, CRawImage&, tagRECT&, bool&) { return 0; }

bool CPassportReaderAutoCrop::ConfirmCardMainTypeByProjection(const CRawImage& image) {
    CRawImage copy = image, part;
    copy.Crop(&part, tagRECT{30, 30, 3 * image.m_nWidth / 4, 3 * image.m_nHeight / 4});
    if (!part.HasPixels()) return false;
    CRawImage edge;
    edge.Init(part.m_nWidth, part.m_nHeight, 1, 300);
    CGetEdge edges;
    // SusanEdge steps in only when SobelEdge returns 0; both write into the 1-bit image prepared
    // at the crop's size.
    if (edges.SobelEdge(part, edge) == 0) edges.SusanEdge(part, edge);
    return CJudgeLayMode().JudgeLayMode(edge);
}

bool CPassportReaderAutoCrop::ConfirmCardMainTypeByGrayChange(const CRawImage& image) {
    CRawImage grey = image;
    if (grey.m_nBitCount == 24) grey.TrueColorToGray(nullptr, 0);
    if (!grey.IsGray() || !grey.HasPixels()) return false;
    const int W = grey.m_nWidth, H = grey.m_nHeight;
    const int w = W / 5, h = 3 * H / 5;
    float left = 0.0f, right = 0.0f;
    CImageTool tool;
    tool.HistogramAnalysisAverage(grey.m_lpRows, 0, 0, w, h, &left);
    // The maximum matters for a width of 1, where 4 * 1 / 5 - 1 is -1.
    tool.HistogramAnalysisAverage(grey.m_lpRows, std::max(4 * W / 5 - 1, 0), 0, w, h, &right);
    return std::fabs(left - right) < 50.0f;
}

}  // namespace libPelvarodinex
