// Camera-frame checks and settings: the steady-card signal, side-line and
// corner confirmation, sharpness and the card border.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "engine/Process.h"
#include "engine/camera/CameraCalls.h"
#include "engine/camera/FrameSums.h"
#include "template/steps/PerspectiveSteps.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

using camcall::ClampToInt;
using camcall::Ip;
using camcall::IpVoid;

namespace {

// A passing frame moves the class-wide signal on; 1 on the fifth in a row.
int CountPassingFrame() {
    // Judges camera frames and finds the card in them, using settings stored earlier in CProcess
    // or passed to the step call table. Both acquire-signal checks feed one shared run counter in
    // m_nStatus and m_nFramesCount, so mixing them continues the same run. ConfirmSideLine and
    // ConfirmSideLineEx leave the card rectangle in m_rcCrop, which CropBySideLine and the
    // sharpness checks read afterwards. ConfirmSideLineEx works from a loaded template and can
    // instead produce corners and crop positions, which the getters then hand out.
    if (CProcess::m_nStatus == 0) {
        CProcess::m_nStatus = 1;
        CProcess::m_nFramesCount = 1;
        return 0;
    }
    if (CProcess::m_nStatus == 1 && CProcess::m_nFramesCount >= 1) {
        const int before = CProcess::m_nFramesCount++;
        // The first frame stored 1, so before is 1, 2, 3 and 4 on frames two to five. Status -1
        // then matches neither branch, so further passing frames give 0 until a failing frame
        // resets the status. One steady card thus signals once.
        if (before == 4) {
            CProcess::m_nStatus = -1;
            CProcess::m_nFramesCount = 0;
            return 1;
        }
    }
    return 0;
}

// Breaks the run and also rearms the signal after it has fired. Returning 0 lets a check end with
// this call.
int FailFrame() {
    CProcess::m_nStatus = 0;
    CProcess::m_nFramesCount = 0;
    return 0;
}

// Seven tenths of a region-of-interest side, kept in int.
int SevenTenths(int from, int to) { return ClampToInt((static_cast<int64_t>(to) - from) * 7 / 10); }

void SetMinRegionFromROI(const tagRECT& roi) {
    // A region from 100 to 1100 passes 700. The difference is taken in 64 bits, so extreme
    // coordinates cannot overflow.
    Ip(StepCalls().IPSetMinRegionInfo, SevenTenths(roi.left, roi.right), SevenTenths(roi.top, roi.bottom), 1.5);
}

}  // namespace

int CProcess::SetROI(int left, int top, int right, int bottom) {
    m_rcROI = {left, top, right, bottom};
    return 0;
}

// Only stored here; ConfirmSideLineEx passes it on before it looks for corners.
void CProcess::SetPixClear(int threshold) { m_nSharpnessThreshold = threshold; }

// Zero makes ConfirmSideLineEx use IPGetFourCorners; other values select the real-time entry,
// which also supplies corners for drawing.
void CProcess::SetVideoStreamCropType(int type) { m_nCropType = type; }

int CProcess::SetConfirmSideMethod(int method) {
    CStaticTime scope("CProcess::IPSetDetectSideLineMethod");
    return Ip(StepCalls().IPSetDetectSideLineMethod, method);
}

int CProcess::IsDetectRegionValid(bool on) {
    CStaticTime scope("CProcess::IPIsDetectRegionValid");
    return Ip(StepCalls().IPIsDetectRegionValid, on);
}

int CProcess::IsDetect180Rotate(bool on) {
    CStaticTime scope("CProcess::IPIsDetect180Rotate");
    return Ip(StepCalls().IPIsDetect180Rotate, on);
}

int CProcess::SetDetectIDCardType(int cardType) {
    CStaticTime scope("CProcess::SetDetectIDCardType");
    return Ip(StepCalls().IPSetIDCardType, cardType);
}

int CProcess::CheckColor() { return 0; }

int CProcess::ProcessImage(int kind) {
    if (kind == 1) return AutoCropImage(2);
    if (kind == 2) return RotateImage();
    if (kind == 3) return CheckColor();
    return 1;
}

int CProcess::GetFourSideLines(int& v0, int& v1, int& v2, int& v3, int& v4, int& v5, int& v6, int& v7, int& v8,
                               int& v9, int& v10, int& v11, int& v12, int& v13, int& v14, int& v15) {
    if (!m_bInitialised) return -1;
    const int r = Ip(StepCalls().IPGetSideLine, v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15);
    // The table's 1 becomes 0. Everything else, including the -1 of a null entry, becomes -2,
    // which keeps -1 for an engine that is not initialised.
    return r == 1 ? 0 : -2;
}

int CProcess::GetRealTimeFourConersEx(int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx,
                                      int& rby) {
    int* out[8] = {&ltx, &lty, &rtx, &rty, &lbx, &lby, &rbx, &rby};
    bool any = false;
    for (int i = 0; i < 8; ++i) {
        *out[i] = 0;
        // Eight zeros mean that no corners are known. A single corner at 0,0 is still valid as
        // long as another coordinate is non-zero.
        if (m_nRealTimeCorners[i] != 0) any = true;
    }
    if (!any) return -1;
    for (int i = 0; i < 8; ++i) *out[i] = m_nRealTimeCorners[i];
    return 1;
}

void CProcess::GetCropPos(int* out) {
    const size_t n = m_vecCropPositions.size();
    // Sizes other than 9 and 18 are left in place and nothing is written.
    if (!out || (n != 9 && n != 18)) return;
    memcpy(out, m_vecCropPositions.data(), n * sizeof(int));
    m_vecCropPositions.clear();
}

int CProcess::CropBySideLine() {
    if (!m_bInitialised || !m_bImageLoaded || m_vecImages.empty()) return -1;
    m_vecImages[0].imgSource.Crop(nullptr, m_rcCrop);
    return 0;
}

int CProcess::GetAcquireSignalType(unsigned char* frame, int width, int height) {
    // Sizes below 1 are refused before anything is read.
    if (!frame || width < 1 || height < 1) return 0;
    const int64_t w = width, h = height;
    // The frame is one byte per pixel with rows packed at its width. At 1000 by 500 the sums cover
    // columns 200 to 900 and rows 50 to 400.
    const int64_t top = h / 10, bottom = 4 * h / 5, left = w / 5, right = 9 * w / 10;
    // Exact sums: a float sum of squares drifts over a large frame.
    const FrameSums sums = SumFrameRect(frame, w, left, top, right, bottom);
    const uint64_t sum = sums.sum, squares = sums.squares;
    int64_t area = (bottom - top) * (right - left);
    // A frame one pixel wide has left and right both 0, so its area is 0; 1 keeps the divisions
    // below defined.
    if (area < 1) area = 1;
    const int64_t mean = static_cast<int64_t>(sum) / area;
    const double variance =
        static_cast<double>(squares) / static_cast<double>(area) - static_cast<double>(mean) * static_cast<double>(mean);
    // The standard deviation, from the mean of the squares less the square of the mean. fabs keeps
    // a tiny negative rounding error out of sqrt.
    const float spread = static_cast<float>(sqrt(fabs(variance)));
    // A pass needs a mean of at least 91 and a spread above 10. The negated comparison would also
    // fail a NaN.
    if (mean <= 90 || !(spread > 10.0f)) return FailFrame();
    return CountPassingFrame();
}

int CProcess::GetAcquireSignalTypeEx(unsigned char* frame, int width, int height) {
    // A refused frame, or a failed Init below, returns 0 without FailFrame, so it neither advances
    // nor breaks the run.
    if (!frame || width < 1 || height < 1) return 0;
    CRawImage image;
    if (!image.Init(width, height, 8, 300)) return 0;
    // Copied row by row because the frame is packed, while the image is addressed through its own
    // row pointers.
    for (int y = 0; y < height; ++y) memcpy(image.m_lpRows[y], frame + static_cast<int64_t>(y) * width, width);
    // A 1000 by 500 frame gives columns 400 to 870 and rows 50 to 450. Its tiles are then 156 by
    // 133, and the two columns and one row left over are not examined.
    const tagRECT crop = {static_cast<int>(0.4 * width), static_cast<int>(0.1 * height),
                          static_cast<int>(0.87 * width), static_cast<int>(0.9 * height)};
    CRawImage cropped;
    image.Crop(&cropped, crop);
    const int tw = (crop.right - crop.left) / 3;
    const int th = (crop.bottom - crop.top) / 3;
    // The frame fails when over 13 in 20 of the counted pixels are black: 650 of 1000 passes, 651
    // fails. Whole-number products in 64 bits keep that limit exact.
    int64_t black = 0, all = 0;
    if (tw > 0 && th > 0) {
        for (int i = 0; i < 9; ++i) {
            // Column is i % 3 and row is i / 3, so tile 5 of that example starts at 312,133.
            const int x = tw * (i % 3), y = th * (i / 3);
            CRawImage tile, binary;
            cropped.Crop(&tile, tagRECT{x, y, x + tw, y + th});
            tile.GrayToBinary(&binary, 6);
            int b = 0, white = 0;
            // A tile that cannot be counted adds to neither total, so the ratio covers only
            // counted tiles.
            if (binary.GetBlackCount(b, white)) {
                black += b;
                all += static_cast<int64_t>(binary.m_nWidth) * binary.m_nHeight;
            }
        }
    }
    // A crop too small for any tile pixel is no card either.
    if (all == 0 || 20 * black > 13 * all) return FailFrame();
    return CountPassingFrame();
}

int CProcess::GetAcquireSignalTypeEx(unsigned char* frame, int width, int height, int mode) {
    // Other modes leave the frame run untouched.
    if (mode != 3) return 0;
    return GetAcquireSignalTypeEx(frame, width, height);
}

int CProcess::ConfirmSideLine(unsigned char* frame, int width, int height, int bitCount, float& a1, float& a2,
                              float& a3, float& a4) {
    CStaticTime scope("CProcess::ConfirmSideLine");
    // Cleared first, so a null region entry leaves an empty rectangle and not the one from the
    // last frame.
    m_rcCrop = {0, 0, 0, 0};
    m_fTiltAngle = 0;
    SetMinRegionFromROI(m_rcROI);
    const int r = Ip(StepCalls().IPConfirmSideLine, frame, width, height, bitCount, a1, a2, a3, a4);
    Ip(StepCalls().IPGetConfirmRegion, m_rcCrop.left, m_rcCrop.top, m_rcCrop.right, m_rcCrop.bottom);
    m_fTiltAngle = a4;
    return r;
}

// Runs the steps of the matching template, then takes one of three routes: model corners, corners
// for a perspective step, or plain side lines. Errors are -1 for no usable image, -2 for no
// matching template, -3 for a failed image load and -4 for no side line, but a model result below
// 1 other than -301 is returned as it is.
int CProcess::ConfirmSideLineEx(int stripMode) {
    CStaticTime scope("CProcess::ConfirmSideLineEx");
    const AutoStepCalls& ip = StepCalls();
    if (!m_bInitialised || !m_bImageLoaded || m_vecImages.empty() || m_vecImages[0].imgSource.m_nWidth < 1 ||
        m_vecImages[0].imgSource.m_nHeight < 1)
        return -1;
    std::vector<CRawImagePlus> images = m_vecImages;

    m_bClassified = false;
    m_bPerspectiveBlock = false;
    // Used when no step of the chosen mode supplies a method.
    int method = 4;
    int cardWidth = 0, cardHeight = 0;
    m_pPerspectiveStep = nullptr;
    bool upsideDown = false, regionValid = false;

    CIDCardTemplate* tmpl = nullptr;
    for (auto& group : m_vecIDCardTemplates) {
        if (!group.empty() && group[0].nMainDocumentID == m_nAutoProcessMainID) {
            tmpl = &group[0];
            break;
        }
    }
    if (!tmpl) return -2;

    int r = -1;
    bool modelFound = false;
    for (auto& mode : tmpl->vecAutoProcess) {
        if (mode.nMode != m_nAutoProcessMode) continue;
        // Steps are taken in list order, so a later type 23 or 24 overwrites the method and flags
        // of an earlier one. Type 24 also sets m_bPerspectiveBlock, which rules out the side-line
        // route below.
        for (auto& holder : mode.vecAutoProcess) {
            if (holder.processType == 23) {
                holder.GetAutoProcessInfo(method, upsideDown, regionValid);
            } else if (holder.processType == 24) {
                holder.GetAutoProcessInfo(method, upsideDown, regionValid);
                holder.GetAutoProcessScaleInfo(cardWidth, cardHeight);
                m_bPerspectiveBlock = true;
                // Borrowed from the loaded template and null if the step is of another class, so
                // the templates must stay loaded while it is in use.
                m_pPerspectiveStep = dynamic_cast<PerspectiveTransformIDCard*>(holder.pProcess);
            } else if (holder.processType == 30) {
                auto* step = dynamic_cast<CPerspectiveEightCornersDLEx*>(holder.pProcess);
                if (!step) continue;
                const CDLKernalInfo* info = nullptr;
                for (const auto& k : step->vecDLKernalInfo) {
                    if (k.nType == CPerspectiveEightCornersDLEx::DLKernalInfoType) {
                        info = &k;
                        break;
                    }
                }
                if (!info) continue;
                // Old corners are dropped before the model runs. If it then fails,
                // GetRealTimeFourConersEx answers -1 and does not repeat an earlier card.
                for (int i = 0; i < 8; ++i) m_nConfirmedCorners[i] = m_nRealTimeCorners[i] = 0;
                IpVoid(ip.IPSetCardScale, static_cast<int>(step->nWidth), static_cast<int>(step->nHeight));
                IpVoid(ip.IPSetPixClear, m_nSharpnessThreshold);
                Ip(ip.IPSetROI, m_rcROI.left, m_rcROI.top, m_rcROI.right, m_rcROI.bottom);
                std::vector<CRawImage> scratch;
                // Writable zero-terminated copies for the facade.
                const std::wstring dirText = m_strKernalDir, modelText = info->strModel;
                std::vector<wchar_t> directory(dirText.begin(), dirText.end()), model(modelText.begin(), modelText.end());
                directory.push_back(0);
                model.push_back(0);
                r = Ip(ip.IPPTFindEightCornersDL, directory.data(), scratch, &images[0].imgSource,
                       static_cast<int>(step->nType), static_cast<int>(step->nWidth),
                       static_cast<int>(step->nHeight), static_cast<int>(info->nID),
                       static_cast<int>(info->nIndex), m_nGpuID, model.data());
                // -301 moves on to the next step and, if no later one succeeds, leaves r below 1
                // so that another route is tried. Any other value below 1 ends the call, before
                // the loaded flag is used up.
                if (r == -301) continue;
                if (r < 1) return r;
                m_bPerspectiveBlock = true;
                modelFound = true;
                m_vecCropPositions.clear();
                Ip(ip.IPGetCropPos, m_vecCropPositions);
                // Leaves the steps of this mode entry only; the outer loop still looks at later
                // entries.
                break;
            }
        }
    }

    // The flag is good for one call: it is read and cleared together, so the next call loads the
    // image itself unless the flag is set again.
    const bool facadeLoaded = m_bFacadeLoaded;
    m_bFacadeLoaded = false;
    if (!facadeLoaded) {
        const CRawImage& first = images[0].imgSource;
        if (Ip(ip.IPLoadImageData, first.m_lpBits, static_cast<int>(first.m_nWidth),
               static_cast<int>(first.m_nHeight), static_cast<int>(first.m_nBitCount)) != 1)
            return -3;
    }

    // Reached when no model succeeded and no type 24 step was seen. The method, flags and regions
    // are set before the confirming call, and the rectangle is fetched after it.
    if (r < 1 && !m_bPerspectiveBlock) {
        Ip(ip.IPSetDetectSideLineMethod, method);
        Ip(ip.IPIsDetect180Rotate, upsideDown);
        Ip(ip.IPIsDetectRegionValid, regionValid);
        m_fCropAngle = 0;
        Ip(ip.IPSetROI, m_rcROI.left, m_rcROI.top, m_rcROI.right, m_rcROI.bottom);
        SetMinRegionFromROI(m_rcROI);
        r = Ip(ip.IPConfirmSideLineEx, stripMode, m_fCropAngle);
        m_rcCrop = {0, 0, 0, 0};
        Ip(ip.IPGetConfirmRegion, m_rcCrop.left, m_rcCrop.top, m_rcCrop.right, m_rcCrop.bottom);
        if (r == 1) return 0;
        // These three codes reach the caller unchanged; other failures become -4.
        if (r == 1033 || r == 1034 || r == 1036) return r;
        return -4;
    }

    int* c = m_nConfirmedCorners;
    // The corner route for a type 24 step, which supplied the card size passed on here.
    if (r < 1) {
        Ip(ip.IPIsDetect180Rotate, upsideDown);
        Ip(ip.IPSetVideoStreamDetectSideLineMethod, method);
        IpVoid(ip.IPSetCardScale, cardWidth, cardHeight);
        IpVoid(ip.IPSetPixClear, m_nSharpnessThreshold);
        // Crop type 0 updates only the confirmed corners. The other branch also refreshes the
        // real-time corners that GetRealTimeFourConersEx returns.
        if (m_nCropType == 0) {
            Ip(ip.IPSetROI, m_rcROI.left, m_rcROI.top, m_rcROI.right, m_rcROI.bottom);
            r = Ip(ip.IPGetFourCorners, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        } else {
            int* t = m_nRealTimeCorners;
            r = Ip(ip.IPGetFourCornersRT, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
            Ip(ip.IPGetDrawCorners, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
        }
    } else if (modelFound) {
        // Without a side code and four corners there is nothing to report.
        if (m_vecCropPositions.size() < 9) return 0;
        const std::vector<int>& p = m_vecCropPositions;
        r = p[0];
        // The last two points trade places to match the getter's order of lt, rt, lb, rb.
        // Positions 2, 10, 20, 30, 40, 50, 60, 70, 80 give side 2 and corners 10, 20, 30, 40, 70,
        // 80, 50, 60.
        const int order[8] = {p[1], p[2], p[3], p[4], p[7], p[8], p[5], p[6]};
        for (int i = 0; i < 8; ++i) m_nConfirmedCorners[i] = m_nRealTimeCorners[i] = order[i];
    }
    // Codes 2 and 3 double as the main ID, so the card counts as classified without a further
    // step.
    if (r == 2 || r == 3) {
        m_bClassified = true;
        m_nLastMainID = r;
        m_nLastSubID = 1;
    }
    return r;
}

int CProcess::CheckPicIsClear(unsigned char* frame, int width, int height, int bitCount) {
    bool turned = false;
    Ip(StepCalls().IPIsRotateConfirmRegion, &turned);
    const tagRECT& c = m_rcCrop;
    // Half of the right coordinate, not the midpoint.
    const int left = turned ? c.right / 2 : c.left;
    // With left 200 and right 1000 the strip runs from 200 to 500, or from 500 to 1000 when
    // turned.
    const int right = turned ? c.right : c.right / 2;
    Ip(StepCalls().IPSetGradientRegion, left, c.top, right, c.bottom);
    // A null entry gives -1, which counts as not clear.
    return Ip(StepCalls().IPGetRegionGradient, frame, width, height, bitCount, 0) > 80 ? 1 : 0;
}

int CProcess::CheckPicIsClearEx() {
    CStaticTime scope("CProcess::CheckPicIsClearEx");
    // The perspective and model routes skip this measurement and report clear, even before the
    // initialised test.
    if (m_bPerspectiveBlock) return 0;
    if (!m_bInitialised) return -1;
    m_bCropFlag = false;
    Ip(StepCalls().IPIsRotateConfirmRegion, &m_bCropFlag);
    const tagRECT& c = m_rcCrop;
    // Added in 64 bits so that large coordinates cannot overflow. Left 200 and right 1000 give
    // 600, where CheckPicIsClear would split at 500.
    const int mid = static_cast<int>((static_cast<int64_t>(c.left) + c.right) / 2);
    const int left = m_bCropFlag ? mid : c.left;
    const int right = m_bCropFlag ? c.right : mid;
    Ip(StepCalls().IPSetGradientRegion, left, c.top, right, c.bottom);
    return Ip(StepCalls().IPGetRegionGradientEx, 0) > 80 ? 0 : -2;
}

int CProcess::DetectCardBorderEx(unsigned char** rows, int width, int height, int bitCount, bool& perspective,
                                 bool& second, int& ltx, int& lty, int& rtx, int& rty, int& lbx, int& lby, int& rbx,
                                 int& rby, bool scaled, float scale, int& direction, float& angle, bool noAngle) {
    CStaticTime scope("CProcess::DetectCardBorderEx");
    // The expected card type and size go in before the detection call.
    IpVoid(StepCalls().IPSetExpandCardType, m_IP_nProdType, m_IP_nWidth, m_IP_nHeight);
    int r;
    {
        CStaticTime facade("CProcess::IPDetectCardBorderEx");
        r = Ip(StepCalls().IPDetectCardBorderEx, rows, width, height, bitCount, perspective, second, ltx, lty, rtx, rty,
               lbx, lby, rbx, rby, scaled, scale, noAngle);
    }
    // Direction and angle come from a separate entry after detection, and are requested whatever
    // the result was.
    Ip(StepCalls().IPGetProdDirectAngle, direction, angle);
    // Result 2 is remembered as a border with padding; any other result clears the flag.
    m_bCardBorderPadding = r == 2;
    return r;
}

}  // namespace libPelvarodinex
