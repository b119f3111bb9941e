// The still-image crop through its export, single-threaded, on painted
// photos of a card in perspective on a textured table: type 99 on
// 1600 x 1200 and 4000 x 3000, type 0 on 4000 x 3000, and the business-card
// corners on 1600 x 1000; characters read by a scripted recogniser. The
// stages of the type-99 pipeline run apart on the same pixels: pre-scale
// against cv::cvtColor + cv::resize(INTER_LINEAR) at the same scale, side
// lines against cv::createLineSegmentDetector(LSD_REFINE_ADV) at the same
// zoom, the warp against cv::warpPerspective; direction, text box and line
// selection without a counterpart.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "OpenCvWarp.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <map>
#include <vector>

#include "cardfind/DetectDirectNew.h"
#include "cardfind/IPRecog.h"
#include "cardfind/IPRecogTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"
#include "crop/still/CloudGeneral.h"
#include "image/geometry/ImageScale.h"
#include "support/MeasuresDraw.h"

namespace {

// The three scripted calls do no recognition, so the timings cover the image work around the
// recogniser. Init and set simply answer 0.
int ScriptInit(int, int, const char*) { return 0; }
int ScriptSet(int, int, int, int) { return 0; }
// Ignores the region and gives the same character and scores for every one, which makes runs
// repeatable. Only the first code and the first two scores are written; the rest of the result
// stays as the caller left it.
int ScriptRecog(const OCR_REGION*, OCR_RESULT* r) {
    r->wCode[0] = 'A';
    r->wScore[0] = 100;
    r->wScore[1] = 4000;
    return 0;
}
// The reset comes first, so that the scripted calls go into a fresh state. The setting is global
// and nothing here removes it, so BM_Direction can rely on the installation made by Prepared.
void InstallScript() {
    IPRecogResetState();
    IPRecogSetKernelCalls(IPRecogKernelCalls{ScriptInit, ScriptSet, ScriptRecog});
    CImageProcess::SetSubKernalTypeCloud(99);
}

const CRawImage& Photo(int width, int height) {
    static std::map<int, CRawImage> photos;
    // The key packs both sizes into one int, 1600 x 1200 as 16001200, and is unique while heights
    // stay below 10000. Inserting into a std::map does not move existing entries, so references
    // returned earlier stay valid.
    CRawImage& p = photos[width * 10000 + height];
    if (p.IsEmpty()) {
        pxtest::CardQuadScene s;
        s.width = width;
        s.height = height;
        // The corners are laid out for 1600 x 1200 and stretched to the size asked for. At 4000 x
        // 3000 both factors are 2.5, so (330, 260) becomes (825, 650) and the blur grows from 1.2
        // to 3, keeping the scene alike at both sizes.
        const double kx = width / 1600.0, ky = height / 1200.0;
        const double x[4] = {330, 1290, 280, 1330}, y[4] = {260, 300, 930, 900};
        for (int i = 0; i < 4; ++i) s.x[i] = x[i] * kx, s.y[i] = y[i] * ky;
        s.ground = 90, s.card = 215, s.texture = 25, s.blur = 1.2 * kx, s.colour = true;
        s.rows = pxtest::StandardBlobRows();
        pxtest::DrawCardQuadScene(p, s);
    }
    return p;
}

// The type-99 pipeline's state after each stage.
struct Stages {
    CCloudGeneral cg;
    CRawImage gray, bin;
    // up and down come from the direction step and feed the text-box step; texts is a result of
    // the text-box step and feeds selection.
    std::vector<tagRECT> up, down, texts;
    tagRECT box{};
    std::vector<LIINE_INFO> V, H;
    std::vector<FOUR_POINTS> quads;
    float scale = 1.0f;
};

// Walks through the stages once per size and keeps each result as the input of the benchmark for
// the next stage. Callers do this before their timed loop. An empty gray picture marks an entry
// that is not built yet.
Stages& Prepared(int width, int height) {
    static std::map<int, Stages> all;
    Stages& s = all[width * 10000 + height];
    if (s.gray.IsEmpty()) {
        InstallScript();
        s.cg.m_imgSrc = Photo(width, height);
        s.cg.m_imgWork = s.cg.m_imgSrc;
        s.cg.m_nDstWidth = 896, s.cg.m_nDstHeight = 569;
        bool resized = false;
        s.cg.PreProcess(resized, s.scale);
        // Brings the source to the same scale as the work picture, because the corners found later
        // are used directly on m_imgSrc by the warps.
        CImageScale::ResizeImage(&s.cg.m_imgSrc, s.scale);
        s.cg.GetGrayBinImg(s.gray, s.bin);
        CDetectDirectNew d;
        s.cg.m_nDirect = d.CheckDirectNew(s.gray, s.bin, !s.cg.CheckRaito());
        // Reads the rectangles from the same detector object, so it has to follow CheckDirectNew.
        d.GetRecogUpDownRectEx(s.up, s.down);
        s.cg.m_imgWork = s.gray;
        // The text-box step is handed copies, so the lists kept for BM_TextBox remain as the
        // direction step left them.
        std::vector<tagRECT> up = s.up, down = s.down;
        s.cg.GetProximateRect(s.box, s.texts, up, down);
        s.cg.DetectSideLine(s.gray, s.V, s.H, 0.5f);
        // Selection likewise gets copies, and the untouched V and H serve BM_Selection.
        std::vector<LIINE_INFO> V = s.V, H = s.H;
        s.cg.SelectLineProcess(s.box, s.texts, V, H, s.quads);
    }
    return s;
}

// A view without a copy, starting at the first row pointer. It needs rows that follow each other
// in memory at a forward step of m_nLineBytes, and an image that outlives the view.
cv::Mat View(const CRawImage& img) {
    return cv::Mat(img.m_nHeight, img.m_nWidth, img.m_nBitCount == 24 ? CV_8UC3 : CV_8UC1, img.m_lpRows[0],
                   static_cast<size_t>(img.m_nLineBytes));
}

void BM_Dispatch(benchmark::State& state, int type, int width, int height) {
    InstallScript();
    const CRawImage& photo = Photo(width, height);
    for (auto _ : state) {
        std::vector<CRawImage> crops;
        // Copying the photo is part of each timed pass; the entry gets a non-const pointer, and
        // the cached photo must stay intact for other benchmarks.
        CRawImage image(photo);
        benchmark::DoNotOptimize(IPPTFindFourCorners(crops, &image, type, 896, 569));
    }
}

void BM_BCCloud(benchmark::State& state) {
    InstallScript();
    const CRawImage& photo = Photo(1600, 1000);
    std::vector<unsigned char> buffer(static_cast<size_t>(photo.m_nLineBytes) * photo.m_nHeight);
    // Rows are gathered through the row table, so the flat buffer has row 0 first however the
    // image stores them. Each row keeps its full m_nLineBytes, 4800 or more for 1600 colour
    // pixels.
    for (int y = 0; y < photo.m_nHeight; ++y)
        std::copy(photo.m_lpRows[y], photo.m_lpRows[y] + photo.m_nLineBytes,
                  buffer.begin() + static_cast<std::ptrdiff_t>(y) * photo.m_nLineBytes);
    for (auto _ : state) {
        int v[8];
        bool portrait = false;
        float angle = 0.0f;
        benchmark::DoNotOptimize(IPBCCloud(buffer.data(), 1600, 1000, 24, 1010, portrait, angle, v[0], v[1], v[2],
                                           v[3], v[4], v[5], v[6], v[7]));
    }
}

void BM_PreScale_Ours(benchmark::State& state, int width, int height) {
    const CRawImage& photo = Photo(width, height);
    for (auto _ : state) {
        // A fresh object is filled from the photo in each pass; otherwise the second pass would
        // start from the picture already scaled by the first.
        CCloudGeneral cg;
        cg.m_imgWork = photo;
        bool resized = false;
        float s = 1.0f;
        benchmark::DoNotOptimize(cg.PreProcess(resized, s));
    }
}

void BM_PreScale_OpenCV(benchmark::State& state, int width, int height) {
    const CRawImage& photo = Photo(width, height);
    // The factor comes from the pipeline's own rule, based on the pixel count, 12000000 for 4000 x
    // 3000. The cast is made before the multiplication, so the product is formed in 64 bits.
    const double s = CCloudGeneral::PreScaleFor(static_cast<int64_t>(width) * height);
    for (auto _ : state) {
        // The same copy of the picture the crop object starts from.
        cv::Mat colour = View(photo).clone(), gray, out;
        cv::cvtColor(colour, gray, cv::COLOR_BGR2GRAY);
        // An empty size makes OpenCV work out the output size from the two factors.
        cv::resize(gray, out, cv::Size(), s, s, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_Direction(benchmark::State& state, int width, int height) {
    Stages& s = Prepared(width, height);
    for (auto _ : state) {
        CDetectDirectNew d;
        benchmark::DoNotOptimize(d.CheckDirectNew(s.gray, s.bin, true));
    }
}

void BM_TextBox(benchmark::State& state, int width, int height) {
    Stages& s = Prepared(width, height);
    for (auto _ : state) {
        // Copied in every pass for the same reason as in Prepared: each pass must begin with the
        // unmodified rectangles.
        std::vector<tagRECT> up = s.up, down = s.down, texts;
        tagRECT box{};
        s.cg.GetProximateRect(box, texts, up, down);
        benchmark::DoNotOptimize(box.left);
    }
}

void BM_SideLines_Ours(benchmark::State& state, int width, int height) {
    Stages& s = Prepared(width, height);
    for (auto _ : state) {
        std::vector<LIINE_INFO> V, H;
        benchmark::DoNotOptimize(s.cg.DetectSideLine(s.gray, V, H, 0.5f));
    }
}

void BM_SideLines_OpenCV(benchmark::State& state, int width, int height) {
    Stages& s = Prepared(width, height);
    const cv::Mat gray = View(s.gray);
    // Created once outside the loop, so only detection is timed. The reduction to half size stays
    // inside, since DetectSideLine is handed the full gray picture together with its 0.5 zoom.
    cv::Ptr<cv::LineSegmentDetector> lsd = cv::createLineSegmentDetector(cv::LSD_REFINE_ADV);
    for (auto _ : state) {
        cv::Mat zoomed;
        cv::resize(gray, zoomed, cv::Size(), 0.5, 0.5, cv::INTER_LINEAR);
        std::vector<cv::Vec4f> lines;
        lsd->detect(zoomed, lines);
        benchmark::DoNotOptimize(lines.data());
    }
}

void BM_Selection(benchmark::State& state, int width, int height) {
    Stages& s = Prepared(width, height);
    for (auto _ : state) {
        // Selection runs on a new object, so nothing carries over between passes. The pictures,
        // work size and output size it would have at this point of the pipeline are set by hand,
        // and those assignments are timed too.
        CCloudGeneral cg;
        cg.m_imgSrc = s.cg.m_imgSrc;
        cg.m_imgWork = s.gray;
        cg.m_nWorkWidth = s.gray.m_nWidth, cg.m_nWorkHeight = s.gray.m_nHeight;
        cg.m_nDstWidth = 896, cg.m_nDstHeight = 569;
        std::vector<LIINE_INFO> V = s.V, H = s.H;
        std::vector<FOUR_POINTS> quads;
        benchmark::DoNotOptimize(cg.SelectLineProcess(s.box, s.texts, V, H, quads));
    }
}

// Gives the first quad found, by reference into the cached stages. If selection found none, a
// zeroed quad is used, with all four corners at (0, 0), and the warp times then describe no real
// card.
const FOUR_POINTS& Quad(Stages& s) {
    static FOUR_POINTS fallback{};
    return s.quads.empty() ? fallback : s.quads[0];
}

void BM_Warp_Ours(benchmark::State& state, int width, int height) {
    Stages& s = Prepared(width, height);
    const FOUR_POINTS& q = Quad(s);
    for (auto _ : state) {
        CRawImage out;
        // The points go in by index, 0 to 3, and must keep the same order in BM_Warp_OpenCV for
        // the two warps to be comparable.
        benchmark::DoNotOptimize(s.cg.m_imgSrc.PerspectiveTransform(&out, q.points[0].x, q.points[0].y, q.points[1].x,
                                                                     q.points[1].y, q.points[2].x, q.points[2].y,
                                                                     q.points[3].x, q.points[3].y, 896, 569));
    }
}

void BM_Warp_OpenCV(benchmark::State& state, int width, int height) {
    Stages& s = Prepared(width, height);
    const FOUR_POINTS& q = Quad(s);
    // A view of the already scaled source, the same picture BM_Warp_Ours reads, and not the
    // full-size photo.
    const cv::Mat src = View(s.cg.m_imgSrc);
    // The casts keep the braced Point2f values free of narrowing conversions, which the language
    // rejects there.
    const cv::Point2f from[4] = {{static_cast<float>(q.points[0].x), static_cast<float>(q.points[0].y)},
                                 {static_cast<float>(q.points[1].x), static_cast<float>(q.points[1].y)},
                                 {static_cast<float>(q.points[2].x), static_cast<float>(q.points[2].y)},
                                 {static_cast<float>(q.points[3].x), static_cast<float>(q.points[3].y)}};
    pxbench::TimeWarpPerspective(state, src, from, cv::Size(896, 569));
}

}  // namespace

// A fixed iteration count stops the library from repeating these slow runs until it has enough
// time. One or two passes give a rough figure, not a statistic.
BENCHMARK_CAPTURE(BM_Dispatch, type99_1600x1200, 99, 1600, 1200)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_Dispatch, type99_4000x3000, 99, 4000, 3000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Dispatch, type0_4000x3000, 0, 4000, 3000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BCCloud)->Unit(benchmark::kMillisecond)->Iterations(2);
// Registers all nine stage benchmarks for one size; the first argument becomes the suffix of their
// names. The last line has no semicolon, so each use supplies it. The first stage benchmark to
// call Prepared for a size builds its state, whichever the filter leaves in.
#define PX_STAGES(size, w, h)                                                                  \
    BENCHMARK_CAPTURE(BM_PreScale_Ours, size, w, h)->Unit(benchmark::kMillisecond);            \
    BENCHMARK_CAPTURE(BM_PreScale_OpenCV, size, w, h)->Unit(benchmark::kMillisecond);          \
    BENCHMARK_CAPTURE(BM_Direction, size, w, h)->Unit(benchmark::kMillisecond)->Iterations(2); \
    BENCHMARK_CAPTURE(BM_TextBox, size, w, h)->Unit(benchmark::kMillisecond);                  \
    BENCHMARK_CAPTURE(BM_SideLines_Ours, size, w, h)->Unit(benchmark::kMillisecond);           \
    BENCHMARK_CAPTURE(BM_SideLines_OpenCV, size, w, h)->Unit(benchmark::kMillisecond);         \
    BENCHMARK_CAPTURE(BM_Selection, size, w, h)->Unit(benchmark::kMillisecond);                \
    BENCHMARK_CAPTURE(BM_Warp_Ours, size, w, h)->Unit(benchmark::kMillisecond);                \
    BENCHMARK_CAPTURE(BM_Warp_OpenCV, size, w, h)->Unit(benchmark::kMillisecond)
PX_STAGES(p1600x1200, 1600, 1200);
PX_STAGES(p4000x3000, 4000, 3000);

int main(int argc, char** argv) {
    // Dispatch, BCCloud, Direction, TextBox and Selection have no _OpenCV twin, so they have no
    // ratio to set against the target.
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("target: each stage <= 1.5", 28);
    });
}
