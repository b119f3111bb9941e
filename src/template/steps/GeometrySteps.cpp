/*
 * Moves, crops, rotates or warps the working copies (imgWork) of a card's images, leaving
 * imgSource as it was. A step is filled by Read, may be scaled by Convert, and is then run by
 * ProcessImageALL, which records handled indices in vecProcessed so that a repeated call skips
 * them. The border and skew steps measure only while vecProcessed is empty, keep the result in
 * members and reuse it for the other images. InverseMappingPoint relies on that same kept result
 * to lead a point back to its place before the step, so it must be called before
 * RemoveTemporaryData.
 */
#include "template/steps/GeometrySteps.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "image/components/ImageTool.h"
#include "template/records/RectInfo.h"
#include "template/TemplateValues.h"
#include "util/Commanfunc.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

const CStdStringW CEraseBlackBorderEx::mark_CEraseBlackBorderEx = L"CEraseBlackBorderEx";
const CStdStringW CTiltCorrection::mark_CTiltCorrection = L"CTiltCorrection";
const CStdStringW CTiltCorrection::attrN_bSameSize = L"bSameSize";
const CStdStringW CTiltCorrection::attrN_nFilledType = L"nFilledType";
const CStdStringW CTiltCorrection::attrN_nMinAngle = L"nMinAngle";
const CStdStringW CTiltCorrection::attrN_nMaxAngle = L"nMaxAngle";
const CStdStringW CCropImage::mark_CCropImage = L"CCropImage";
const CStdStringW CCropImage::attrN_nMinSrcWidth = L"nMinSrcWidth";
const CStdStringW CCropImage::attrN_nMinSrcHeight = L"nMinSrcHeight";
const CStdStringW CCropImage::attrN_nUnitType = L"nUnitType";
const CStdStringW CCropImage::attrN_nRotateType = L"nRotateType";
const CStdStringW CCorrectImgShape::mark_CCorrectImgShape = L"CCorrectImgShape";
const CStdStringW CRotateEx::mark_CRotateEx = L"CRotateEx";
const CStdStringW CRotateEx::attrN_nRotateType = L"nRotateType";

namespace {

// With an empty list even index 0 is refused, so callers may subscript right after this test.
bool IndexNamesNoImage(const std::vector<CRawImagePlus>& images, int index) {
    return index < 0 || static_cast<size_t>(index) >= images.size();
}

// Only an empty imgWork is filled; a filled one holds the result of earlier steps, which copying
// again would throw away.
void StartWorkingImages(std::vector<CRawImagePlus>& images) {
    for (CRawImagePlus& image : images)
        if (image.imgWork.IsEmpty()) image.imgWork = image.imgSource;
}

double AttribReal(const CMarkup& xml, const CStdStringW& name) {
    return CCommanfuncIDCard::Wtof(xml.GetAttrib(name).c_str());
}

// The lower bound wins when the range is empty: Clamp(5, 0, -1) gives 0.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// ---- CEraseBlackBorderEx

bool CEraseBlackBorderEx::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CEraseBlackBorderEx)) return false;
    GetProcessRect(xml);
    // Stepping in starts at the first child again: the limits come from the
    // same "RECT".
    xml.IntoElem();
    CRectInfo().Read(xml, rcLimit);
    xml.OutOfElem();
    return true;
}

int CEraseBlackBorderEx::Save(CMarkup&) { return 1; }

// Each call scales the current limits again, so it belongs once after Read.
int CEraseBlackBorderEx::Convert(int x, int y) {
    CProcessImgBase::Convert(x, y);
    rcLimit.left = ScaleByFactor(rcLimit.left, x);
    rcLimit.right = ScaleByFactor(rcLimit.right, x);
    rcLimit.top = ScaleByFactor(rcLimit.top, y);
    rcLimit.bottom = ScaleByFactor(rcLimit.bottom, y);
    return 1;
}

int CEraseBlackBorderEx::Process(CRawImage& image) {
    tagRECT area = {0, 0, 0, 0};
    return Process(image, area);
}

int CEraseBlackBorderEx::Process(CRawImage& image, tagRECT& area) {
    bool found = false;
    return Analyse(image, area, found);
}

// Finds the sides in the order left, right, top, bottom, because the rows are averaged only
// between the left and right sides already found. Measuring uses a gray copy while the crop goes
// to the caller's image, which therefore keeps its bit depth. The area is written only when found
// becomes true.
int CEraseBlackBorderEx::Analyse(CRawImage& image, tagRECT& area, bool& found) {
    CStaticTime scope(std::string("CEraseBlackBorderEx::Process"));
    found = false;
    CRawImage gray = image;
    if (gray.m_nBitCount == 1 || !gray.HasPixels()) return 1;
    if (gray.m_nBitCount == 24) gray.TrueColorToGray(nullptr, 0);
    if (gray.m_nBitCount != 8) return 1;
    const int W = gray.m_nWidth, H = gray.m_nHeight, stride = gray.m_nLineBytes;
    unsigned char* buffer = gray.m_lpRows[0];
    CImageTool tool;
    float m = 0;
    // The central three fifths in both directions stand for the card's brightness. A mean outside
    // 70 to 250 ends with 0 and found still false, which is how callers tell this from a real
    // crop.
    tool.HistogramAnalysisAverageEx(buffer, W / 5, H / 5, 3 * W / 5, 3 * H / 5, stride, &m);
    if (m < 70 || m > 250) return 0;
    // Half the mean brightness, at most 120: a mean of 160 gives 80, a mean of 250 gives 120 and
    // not 125. The lambda holds m by reference, so calling it after a new measurement gives the
    // new threshold.
    auto threshold = [&m]() { return std::min(static_cast<int>(m * 0.5), 120); };
    int t = threshold();

    // Every scan keeps to the image, whatever the template's rectangles say.
    const int pl = rcProcess.left, pt = rcProcess.top, pr = rcProcess.right, pb = rcProcess.bottom;
    const int ll = rcLimit.left, lt = rcLimit.top, lr = rcLimit.right, lb = rcLimit.bottom;

    int L = 0;
    // The first column brighter than the threshold is the left side; without one the limit itself
    // is used. A process rectangle that starts right of the limit switches the scan off and leaves
    // the side at 0.
    if (pl <= ll) {
        L = ll;
        for (int x = std::max(pl, 0); x <= std::min(ll, W - 1); ++x) {
            float v = 0;
            tool.HistogramAnalysisAverageEx(buffer, x, 0, 1, H - 1, stride, &v);
            if (v > t) {
                L = x;
                break;
            }
        }
    }
    // The fallback came straight from the template and may lie outside the image; L is used below
    // as an offset into the rows.
    L = Clamp(L, 0, W - 1);

    int R = W - 1;
    int brightRun = 0;
    // Three bright columns in a row are needed here, so a thin bright line inside the border does
    // not end the scan. R is the third of them: if 98, 97 and 96 are bright after a dark 99, R is
    // 96. Without such a run R is the last column tried, and if none is tried it stays at W - 1.
    for (int x = std::min(pr, W) - 1; x > lr && x >= 0; --x) {
        R = x;
        float v = 0;
        tool.HistogramAnalysisAverageEx(buffer, x, 0, 1, H - 1, stride, &v);
        brightRun = v > t ? brightRun + 1 : 0;
        if (brightRun >= 3) break;
    }

    // The threshold is taken anew from the band between a quarter and half of the height, so the
    // top side is judged by the light of the upper half. For L = 100 and R = 1100 the band starts
    // at column 300 and is 600 wide.
    const int D = R - L;
    tool.HistogramAnalysisAverageEx(buffer, L + D / 5, H / 4, 3 * D / 5, H / 4, stride, &m);
    t = threshold();

    int T = 0;
    if (pt <= lt) {
        T = lt;
        float v = 0;
        for (int y = std::max(pt, 0); y <= std::min(lt, H - 1); ++y) {
            tool.LineAnalysisAverageEx(buffer, y, L, D, stride, &v);
            if (v > t) {
                T = y;
                break;
            }
        }
    }
    T = Clamp(T, 0, H - 1);

    // The band just below the middle now sets the threshold for the bottom side.
    tool.HistogramAnalysisAverageEx(buffer, L + D / 5, H / 2, 3 * D / 5, H / 4, stride, &m);
    t = threshold();

    int B = H - 1;
    {
        float v = 0;
        // One bright row is enough here, unlike the three columns on the right; if none is bright,
        // B is the last row tried.
        for (int y = std::min(pb, H) - 1; y > lb && y >= 0; --y) {
            B = y;
            tool.LineAnalysisAverageEx(buffer, y, L, D, stride, &v);
            if (v > t) break;
        }
    }

    // nArea is static, so GetArea on any instance answers with the area found last by whichever
    // instance ran.
    area = {L, T, R, B};
    nArea = area;
    found = true;
    image.Crop(nullptr, area);
    return 0;
}

int CEraseBlackBorderEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    if (IndexNamesNoImage(images, index)) return 1;
    StartWorkingImages(images);
    Check(images, index);
    // Analyse has already cropped this image when it found an area. It is recorded before the
    // loop, which would otherwise crop it a second time with the same rectangle.
    if (vecProcessed.empty()) {
        Analyse(images[static_cast<size_t>(index)].imgWork, rcArea, m_bFound);
        vecProcessed.push_back(index);
    }
    for (size_t i = 0; i < images.size(); ++i) {
        if (IsHaveProcessed(static_cast<int>(i))) continue;
        // Without a found area the other images are left as they are.
        if (m_bFound) images[i].imgWork.Crop(nullptr, rcArea);
        vecProcessed.push_back(static_cast<int32_t>(i));
    }
    return 0;
}

void CEraseBlackBorderEx::RemoveTemporaryData() {
    CProcessImgBase::RemoveTemporaryData();
    // Rectangle and flag are reset together, so that an all-zero rectangle never passes for a
    // found area.
    rcArea = {0, 0, 0, 0};
    m_bFound = false;
}

// The crop moved the origin to the area's top left corner, and adding that corner undoes it: with
// left 40 and top 25 the point (10, 5) becomes (50, 30). An all-zero area leaves the point alone
// but still answers 1.
int CEraseBlackBorderEx::InverseMappingPoint(std::vector<CRawImagePlus>&, tagPOINT& point) {
    if (vecProcessed.empty()) return 0;
    point.x += rcArea.left;
    point.y += rcArea.top;
    return 1;
}

int CEraseBlackBorderEx::GetArea(tagRECT& area) {
    area = nArea;
    return 0;
}

// ---- CTiltCorrection

bool CTiltCorrection::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CTiltCorrection)) return false;
    bSameSize = AttribInt(xml, attrN_bSameSize) != 0;
    nFilledType = AttribInt(xml, attrN_nFilledType);
    // The bounds are compared with an angle in radians, so their fractions matter and an integer
    // read would lose them.
    dMinAngle = AttribReal(xml, attrN_nMinAngle);
    dMaxAngle = AttribReal(xml, attrN_nMaxAngle);
    return true;
}

int CTiltCorrection::Save(CMarkup&) { return 1; }

// The sign is ignored and both bounds count as inside: with 0.02 to 0.3, an angle of -0.1 passes
// and 0.01 does not. With both bounds at 0 only an angle of exactly 0 passes.
bool CTiltCorrection::InWindow(double angle) const {
    const double a = std::fabs(angle);
    return dMinAngle <= a && a <= dMaxAngle;
}

int CTiltCorrection::Process(CRawImage& image) {
    double angle = 0;
    return Process(image, angle);
}

// The angle is handed back even when it lies outside the window and nothing was rotated, so
// ProcessImageALL tests the window again before it turns the other images.
int CTiltCorrection::Process(CRawImage& image, double& angle) {
    CStaticTime scope(std::string("CTiltCorrection::Process"));
    const int W = image.m_nWidth, H = image.m_nHeight;
    CRawImage work;
    // The skew is measured on an inner part, away from the image edges: for 1000 x 500 that is
    // columns 25 to 975 and rows 25 to 490. The caller's image is not changed by this crop.
    image.Crop(&work, tagRECT{W / 40, H / 20, 39 * W / 40, 49 * H / 50});
    if (work.m_nBitCount == 24) work.TrueColorToGray(nullptr, 0);
    if (work.m_nBitCount == 8) {
        CRawImage gray = work;
        gray.GrayToBinary(&work, 6);
    }
    angle = work.CalculateSkew();
    if (InWindow(angle)) {
        return_angle = angle;
        // The rotation writes into image, so it reads from a copy.
        CRawImage source = image;
        source.RotateEx(&image, 0, angle, 1, bSameSize ? 1 : 0, nFilledType);
    }
    return 0;
}

int CTiltCorrection::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    if (images.empty()) return 0;
    if (IndexNamesNoImage(images, index)) return 1;
    StartWorkingImages(images);
    Check(images, index);
    // This call also rotates the measured image, so its index is recorded at once to keep the loop
    // from turning it twice.
    if (vecProcessed.empty()) {
        Process(images[static_cast<size_t>(index)].imgWork, dAngle);
        vecProcessed.push_back(index);
    }
    // Outside the window the remaining indices stay unrecorded, and a later call can end here
    // again with the kept angle.
    if (!InWindow(dAngle)) return 0;
    for (size_t i = 0; i < images.size(); ++i) {
        if (IsHaveProcessed(static_cast<int>(i))) continue;
        images[i].imgWork.RotateEx(nullptr, 0, dAngle, 1, bSameSize ? 1 : 0, nFilledType);
        vecProcessed.push_back(static_cast<int32_t>(i));
    }
    return 0;
}

void CTiltCorrection::RemoveTemporaryData() {
    CProcessImgBase::RemoveTemporaryData();
    dAngle = 0.0;
}

int CTiltCorrection::InverseMappingPoint(std::vector<CRawImagePlus>& images, tagPOINT& point) {
    if (vecProcessed.empty()) return 0;
    if (InWindow(dAngle) && !images.empty()) calcInvertMappingPoint(images[0].imgWork, point);
    return 1;
}

// Besides the three values given, this switches bSameSize off, whatever Read had set.
int CTiltCorrection::SetParams(double minAngle, double maxAngle, int fillType) {
    dMinAngle = minAngle;
    dMaxAngle = maxAngle;
    nFilledType = fillType;
    bSameSize = false;
    return 1;
}

int CTiltCorrection::GetPosAngle(double& angle) {
    angle = return_angle;
    return 1;
}

// Turns the point by dAngle about the image centre; the + 0.5 rounds before the cast cuts off the
// fraction. In a 101 x 51 image W is 100 and H is 50, and at 0.1 radian the point (100, 25)
// becomes (100, 20). An angle of 0 gives the same point back.
int CTiltCorrection::calcInvertMappingPoint(CRawImage& image, tagPOINT& point) {
    const double c = std::cos(dAngle), s = std::sin(dAngle);
    const int W = image.m_nWidth - 1, H = image.m_nHeight - 1;
    const double x = point.x, y = point.y;
    const int nx = static_cast<int>(x * c + y * s - 0.5 * W * c - 0.5 * H * s + W / 2 + 0.5);
    const int ny = static_cast<int>(y * c - x * s + 0.5 * W * s - 0.5 * H * c + H / 2 + 0.5);
    point.x = nx;
    point.y = ny;
    return 1;
}

// ---- CCropImage

bool CCropImage::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CCropImage)) return false;
    nMinSrcWidth = AttribInt(xml, attrN_nMinSrcWidth);
    nMinSrcHeight = AttribInt(xml, attrN_nMinSrcHeight);
    nUnitType = AttribInt(xml, attrN_nUnitType);
    nRotateType = AttribInt(xml, attrN_nRotateType);
    GetProcessRect(xml);
    return true;
}

int CCropImage::Save(CMarkup&) { return 1; }

int CCropImage::Convert(int x, int y) {
    if (nUnitType != 0 || nResolutionX == 0 || nResolutionY == 0) return 1;
    CProcessImgBase::Convert(x, y);
    // The default minimum of 6000 at a resolution of 300 becomes 1800 pixels. Setting the unit
    // type to 1 afterwards makes a second call return early, so nothing is scaled twice.
    nMinSrcWidth = ScaleByFactor(nMinSrcWidth, nResolutionX, 1000);
    nMinSrcHeight = ScaleByFactor(nMinSrcHeight, nResolutionY, 1000);
    nUnitType = 1;
    return 1;
}

// This form also asks for both resolutions, which ProcessImageALL does not; the answer is 0
// whether or not it cropped.
int CCropImage::Process(CRawImage& image) {
    if (nResolutionX != 0 && nResolutionY != 0 && image.m_nWidth >= nMinSrcWidth &&
        image.m_nHeight >= nMinSrcHeight)
        image.Crop(nullptr, rcProcess);
    return 0;
}

int CCropImage::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    if (IndexNamesNoImage(images, index)) return 1;
    StartWorkingImages(images);
    // Only the image at index is measured, and it decides for all of them. If it is too small
    // nothing is recorded, so a later call may measure another image. The reference is read before
    // the loop, which may crop this very image.
    const CRawImage& measured = images[static_cast<size_t>(index)].imgWork;
    if (measured.m_nWidth < nMinSrcWidth || measured.m_nHeight < nMinSrcHeight) return 0;
    for (size_t i = 0; i < images.size(); ++i) {
        if (IsHaveProcessed(static_cast<int>(i))) continue;
        images[i].imgWork.Crop(nullptr, rcProcess);
        vecProcessed.push_back(static_cast<int32_t>(i));
    }
    return 0;
}

// ---- CCorrectImgShape

bool CCorrectImgShape::Read(CMarkup& xml) { return xml.FindElem(mark_CCorrectImgShape); }

int CCorrectImgShape::Save(CMarkup&) { return 1; }

int CCorrectImgShape::Process(CRawImage& image) {
    // The correction has no 1-bit form; such an image stays as it is.
    if (image.m_nBitCount != 8 && image.m_nBitCount != 24) return 0;
    if (!image.HasPixels()) return 0;
    // The corners are fixed pixel positions, in the order top left, top right, bottom left, bottom
    // right; they do not scale with the image size.
    image.ShapeCorrect(nullptr, 3, tagPOINT{7, 0}, tagPOINT{572, 0}, tagPOINT{0, 376}, tagPOINT{557, 356});
    return 0;
}

int CCorrectImgShape::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunOverAllImages(images, index, nullptr, [this](CRawImage& image) { Process(image); });
}

// ---- CRotateEx

bool CRotateEx::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CRotateEx)) return false;
    nRotateType = AttribInt(xml, attrN_nRotateType);
    GetProcessRect(xml);
    return true;
}

int CRotateEx::Save(CMarkup&) { return 1; }

int CRotateEx::Process(CRawImage& image) {
    CStaticTime scope(std::string("CRotateEx::Process"));
    return image.Rotate(nullptr, static_cast<unsigned long>(nRotateType), 0.0);
}

int CRotateEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    // The lambda drops the answer of Process, so a caller that needs the result of a turn has to
    // call Process directly.
    return RunOverAllImages(images, index, nullptr, [this](CRawImage& image) { Process(image); });
}

}  // namespace libPelvarodinex
