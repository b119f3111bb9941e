// The three fixed-geometry croppers: the card's edges are where thin strips
// of the gray copy step from dark background to the card.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

#include "engine/Process.h"
#include "image/components/ImageTool.h"

namespace libPelvarodinex {

namespace {

// Mean gray of a rectangle clipped to the image; 0 when nothing is left.
float Mean(const CRawImage& gray, int64_t x, int64_t y, int64_t w, int64_t h) {
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(x + w, gray.m_nWidth), y1 = std::min<int64_t>(y + h, gray.m_nHeight);
    float mean = 0;
    if (x1 <= x0 || y1 <= y0) return mean;
    CImageTool tool;
    tool.HistogramAnalysisAverage(gray.m_lpRows, static_cast<int>(x0), static_cast<int>(y0),
                                  static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), &mean);
    return mean;
}

// Mean gray of columns x0 .. x1 (inclusive) of one row, clipped; 0 when empty.
float RowMean(const CRawImage& gray, int64_t row, int64_t x0, int64_t x1) {
    float mean = 0;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, static_cast<int64_t>(gray.m_nWidth) - 1);
    if (row < 0 || row >= gray.m_nHeight || x1 < x0) return mean;
    CImageTool tool;
    tool.LineAnalysisAverage(gray.m_lpRows, static_cast<int>(row), static_cast<int>(x0), static_cast<int>(x1), &mean);
    return mean;
}

// The gray working image: the source itself when it is gray already, else
// an 8-bit copy. Rows of 1-bit pixels are shorter than the width, so they
// are never read as gray; a depth without an 8-bit copy leaves the view
// empty and nothing is measured.
class GrayView {
public:
    explicit GrayView(const CRawImage& source) : m_source(source) {
        if (source.m_nBitCount == 8) return;
        m_own = true;
        if (source.m_nBitCount != 24 && source.m_nBitCount != 1) return;
        m_copy = source;
        if (source.m_nBitCount == 24) m_copy.TrueColorToGray(nullptr, -1);
        else m_copy.BinToGray(nullptr);
        if (m_copy.m_nBitCount != 8) m_copy.Unload();
    }
    const CRawImage& get() const { return m_own ? m_copy : m_source; }

private:
    const CRawImage& m_source;
    CRawImage m_copy;
    bool m_own = false;
};

// out becomes the rectangle of source (clamped), or all of it when the
// rectangle is refused. Cropping into another image only reads the source.
void CropInto(const CRawImage& source, CRawImage& out, tagRECT rect) {
    if (!const_cast<CRawImage&>(source).Crop(&out, rect)) out = source;
}

// One strip scan: a step from a dark strip towards the card qualifies when
// it is the largest so far.
struct StepScan {
    float ref;
    float best = 0;
    bool started = false;
    float prev = 0;
    int64_t prevAt = 0;

    // at: the strip's coordinate; inward: the new strip sets the edge,
    // else the previous one does.
    void Visit(float cur, int64_t at, bool newSetsEdge, int64_t& edge) {
        if (started && cur - prev > best && prev < 100 && ref - prev > 30) {
            best = cur - prev;
            edge = newSetsEdge ? at : prevAt;
        }
        started = true;
        prev = cur;
        prevAt = at;
    }
};

tagRECT Rect(int64_t l, int64_t t, int64_t r, int64_t b) {
    auto c = [](int64_t v) { return static_cast<int>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); };
    return tagRECT{c(l), c(t), c(r), c(b)};
}

}  // namespace

int CProcess::SpecialCropImageEx(const CRawImage& source, CRawImage& out) {
    const GrayView view(source);
    const CRawImage& gray = view.get();
    const int64_t W = gray.m_nWidth, H = gray.m_nHeight;
    const float ref = Mean(gray, 2 * W / 5, 3 * H / 10, 2 * W / 5, 3 * H / 10);

    int64_t top = 0;
    {
        StepScan s{ref};
        for (int64_t y = 0; y < 2 * H / 5; y += 3) s.Visit(Mean(gray, 2 * W / 5, y, W / 5, 3), y, true, top);
    }
    const int64_t b0 = 98 * H / 100;
    int64_t bottom = b0;
    {
        StepScan s{ref};
        int64_t y = b0 - 3;
        s.Visit(Mean(gray, 2 * W / 5, y, W / 5, 3), y, false, bottom);
        while (y > 3 * H / 5) {
            y -= 3;
            s.Visit(Mean(gray, 2 * W / 5, y, W / 5, 3), y, false, bottom);
        }
    }
    const int64_t r0 = 90 * W / 100;
    int64_t right = r0;
    {
        StepScan s{ref};
        int64_t x = r0 - 3;
        s.Visit(Mean(gray, x, 3 * H / 10, 3, 3 * H / 10), x, false, right);
        while (x >= 80 * W / 100) {
            x -= 3;
            s.Visit(Mean(gray, x, 3 * H / 10, 3, 3 * H / 10), x, false, right);
        }
    }
    const bool tall = bottom - top > 4 * H / 5;
    const int64_t l0 = tall ? 35 * W / 100 : 33 * W / 100;
    int64_t left = l0;
    {
        StepScan s{ref};
        for (int64_t x = l0; x <= 45 * W / 100; x += 3) s.Visit(Mean(gray, x, 3 * H / 10, 3, 3 * H / 10), x, true, left);
    }
    CropInto(source, out, Rect(left, top, right, bottom));
    if (tall) out.Rotate(nullptr, 1, 0);
    return 1;
}

int CProcess::SpecialCropImageEx3(const CRawImage& source, CRawImage& out) {
    const GrayView view(source);
    const CRawImage& gray = view.get();
    const int64_t W = gray.m_nWidth, H = gray.m_nHeight;
    const float ref = Mean(gray, 35 * W / 100, H / 10, W / 2, 9 * H / 10);

    int64_t top = 0;
    {
        StepScan s{ref};
        for (int64_t y = 0; y < 3 * H / 5; y += 3) s.Visit(Mean(gray, 35 * W / 100, y, W / 2, 3), y, true, top);
    }
    const int64_t b0 = 98 * H / 100;
    int64_t bottom = b0;
    {
        StepScan s{ref};
        int64_t y = b0 - 3;
        s.Visit(Mean(gray, 2 * W / 5, y, 45 * W / 100, 3), y, false, bottom);
        while (y > 2 * H / 5) {
            y -= 3;
            s.Visit(Mean(gray, 2 * W / 5, y, 45 * W / 100, 3), y, false, bottom);
        }
    }
    const int64_t r0 = 98 * W / 100;
    int64_t right = r0;
    {
        StepScan s{ref};
        int64_t x = r0 - 3;
        s.Visit(Mean(gray, x, top, 3, bottom - top), x, false, right);
        while (x >= 85 * W / 100) {
            x -= 3;
            s.Visit(Mean(gray, x, top, 3, bottom - top), x, false, right);
        }
    }
    const float mA = Mean(gray, 46 * W / 100, top, 38 * W / 100, bottom - top);
    const float mB = Mean(gray, 33 * W / 100, top, 15 * W / 100, bottom - top);
    bool tall = false;
    int64_t l0;
    if (bottom - top > 70 * H / 100 && mA - mB < 50) {
        l0 = W / 10;
        tall = true;
    } else {
        l0 = mA - mB < 50 ? 24 * W / 100 : 33 * W / 100;
    }
    int64_t left = l0;
    {
        float best = 0, prev = 0;
        bool started = false;
        for (int64_t x = l0; x <= 3 * W / 5; ++x) {
            const float cur = Mean(gray, x, top, 1, bottom - top);
            if (started) {
                const float d = fabsf(cur - prev);
                if (d > best && ((prev < 100 && ref - prev > 30) || prev - ref > 30)) {
                    best = d;
                    left = x;
                }
            }
            started = true;
            prev = cur;
        }
    }
    CropInto(source, out, Rect(left, top, right, bottom));
    if (out.m_nWidth < out.m_nHeight) out.Rotate(nullptr, 1, 0);
    const double w = out.m_nWidth, h = out.m_nHeight;
    if (tall && h > 0.8 * w)
        out.Crop(nullptr, tagRECT{0, static_cast<int>(h - 0.8 * h), static_cast<int>(w), static_cast<int>(h)});
    return 1;
}

int CProcess::SpecialCropImage(const CRawImage& source, CRawImage& out) {
    const GrayView view(source);
    const CRawImage& gray = view.get();
    const int64_t W = gray.m_nWidth, H = gray.m_nHeight;
    // The reference rectangle reaches past the right edge: it is clipped.
    const float ref = Mean(gray, 2 * W / 5, 2 * H / 5, 7 * W / 10, 2 * H / 5);

    int64_t right;
    {
        int64_t last = 93 * W / 100;
        bool any = false, stopped = false;
        int run = 0;
        for (int64_t x = W - 1; x >= 90 * W / 100; --x) {
            if (!(ref - Mean(gray, x, 2 * H / 5, 1, 2 * H / 5) < 30)) continue;
            run = any && x == last - 1 ? run + 1 : 0;
            last = x;
            any = true;
            if (run > 4) {
                right = x + 5;
                stopped = true;
                break;
            }
        }
        if (!stopped) right = last;
    }
    const auto dark = [&](int64_t y) { return ref - RowMean(gray, y, 2 * W / 5, right) > 30; };
    // From a dark row on, the first of 21 adjacent bright rows, else the last
    // bright row seen (the dark row without one).
    const auto runEdge = [&](int64_t from, int64_t to, int64_t stepDir) {
        int64_t last = from;
        bool any = false;
        int run = 0;
        for (int64_t y = from; stepDir > 0 ? y <= to : y >= to; y += stepDir) {
            if (dark(y)) continue;
            run = any && y == last + stepDir ? run + 1 : 0;
            last = y;
            any = true;
            if (run > 19) return y - 20 * stepDir;
        }
        return last;
    };
    int64_t top = 0;
    for (int64_t y = 0; y < H / 5; ++y) {
        if (dark(y)) {
            top = runEdge(y, 2 * H / 5, 1);
            break;
        }
    }
    int64_t bottom = 94 * H / 100;
    for (int64_t y = 94 * H / 100; y >= 9 * H / 10 + 1; --y) {
        if (dark(y)) {
            bottom = runEdge(y, 3 * H / 5 + 1, -1);
            break;
        }
    }
    const int64_t h = bottom - top;
    const int64_t p = H > 0 ? 100 * h / H : 0;
    const int64_t factor = llabs(p - 72) < llabs(p - 82) ? 15401 : 14512;
    const int64_t left = std::max<int64_t>(0, right - h * factor / 10000);
    CropInto(source, out, Rect(left, top, right, bottom));
    return 1;
}

}  // namespace libPelvarodinex
