#pragma once
// The one road from an 8-bit gray image to a 1-bit image: a method number
// chooses the binariser. CGrayToBinaryBlock binarises vertical strips
// separately and joins them.
#include <stdint.h>

#include "image/core/ImageProcessor.h"

class CGrayToBinary : public CImageProcessor {
public:
    explicit CGrayToBinary(CRawImage* source) : CImageProcessor(source), m_nMethod(0) {}
    ~CGrayToBinary() override {}

    int SetMethod(int method) { return m_nMethod = method; }
    // Makes dst a white 1-bit image of the source's size and binarises into
    // it; 0 for a source that is not 8-bit with pixels (dst untouched) or a
    // method outside 0 to 11 (dst left white).
    int ProcessTo(CRawImage* dst) override;
    // Binarises the source in place; 1.
    int Process() override;

    // Runs method on bare row tables; dst (rows of at least (width + 7) / 8
    // bytes) must arrive all white. Answers what ProcessTo answers.
    static int BinarizeRows(int method, int width, int height, unsigned char** gray, unsigned char** dst);

private:
    int32_t m_nMethod;
};

class CGrayToBinaryBlock : public CImageProcessor {
public:
    explicit CGrayToBinaryBlock(CRawImage* source) : CImageProcessor(source), m_nStrips(1), m_nMethod(6) {}
    ~CGrayToBinaryBlock() override {}

    void SetParam(int strips, int method) {
        m_nStrips = strips;
        m_nMethod = method;
    }
    // Strips of width / strips columns; the remainder columns stay white.
    // 1; 0 for an unusable source or a strip count below 1.
    int ProcessTo(CRawImage* dst) override;
    int Process() override;

private:
    int32_t m_nStrips;
    int32_t m_nMethod;
};
