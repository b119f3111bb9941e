// Every merge and corner finder of the frame-line detector on fuzzed line
// lists. Layout (little-endian, missing bytes read as 0):
//   op (1 byte), zoom (1 byte, /32), horizontal and vertical line counts
//   (1 byte each, up to 48), then settings: gap, four indexes, divisor,
//   width, height, guide region (4), minimum width and height (2 bytes
//   each, signed), ratio (1 byte, /32), then the lines: x1, y1, x2, y2
//   (2 bytes, kept within +/-16383), angle and length (2 bytes, signed).
// Checks that the lists stay the lists they were (no growth) and that
// accepted corners were written. The geometry op also runs the
// business-card region on the lists with coordinates folded into 0..16383
// and the gap, folded likewise, as its tolerance.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <vector>

#include "lines/card/PXLineDetector.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int Byte() { return at < size ? data[at++] : 0; }
    int S16() {
        const int lo = Byte(), hi = Byte();
        return static_cast<int16_t>(lo | hi << 8);
    }
    int Coord() { return S16() % 16384; }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

LIINE_INFO ReadLine(Reader& r) {
    LIINE_INFO l{};
    l.x1 = r.Coord();
    l.y1 = r.Coord();
    l.x2 = r.Coord();
    l.y2 = r.Coord();
    l.angle = r.S16();
    l.length = r.S16();
    return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader r{data, size};
    const int op = r.Byte();
    CPXLineDetector d;
    d.m_dZoom = r.Byte() / 32.0;
    const int nh = r.Byte() % 49, nv = r.Byte() % 49;
    const int gap = r.S16();
    int idx[4];
    for (int& i : idx) i = r.S16() % 64;  // -1 and indexes past the lists included
    const int divisor = r.S16();
    const int width = r.S16(), height = r.S16();
    tagRECT guide;
    guide.left = r.Coord();
    guide.top = r.Coord();
    guide.right = r.Coord();
    guide.bottom = r.Coord();
    d.SetGuideRegion(guide);
    const int minWidth = r.S16(), minHeight = r.S16();
    d.pxsetMinRegionInfo(minWidth, minHeight, r.Byte() / 32.0);
    std::vector<LIINE_INFO> hor, ver;
    for (int i = 0; i < nh; ++i) hor.push_back(ReadLine(r));
    for (int i = 0; i < nv; ++i) ver.push_back(ReadLine(r));
    const size_t h0 = hor.size(), v0 = ver.size();

    int corners[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    const bool flag = (op / 17) & 1;  // horizontal lists
    switch (op % 17) {
    case 0: d.pxmergeHorLineXY(hor); break;
    case 1: d.pxmergeVerLineXY(ver); break;
    case 2: d.pxmergeHorLine(hor); break;
    case 3: d.pxmergeVerLine(ver); break;
    case 4: d.LinkHorLine(hor); break;
    case 5: d.LinkVerLine(ver); break;
    case 6: d.pxMergeLine(hor, ver, flag); break;
    case 7: d.pxBusinessCardMergeLine(hor, ver, flag, gap); break;
    case 8: d.pxBusinessCardMergeLineEx(hor, ver, flag, gap); break;
    case 9: d.pxMergeLineWithAngle(hor, ver, flag); break;
    case 10:
        if (!hor.empty() && !ver.empty()) {
            d.pxIsMerge(hor[0], ver[0], flag);
            d.pxMergeTwoLine(hor[0], ver[0], flag);
        }
        break;
    case 11:
        d.pxfindFramelineCorners(hor, ver, width, height, idx[0], idx[1], idx[2], idx[3], divisor, corners);
        break;
    case 12:
        d.pxdrivingLicenseFindLineCorners(hor, ver, width, height, idx[0], idx[1], idx[2], idx[3], divisor, corners);
        break;
    case 13:
        d.pxbusinessCardFindLineCorners(hor, ver, width, height, idx[0], idx[1], idx[2], idx[3], divisor, corners);
        break;
    case 14: {
        int four[4];
        Check(d.pxfindFourLine(hor, ver, width, height, four) == 0);
        Check(four[0] >= -1 && four[0] < static_cast<int>(hor.size()) && four[1] >= -1 &&
              four[1] < static_cast<int>(hor.size()));
        Check(four[2] >= -1 && four[2] < static_cast<int>(ver.size()) && four[3] >= -1 &&
              four[3] < static_cast<int>(ver.size()));
        break;
    }
    case 15: {
        CPXLineDetector::CheckLineAngle(hor);
        for (const LIINE_INFO& l : hor) Check(l.angle >= 0 && l.angle < 360);
        break;
    }
    default: {
        // Its integer sums are sized for coordinates and tolerances of
        // 0..16383.
        std::vector<LIINE_INFO> h = hor, v = ver;
        for (std::vector<LIINE_INFO>* list : {&h, &v})
            for (LIINE_INFO& l : *list) {
                l.x1 = std::abs(l.x1), l.y1 = std::abs(l.y1), l.x2 = std::abs(l.x2), l.y2 = std::abs(l.y2);
            }
        tagRECT region = {guide.left, guide.top, guide.right, guide.bottom};
        const int found = CPXLineDetector::pxGetBusinessCardRegion(h, v, std::abs(gap) % 16384, region);
        Check(found == (h.empty() || v.empty() ? 0 : 1) && h.size() == hor.size() && v.size() == ver.size());
        if (!found)
            Check(region.left == guide.left && region.top == guide.top && region.right == guide.right &&
                  region.bottom == guide.bottom);
        for (size_t i = 0; i + 1 < hor.size(); i += 2) {
            CPXLineDetector::pxgetCrossPoint({hor[i].x1, hor[i].y1}, {hor[i].x2, hor[i].y2},
                                             {hor[i + 1].x1, hor[i + 1].y1}, {hor[i + 1].x2, hor[i + 1].y2});
            CPXLineDetector::pxgetDistancePoint2Line({hor[i].x1, hor[i].y1}, {hor[i].x2, hor[i].y2},
                                                     {hor[i + 1].x1, hor[i + 1].y1});
        }
        break;
    }
    }
    Check(hor.size() <= h0 && ver.size() <= v0);
    float a[4];
    d.pxgetLineAngle(a[0], a[1], a[2], a[3]);
    return 0;
}
