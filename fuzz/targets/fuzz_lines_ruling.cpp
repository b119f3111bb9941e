// Ruling-line detection in both directions on caller images: the input
// (see RulingFuzzInput.h) picks the bit count (1, 8, 24, and others that
// must be refused), the size (up to 2048 a side), the rules, boxes and dots
// drawn, the parameter set and the rectangle (anywhere: reversed, outside,
// beyond the image). The lines found are checked against the rectangle, and
// the line operations run on them.
#include <stddef.h>
#include <stdint.h>

#include <cmath>

#include "RulingFuzzInput.h"
#include "image/core/RawImage.h"
#include "lines/DirLine.h"

namespace {

// The drawing in the bit count: black is the input's ink level on 255 in
// gray and colour images. Other bit counts get an 8-bit buffer four bytes
// a pixel wide and only the bit count changed, so a reader that did not
// refuse them would still stay inside the buffer.
bool MakeImage(const pxfuzz::RulingInput& in, CRawImage& image) {
    const int bits = in.BitCount();
    const bool usual = bits == 1 || bits == 8 || bits == 24;
    if (!image.Init(usual ? in.width : 4 * in.width, in.height, usual ? bits : 8, 300)) return false;
    const pxtest::RuledForm form = in.Form();
    for (int y = 0; y < in.height; ++y) {
        unsigned char* row = image.m_lpRows[y];
        for (int x = 0; x < in.width; ++x) {
            const bool black = form.Black(x, y);
            const unsigned char v = static_cast<unsigned char>(black ? in.ink : 255);
            switch (bits) {
            case 1:
                if (black) row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | (0x80 >> (x & 7)));
                break;
            case 8: row[x] = v; break;
            case 24: row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v; break;
            default:
                for (int k = 0; k < 4; ++k) row[4 * x + k] = v;
                break;
            }
        }
    }
    if (!usual) {
        image.m_nWidth = in.width;
        image.m_nBitCount = bits;
    }
    return true;
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void RunDirection(const pxfuzz::RulingInput& in, CRawImage& image, int direction) {
    CDirLine d;
    ParameterStruct params = in.params;
    if (in.paramsMode != 3) d.SetDetectParams(direction, params);
    else d.m_nDirection = direction;
    const int rc = d.Detect(image, in.rect);
    Check(rc == 0 || rc == -1);
    Check(d.m_nLines == static_cast<int>(d.m_Lines.size()));
    const tagRECT& r = in.rect;
    const int bits = in.BitCount();
    const bool inside = r.left >= 0 && r.top >= 0 && r.right < in.width && r.bottom < in.height;
    const int64_t extent = direction == 1 ? int64_t(r.bottom) - r.top : int64_t(r.right) - r.left;
    const int64_t along = direction == 1 ? int64_t(r.right) - r.left : int64_t(r.bottom) - r.top;
    if ((bits == 1 || bits == 8 || bits == 24) && inside && extent > 0 && along >= 0) Check(rc == 0);
    if (bits != 1 && bits != 8 && bits != 24) Check(rc == -1 && d.m_nLines == 0);
    for (const FormLineStruct& l : d.m_Lines) {
        const int s = direction == 1 ? l.x1 : l.y1, e = direction == 1 ? l.x2 : l.y2;
        const int lo = direction == 1 ? r.left : r.top, hi = direction == 1 ? r.right : r.bottom;
        Check(lo <= s && s <= e && e <= hi);
        Check(l.dThickness < d.m_Params.nMaxThickness);
        Check(l.nIndex >= 0 && l.nIndex < d.m_nMergedLines);
        Check(std::isfinite(d.fYofLine(l, (s + e) / 2.0)));
    }
    if (d.m_nLines >= 2) Check(d.MergeLine(0, d.m_nLines - 1, 1) == 0);
    for (int c = 0; c + 1 < d.m_nChain && c < 8; ++c) {
        int extentOut = 0, gap = 0;
        d.IsConnected2(c, c + 1, extentOut, gap);
        d.ChainDistance(c, c + 1, 1e300);
    }
    Check(d.DeleteSlantLine(in.ink * 0.001) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pxfuzz::RulingInput in = pxfuzz::RulingInput::Decode(data, size);
    CRawImage image;
    if (!MakeImage(in, image)) return 0;
    RunDirection(in, image, 1);
    RunDirection(in, image, 0);
    return 0;
}
