// The still-image side-line selection of the crop object over fuzzed line
// lists (up to 60 each, any angle, coordinates within +/- 16,000), text box
// and text rectangles, working size, target size and pre-scale factor: the
// three selection chains, the four-line tests on a candidate of fuzzed
// lines, the border filter over a painted gray image and the corner
// mapping with a fuzzed direction code.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <algorithm>
#include <vector>

#include "crop/still/CloudGeneral.h"

namespace {

int Coord(FuzzedDataProvider& in) { return in.ConsumeIntegralInRange<int>(-16000, 16000); }

LIINE_INFO FuzzLine(FuzzedDataProvider& in) {
    LIINE_INFO l{};
    l.x1 = Coord(in), l.y1 = Coord(in), l.x2 = Coord(in), l.y2 = Coord(in);
    // Half the lines near the working image and close to an axis, so that
    // the tests get past their first steps.
    if (in.ConsumeBool()) {
        l.x1 = in.ConsumeIntegralInRange<int>(-50, 1650), l.y1 = in.ConsumeIntegralInRange<int>(-50, 1250);
        const bool upright = in.ConsumeBool();
        l.x2 = l.x1 + in.ConsumeIntegralInRange<int>(upright ? -30 : -1200, upright ? 30 : 1200);
        l.y2 = l.y1 + in.ConsumeIntegralInRange<int>(upright ? -1200 : -30, upright ? 1200 : 30);
    }
    l.angle = in.ConsumeIntegralInRange<int>(-400, 800);
    l.length = in.ConsumeIntegralInRange<int>(-100, 40000);
    l.score = in.ConsumeIntegral<int32_t>();
    return l;
}

// One list in four may be long (past the selections' cap of 50). Two
// lists pair into pairs(V) x pairs(H) candidates, up to 1,225 x 1,225 that
// take seconds and reach nothing more than a few dozen: beside a long
// list (`other` lines drawn before) the next stays at 3 lines, and a long
// list follows only one of at most 3.
std::vector<LIINE_INFO> Lines(FuzzedDataProvider& in, size_t other = 0) {
    const size_t most = in.ConsumeIntegralInRange<int>(0, 3) == 3 ? 60 : 12;
    size_t n = in.ConsumeIntegralInRange<size_t>(0, most);
    if (other > 12 || (other > 3 && n > 12)) n = std::min<size_t>(n, other > 12 ? 3 : 12);
    std::vector<LIINE_INFO> v(n);
    for (LIINE_INFO& l : v) l = FuzzLine(in);
    return v;
}

tagRECT Rect(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return tagRECT{Coord(in), Coord(in), Coord(in), Coord(in)};
    const int left = in.ConsumeIntegralInRange<int>(0, 1200), top = in.ConsumeIntegralInRange<int>(0, 900);
    return tagRECT{left, top, left + in.ConsumeIntegralInRange<int>(0, 600), top + in.ConsumeIntegralInRange<int>(0, 400)};
}

void CheckResult(const CCloudGeneral& cg, int result, const std::vector<FOUR_POINTS>& out) {
    if (result != 0 && result != 1) __builtin_trap();
    if (out.size() > 1) __builtin_trap();
    if (result == 1) {
        if (out.size() != 1) __builtin_trap();
        for (const tagPOINT& p : out[0].points)
            if (p.x < 0 || p.y < 0 || p.x >= cg.m_nWorkWidth || p.y >= cg.m_nWorkHeight) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    CCloudGeneral cg;
    cg.m_nWorkWidth = in.ConsumeBool() ? 1600 : in.ConsumeIntegralInRange<int>(-2, 3000);
    cg.m_nWorkHeight = in.ConsumeBool() ? 1200 : in.ConsumeIntegralInRange<int>(-2, 3000);
    cg.m_nDstWidth = in.ConsumeIntegralInRange<int>(-10, 3000);
    cg.m_nDstHeight = in.ConsumeIntegralInRange<int>(-10, 3000);
    cg.GetCGRatio();
    cg.m_fScale = in.ConsumeFloatingPointInRange<float>(-1.0f, 3.0f);
    const int srcWidth = in.ConsumeIntegralInRange<int>(1, 96), srcHeight = in.ConsumeIntegralInRange<int>(1, 96);
    cg.m_imgSrc.Init(srcWidth, srcHeight, 8, 300);

    // A gray picture for the border filter: a light frame around darker
    // fuzzed content.
    CRawImage gray;
    const int gw = in.ConsumeIntegralInRange<int>(1, 160), gh = in.ConsumeIntegralInRange<int>(1, 160);
    gray.Init(gw, gh, 8, 300);
    const uint8_t level = in.ConsumeIntegral<uint8_t>();
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x)
            gray.m_lpRows[y][x] = (x < 8 || y < 8 || x >= gw - 8 || y >= gh - 8) ? 250 : static_cast<unsigned char>(level ^ (x * 7 + y));

    const int steps = in.ConsumeIntegralInRange<int>(1, 4);
    for (int s = 0; s < steps && in.remaining_bytes() > 0; ++s) {
        std::vector<LIINE_INFO> V = Lines(in);
        std::vector<LIINE_INFO> H = Lines(in, V.size());
        const tagRECT rc = Rect(in);
        std::vector<tagRECT> texts(in.ConsumeIntegralInRange<size_t>(0, 20));
        for (tagRECT& t : texts) t = Rect(in);
        std::vector<FOUR_POINTS> out;
        switch (in.ConsumeIntegralInRange<int>(0, 6)) {
            case 0: CheckResult(cg, cg.SelectLineProcess(rc, texts, V, H, out), out); break;
            case 1: CheckResult(cg, cg.SelectLineProcessForJPDL(rc, texts, V, H, out), out); break;
            case 2: {
                const int r = cg.SelectLinesEx(rc, V, H, out);
                CheckResult(cg, r, out);
                break;
            }
            case 3: {
                FOUR_LIINES q{};
                for (LIINE_INFO& l : q.lines) l = FuzzLine(in);
                std::vector<tagPOINT> points;
                for (const tagRECT& t : texts) points.push_back(tagPOINT{t.left, t.top});
                FOUR_LIINES a = q, b = q, c = q;
                cg.SlantCheck4LinesValid(a);
                cg.Check4LinesValidNew(b, points, in.ConsumeBool(), in.ConsumeIntegralInRange<int>(-10, 110),
                                       in.ConsumeIntegralInRange<int>(-10, 110));
                cg.Check4LinesValidNewForDV(c, in.ConsumeBool(), in.ConsumeIntegralInRange<int>(-10, 110),
                                            in.ConsumeFloatingPointInRange<float>(-3.0f, 3.0f));
                if (b.insidePercent < 0 || b.insidePercent > 100) __builtin_trap();
                CCloudGeneral::CalcParallelLinesDist(q.lines[0], q.lines[1], in.ConsumeIntegralInRange<int>(-5, 200));
                CCloudGeneral::CheckBotLineValid(q.lines[2], q.lines[3]);
                break;
            }
            case 4: {
                std::vector<LIINE_INFO> L = V, R = H, T = Lines(in), B = Lines(in);
                cg.FiltRoteLine(gray, L, R, T, B);
                CCloudGeneral::ProdCheckLine(gray, FuzzLine(in), in.ConsumeIntegralInRange<int>(-1, 4));
                CCloudGeneral::FiltBigAngleLine(L, R, T, B);
                CCloudGeneral::reCheck4LAngle(T, in.ConsumeBool());
                break;
            }
            case 5: {
                cg.m_nDirect = in.ConsumeIntegralInRange<int>(-2, 5);
                FOUR_POINTS src{}, dst{};
                for (tagPOINT& p : src.points) p = tagPOINT{Coord(in), Coord(in)};
                cg.PointGetDirectPoints(dst, in.ConsumeFloatingPointInRange<float>(-2.0f, 3.0f), src);
                break;
            }
            default: {
                CCloudGeneral::ResetLinePoint(V, H);
                cg.FilterLines(rc, V, H);
                cg.m_vecKeyLineRects = texts;
                tagRECT box{};
                LIINE_INFO line{};
                cg.GetIDRectAndLine(box, line);
                CheckResult(cg, cg.SelectLines(rc, V, H, out, texts), out);
                break;
            }
        }
    }
    return 0;
}
