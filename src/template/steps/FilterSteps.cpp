/*
 * Image filter steps that are set up from XML and then run over a list of images. Each Read looks
 * for its step's element, returns false when it is absent and otherwise takes the settings that
 * Process works with later. ProcessImageALL handles a whole list: the gray conversion walks the
 * list itself, while the other steps hand their Process to RunOverAllImages through RunProcess.
 * Binarisation, the average blur, the box smoothing and the equalization leave images that are not
 * gray unchanged, so 24-bit input has to pass the gray conversion before them.
 */
#include "template/steps/FilterSteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "template/TemplateValues.h"
#include "util/Commanfunc.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

// These strings are the element and attribute names looked up in the XML; a changed string makes
// Read miss the element or the setting.
const CStdStringW CTrueColorToGrayEx::mark_CTrueColorToGrayEx = L"CTrueColorToGrayEx";
const CStdStringW CTrueColorToGrayEx::attrN_nFilter = L"nFilter";
// The element name has no ID in it, unlike the class name.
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
    // The product can land just beside a whole number: 49 * (1.0 / 49) gives 0.9999999999999999,
    // which truncates to 0, and the test (0 + 1) * 49 <= 49 lifts it to 1. Sum must hold (q + 1) *
    // d, up to 256 times the window's pixel count; with r = 2046 that is 4288678144, still below
    // 2^32.
    Sum q = static_cast<Sum>(static_cast<double>(n) * reciprocal);
    if ((q + 1) * d <= n)
        ++q;
    else if (q * d > n)
        --q;
    // The mean of byte values is at most 255, so the cast loses nothing.
    return static_cast<unsigned char>(q);
}

// Vertical pass of the box smoothing: each output pixel is the integer
// part of (sum of its window) / (window rows x window columns).
template <class Sum>
void VerticalMeans(const std::vector<uint32_t>& rowSums, const std::vector<int32_t>& countX, int w, int h, int r,
                   CRawImage& dst) {
    // One running sum per column over the rows of the current window. Moving down a row costs one
    // addition and one subtraction per column, whatever the radius.
    std::vector<Sum> colSums(static_cast<size_t>(w), 0);
    std::vector<Sum> divisor(static_cast<size_t>(w));
    std::vector<double> reciprocal(static_cast<size_t>(w));
    // Window of row 0: rows 0 to r, cut at the last row.
    for (int y = 0; y <= std::min(r, h - 1); ++y) {
        const uint32_t* in = &rowSums[static_cast<size_t>(y) * static_cast<size_t>(w)];
        for (int x = 0; x < w; ++x) colSums[static_cast<size_t>(x)] += in[x];
    }
    // No row count is -1, so the first row always fills the divisors.
    int64_t lastCountY = -1;
    for (int y = 0; y < h; ++y) {
        // Rows of the window that lie inside the image. With h = 10 and r = 2, row 0 has 3, row 5
        // has 5 and row 9 has 3.
        const int64_t countY = std::min(y + r, h - 1) - std::max(y - r, 0) + 1;
        // The divisors depend on y only through countY, so they are recomputed near the top and
        // bottom edges and reused between them.
        if (countY != lastCountY) {
            for (int x = 0; x < w; ++x) {
                const Sum d = static_cast<Sum>(countY) * static_cast<Sum>(countX[static_cast<size_t>(x)]);
                divisor[static_cast<size_t>(x)] = d;
                reciprocal[static_cast<size_t>(x)] = 1.0 / static_cast<double>(d);
            }
            lastCountY = countY;
        }
        unsigned char* out = dst.m_lpRows[y];
        const Sum* sums = colSums.data();
        const Sum* div = divisor.data();
        const double* rec = reciprocal.data();
        for (int x = 0; x < w; ++x) out[x] = ExactMean(sums[x], div[x], rec[x]);
        Sum* cs = colSums.data();
        // Slides the window on to row y + 1: row y + r + 1 enters and row y - r leaves, each only
        // if it exists. This has to follow the output of row y, which needs the sums as they were.
        if (y + r + 1 < h) {
            const uint32_t* add = &rowSums[static_cast<size_t>(y + r + 1) * static_cast<size_t>(w)];
            for (int x = 0; x < w; ++x) cs[x] += add[x];
        }
        if (y - r >= 0) {
            const uint32_t* sub = &rowSums[static_cast<size_t>(y - r) * static_cast<size_t>(w)];
            for (int x = 0; x < w; ++x) cs[x] -= sub[x];
        }
    }
}

// The usual run over all images with the step's Process.
int RunProcess(CProcessImgBase& step, std::vector<CRawImagePlus>& images, int index) {
    // The lambda drops what Process returns; the caller gets the result of RunOverAllImages
    // instead.
    return step.RunOverAllImages(images, index, nullptr, [&step](CRawImage& image) { step.Process(image); });
}

}  // namespace

// ---- CTrueColorToGrayEx

bool CTrueColorToGrayEx::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CTrueColorToGrayEx)) return false;
    // Settings change only after the element has been found, so a failed Read leaves the earlier
    // values.
    nFilter = AttribInt(xml, attrN_nFilter);
    GetProcessRect(xml);
    return true;
}

int CTrueColorToGrayEx::Save(CMarkup&) { return 1; }

int CTrueColorToGrayEx::Process(CRawImage& image) {
    CStaticTime scope(std::string("CTrueColorToGrayEx::Process"));
    // Returns 0 for an image that is not 24-bit or has no buffer, and 1 after a conversion.
    if (image.m_nBitCount != 24 || !image.HasBuffer()) return 0;
    // The image is both source and target, so the pixels are read from a copy.
    CRawImage copy(image);
    copy.TrueColorToGray(&image, nFilter);
    return 1;
}

int CTrueColorToGrayEx::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    if (index < 0 || static_cast<size_t>(index) >= images.size()) return 1;
    // Working images that are still empty start from their source. This comes first because the
    // next loop tests the bit count of the working image.
    for (CRawImagePlus& image : images)
        if (image.imgWork.IsEmpty()) image.imgWork = image.imgSource;
    for (size_t i = 0; i < images.size(); ++i) {
        // Images that are not 24-bit are skipped without being recorded in vecProcessed.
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
    // A missing or empty attribute keeps the current value.
    if (!fusion.empty()) nFusionMethod = CCommanfuncIDCard::Wtoi(fusion.c_str());
    // Without this, a second Read would append its parameters to those of the first.
    vecBinaryParam.clear();
    xml.IntoElem();
    while (xml.FindElem(mark_BINARYPARAM)) {
        BinaryParam p;
        p.nMethod = AttribInt(xml, attrN_nMethod);
        p.nBlockNum = AttribInt(xml, attrN_nBlockNum);
        vecBinaryParam.push_back(p);
    }
    // Leaves the two levels entered above, so that GetProcessRect runs at the step's own element,
    // as in the other steps.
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
    // Each parameter set binarises the same gray image, since image is replaced only after the
    // loop. The first result is the base and later ones are merged into it.
    for (size_t i = 0; i < vecBinaryParam.size(); ++i) {
        CRawImage binary;
        image.GrayToBinaryBlock(&binary, vecBinaryParam[i].nBlockNum, vecBinaryParam[i].nMethod);
        if (i == 0) {
            fused = binary;
            continue;
        }
        // A result that is empty, of another size or not 1-bit is left out of the merge. If the
        // first result is empty, later ones are skipped too and the image stays as it was.
        if (fused.IsEmpty() || binary.IsEmpty() || binary.m_nWidth != fused.m_nWidth ||
            binary.m_nHeight != fused.m_nHeight || !binary.Is1Bit() || !fused.Is1Bit())
            continue;
        // Set bits are black: white anywhere stays white.
        const size_t rowBytes = static_cast<size_t>(std::min(fused.m_nLineBytes, binary.m_nLineBytes));
        for (int y = 0; y < fused.m_nHeight; ++y) {
            unsigned char* out = fused.m_lpRows[y];
            const unsigned char* in = binary.m_lpRows[y];
            // A pixel stays black only if every merged result has it black: 0xF0 and 0xCC leave
            // 0xC0.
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
    // Other formats return 1 without being touched.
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
    // The filter reads from the copy while it writes its result to image.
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
    // The copy is taken back whatever Invert reports; its result only goes to the caller.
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
    CRawImage dst;
    // dst starts as a copy of the image, so when nothing can be smoothed the assignment below
    // changes nothing.
    GaussianSmooth(image, fSigma, dst);
    image = dst;
    return 0;
}

int CGaussianFilter::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunProcess(*this, images, index);
}

// A box mean with equal weights, done in two passes: sums along the rows here, then sums down the
// columns and the division in VerticalMeans. At the borders the window is clipped and divided by
// the pixels it really covers, so edges do not darken. A sigma of 1 gives r = 3 and a window of 7
// x 7 pixels.
int CGaussianFilter::GaussianSmooth(CRawImage& src, double sigma, CRawImage& dst) {
    CStaticTime scope(std::string("CGaussianFilter::GaussianSmooth"));
    // Gives dst the size and format that VerticalMeans writes into, and makes the early returns
    // yield an unchanged copy. The sigma test below is written as a negation so that NaN is turned
    // away as well.
    dst = src;
    // Rows are read one byte per pixel: 8-bit images only.
    if (!src.IsGray() || !src.HasPixels() || !(sigma > 0)) return 0;
    const int w = src.m_nWidth, h = src.m_nHeight;
    // Kept as a double until it has been compared with the image size, because converting a huge
    // value to int would be undefined.
    const double half = std::ceil(3 * sigma);
    // A window wider than the image is the whole line.
    const int r = half >= std::max(w, h) ? std::max(w, h) : static_cast<int>(half);
    if (r == 0) return 0;
    // Horizontal window sums (the 1/7 tap weights cancel in the mean, so
    // the exact mean of a pixel's clipped window is total / (count x count)
    // and its integer part is an integer division).
    std::vector<uint32_t> rowSums(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::vector<int32_t> countX(static_cast<size_t>(w));
    // Pixels of the window that lie inside the row. With w = 10 and r = 3, x = 0 has 4, x = 5 has
    // 7 and x = 9 has 4.
    for (int x = 0; x < w; ++x) countX[static_cast<size_t>(x)] = std::min(x + r, w - 1) - std::max(x - r, 0) + 1;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = src.m_lpRows[y];
        uint32_t* out = &rowSums[static_cast<size_t>(y) * static_cast<size_t>(w)];
        uint32_t sum = 0;
        for (int x = 0; x <= std::min(r, w - 1); ++x) sum += row[x];
        // The sum at x covers x - r to x + r, clipped to the row. With r = 1 and the row 10 20 30
        // 40 it starts at 30, becomes 60 by adding 30, then 90 by adding 40 and dropping 10, and
        // ends at 70.
        for (int x = 0; x < w; ++x) {
            out[x] = sum;
            if (x + r + 1 < w) sum += row[x + r + 1];
            if (x - r >= 0) sum -= row[x - r];
        }
    }
    // Column sums of at most 255 (2r + 1)^2 fit 32 bits for the windows a
    // template gives (r below 2047); wider ones take 64 bits.
    if (r < 2047)
        VerticalMeans<uint32_t>(rowSums, countX, w, h, r, dst);
    else
        VerticalMeans<uint64_t>(rowSums, countX, w, h, r, dst);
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
    // Type 2 leaves the work to AdjustColor; every other value takes the histogram path below.
    if (nType == 2) {
        image.AdjustColor(nullptr, 2, 100, nullptr, 0);
        return 0;
    }
    const int w = image.m_nWidth, h = image.m_nHeight;
    uint32_t histogram[256] = {0};
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = image.m_lpRows[y];
        for (int x = 0; x < w; ++x) ++histogram[row[x]];
    }
    // The product is formed in 64 bits, so large dimensions cannot overflow an int.
    const float pixels = static_cast<float>(std::max<int64_t>(1, static_cast<int64_t>(w) * h));
    unsigned char table[256];
    float cumulative = 0.0f;
    // Each gray value maps to the share of pixels at or below it, scaled to 255 and rounded. For
    // the four pixels 10, 10, 20, 30 the table gives 128 for 10, 191 for 20 and 255 for 30. The
    // table never falls, so darker pixels do not become brighter than lighter ones.
    for (int v = 0; v < 256; ++v) {
        cumulative += static_cast<float>(histogram[v]) / pixels;
        // The cap keeps the byte from wrapping should the summed floats end above 1.
        table[v] = static_cast<unsigned char>(std::min(255, static_cast<int>(0.5 + cumulative * 255)));
    }
    // Pixels are overwritten in place, which is possible because the table is already complete.
    for (int y = 0; y < h; ++y) {
        unsigned char* row = image.m_lpRows[y];
        for (int x = 0; x < w; ++x) row[x] = table[row[x]];
    }
    return 0;
}

int CHistogramEqualization::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunProcess(*this, images, index);
}

}  // namespace libPelvarodinex
