#pragma once
// Speckle removal in 1-bit scans: components are merged into character
// groups, and small groups that stand apart from text are whitened.
#include <vector>

#include "image/components/ConnectAnalyzer.h"
#include "image/core/ImageProcessor.h"
#include "util/Types.h"

class CDeSpeckle : public CImageProcessor {
public:
    explicit CDeSpeckle(CRawImage* source);
    ~CDeSpeckle() override;

    // Both do nothing.
    int ProcessTo(CRawImage* destination) override;
    int Process() override;

    // Stored only.
    void SetOption(int option);
    // Whitens the noise boxes in the source, copying the result into the
    // destination when one is given and something was erased. 0 when the
    // source is not 1-bit.
    int DeleteNoise(CRawImage* destination);

    std::vector<tagRECT> m_vecKeep;
    std::vector<tagRECT> m_vecErase;

private:
    int32_t m_nOption;
    CConnectAnalyzer m_Analyzer;
    int32_t m_nUnit;
};
