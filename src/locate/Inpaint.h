#pragma once
// Form-line removal for one text line: ruling lines found by CFrameLine and
// dotted guide lines are taken out of the 1-bit line image, and on request
// the erased pixels are filled in the 8-bit image by fast-marching
// inpainting. Every call is self-contained: detector, maps and queues live
// for the call only.
#include <cfloat>
#include <vector>

#include "image/core/RawImage.h"
#include "lines/ruling/FrameLine.h"
#include "util/Types.h"

// A small owned 2-D buffer (row table into zero-filled data).
template <typename T>
class CImgDataIDCard {
public:
    CImgDataIDCard() = default;
    CImgDataIDCard(const CImgDataIDCard&) = delete;
    CImgDataIDCard& operator=(const CImgDataIDCard&) = delete;
    virtual ~CImgDataIDCard() { Free(); }

    // 0 when either size is not positive.
    int Create(int width, int height) {
        if (width <= 0 || height <= 0) return 0;
        Free();
        const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
        m_pData = new T[n]();
        m_ppRows = new T*[static_cast<size_t>(height)];
        for (int i = 0; i < height; ++i) m_ppRows[i] = m_pData + static_cast<size_t>(i) * static_cast<size_t>(width);
        m_nWidth = width;
        m_nHeight = height;
        m_nCount = width * height;
        return 1;
    }
    void Free() {
        delete[] m_pData;
        delete[] m_ppRows;
        m_pData = nullptr;
        m_ppRows = nullptr;
        m_nWidth = m_nHeight = m_nCount = 0;
    }
    // With a mask: where it is not 0 (0 unless the sizes agree); else
    // everywhere. 1.
    int setValue(unsigned char value, CImgDataIDCard<unsigned char>* mask) {
        if (mask) {
            if (mask->m_nWidth != m_nWidth || mask->m_nHeight != m_nHeight) return 0;
            for (int i = 0; i < m_nCount; ++i)
                if (mask->m_pData[i]) m_pData[i] = static_cast<T>(value);
        } else {
            for (int i = 0; i < m_nCount; ++i) m_pData[i] = static_cast<T>(value);
        }
        return 1;
    }

    T** m_ppRows = nullptr;
    T* m_pData = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nCount = 0;
};

namespace libPelvarodinex {

// Fast-marching queue: an ascending linked list over one pool; equal keys
// leave in the order they came.
class CPriorityQueueFloat_ {
public:
    struct Element {
        float key;
        int row;
        int col;
        Element* prev;
        Element* next;
    };

    CPriorityQueueFloat_() = default;
    CPriorityQueueFloat_(const CPriorityQueueFloat_&) = delete;
    CPriorityQueueFloat_& operator=(const CPriorityQueueFloat_&) = delete;
    ~CPriorityQueueFloat_();

    // Capacity = the map's nonzero elements; 0 when there is none.
    int Init(CImgDataIDCard<unsigned char>& map);
    // Every nonzero element in row order with key 0; 0 when full.
    int Add(CImgDataIDCard<unsigned char>& map);
    int Push(int row, int col, float key);
    int Pop(int* row, int* col);
    int Size() const { return m_nQueued; }

    Element* m_pPool = nullptr;
    Element* m_pFree = nullptr;
    Element* m_pHead = nullptr;
    Element* m_pTail = nullptr;
    int m_nCapacity = 0;
    int m_nQueued = 0;
};

class CInpaint_ {
public:
    using Boxes = std::vector<tagRECT>;
    using Groups = std::vector<std::vector<tagRECT>>;

    // Ruling (and dotted) lines out of the binary image only: 1 when an
    // erasing step ran.
    int eraseLines(CRawImage& grey, CRawImage& binary, CRawImage& outGrey, CRawImage& outBinary, int mode,
                   bool eraseDots);
    // The same, then the erased pixels inpainted in the grey output.
    int inpaintGrayImage(CRawImage& grey, CRawImage& binary, CRawImage& outGrey, CRawImage& outBinary,
                         bool eraseDots);
    // Fills out where mask is not 0; src gives only the size. 1 done, 0
    // nothing to do.
    int process(CImgDataIDCard<unsigned char>& src, CImgDataIDCard<unsigned char>& mask,
                CImgDataIDCard<unsigned char>& out, int radius);

    int getComponent(CRawImage& binary, Boxes& boxes);
    int getTextLines(CRawImage& binary, Boxes& boxes, Boxes& lines, Groups& groups, int minHeight);
    int calTextLinePos(double* profile, int count, int width, Boxes& lines);
    bool setEraseLine(CFrameLine& detector, Boxes& lines, Groups& groups);
    int EraseDotLine(CRawImage& binary, Boxes& boxes, Groups& groups, int maxDotHeight, int maxDotWidth);
    // Least squares through the box centres.
    int makeLine(Boxes& boxes, float& regular, float& intercept, float& slope);
    void FilterGauss(std::vector<int>& out, std::vector<int>& in, float sigma);

    int eraseLineForDPName(CRawImage& greyOfBinary, CRawImage& binary, CFrameLine& detector, Boxes& boxes,
                           Boxes& lines, Groups& groups);
    int setEraseLineForDPName(CFrameLine& detector, tagRECT line, int minLength);
    int getContour(CRawImage& greyOfBinary, CRawImage& binary, tagRECT line, Boxes& boxes);
    bool eraseSmallNoise(CRawImage& binary, Boxes& boxes, tagRECT line);

    void setBorder1Uchar(CImgDataIDCard<unsigned char>& buffer, unsigned char value);
    void copyMaskBorder1Uchar(CImgDataIDCard<unsigned char>& mask, CImgDataIDCard<unsigned char>& enlarged);
    int setStructuringElement(CImgDataIDCard<int>& element, int anchorX, int anchorY, int shape);
    void dilate(CImgDataIDCard<unsigned char>& src, CImgDataIDCard<unsigned char>& dst, CImgDataIDCard<int>& element,
                tagPOINT anchor);
    int subMat(CImgDataIDCard<unsigned char>& a, CImgDataIDCard<unsigned char>& b, CImgDataIDCard<unsigned char>& c);
    static int mid(int a, int b, int c);

    float fastMarching_solve(int i1, int j1, int i2, int j2, CImgDataIDCard<unsigned char>& flags,
                             CImgDataIDCard<float>& distances);
    void calcFMM(CImgDataIDCard<unsigned char>& flags, CImgDataIDCard<float>& distances, CPriorityQueueFloat_& queue,
                 bool outward);
    void teleaInpaintFMM(CImgDataIDCard<unsigned char>& flags, CImgDataIDCard<float>& distances,
                         CImgDataIDCard<unsigned char>& out, int radius, CPriorityQueueFloat_& queue);

    static bool sort_rect(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }

    void initScalar(double* scalar, double v0, double v1, double v2, double v3);
    // An 8-bit image into a buffer of its size; 0 for another image.
    int transRawimageToImgData(CRawImage& image, CImgDataIDCard<unsigned char>& data);
    // Inpaints every black pixel of binary in grey (radius 3); the binary
    // output becomes the pixels that grew at least 11 brighter, binarised.
    int eraseNoiseInpaint(CRawImage& grey, CRawImage& binary, CRawImage& outGrey, CRawImage& outBinary);

    // The plain loop of dilate, kept beside its fast path for maps of one
    // nonzero value.
    void DilatePlain(CImgDataIDCard<unsigned char>& src, CImgDataIDCard<unsigned char>& dst,
                     CImgDataIDCard<int>& element, tagPOINT anchor);

private:
    void DilateBlock(CImgDataIDCard<unsigned char>& src, CImgDataIDCard<unsigned char>& dst, int ew, int eh,
                     tagPOINT anchor, unsigned char value);
    void DilateStamp(CImgDataIDCard<unsigned char>& src, CImgDataIDCard<unsigned char>& dst,
                     CImgDataIDCard<int>& element, tagPOINT anchor, unsigned char value);
    float CellDistance(int i, int j, CImgDataIDCard<unsigned char>& flags, CImgDataIDCard<float>& distances);
};

}  // namespace libPelvarodinex
