// Side lines and crops of the still-image crop object, single-threaded, on
// a painted identity card turned 3 degrees in a 1600 x 1000 working image:
// the passport strip search (one LSD per strip) against OpenCV's LSD on the
// same four strips at the same zoom; the character components against
// cv::connectedComponentsWithStats on the same 1-bit page of marks; the identity-
// card strips (LSD and Edge Drawing per strip) and the side-line crop of
// one estimate, reported without a counterpart.
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "crop/still/CloudGeneral.h"
#include "support/MeasuresDraw.h"

namespace {

// Input shared by the benchmarks of this program, built once by Card(): a grey page with the
// turned card, a separate 1-bit page of marks, and what a search would know about the card
// beforehand.
struct Scene {
    CRawImage gray, bin;
    tagRECT estimate{};
    // The first entry is the box around the whole number row; the boxes of its 18 characters
    // follow, left to right as painted.
    std::vector<tagRECT> key;
    float charHeight = 0;
};

// The static is filled on the first call, and an empty gray image is the sign that this has not
// happened yet. Callers get a const reference, so a benchmark that needs a changeable image takes
// its own copy.
const Scene& Card() {
    static Scene s;
    if (s.gray.IsEmpty()) {
        pxtest::CardQuadScene q;
        q.width = 1600, q.height = 1000;
        const double a = 3.0 * 3.141592653589793 / 180.0, hw = 450, hh = 284;
        // Corner offsets from the card's centre, in the order top left, top right, bottom left,
        // bottom right, with y growing downwards.
        const double cx[4] = {-hw, hw, -hw, hw}, cy[4] = {-hh, -hh, hh, hh};
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        for (int i = 0; i < 4; ++i) {
            // Turns each offset by a and moves it to the centre (800, 500). The top left corner
            // (-450, -284) lands near (365.5, 192.8), the bottom left near (335.8, 760.1).
            q.x[i] = 800 + cx[i] * std::cos(a) - cy[i] * std::sin(a);
            q.y[i] = 500 + cx[i] * std::sin(a) + cy[i] * std::cos(a);
            minX = std::min(minX, q.x[i]), maxX = std::max(maxX, q.x[i]);
            minY = std::min(minY, q.y[i]), maxY = std::max(maxY, q.y[i]);
        }
        q.rows = pxtest::StandardBlobRows();
        pxtest::BlobRow number;
        number.x = 280, number.y = 440, number.codes = "123456789012345678";
        // This row has to stay the last one, because the loop over blobs below takes the final 18
        // entries for its characters.
        q.rows.push_back(number);
        std::vector<pxtest::PaintedBlob> blobs;
        pxtest::DrawCardQuadScene(s.gray, q, &blobs);
        // Text-like 1-bit page: rows of character-sized marks.
        pxtest::MakeBinary(s.bin, 1600, 1000);
        // Marks are 14 to 24 wide and at most 26 high on a pitch of 31 by 40, so neighbours never
        // touch and the page holds 24 x 50 = 1,200 separate components.
        for (int row = 0; row < 24; ++row)
            for (int i = 0; i < 50; ++i) {
                const int x = 20 + 31 * i, y = 20 + 40 * row, size = 14 + (i * 7 + row * 3) % 11;
                pxtest::FillBinaryRect(s.bin, x, y, x + size, y + size + (i % 3));
            }
        // The upright box around the turned corners, cut to whole pixels: 335, 192, 1264, 807. It
        // is larger than the card itself because of the 3 degree turn.
        s.estimate = tagRECT{static_cast<int>(minX), static_cast<int>(minY), static_cast<int>(maxX),
                             static_cast<int>(maxY)};
        // Starts inside out, so that the first character replaces all four sides.
        tagRECT box{100000, 100000, -1, -1};
        std::vector<tagRECT> chars;
        double heights = 0;
        // Needs at least 18 blobs, one for each code of the number row.
        for (auto it = blobs.end() - 18; it != blobs.end(); ++it) {
            chars.push_back(tagRECT{it->left, it->top, it->right, it->bottom});
            box.left = std::min(box.left, it->left), box.top = std::min(box.top, it->top);
            box.right = std::max(box.right, it->right), box.bottom = std::max(box.bottom, it->bottom);
            heights += it->bottom - it->top;
        }
        s.key = {box};
        s.key.insert(s.key.end(), chars.begin(), chars.end());
        s.charHeight = static_cast<float>(heights / 18);
    }
    return s;
}

// Sets by hand the fields that the measured methods work from. The working size must match the
// 1600 x 1000 images of Card(), and the character height and key boxes must come from the same
// scene.
void Setup(CCloudGeneral& cg, const Scene& s) {
    cg.m_imgWork = s.gray;
    cg.m_imgSrc = s.gray;
    cg.m_nWorkWidth = 1600;
    cg.m_nWorkHeight = 1000;
    cg.m_nDstWidth = 856;
    cg.m_nDstHeight = 540;
    cg.m_fCharHeight = s.charHeight;
    cg.m_vecKeyLineRects = s.key;
}

// The passport strips of the estimate, as the search cuts them.
std::vector<cv::Rect> PassportStrips(const tagRECT& p) {
    // The margins f and l are an eighth of the estimate's height and width. For 335, 192, 1264,
    // 807 that gives f = 615 >> 3 = 76 and l = 929 >> 3 = 116.
    const int W = 1600, H = 1000, f = (p.bottom - p.top) >> 3, l = (p.right - p.left) >> 3;
    const int xl = std::max(1, p.left - l), xr = std::min(W - 1, p.right + l), yb = std::min(H - 1, p.bottom + f);
    // Turns left, top, right and bottom into the origin and size that cv::Rect takes.
    auto r = [](int l0, int t0, int r0, int b0) { return cv::Rect(l0, t0, r0 - l0, b0 - t0); };
    // The top strip reaches three margins into the page, the others one. With the estimate above
    // it spans x 219 to 1380 and y 116 to 420, the bottom one y 731 to 883. The clamps keep the
    // strips inside the image, as taking a cv::Mat region demands.
    return {r(xl, std::max(0, p.top - f), xr, std::min(H - 1, p.top + 3 * f)),
            r(xl, std::max(0, p.bottom - f), xr, std::min(H - 1, p.bottom + f)),
            r(std::max(3, p.left - l), p.top, std::min(W - 3, p.left + l), yb),
            r(std::max(3, p.right - l), p.top, std::min(W - 3, p.right + l), yb)};
}

// Both passport benchmarks use this one value; their times compare only while the zoom is equal.
constexpr float kZoom = 0.5f;

void BM_PassportStrips_Ours(benchmark::State& state) {
    const Scene& s = Card();
    CCloudGeneral cg;
    Setup(cg, s);
    CRawImage gray = s.gray;
    for (auto _ : state) {
        std::vector<LIINE_INFO> l, r, t, b;
        // A fresh copy for each pass, so that every search starts from the same estimate.
        tagRECT page = s.estimate;
        benchmark::DoNotOptimize(cg.DetectLinePassport(page, 2, gray, kZoom, l, r, t, b));
    }
}

void BM_PassportStrips_OpenCV(benchmark::State& state) {
    const Scene& s = Card();
    // Wraps the pixels without copying them, with the image's own line length as step. The scene
    // is static and so outlives this header.
    const cv::Mat gray(s.gray.m_nHeight, s.gray.m_nWidth, CV_8UC1, s.gray.m_lpRows[0],
                       static_cast<size_t>(s.gray.m_nLineBytes));
    const std::vector<cv::Rect> strips = PassportStrips(s.estimate);
    // Scale 1.0 keeps the detector from resizing again, since the strips are already zoomed below.
    // It is created once, outside the timing.
    cv::Ptr<cv::LineSegmentDetector> lsd = cv::createLineSegmentDetector(cv::LSD_REFINE_NONE, 1.0);
    for (auto _ : state) {
        size_t n = 0;
        for (const cv::Rect& r : strips) {
            // The clone makes the cost of cutting out the strip part of the measured time.
            cv::Mat piece = gray(r).clone(), zoomed;
            cv::resize(piece, zoomed, cv::Size(), kZoom, kZoom, cv::INTER_LINEAR);
            std::vector<cv::Vec4f> lines;
            lsd->detect(zoomed, lines);
            n += lines.size();
        }
        benchmark::DoNotOptimize(n);
    }
}

void BM_ValidCc_Ours(benchmark::State& state) {
    CRawImage bin = Card().bin;
    for (auto _ : state) {
        std::vector<tagRECT> cc;
        CCloudGeneral::GetValidCc(bin, cc);
        benchmark::DoNotOptimize(cc.data());
    }
}

void BM_ValidCc_OpenCV(benchmark::State& state) {
    const CRawImage& bin = Card().bin;
    cv::Mat ink(bin.m_nHeight, bin.m_nWidth, CV_8UC1);
    // OpenCV needs one byte per pixel, so the 1-bit page is unpacked before the timing starts. The
    // leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x80 >> 2 = 0x20.
    for (int y = 0; y < bin.m_nHeight; ++y)
        for (int x = 0; x < bin.m_nWidth; ++x)
            ink.at<uint8_t>(y, x) = (bin.m_lpRows[y][x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    // Kept outside the loop, so OpenCV can reuse the buffers from pass to pass.
    cv::Mat labels, stats, centroids;
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S));
}

void BM_DetectLineIDCard(benchmark::State& state) {
    const Scene& s = Card();
    CCloudGeneral cg;
    Setup(cg, s);
    CRawImage gray = s.gray;
    for (auto _ : state) {
        std::vector<LIINE_INFO> t, b, l, r;
        benchmark::DoNotOptimize(cg.DetectLineIDCard(s.estimate, gray, 0.5f, t, b, l, r));
    }
}

void BM_IDCardSideCrop(benchmark::State& state) {
    const Scene& s = Card();
    CRawImage gray = s.gray;
    for (auto _ : state) {
        // The object is new in each pass, so the image assignments in Setup count towards the
        // reported time.
        CCloudGeneral cg;
        Setup(cg, s);
        std::vector<CRawImage> crops;
        benchmark::DoNotOptimize(cg.GetIDCardDstRcFast(crops, gray, {s.estimate}, 0));
    }
}

}  // namespace

BENCHMARK(BM_PassportStrips_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassportStrips_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidCc_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidCc_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectLineIDCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IDCardSideCrop)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("target: PassportStrips, ValidCc <= 1.5", 16);
    });
}
