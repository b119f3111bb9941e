// The general pipeline for documents without one of their own, the
// travel-permit rectangle from its title or number line, the type-2051
// variant and the tilt re-check of unwarped crops.
#include <algorithm>
#include <cmath>
#include <string>

#include "cardfind/AutoLayout.h"
#include "cardfind/DetectDirectNew.h"
#include "crop/still/CloudGeneral.h"
#include "image/geometry/ImageScale.h"

using libIPLayout::CAutoLayout;
using libIPLayout::TextLineInfo;

namespace {

// Replaces whatever crops holds, including leftovers of an earlier attempt, with this single
// image.
void OnlyCrop(std::vector<CRawImage>& crops, const CRawImage& image) {
    crops.clear();
    crops.push_back(image);
}

// True for fewer than five boxes, a box without width or height, or one flatter than four to one.
// A width of 400 with a height of 99 gives 396 < 400 and is sparse; a height of 100 is not.
bool SparseText(const tagRECT& box, size_t boxes) {
    const int64_t w = static_cast<int64_t>(box.right) - box.left, h = static_cast<int64_t>(box.bottom) - box.top;
    return boxes < 5 || h * 4 < w || w == 0 || h == 0;
}

// Gray and 1-bit copies of a crop for the tilt measure.
void CropGrayBin(const CRawImage& crop, CRawImage& gray, CRawImage& bin) {
    // The conversions run on a copy because crop is const. A depth other than 24, 8 or 1 leaves
    // both outputs as they came in.
    if (crop.m_nBitCount == 24) {
        CRawImage c(crop);
        c.TrueColorToGray(&gray, -1);
        gray.GrayToBinary(&bin, 6);
    } else if (crop.m_nBitCount == 8) {
        gray = crop;
        gray.GrayToBinary(&bin, 6);
    } else if (crop.m_nBitCount == 1) {
        bin = crop;
        CRawImage c(crop);
        c.BinToGray(&gray);
    }
}

}  // namespace

// Shared body of ProcessTY and ProcessJPDLTY: scale, straighten, turn, find the text, then choose
// four lines and unwarp. When no frame can be chosen, the whole m_imgSrc is often returned as the
// single crop with type as the answer, so a non-negative result does not mean that a border was
// found. Negative results are -1 for the input, -2 for PreProcess, -5 for sparse text without a
// result, or the code of PtProcess.
int CCloudGeneral::GeneralFrame(bool jpdl, std::vector<CRawImage>& crops, CRawImage* image, int type, int height,
                                int width) {
    if (!image || image->IsEmpty() || image->m_nWidth < 50 || image->m_nHeight < 50 || image->m_nBitCount == 1)
        return -1;
    m_bWarped = false;
    crops.clear();
    m_imgSrc = *image;
    m_imgWork = m_imgSrc;
    m_nDirect = 0;
    m_nDstHeight = height;
    m_nDstWidth = width;
    bool resized = false;
    float scale = 1.0f;
    if (PreProcess(resized, scale) < 0) return -2;
    // Source and working image share one scale from here on.
    CImageScale::ResizeImage(&m_imgSrc, scale);

    CRawImage gray, bin;
    GetGrayBinImg(gray, bin);

    if (jpdl) {
        float angle = 0.0f;
        // Zero is the success answer here. The source, gray and 1-bit images are rotated by the
        // same angle, since positions found in one are used in the others.
        if (GetJapDriveAngle(gray, bin, angle) == 0) {
            m_imgSrc.RotateEx(nullptr, 0, angle, 1, 0, 1);
            gray.RotateEx(nullptr, 0, angle, 1, 0, 1);
            bin.RotateEx(nullptr, 0, angle, 1, 0, 1);
        }
    }

    CDetectDirectNew direct;
    m_nDirect = direct.CheckDirectNew(gray, bin, !CheckRaito());
    std::vector<tagRECT> upright, turned;
    // Reads its lists from the same detector object, so it has to follow CheckDirectNew.
    direct.GetRecogUpDownRectEx(upright, turned);
    // The direction is dropped after the detector has run, so type 2080 still gets its text
    // rectangles but is not turned.
    if (!jpdl && type == 2080) m_nDirect = 0;
    if (m_nDirect != 0) {
        const unsigned long code = static_cast<unsigned long>(m_nDirect);
        gray.RotateEx(nullptr, code, 0.0, 0, 1, 0);
        bin.RotateEx(nullptr, code, 0.0, 0, 1, 0);
        m_imgSrc.RotateEx(nullptr, code, 0.0, 0, 1, 0);
    }
    // The working size is read again after the turn, which may have swapped width and height;
    // predCropPos clamps its rectangle to these members.
    m_imgWork = gray;
    m_nWorkWidth = m_imgWork.m_nWidth;
    m_nWorkHeight = m_imgWork.m_nHeight;

    tagRECT box{0, 0, 0, 0};
    std::vector<tagRECT> texts;
    GetProximateRect(box, texts, upright, turned);

    if (!jpdl) {
        tagRECT permit{0, 0, 0, 0};
        if (predCropPos(bin, gray, type, permit)) {
            // The box is widened to the permit rectangle less a margin of 30, and is not shrunk.
            // With permit.left at 100, a box.left of 200 moves to 130, while one of 90 stays. The
            // sums are in 64 bits so that the margin cannot overflow.
            box.left = std::min<int64_t>(box.left, static_cast<int64_t>(permit.left) + 30);
            box.top = std::min<int64_t>(box.top, static_cast<int64_t>(permit.top) + 30);
            box.right = std::max<int64_t>(box.right, static_cast<int64_t>(permit.right) - 30);
            box.bottom = std::max<int64_t>(box.bottom, static_cast<int64_t>(permit.bottom) - 30);
        } else if (CheckIsCropedRect(box, texts, type)) {
            OnlyCrop(crops, m_imgSrc);
            return type;
        }
    }

    const bool sparse = SparseText(box, texts.size());
    std::vector<LIINE_INFO> V, H;
    if (!DetectSideLine(gray, V, H, 0.5f)) {
        OnlyCrop(crops, m_imgSrc);
        return type;
    }

    std::vector<FOUR_POINTS> quads;
    // Zero means found, and the horizontal lines are passed first here, unlike in the other calls.
    // If the unwarping fails, quads is emptied so that the general selection below starts afresh.
    if (jpdl && FindJapDriveFourCross(H, V, bin, quads) == 0) {
        const int r = PtProcess(crops, m_imgSrc, quads, 1.0f);
        if (r >= 0) return type;
        quads.clear();
    }

    if (sparse) {
        // Four sides need two lines in each direction; with fewer, the whole image is the answer.
        if (V.size() < 2 || H.size() < 2) {
            OnlyCrop(crops, m_imgSrc);
            return type;
        }
        CRawImage out;
        // This attempt gets the caller's own image, not the scaled and turned m_imgSrc.
        if (ToBigAngle(*image, out, height, width) && !out.IsEmpty()) {
            OnlyCrop(crops, out);
            return type;
        }
        return -5;
    }

    const int selected = jpdl ? SelectLineProcessForJPDL(box, std::vector<tagRECT>(texts), V, H, quads)
                              : SelectLineProcess(box, texts, V, H, quads);
    if (selected != 1) {
        // The selection may have cut m_imgSrc to an inferred rectangle.
        OnlyCrop(crops, m_imgSrc);
        return type;
    }
    const int r = PtProcess(crops, m_imgSrc, quads, 1.0f);
    return r < 0 ? r : type;
}

int CCloudGeneral::ProcessTY(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width) {
    return GeneralFrame(false, crops, image, type, height, width);
}

int CCloudGeneral::ProcessJPDLTY(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width) {
    return GeneralFrame(true, crops, image, type, height, width);
}

namespace {

// Both titles have eleven characters, which is the 11 used in the share test of predCropPos. Seven
// of them are common to both, so type and not the hit count decides which document is meant.
const wchar_t kTitle14[] = L"\u6e2f\u6fb3\u5c45\u6c11\u6765\u5f80\u5185\u5730\u901a\u884c\u8bc1";
const wchar_t kTitle25[] = L"\u53f0\u6e7e\u5c45\u6c11\u6765\u5f80\u5927\u9646\u901a\u884c\u8bc1";
const wchar_t kNumberChars[] = L"HM0123456789OoI";

// Counts positions, not distinct characters: a digit that occurs three times adds three. The zero
// test is needed because wcschr also finds the terminator of the set.
int CountIn(const std::wstring& text, const wchar_t* set) {
    int n = 0;
    for (wchar_t c : text)
        if (std::wcschr(set, c) != nullptr && c != 0) ++n;
    return n;
}

int Clamp(double v, int lo, int hi) {
    // Truncated, then kept inside [lo, hi]; values beyond int saturate first.
    if (!(v > -2147483648.0)) v = -2147483648.0;
    if (v > 2147483647.0) v = 2147483647.0;
    int i = static_cast<int>(v);
    return std::max(lo, std::min(hi, i));
}

}  // namespace

// Looks for the title line, or for type 14 also the number line, and extrapolates the card from
// its box. Returns 1 with rect filled, or 0 with rect untouched; types other than 14 and 25 end
// with 0. Lines are laid out on the 1-bit copy and read from the gray one. Because both are
// copies, a caller may pass the same image twice, as ReCheckImgTY does.
int CCloudGeneral::predCropPos(CRawImage& oneBitSource, CRawImage& graySource, int type, tagRECT& rect) {
    CRawImage A(oneBitSource), G(graySource);
    if (A.IsEmpty() || G.IsEmpty()) return 0;
    if (A.m_nBitCount == 24) {
        CRawImage g;
        A.TrueColorToGray(&g, -1);
        g.GrayToBinary(&A, 6);
    } else if (A.m_nBitCount == 8) {
        CRawImage g(A);
        g.GrayToBinary(&A, 6);
    }
    if (G.m_nBitCount == 24) {
        CRawImage c(G);
        c.TrueColorToGray(&G, -1);
    } else if (G.m_nBitCount == 1) {
        CRawImage c(G);
        c.BinToGray(&G);
    }
    if (A.m_nBitCount != 1) return 0;
    if (A.m_nWidth - 1 < 2 || A.m_nHeight - 1 < 2) return 0;
    const wchar_t* title = type == 14 ? kTitle14 : type == 25 ? kTitle25 : nullptr;
    if (!title) return 0;
    CAutoLayout layout;
    layout.SetLayoutAtttib(true, false);
    layout.Analyze(A, tagRECT{1, 1, A.m_nWidth - 1, A.m_nHeight - 1}, 300);

    const int W = m_nWorkWidth, H = m_nWorkHeight;
    enum class Kind { kTitle, kNumber };
    // Left and right are both measured from the line's left edge, in line widths; top and bottom
    // go outward from their own edges, in line heights.
    auto take = [&](const tagRECT& box, Kind kind) {
        const double l = box.left, t = box.top, b = box.bottom;
        const double w = static_cast<double>(box.right) - box.left, h = static_cast<double>(box.bottom) - box.top;
        double L, T, R, B;
        if (kind == Kind::kNumber) {
            L = l - w * 1.9248826291079812, T = t - h * 1.7826086956521738;
            R = l + w * 1.2347417840375587, B = b + h * 15.565217391304348;
        } else if (type == 14) {
            // For a title at left 100, top 50, bottom 70 and width 200, this gives about 34.6, 30,
            // 365.4 and 290, truncated to 34, 30, 365 and 290 if the working image is large
            // enough.
            L = l - w * 0.32682926829268294, T = t - h, R = l + w * 1.326829268292683, B = b + h * 11.0;
        } else {
            L = l - w * 0.2736156351791531, T = t - h, R = l + w * 1.3495934959349594, B = b + h * 11.319148936170214;
        }
        rect.left = Clamp(L, 0, INT32_MAX);
        rect.top = Clamp(T, 0, INT32_MAX);
        rect.right = Clamp(R, INT32_MIN, W - 1);
        rect.bottom = Clamp(B, INT32_MIN, H - 1);
        return 1;
    };

    for (TextLineInfo& line : layout.m_vecTextLines) {
        // Integer division makes this five blocks, fewer than the title has characters, so a line
        // with merged characters still gets read.
        if (line.m_vecBlocks.size() < 11 / 2) continue;
        // The blocks are sorted before reading because the test of text[0] further down relies on
        // their order.
        std::sort(line.m_vecBlocks.begin(), line.m_vecBlocks.end(), sort_rcx);
        std::wstring text;
        recogOneTextLine(G, line, text);
        const int t = CountIn(text, title);
        // Six hits of eleven give 0.545 and pass; five give 0.455 and do not.
        if (static_cast<float>(t) / 11.0f > 0.5f) return take(line.m_rcLine, Kind::kTitle);
        if (type != 14) continue;
        // At least eleven characters have to come from the number set. A line that starts with H
        // or M but falls short gets a second reading below, with blocks taken from connected
        // components.
        if (CountIn(text, kNumberChars) > 10) return take(line.m_rcLine, Kind::kNumber);
        if (text.empty() || (text[0] != L'H' && text[0] != L'M')) continue;
        CRawImage piece;
        if (!A.Crop(&piece, line.m_rcLine) || piece.IsEmpty()) continue;
        std::vector<tagRECT> boxes(1000);
        // Passed in as the capacity of the buffer; what comes back is the number to which the
        // vector is cut.
        int count = static_cast<int>(boxes.size());
        if (!piece.GetConnectedComponent(10, boxes.data(), count)) continue;
        if (count <= 9) continue;
        boxes.resize(static_cast<size_t>(count));
        const int ox = std::max(0, line.m_rcLine.left), oy = std::max(0, line.m_rcLine.top);
        // Component boxes are relative to the cut-out piece and are moved back to page
        // coordinates, where G is read: 5 in a piece that starts at 40 becomes 45.
        for (tagRECT& r : boxes) r = tagRECT{r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
        std::sort(boxes.begin(), boxes.end(), sort_rcx);
        TextLineInfo again(line);
        again.m_vecBlocks = boxes;
        std::wstring retext;
        recogOneTextLine(G, again, retext);
        // Ten characters suffice on this second reading, one fewer than on the first. The
        // rectangle is still derived from the original line box.
        if (CountIn(retext, kNumberChars) >= 10) return take(line.m_rcLine, Kind::kNumber);
    }
    return 0;
}

// Crops keep their number and order. One is cut again only if GetAngle reports a tilt and
// predCropPos then finds its rectangle; if that cut fails, the rotated crop is kept.
void CCloudGeneral::ReCheckImgTY(std::vector<CRawImage>& crops, int type) {
    std::vector<CRawImage> out;
    out.reserve(crops.size());
    for (CRawImage& slot : crops) {
        CRawImage crop(std::move(slot));
        CRawImage gray, bin;
        CropGrayBin(crop, gray, bin);
        // Reset for each crop so that the angle of the previous one is not carried over; the
        // rotation reads it from this member after GetAngle.
        m_fAngle = 0.0f;
        if (GetAngle(gray, bin)) {
            crop.RotateEx(nullptr, 0, m_fAngle, 1, 0, 0);
            tagRECT r{0, 0, 0, 0};
            if (predCropPos(crop, crop, type, r)) {
                CRawImage cut;
                if (crop.Crop(&cut, r)) crop = cut;
            }
        }
        out.push_back(std::move(crop));
    }
    crops.swap(out);
}
