#pragma once
// Bases of the image operators. An operation of CRawImage builds one operator
// around the image, runs it once and destroys it: ProcessTo writes the result
// into a destination, Process rewrites the source in place.
class CRawImage;

class CImageProcessor {
public:
    explicit CImageProcessor(CRawImage* source) : m_pSrcImage(source) {}
    // Kept for the operator family's interface; they store nothing.
    CImageProcessor(int, int, int, unsigned char**) : m_pSrcImage(nullptr) {}
    CImageProcessor(int, int, int, unsigned char*) : m_pSrcImage(nullptr) {}
    virtual ~CImageProcessor() {}

    virtual int ProcessTo(CRawImage* destination) = 0;
    virtual int Process() = 0;

protected:
    CRawImage* m_pSrcImage;  // not owned
};

class CImageAnalyzer {
public:
    explicit CImageAnalyzer(CRawImage* image) : m_pImage(image) {}
    virtual ~CImageAnalyzer() {}

    // Fills the caller's result and answers the value filled in.
    virtual int Analyse(void* result) = 0;

protected:
    CRawImage* m_pImage;  // not owned
};
