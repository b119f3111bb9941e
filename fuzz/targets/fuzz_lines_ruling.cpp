// Ruling-line detection in both directions on caller images: the input
// (see RulingFuzzInput.h) picks the bit count (1, 8, 24, and others that
// must be refused), the size (up to 2048 a side), the rules, boxes and dots
// drawn, the parameter set, the rectangle (anywhere: reversed, outside,
// beyond the image) and what runs. The lines found by a detector are checked
// against the rectangle, and the line operations run on them. The
// frame-line detector runs on a copy: detection, fuzzed erase marks, erase
// parameters, merging, segments and an erase type (0 to 3 and others), read
// from the input's last four bytes.
#include <stddef.h>
#include <stdint.h>

#include <cmath>
#include <vector>

#include "RulingFuzzInput.h"
#include "image/core/RawImage.h"
#include "lines/ruling/DirLine.h"
#include "lines/ruling/FrameLine.h"

namespace {

// The drawing in the bit count: black is the input's ink level on 255 in
// gray and colour images. Other bit counts get an 8-bit buffer four bytes
// a pixel wide and only the bit count changed, so a reader that did not
// refuse them would still stay inside the buffer.
bool MakeImage(const pxfuzz::RulingInput& in, CRawImage& image) {
    const int bits = in.BitCount();
    const bool usual = bits == 1 || bits == 8 || bits == 24;
    if (!image.Init(usual ? in.width : 4 * in.width, in.height, usual ? bits : 8, 300)) return false;
    const std::vector<uint8_t> mask = in.Mask();
    for (int y = 0; y < in.height; ++y) {
        unsigned char* row = image.m_lpRows[y];
        const uint8_t* drawn = mask.data() + static_cast<size_t>(y) * static_cast<size_t>(in.width);
        for (int x = 0; x < in.width; ++x) {
            const bool black = drawn[x] != 0;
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

// The frame detector's controls: the last four bytes, little-endian.
uint32_t FrameControls(const uint8_t* data, size_t size) {
    uint32_t k = 0;
    for (size_t i = size >= 4 ? size - 4 : 0, shift = 0; i < size; ++i, shift += 8) k |= uint32_t(data[i]) << shift;
    return k;
}

void CheckSegments(const CFrameLine& frame) {
    Check(frame.m_nSegs % 2 == 0 && frame.m_nSegs == static_cast<int>(frame.m_Segs.size()));
    const int lines = frame.m_HorLine.m_nLines + frame.m_VerLine.m_nLines;
    for (int k = 0; k + 1 < frame.m_nSegs; k += 2) {
        const FrameLineSegStruct& f = frame.m_Segs[static_cast<size_t>(k)];
        const FrameLineSegStruct& r = frame.m_Segs[static_cast<size_t>(k + 1)];
        Check(f.nLine >= 0 && f.nLine < lines && r.nLine == f.nLine);
        Check(r.x1 == f.x2 && r.y1 == f.y2 && r.x2 == f.x1 && r.y2 == f.y1);
        Check(!(f.x1 == f.x2 && f.y1 == f.y2));
        Check(r.dAngle > -3.2 && r.dAngle <= 3.2);
    }
}

void RunFrame(const pxfuzz::RulingInput& in, const CRawImage& drawn, uint32_t k) {
    CRawImage image = drawn;
    const int width = image.m_nWidth, height = image.m_nHeight, bits = image.m_nBitCount;
    CFrameLine frame;
    const int rc = frame.DetectFrame(&image, in.rect);
    Check(rc == 0 || rc == -1);
    if (rc == 0) {
        uint32_t marks = k >> 3;
        for (CDirLine* d : {&frame.m_HorLine, &frame.m_VerLine})
            for (int i = 0; i < d->m_nLines; ++i) {
                FormLineStruct& l = d->m_Lines[static_cast<size_t>(i)];
                l.nErase = static_cast<int>(marks % 7);  // 5 spares the line
                l.nType = (marks & 8) ? 3 : 0;
                marks = marks * 1103515245u + 12345u;
            }
        frame.MergeFrameLine(static_cast<int>((k >> 12) & 0x7f));
        const int segs = frame.GetLineSegs(static_cast<int>((k >> 25) & 0x3f) - 2);
        Check(segs == 0 || segs == -1);
        CheckSegments(frame);
        FormLineStruct* copy = nullptr;
        const int n = frame.GetFormLine(copy);
        Check(n == frame.m_HorLine.m_nLines + frame.m_VerLine.m_nLines || (n == -1 && copy == nullptr));
        for (int i = 0; i + 1 < n && i < 16; ++i) {
            tagPOINT p;
            frame.GetCrossPoint(copy[i], copy[n - 1 - i], p, 20);
        }
        delete[] copy;
    }
    frame.SetEraseLineParams(static_cast<float>((k >> 8) & 0xff) / 200.0f, static_cast<int>((k >> 16) & 0x1ff));
    const int type = static_cast<int>(k % 7) - 1;
    const int erased = frame.EraseLine(type);
    Check(type >= 0 && type <= 3 ? erased == 0 || rc != 0 : erased == -1);
    Check(frame.EraseLine(3) == 0 || rc != 0);
    // Erasing paints pixels only.
    Check(image.m_nWidth == width && image.m_nHeight == height && image.m_nBitCount == bits);
    // The pixel counters on fuzzed digital lines.
    const int x = static_cast<int>(k & 0x7ff) - 8, y = static_cast<int>((k >> 11) & 0x7ff) - 8;
    const int x2 = x + static_cast<int>((k >> 22) & 0x3ff), y2 = y + static_cast<int>((k >> 28) & 0xf) - 8;
    CFrameLine::ExHorLine(image, x, y, x2, y2, static_cast<int>(k & 1));
    CFrameLine::ExVerLine(image, y2, x, y, x2, static_cast<int>(k & 2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pxfuzz::RulingInput in = pxfuzz::RulingInput::Decode(data, size);
    CRawImage image;
    if (!MakeImage(in, image)) return 0;
    // All three detectors, or the one the flags choose.
    if (in.runs == 0 || in.runs == 1) RunDirection(in, image, 1);
    if (in.runs == 0 || in.runs == 2) RunDirection(in, image, 0);
    if (in.runs == 0 || in.runs == 3) RunFrame(in, image, FrameControls(data, size));
    return 0;
}
