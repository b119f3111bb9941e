#include "template/steps/FilterSteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/core/OpsVector.h"
#include "template/TemplateValues.h"
#include "util/Commanfunc.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

const CStdStringW CTrueColorToGrayEx::mark_CTrueColorToGrayEx = L"CTrueColorToGrayEx";
const CStdStringW CTrueColorToGrayEx::attrN_nFilter = L"nFilter";
const CStdStringW CIDGrayToBinaryEx::mark_CGrayToBinaryEx = L"CGrayToBinaryEx";
const CStdStringW CIDGrayToBinaryEx::mark_vecBinaryParam = L"vecBinaryParam";
const CStdStringW CIDGrayToBinaryEx::mark_BINARYPARAM = L"BINARYPARAM";
const CStdStringW CIDGrayToBinaryEx::attrN_nFusionMethod = L"nFusionMethod";
const CStdStringW CIDGrayToBinaryEx::attrN_nMethod = L"nMethod";
const CStdStringW CIDGrayToBinaryEx::attrN_nBlockNum = L"nBlockNum";
const CStdStringW CBlurAverage::mark_CBlurAverage = L"CBlurAverage";
const CStdStringW CBlurAverage::attrN_nType = L"nType";
const CStdStringW CMedianFilterEx::mark_CMedianFilterEx = L"CMedianFilterEx";
const CStdStringW CInvertImage::mark_CInvertImage = L"CInvertImage";
const CStdStringW CGaussianFilter::mark_CGaussianFilter = L"CGaussianFilter";
const CStdStringW CGaussianFilter::attrN_fSigma = L"fSigma";
const CStdStringW CHistogramEqualization::mark_CHistogramEqualization = L"CHistogramEqualization";
const CStdStringW CHistogramEqualization::attrN_nType = L"nType";

namespace {

// floor(n / d) from a reciprocal, corrected to the exact quotient.
template <class Sum>
inline unsigned char ExactMean(Sum n, Sum d, double reciprocal) {
    Sum q = static_cast<Sum>(static_cast<double>(n) * reciprocal);
    if ((q + 1) * d <= n)
        ++q;
    else if (q * d > n)
        --q;
    return static_cast<unsigned char>(q);
}

// Column sums of the sliding vertical window: plus row `add`, minus row
// `sub` (either may be absent).
PX_VECTOR_CLONES void SlideColumns(uint32_t* __restrict cs, const unsigned char* __restrict add,
                                   const unsigned char* __restrict sub, int n) {
    int i = 0;
    if (add != nullptr && sub != nullptr) {
        for (; i + kPxVectorBlock <= n; i += kPxVectorBlock)
            for (int k = 0; k < kPxVectorBlock; ++k)
                cs[i + k] += static_cast<uint32_t>(add[i + k]) - static_cast<uint32_t>(sub[i + k]);
        for (; i < n; ++i) cs[i] += static_cast<uint32_t>(add[i]) - static_cast<uint32_t>(sub[i]);
    } else if (add != nullptr) {
        for (; i + kPxVectorBlock <= n; i += kPxVectorBlock)
            for (int k = 0; k < kPxVectorBlock; ++k) cs[i + k] += add[i + k];
        for (; i < n; ++i) cs[i] += add[i];
    } else if (sub != nullptr) {
        for (; i + kPxVectorBlock <= n; i += kPxVectorBlock)
            for (int k = 0; k < kPxVectorBlock; ++k) cs[i + k] -= sub[i + k];
        for (; i < n; ++i) cs[i] -= sub[i];
    }
}

void SlideColumns(uint64_t* cs, const unsigned char* add, const unsigned char* sub, int n) {
    for (int i = 0; i < n; ++i) {
        if (add != nullptr) cs[i] += add[i];
        if (sub != nullptr) cs[i] -= sub[i];
    }
}

// One output row: horizontal window sums of the column sums, divided.
// Columns [0, a) see a window clipped on the left, [b, w) one clipped on
// the right; between them both ends move and the window is 2r + 1 wide.
template <class Sum, class Divider>
void RowMeans(const Sum* __restrict cs, unsigned char* __restrict out, int w, int r, int a, int b,
              const Divider& divider) {
    Sum sum = 0;
    for (int x = 0; x <= std::min(r, w - 1); ++x) sum += cs[x];
    int x = 0;
    for (; x < a; ++x) {
        out[x] = divider.Divide(sum, x);
        if (x + r + 1 < w) sum += cs[x + r + 1];
    }
    const typename Divider::Row full = divider.RowOf(b > a ? a : 0);
    for (; x < b; ++x) {
        out[x] = Divider::Divide(sum, full);
        sum += cs[x + r + 1];
        sum -= cs[x - r];
    }
    for (; x < w; ++x) {
        out[x] = divider.Divide(sum, x);
        if (x - r >= 0) sum -= cs[x - r];
    }
}

// Box smoothing of a gray image, one output row at a time: column sums of
// the clipped vertical window slide down the image, their horizontal
// window sums slide along the row, and each total is divided by its
// window's pixel count (the divider's, set per row count). In place: each
// row is kept in a ring of the last r + 1 rows before it is overwritten,
// for when it leaves the window.
template <class Sum, class Divider>
void BoxMeans(CRawImage& image, int r, Divider& divider) {
    const int w = image.m_nWidth, h = image.m_nHeight;
    const int ringRows = std::min(r + 1, h);
    std::vector<unsigned char> ring(static_cast<size_t>(ringRows) * static_cast<size_t>(w));
    std::vector<Sum> colSums(static_cast<size_t>(w), 0);
    Sum* cs = colSums.data();
    for (int y = 0; y <= std::min(r, h - 1); ++y) SlideColumns(cs, image.m_lpRows[y], nullptr, w);
    const int a = std::min(r, w), b = std::max(a, w - r - 1);
    int64_t lastCountY = -1;
    for (int y = 0; y < h; ++y) {
        const int64_t countY = std::min(y + r, h - 1) - std::max(y - r, 0) + 1;
        if (countY != lastCountY) {
            divider.SetRowCount(countY);
            lastCountY = countY;
        }
        unsigned char* out = image.m_lpRows[y];
        std::memcpy(&ring[static_cast<size_t>(y % ringRows) * static_cast<size_t>(w)], out, static_cast<size_t>(w));
        RowMeans(cs, out, w, r, a, b, divider);
        const unsigned char* add = y + r + 1 < h ? image.m_lpRows[y + r + 1] : nullptr;
        const unsigned char* sub =
            y - r >= 0 ? &ring[static_cast<size_t>((y - r) % ringRows) * static_cast<size_t>(w)] : nullptr;
        SlideColumns(cs, add, sub, w);
    }
}

// Any window: a double reciprocal, corrected to the exact quotient.
template <class Sum>
struct ReciprocalDivider {
    const std::vector<int32_t>& countX;
    std::vector<Sum> divisor;
    std::vector<double> reciprocal;
    explicit ReciprocalDivider(const std::vector<int32_t>& cx)
        : countX(cx), divisor(cx.size()), reciprocal(cx.size()) {}
    void SetRowCount(int64_t countY) {
        for (size_t x = 0; x < countX.size(); ++x) {
            const Sum d = static_cast<Sum>(countY) * static_cast<Sum>(countX[x]);
            divisor[x] = d;
            reciprocal[x] = 1.0 / static_cast<double>(d);
        }
    }
    struct Row {
        Sum d;
        double reciprocal;
    };
    Row RowOf(int x) const { return {divisor[static_cast<size_t>(x)], reciprocal[static_cast<size_t>(x)]}; }
    static unsigned char Divide(Sum n, const Row& row) { return ExactMean(n, row.d, row.reciprocal); }
    unsigned char Divide(Sum n, int x) const { return Divide(n, RowOf(x)); }
};

// Windows of at most 256 pixels: floor(n / d) = (n m) >> 24 with
// m = floor(2^24 / d) + 1. The product overshoots n / d by less than
// n / 2^24 <= 255 d / 2^24 < 1 / d, which never crosses the next integer,
// and n m < 2^32.
struct MagicDivider {
    static constexpr int64_t kMaxCount = 256;
    const std::vector<int32_t>& countX;
    std::vector<uint32_t> magic;
    explicit MagicDivider(const std::vector<int32_t>& cx) : countX(cx), magic(cx.size()) {}
    void SetRowCount(int64_t countY) {
        for (size_t x = 0; x < countX.size(); ++x)
            magic[x] = (uint32_t{1} << 24) / static_cast<uint32_t>(countY * countX[x]) + 1;
    }
    using Row = uint32_t;
    Row RowOf(int x) const { return magic[static_cast<size_t>(x)]; }
    static unsigned char Divide(uint32_t n, Row m) { return static_cast<unsigned char>((n * m) >> 24); }
    unsigned char Divide(uint32_t n, int x) const { return Divide(n, RowOf(x)); }
};

// Window sums of at most 255 (2r + 1)^2 fit 32 bits for the windows a
// template gives (r below 2047); wider ones take 64 bits.
void BoxMeansAnyWindow(CRawImage& image, int r, const std::vector<int32_t>& countX) {
    if (r < 2047) {
        ReciprocalDivider<uint32_t> divider(countX);
        BoxMeans<uint32_t>(image, r, divider);
    } else {
        ReciprocalDivider<uint64_t> divider(countX);
        BoxMeans<uint64_t>(image, r, divider);
    }
}

// The smoothing of CGaussianFilter on the image itself.
void SmoothInPlace(CRawImage& image, double sigma) {
    CStaticTime scope(std::string("CGaussianFilter::GaussianSmooth"));
    // Rows are read one byte per pixel: 8-bit images only.
    if (!image.IsGray() || !image.HasPixels() || !(sigma > 0)) return;
    const int w = image.m_nWidth, h = image.m_nHeight;
    const double half = std::ceil(3 * sigma);
    // A window wider than the image is the whole line.
    const int r = half >= std::max(w, h) ? std::max(w, h) : static_cast<int>(half);
    if (r == 0) return;
    // The 1/7 tap weights cancel in the mean, so the exact mean of a
    // pixel's clipped window is total / (count x count) and its integer part
    // is an integer division.
    std::vector<int32_t> countX(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) countX[static_cast<size_t>(x)] = std::min(x + r, w - 1) - std::max(x - r, 0) + 1;
    if (static_cast<int64_t>(2 * r + 1) * (2 * r + 1) <= MagicDivider::kMaxCount) {
        MagicDivider divider(countX);
        BoxMeans<uint32_t>(image, r, divider);
    } else {
        BoxMeansAnyWindow(image, r, countX);
    }
}

// The usual run over all images with the step's Process.
int RunProcess(CProcessImgBase& step, std::vector<CRawImagePlus>& images, int index) {
    return step.RunOverAllImages(images, index, nullptr, [&step](CRawImage& image) { step.Process(image); });
}

}  // namespace

// ---- CTrueColorToGrayEx

bool CTrueColorToGrayEx::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CTrueColorToGrayEx)) return false;
    nFilter = AttribInt(xml, attrN_nFilter);
    GetProcessRect(xml);
    return true;
}

int CTrueColorToGrayEx::Save(CMarkup&) { return 1; }

int CTrueColorToGrayEx::Process(CRawImage& image) {
    CStaticTime scope(std::string("CTrueColorToGrayEx::Process"));
    if (image.m_nBitCount != 24 || !image.HasBuffer()) return 0;
    CRawImage copy(image);
    copy.TrueColorToGray(&image, nFilter);
    return 1;
}

int CTrueColorToGrayEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    if (index < 0 || static_cast<size_t>(index) >= images.size()) return 1;
    for (CRawImagePlus& image : images)
        if (image.imgWork.IsEmpty()) image.imgWork = image.imgSource;
    for (size_t i = 0; i < images.size(); ++i) {
        if (IsHaveProcessed(static_cast<int>(i)) || images[i].imgWork.m_nBitCount != 24) continue;
        Process(images[i].imgWork);
        vecProcessed.push_back(static_cast<int32_t>(i));
    }
    return 0;
}

// ---- CIDGrayToBinaryEx

bool CIDGrayToBinaryEx::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CGrayToBinaryEx)) return false;
    xml.IntoElem();
    if (!xml.FindElem(mark_vecBinaryParam)) {
        // Back to the step's level, so that what follows is read there.
        xml.OutOfElem();
        return false;
    }
    const CStdStringW fusion = xml.GetAttrib(attrN_nFusionMethod);
    if (!fusion.empty()) nFusionMethod = CCommanfuncIDCard::Wtoi(fusion.c_str());
    vecBinaryParam.clear();
    xml.IntoElem();
    while (xml.FindElem(mark_BINARYPARAM)) {
        BinaryParam p;
        p.nMethod = AttribInt(xml, attrN_nMethod);
        p.nBlockNum = AttribInt(xml, attrN_nBlockNum);
        vecBinaryParam.push_back(p);
    }
    xml.OutOfElem();
    xml.OutOfElem();
    GetProcessRect(xml);
    return true;
}

int CIDGrayToBinaryEx::Save(CMarkup&) { return 1; }

int CIDGrayToBinaryEx::Process(CRawImage& image) {
    CStaticTime scope(std::string("CIDGrayToBinaryEx::Process"));
    // The binarisations take gray images only.
    if (vecBinaryParam.empty() || !image.IsGray() || !image.HasPixels()) return 0;
    CRawImage fused;
    for (size_t i = 0; i < vecBinaryParam.size(); ++i) {
        CRawImage binary;
        image.GrayToBinaryBlock(&binary, vecBinaryParam[i].nBlockNum, vecBinaryParam[i].nMethod);
        if (i == 0) {
            fused = binary;
            continue;
        }
        if (fused.IsEmpty() || binary.IsEmpty() || binary.m_nWidth != fused.m_nWidth ||
            binary.m_nHeight != fused.m_nHeight || !binary.Is1Bit() || !fused.Is1Bit())
            continue;
        // Set bits are black: white anywhere stays white.
        const size_t rowBytes = static_cast<size_t>(std::min(fused.m_nLineBytes, binary.m_nLineBytes));
        for (int y = 0; y < fused.m_nHeight; ++y) {
            unsigned char* out = fused.m_lpRows[y];
            const unsigned char* in = binary.m_lpRows[y];
            for (size_t b = 0; b < rowBytes; ++b) out[b] &= in[b];
        }
    }
    if (!fused.IsEmpty()) image = fused;
    return 0;
}

int CIDGrayToBinaryEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunProcess(*this, images, index);
}

// ---- CBlurAverage

bool CBlurAverage::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CBlurAverage)) return false;
    nType = AttribInt(xml, attrN_nType);
    return true;
}

int CBlurAverage::Save(CMarkup&) { return 1; }

int CBlurAverage::Process(CRawImage& image) {
    if (!image.IsGray()) return 1;
    return image.coBlurAverage_c(nullptr, nType);
}

int CBlurAverage::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunProcess(*this, images, index);
}

// ---- CMedianFilterEx

bool CMedianFilterEx::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CMedianFilterEx)) return false;
    GetProcessRect(xml);
    return true;
}

int CMedianFilterEx::Save(CMarkup&) { return 1; }

int CMedianFilterEx::Process(CRawImage& image) {
    CStaticTime scope(std::string("CMedianFilterEx::Process"));
    CRawImage copy(image);
    copy.MedianFilter(&image);
    return 0;
}

int CMedianFilterEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunProcess(*this, images, index);
}

// ---- CInvertImage

bool CInvertImage::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CInvertImage)) return false;
    GetProcessRect(xml);
    return true;
}

int CInvertImage::Save(CMarkup&) { return 1; }

int CInvertImage::Process(CRawImage& image) {
    CStaticTime scope(std::string("CInvertImage::Process"));
    CRawImage copy(image);
    // Invert clips the rectangle to the image.
    const int result = copy.Invert(nullptr, rcProcess);
    image = copy;
    return result;
}

int CInvertImage::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunProcess(*this, images, index);
}

// ---- CGaussianFilter

bool CGaussianFilter::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CGaussianFilter)) return false;
    fSigma = AttribInt(xml, attrN_fSigma);
    return true;
}

int CGaussianFilter::Save(CMarkup&) { return 1; }

int CGaussianFilter::Process(CRawImage& image) {
    SmoothInPlace(image, fSigma);
    return 0;
}

int CGaussianFilter::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunProcess(*this, images, index);
}

int CGaussianFilter::GaussianSmooth(CRawImage& src, double sigma, CRawImage& dst) {
    dst = src;
    SmoothInPlace(dst, sigma);
    return 0;
}

// ---- CHistogramEqualization

bool CHistogramEqualization::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CHistogramEqualization)) return false;
    nType = AttribInt(xml, attrN_nType);
    return true;
}

int CHistogramEqualization::Save(CMarkup&) { return 1; }

int CHistogramEqualization::Process(CRawImage& image) {
    CStaticTime scope(std::string("CHistogramEqualization::Process"));
    if (!image.IsGray() || !image.HasPixels()) return 0;
    if (nType == 2) {
        image.AdjustColor(nullptr, 2, 100, nullptr, 0);
        return 0;
    }
    const int w = image.m_nWidth, h = image.m_nHeight;
    // Four partial counts, so that runs of one value do not wait on the
    // same counter.
    uint32_t partial[4][256] = {{0}};
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = image.m_lpRows[y];
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            ++partial[0][row[x]];
            ++partial[1][row[x + 1]];
            ++partial[2][row[x + 2]];
            ++partial[3][row[x + 3]];
        }
        for (; x < w; ++x) ++partial[0][row[x]];
    }
    uint32_t histogram[256];
    for (int v = 0; v < 256; ++v) histogram[v] = partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v];
    const float pixels = static_cast<float>(std::max<int64_t>(1, static_cast<int64_t>(w) * h));
    unsigned char table[256];
    float cumulative = 0.0f;
    for (int v = 0; v < 256; ++v) {
        cumulative += static_cast<float>(histogram[v]) / pixels;
        table[v] = static_cast<unsigned char>(std::min(255, static_cast<int>(0.5 + cumulative * 255)));
    }
    // Eight looked up before they are stored back, so that loads are not
    // held behind the stores to the same row.
    for (int y = 0; y < h; ++y) {
        unsigned char* row = image.m_lpRows[y];
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            unsigned char block[8];
            for (int k = 0; k < 8; ++k) block[k] = table[row[x + k]];
            std::memcpy(row + x, block, 8);
        }
        for (; x < w; ++x) row[x] = table[row[x]];
    }
    return 0;
}

int CHistogramEqualization::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunProcess(*this, images, index);
}

}  // namespace libPelvarodinex
