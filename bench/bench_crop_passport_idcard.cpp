// Passport and identity-card crops on painted 4000 x 3000 colour photos,
// single-threaded: the passport pipeline stage by stage (scaling, gray and
// binary, layout and zone, side lines, selection, warp) and whole, the
// passport corner finder alone at full size, the identity-card fallback
// with one card; the white border against cv::copyMakeBorder, and the
// scaling and warp the pipeline runs against cv::resize and
// cv::warpPerspective on the same pixels.
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <vector>

#include "BenchRatio.h"
#include "OpenCvWarp.h"
#include "cardfind/DetectDirectNew.h"
#include "crop/CloudPTIDCard.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/CornerPadding.h"
#include "crop/still/CloudGeneral.h"
#include "image/geometry/ImageScale.h"
#include "support/PassportPaint.h"

namespace {

// Painted on the first call and then kept for the whole run, so later calls cost only a reference.
// Several benchmarks read this one picture, so those that need to change it work on a copy.
const CRawImage& PassportPhoto() {
    static CRawImage photo = [] {
        pxtest::PassportPage p;
        p.width = 4000, p.height = 3000, p.cx = 2000, p.cy = 1500;
        p.k = 4, p.pw = 909 * 4, p.ph = 640 * 4, p.colour = true;
        CRawImage img;
        pxtest::DrawCardQuadScene(img, pxtest::PassportScene(p));
        return img;
    }();
    return photo;
}

// Same scheme as PassportPhoto: one painting, held in a static and shared by reference.
const CRawImage& CardPhoto() {
    static CRawImage photo = [] {
        pxtest::CardQuadScene s;
        s.width = 4000, s.height = 3000, s.texture = 0, s.colour = true;
        // The four corners of a 2200 x 1388 card turned by 5 degrees about (2000, 1500), in the
        // order top left, top right, bottom left, bottom right. For i = 0 the offsets are -1100
        // and -694, giving about (844, 905); for i = 1 the result is about (3035, 713), so the
        // right end sits higher than the left.
        const double a = 5 * M_PI / 180, c = std::cos(a), sn = std::sin(a), cw = 2200, ch = 1388;
        const double dx[4] = {-cw / 2, cw / 2, -cw / 2, cw / 2}, dy[4] = {-ch / 2, -ch / 2, ch / 2, ch / 2};
        for (int i = 0; i < 4; ++i) s.x[i] = 2000 + dx[i] * c + dy[i] * sn, s.y[i] = 1500 - dx[i] * sn + dy[i] * c;
        pxtest::BlobRow number;
        number.x = 20, number.y = 450, number.charWidth = 20, number.charHeight = 30, number.pitch = 30;
        number.codes = "11     111111111111111111";
        s.rows = pxtest::StandardBlobRows();
        // Only the last standard row is replaced, the others stay as they are. back() needs a list
        // that is not empty.
        s.rows.back() = number;
        CRawImage img;
        pxtest::DrawCardQuadScene(img, s);
        return img;
    }();
    return photo;
}

// Wraps the pixels without copying, so the result is valid only while img keeps its buffer, and
// writing to it would change img. The row step is m_nLineBytes, which skips padding at row ends. A
// depth other than 24 is taken as one 8-bit channel.
cv::Mat AsMat(const CRawImage& img) {
    return cv::Mat(img.m_nHeight, img.m_nWidth, img.m_nBitCount == 24 ? CV_8UC3 : CV_8UC1, img.m_lpBits,
                   static_cast<size_t>(img.m_nLineBytes));
}

// The pipeline's stages, each timed over its own input.
struct Stages {
    CCloudGeneral cg;
    CRawImage gray, bin;
    tagRECT page{0, 0, 0, 0};
    CCloudGeneral::ZoneRows zone;
    // Prepared() leaves these empty; BM_StageSideLines fills them. BM_StageSelection detects its
    // own lines and does not read them.
    std::vector<LIINE_INFO> L, R, T, B;
    std::vector<FOUR_POINTS> quads;
};

// Runs the pipeline once as far as the layout, ahead of the timed loops, and keeps what each step
// produced. The stage benchmarks that call it share this one object, so a pass that altered its
// inputs would change what later passes measure.
Stages& Prepared() {
    static Stages s = [] {
        Stages st;
        CRawImage img(PassportPhoto());
        st.cg.m_imgSrc = img;
        st.cg.m_imgWork = img;
        st.cg.m_nDstWidth = 896, st.cg.m_nDstHeight = 569;
        bool resized = false;
        float scale = 1;
        st.cg.PreProcess(resized, scale);
        // The source is brought to the scale PreProcess reported, so that positions found in the
        // work picture also fit the source picture that gets warped.
        CImageScale::ResizeImage(&st.cg.m_imgSrc, scale);
        st.cg.GetGrayBinImg(st.gray, st.bin);
        // Done after GetGrayBinImg has made the gray picture. From here the object holds that gray
        // picture as its work image, for the layout call below and for the stages that reuse s.cg.
        st.cg.m_imgWork = st.gray;
        st.cg.GetPassPortRectByMRZ(st.bin, st.page, st.zone);
        return st;
    }();
    return s;
}

void BM_PassportPipeline(benchmark::State& state) {
    for (auto _ : state) {
        // The pipeline takes a non-const pointer, so each pass gets its own copy and the shared
        // photo stays as painted. The copy is part of the measured time.
        CRawImage img(PassportPhoto());
        CCloudGeneral cg;
        std::vector<CRawImage> crops;
        // The output size goes in as 569, 896, the reverse of the 896, 569 order used by the
        // corner finder and the warp.
        benchmark::DoNotOptimize(cg.ProcessPassportEx(crops, &img, 13, 569, 896));
    }
}

void BM_StageScaling(benchmark::State& state) {
    for (auto _ : state) {
        // A new object with both pictures assigned again makes each pass start at full size; a
        // reused one would begin from an already scaled picture. The two assignments are timed as
        // well.
        CCloudGeneral cg;
        cg.m_imgWork = PassportPhoto();
        cg.m_imgSrc = PassportPhoto();
        bool resized = false;
        float scale = 1;
        cg.PreProcess(resized, scale);
        CImageScale::ResizeImage(&cg.m_imgSrc, scale);
    }
}

void BM_StageGrayBinary(benchmark::State& state) {
    Stages& s = Prepared();
    for (auto _ : state) {
        // Both outputs are created inside the loop, so their allocation counts in every pass.
        CRawImage gray, bin;
        s.cg.GetGrayBinImg(gray, bin);
        benchmark::DoNotOptimize(bin.m_lpBits);
    }
}

void BM_StageDirection(benchmark::State& state) {
    Stages& s = Prepared();
    for (auto _ : state) benchmark::DoNotOptimize(CDetectDirectNew().CheckDirect2017(s.gray, s.bin, true, 7));
}

void BM_StageLayoutAndZone(benchmark::State& state) {
    Stages& s = Prepared();
    for (auto _ : state) {
        // Results go into locals, which leaves the prepared page and zone untouched for the line
        // and selection stages.
        tagRECT page;
        CCloudGeneral::ZoneRows zone;
        benchmark::DoNotOptimize(s.cg.GetPassPortRectByMRZ(s.bin, page, zone));
    }
}

void BM_StageSideLines(benchmark::State& state) {
    Stages& s = Prepared();
    for (auto _ : state) {
        // A working copy, so each pass starts from the prepared rectangle whatever the call does
        // with its argument.
        tagRECT page = s.page;
        s.cg.DetectLinePassport(page, static_cast<int>(s.zone.size()), s.gray, 0.8f, s.L, s.R, s.T, s.B);
    }
}

void BM_StageSelection(benchmark::State& state) {
    Stages& s = Prepared();
    tagRECT page = s.page;
    std::vector<LIINE_INFO> L, R, T, B;
    // Lines are detected here, before the loop, rather than taken from s.L to s.B. The benchmark
    // therefore works even when a filter leaves BM_StageSideLines out.
    s.cg.DetectLinePassport(page, static_cast<int>(s.zone.size()), s.gray, 0.8f, L, R, T, B);
    for (auto _ : state) {
        CCloudGeneral cg;
        cg.m_nWorkWidth = s.cg.m_nWorkWidth, cg.m_nWorkHeight = s.cg.m_nWorkHeight;
        // Selection gets fresh copies of the line lists in every pass, so changes it makes to them
        // cannot carry over. Copying them is included in the time.
        std::vector<LIINE_INFO> l = L, r = R, t = T, b = B;
        std::vector<FOUR_POINTS> out;
        bool found = false;
        benchmark::DoNotOptimize(cg.SelectLinePassPort(s.page, s.zone, l, r, t, b, out, found));
    }
}

void BM_StageWarp(benchmark::State& state) {
    Stages& s = Prepared();
    // The corners are fixed fractions of the scaled source, so this stage does not depend on what
    // selection finds. For a 1000 x 750 picture they would be (50, 50), (950, 62), (55, 697) and
    // (938, 700), with integer division rounding each fraction down.
    const int w = s.cg.m_imgSrc.m_nWidth, h = s.cg.m_imgSrc.m_nHeight;
    for (auto _ : state) {
        CRawImage out;
        s.cg.m_imgSrc.PerspectiveTransform(&out, w / 20, h / 15, w - w / 20, h / 12, w / 18, h - h / 14, w - w / 16,
                                           h - h / 15, 896, 569);
    }
}

void BM_PassportCornerFinder(benchmark::State& state) {
    for (auto _ : state) {
        CRawImage img(PassportPhoto());
        CConfirmIDCardCorners finder;
        benchmark::DoNotOptimize(finder.FindCornersCloudOrMBPassport(img, 896, 569));
    }
}

void BM_IDCardFallback(benchmark::State& state) {
    for (auto _ : state) {
        CRawImage img(CardPhoto());
        CloudPTIDCard card;
        benchmark::DoNotOptimize(card.Process(2, img, 540, 856));
    }
}

// The same margins appear as plain numbers in BM_WhiteBorder_OpenCV; change both together or the
// two sides do different work.
CornerPads Margins() {
    CornerPads p;
    p.left = 9, p.top = 6, p.right = 3, p.bottom = 3;
    return p;
}

void BM_WhiteBorder_Ours(benchmark::State& state) {
    const CRawImage& src = PassportPhoto();
    for (auto _ : state) {
        CRawImage out;
        ExpandToWhite(src, out, Margins());
        benchmark::DoNotOptimize(out.m_lpBits);
    }
}

void BM_WhiteBorder_OpenCV(benchmark::State& state) {
    const cv::Mat src = AsMat(PassportPhoto());
    for (auto _ : state) {
        cv::Mat out;
        // OpenCV takes the margins as top, bottom, left, right, hence 6, 3, 9, 3. A 4000 x 3000
        // photo becomes 4012 x 3009.
        cv::copyMakeBorder(src, out, 6, 3, 9, 3, cv::BORDER_CONSTANT, cv::Scalar::all(255));
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_Scale_Ours(benchmark::State& state) {
    for (auto _ : state) {
        // ResizeImage works in place, so without a new copy each pass would shrink the result of
        // the one before.
        CRawImage img(PassportPhoto());
        CImageScale::ResizeImage(&img, 0.25f);
        benchmark::DoNotOptimize(img.m_lpBits);
    }
}

void BM_Scale_OpenCV(benchmark::State& state) {
    for (auto _ : state) {
        CRawImage img(PassportPhoto());  // the same copy ours starts from
        cv::Mat out;
        // The size is written out to match a factor of 0.25: 4000 becomes 1000 and 3000 becomes
        // 750. With a size given, the zero factors are derived from it.
        cv::resize(AsMat(img), out, cv::Size(1000, 750), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_Warp_Ours(benchmark::State& state) {
    const CRawImage& src = PassportPhoto();
    for (auto _ : state) {
        CRawImage out;
        // The cast is needed because PerspectiveTransform is not a const method. The photo is
        // shared, so this relies on the call leaving its source unchanged.
        const_cast<CRawImage&>(src).PerspectiveTransform(&out, 200, 300, 3800, 250, 250, 2800, 3750, 2750, 896, 569);
        benchmark::DoNotOptimize(out.m_lpBits);
    }
}

void BM_Warp_OpenCV(benchmark::State& state) {
    const cv::Mat src = AsMat(PassportPhoto());
    // The same corners as in BM_Warp_Ours, in the order top left, top right, bottom left, bottom
    // right.
    const cv::Point2f from[4] = {{200, 300}, {3800, 250}, {250, 2800}, {3750, 2750}};
    pxbench::TimeWarpPerspective(state, src, from, cv::Size(896, 569));
}

}  // namespace

// With three repetitions the library also reports mean, median and deviation, which steadies the
// figures of the long whole-pipeline runs.
BENCHMARK(BM_PassportPipeline)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_StageScaling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageGrayBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageDirection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageLayoutAndZone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageSideLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageWarp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassportCornerFinder)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_IDCardFallback)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_WhiteBorder_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhiteBorder_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Warp_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Warp_OpenCV)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("target: WhiteBorder <= 1.5; Scale, Warp as their own benchmarks", 12);
    });
}
