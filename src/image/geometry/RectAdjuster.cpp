/*
 * Tightens a rectangle to the black content inside it. RectAdjust crops the source, brings the
 * crop down to one bit per pixel and lets four scans move one side each. The sides stay in source
 * coordinates while the scans count lines of the crop, so a scan shifts its side by an offset.
 * Four zero sides are the shared sign for no content: once set, the remaining scans return at
 * once.
 */
#include "image/geometry/RectAdjuster.h"
#include "image/core/BitPixels.h"

CRectAdjuster::CRectAdjuster(CRawImage* source)
    : CImageProcessor(source), m_nLeft(0), m_nTop(0), m_nRight(0), m_nBottom(0) {}

CRectAdjuster::~CRectAdjuster() { m_Work.Unload(); }

void CRectAdjuster::SetRect(tagRECT rect) {
    m_nLeft = rect.left;
    m_nTop = rect.top;
    m_nRight = rect.right;
    m_nBottom = rect.bottom;
}

int CRectAdjuster::ProcessTo(CRawImage*) { return 0; }

int CRectAdjuster::Process() { return 0; }

// Steps with the line length in whole numbers: 240 gives (240 / 80) * 2 = 6 and 1000 gives ((1000
// / 50) * 3) / 2 = 30. The scans also accept more than 7 black pixels, so this value decides only
// for lengths under 320.
void CRectAdjuster::SetDotDensity(int& threshold, int size) {
    if (size <= 100)
        threshold = 2;
    else if (size <= 800)
        threshold = (size / 80) * 2;
    else if (size <= 1499)
        threshold = ((size / 50) * 3) / 2;
    else
        threshold = 50;
}

bool CRectAdjuster::IsZero() const { return m_nLeft == 0 && m_nTop == 0 && m_nRight == 0 && m_nBottom == 0; }

void CRectAdjuster::Zero() { m_nLeft = m_nTop = m_nRight = m_nBottom = 0; }

int CRectAdjuster::RowCount(int y) const {
    const unsigned char* row = m_Work.m_lpRows[y];
    int n = 0;
    for (int x = 0; x < m_Work.m_nWidth; ++x) n += pxbits::Black(row, x);
    return n;
}

int CRectAdjuster::ColumnCount(int x) const {
    int n = 0;
    for (int y = 0; y < m_Work.m_nHeight; ++y) n += pxbits::Black(m_Work.m_lpRows[y], x);
    return n;
}

void CRectAdjuster::AjudgeFromTop() {
    if (IsZero()) return;
    int threshold;
    SetDotDensity(threshold, m_Work.m_nWidth);
    for (int y = 0; y < m_Work.m_nHeight; ++y) {
        const int n = RowCount(y);
        if (n >= threshold || n > 7) {
            m_nTop += y;
            return;
        }
    }
    Zero();
}

void CRectAdjuster::AjudgeFromBottom() {
    if (IsZero()) return;
    int threshold;
    SetDotDensity(threshold, m_Work.m_nWidth);
    const int h = m_Work.m_nHeight;
    for (int y = h - 1; y >= 0; --y) {
        const int n = RowCount(y);
        if (n >= threshold || n > 7) {
            // With 100 rows and the last content in row 89, the bottom side moves up by 11.
            // Content in the first row alone counts as none.
            if (y == 0)
                Zero();
            else
                m_nBottom -= h - y;
            return;
        }
    }
    Zero();
}

void CRectAdjuster::AjudgeFromLeft() {
    if (IsZero()) return;
    int threshold;
    SetDotDensity(threshold, m_Work.m_nHeight);
    for (int x = 0; x < m_Work.m_nWidth; ++x) {
        const int n = ColumnCount(x);
        if (n >= threshold || n > 7) {
            m_nLeft += x;
            return;
        }
    }
    Zero();
}

void CRectAdjuster::AjudgeFromRight() {
    if (IsZero()) return;
    int threshold;
    SetDotDensity(threshold, m_Work.m_nHeight);
    const int w = m_Work.m_nWidth;
    for (int x = w - 1; x >= 0; --x) {
        const int n = ColumnCount(x);
        if (n >= threshold || n > 7) {
            if (x == 0)
                Zero();
            else
                m_nRight -= w - x;
            return;
        }
    }
    Zero();
}

int CRectAdjuster::RectAdjust(tagRECT& rect) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty()) return 0;
    m_Work.Unload();
    src->Crop(&m_Work, tagRECT{m_nLeft, m_nTop, m_nRight, m_nBottom});
    // Colour goes to gray and gray on to black and white.
    if (m_Work.m_nBitCount == 24 && !m_Work.IsEmpty()) {
        CRawImage gray;
        m_Work.TrueColorToGray(&gray, 0);
        m_Work = gray;
    }
    if (m_Work.m_nBitCount == 8 && !m_Work.IsEmpty()) {
        CRawImage bin;
        m_Work.GrayToBinary(&bin, 1);
        m_Work = bin;
    }
    // Without a one-bit crop nothing can be measured: rect keeps the caller's values and the
    // result is still 1.
    if (m_Work.IsEmpty() || m_Work.m_nBitCount != 1) return 1;

    // The crop is not cut again between scans, so each one counts over its full rows or columns.
    AjudgeFromTop();
    AjudgeFromBottom();
    AjudgeFromLeft();
    AjudgeFromRight();

    // In double: sides of a rectangle spanning the int range overflow an
    // int64_t product, and the comparison with 20 stays exact.
    const double area = (static_cast<double>(m_nRight) - m_nLeft) * (static_cast<double>(m_nBottom) - m_nTop);
    // The margin stops at the image edges: top 4 gives 0 and top 5 gives 1, while in 100 rows a
    // bottom of 95 or more gives 99, the last row index.
    if (area >= 20.0) {
        m_nTop = m_nTop < 5 ? 0 : m_nTop - 4;
        m_nLeft = m_nLeft < 5 ? 0 : m_nLeft - 4;
        m_nBottom = m_nBottom < src->m_nHeight - 4 ? m_nBottom + 4 : src->m_nHeight - 1;
        m_nRight = m_nRight < src->m_nWidth - 4 ? m_nRight + 4 : src->m_nWidth - 1;
    } else {
        Zero();
    }
    rect.left = m_nLeft;
    rect.top = m_nTop;
    rect.right = m_nRight;
    rect.bottom = m_nBottom;
    return 1;
}

int CRawImage::AdjustRect(tagRECT& rect) {
    CRectAdjuster adjuster(this);
    // RectAdjust takes the sides from the members and uses its argument only for output, so they
    // must be set first.
    adjuster.SetRect(rect);
    return adjuster.RectAdjust(rect);
}
