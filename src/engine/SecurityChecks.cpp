// The engine's photocopy, colour-copy, screen-recapture and completeness
// checks on its input images.
#include "engine/Process.h"

namespace libPelvarodinex {

// Runs image checks that each hand one picture and the data directory or its files to a separate
// predictor. ChooseCheckImage supplies the picture: the first work image or, when asked, the last
// one with light type 1. The checks give -1 without a usable image, and all but MoirePredict give
// -2 when enable is below 1. GetImageSourceType combines three of them by mask.
int CProcess::ChooseCheckImage(bool lastVisible, CRawImage& image) {
    bool any = false;
    for (const CRawImagePlus& plus : m_vecImages)
        if (plus.imgSource.m_nWidth > 0 && plus.imgSource.m_nHeight > 0) any = true;
    if (!any) return -1;
    // Conversion has to precede the reference to imgWork below, and the vector is tested again
    // before element 0 is used.
    if (FrameConversionPending()) NV21toRGBProcess();
    if (m_vecImages.empty()) return -1;
    const CRawImage& first = m_vecImages[0].imgWork;
    if (first.m_nWidth <= 0 || first.m_nHeight <= 0) return -1;
    const CRawImage* chosen = &first;
    if (lastVisible)
        for (const CRawImagePlus& plus : m_vecImages)
            if (plus.nLightType == 1) chosen = &plus.imgWork;
    image = *chosen;
    return 0;
}

int CProcess::IDCopyPredict(int enable) {
    CRawImage image;
    if (ChooseCheckImage(true, image) != 0) return -1;
    if (enable < 1) return -2;
    return m_SIDCopyDistinguish.Predict(image, m_strKernalDir);
}

int CProcess::ColorIDCopyPredict(int enable) {
    CRawImage image;
    if (ChooseCheckImage(false, image) != 0) return -1;
    if (enable < 1) return -2;
    CStdStringW model = m_strKernalDir + L"ColorIDCopyPredict.model";
    CStdStringW scale = m_strKernalDir + L"ColorIDCopynormal.txt";
    return m_ColorCopyFeature.Predict(image, model, scale);
}

int CProcess::CompleteDetect(int enable) {
    CRawImage image;
    if (ChooseCheckImage(false, image) != 0) return -1;
    if (enable < 1) return -2;
    CStdStringW model = m_strKernalDir + L"CompleteDetect.model";
    CStdStringW scale = m_strKernalDir + L"CompleteDetectnormal.txt";
    return m_CompleteFeature.Predict(image, model, scale);
}

int CProcess::MoirePredict(int) {
    CRawImage image;
    // A kept source takes priority, so this check can run even with m_vecImages empty.
    if (m_imgKeptSource.m_nWidth > 0 && m_imgKeptSource.m_nHeight > 0)
        image = m_imgKeptSource;
    else if (ChooseCheckImage(false, image) != 0)
        return -1;
    return m_MoirePredictor.Predict(image, m_strKernalDir);
}

int CProcess::GetImageSourceType(int enable, int mask) {
    // Mask 7 tries all three in turn and stops at the first hit. A negative answer is no hit, so
    // the next check still runs.
    if ((mask & 1) && IDCopyPredict(enable) == 1) return 1;
    if ((mask & 2) && ColorIDCopyPredict(enable) == 1) return 2;
    if (mask & 4) return MoirePredict(enable) == 2 ? 4 : 0;
    return 0;
}

}  // namespace libPelvarodinex
