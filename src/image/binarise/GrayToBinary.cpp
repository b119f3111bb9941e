/*
 * Turns gray images into 1-bit images by handing their row tables to the binariser a method number
 * selects. CRawImage's two entry points build an operator and run it; ProcessTo prepares a white
 * destination and ends in BinarizeRows, which also works without image objects. The block operator
 * crops vertical strips, sends each through CRawImage::GrayToBinary and copies the results side by
 * side, so each strip is binarised from its own pixels.
 */
#include "image/binarise/GrayToBinary.h"

#include <new>

#include "image/binarise/AutoBright.h"
#include "image/binarise/BlockBinary.h"
#include "image/binarise/ConThld.h"
#include "image/binarise/FuzzBinary.h"
#include "image/binarise/Niblack.h"
#include "image/binarise/Otsu.h"
#include "image/core/OperatorRule.h"
#include "image/core/RawImage.h"
#include "image/binarise/Sauvola.h"
#include "image/binarise/StrokeBinary.h"
#include "image/binarise/Willner.h"

namespace {

// A buffer is enough: a gray image without pixels is binarised too.
bool IsGraySource(const CRawImage* image) { return image && image->HasBuffer() && image->IsGray(); }

// The destination of both operators: white, 1-bit, the source's size; a
// fresh one takes the source's horizontal resolution for both axes.
bool PrepareDestination(const CRawImage& source, CRawImage* dst) {
    return dst->Init(source.m_nWidth, source.m_nHeight, 1, source.m_nXDpi) == 1;
}

// B is the concrete class, so COtsu's own SetGrayImgBuf, which also counts the histogram, is the
// one called. Both buffers are set before the caller goes on, because SetThreshold gives up when
// either is missing.
template <typename B>
B& Feed(B& b, int width, int height, unsigned char** gray, unsigned char** dst) {
    b.SetGrayImgBuf(width, height, gray);
    b.SetBzImgBuf(width, height, dst);
    return b;
}

// Methods 0, 3, 7, 9, 10 and 11 answer 1 whatever the binariser returns; 1, 2, 5, 6 and 8 pass its
// success or failure on.
int RunMethod(int method, int w, int h, unsigned char** gray, unsigned char** dst) {
    switch (method) {
    case 0: {
        CAutoBright b;
        Feed(b, w, h, gray, dst).Binarize1();
        return 1;
    }
    case 1: {
        CConThld b;
        b.SetInImgBuf(w, h, gray);
        b.SetOutImgBuf(w, h, dst);
        b.SetProMode(0);
        return b.Binarize() ? 1 : 0;
    }
    case 2: {
        CImgPro b;
        Feed(b, w, h, gray, dst).SetProMode(0);
        return b.Binarize(4, 20.0f) ? 1 : 0;
    }
    case 3: {
        CNiblackBinary b;
        Feed(b, w, h, gray, dst).SetThreshold();
        b.Binarize();
        return 1;
    }
    // Writes nothing, so dst keeps the white it arrived with.
    case 4:
        return 1;
    case 5: {
        CFuzz b;
        return Feed(b, w, h, gray, dst).Binarize() ? 1 : 0;
    }
    case 6: {
        CBlockBinary b;
        return Feed(b, w, h, gray, dst).Binarize() ? 1 : 0;
    }
    case 7: {
        COtsu b;
        Feed(b, w, h, gray, dst).SetThreshold();
        b.Binarize();
        return 1;
    }
    case 8: {
        CSauvolaBinary b;
        return Feed(b, w, h, gray, dst).Binarize();
    }
    case 9: {
        CNiblackBinaryLab b;
        Feed(b, w, h, gray, dst).Binarize();
        return 1;
    }
    case 10: {
        CNiblackBinaryLayout b;
        Feed(b, w, h, gray, dst).Binarize();
        return 1;
    }
    case 11: {
        CWillnerBinary b;
        Feed(b, w, h, gray, dst).Binarize();
        return 1;
    }
    default:
        return 0;
    }
}

}  // namespace

int CGrayToBinary::BinarizeRows(int method, int width, int height, unsigned char** gray, unsigned char** dst) {
    if (!gray || !dst || width < 0 || height < 0) return 0;
    // CFuzz and CNiblackBinary, among others, allocate vectors without catching a failure
    // themselves; here it becomes an answer of 0.
    try {
        return RunMethod(method, width, height, gray, dst);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CGrayToBinary::ProcessTo(CRawImage* dst) {
    if (!IsGraySource(m_pSrcImage) || !dst) return 0;
    // Into the source itself: read from a copy, answer what the method gives.
    if (dst == m_pSrcImage) return RunFromCopy(*m_pSrcImage, [&](CRawImage& copy) {
        // The copy is a different image from dst, so this inner call takes the ordinary path and
        // the recursion ends after one level.
        CGrayToBinary op(&copy);
        op.SetMethod(m_nMethod);
        return op.ProcessTo(dst);
    });
    if (!PrepareDestination(*m_pSrcImage, dst)) return 0;
    return BinarizeRows(m_nMethod, m_pSrcImage->m_nWidth, m_pSrcImage->m_nHeight, m_pSrcImage->m_lpRows,
                        dst->m_lpRows);
}

int CGrayToBinary::Process() {
    if (m_pSrcImage) ProcessTo(m_pSrcImage);
    return 1;
}

int CGrayToBinaryBlock::ProcessTo(CRawImage* dst) {
    if (!IsGraySource(m_pSrcImage) || !dst) return 0;
    if (dst == m_pSrcImage) return RunFromCopy(*m_pSrcImage, [&](CRawImage& copy) {
        CGrayToBinaryBlock op(&copy);
        op.SetParam(m_nStrips, m_nMethod);
        return op.ProcessTo(dst);
    });
    if (!PrepareDestination(*m_pSrcImage, dst)) return 0;
    // Tested after the destination is prepared, so a strip count below 1 answers 0 but leaves dst
    // white and at the source's size.
    if (m_nStrips <= 0) return 0;

    CRawImage& source = *m_pSrcImage;
    // A width of 100 in 3 strips gives 33 columns each, starting at 0, 33 and 66; column 99 stays
    // white. More strips than columns gives 0, and the white image is the result.
    const int stripWidth = source.m_nWidth / m_nStrips;
    if (stripWidth <= 0) return 1;
    for (int i = 0; i < m_nStrips; ++i) {
        const tagRECT rect = {i * stripWidth, 0, (i + 1) * stripWidth, source.m_nHeight};
        // Declared inside the loop so that a strip that fails cannot show the pixels of the one
        // before it.
        CRawImage strip, result;
        source.Crop(&strip, rect);
        // This call answers 1 even on failure, so success has to be read from the result image.
        strip.GrayToBinary(&result, m_nMethod);
        // A strip that failed leaves no 1-bit image of its size.
        if (!result.HasBuffer() || !result.Is1Bit() || result.m_nWidth != stripWidth ||
            result.m_nHeight != source.m_nHeight)
            continue;
        const tagRECT whole = {0, 0, result.m_nWidth, result.m_nHeight};
        dst->CopyRegionFrom(result, whole, rect.left, 0);
    }
    return 1;
}

int CGrayToBinaryBlock::Process() {
    if (m_pSrcImage) ProcessTo(m_pSrcImage);
    return 1;
}

int CRawImage::GrayToBinary(CRawImage* destination, int method) {
    CGrayToBinary op(this);
    op.SetMethod(method);
    RunOperator(op, destination);
    return 1;
}

int CRawImage::GrayToBinaryBlock(CRawImage* destination, int strips, int method) {
    CGrayToBinaryBlock op(this);
    op.SetParam(strips, method);
    RunOperator(op, destination);
    return 1;
}
