// Model and locator crops of a 1920 x 1080 picture with the scripted
// doubles (their file reads are timed apart), the invoice finder on a
// painted 2480 x 1748 invoice photo with each step's share, and two steps
// against OpenCV on the same pixels: the second-card strip measure and the
// crop warp.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "cardfind/AutoLayout.h"
#include "cardfind/DetectDirectNew.h"
#include "cardfind/IPImageTool.h"
#include "cardfind/IPRecogTesting.h"
#include "crop/IP.h"
#include "crop/ImageProcess.h"
#include "crop/invoice/CloudVAT.h"
#include "image/core/RawImage.h"

namespace {

// Creates the folder tree and the two scripts on the first call and returns the same path
// afterwards. The process id in the name keeps two concurrent runs apart. The path ends in a
// slash, and callers append to it directly.
const std::string& KernelDir() {
    static const std::string dir = [] {
        const std::string d = "/tmp/px_bench_model_" + std::to_string(getpid()) + "/";
        mkdir(d.c_str(), 0755);
        mkdir((d + "DLKernel").c_str(), 0755);
        mkdir((d + "ObjectDetect").c_str(), 0755);
        // If a file can't be opened, its script is left out and the setup goes on. The locate
        // lines start with 5 and 28, the same values the locator calls in BM_DoubleCallsOnly pass.
        FILE* f = fopen((d + "DLKernel/vordeep_corners.txt").c_str(), "wb");
        if (f) fputs("ep 1.2 * 0 -1 16 16 112 16 112 112 16 112\n", f), fclose(f);
        f = fopen((d + "ObjectDetect/vorlocate_double.txt").c_str(), "wb");
        if (f) fputs("locate 5 * 0 0 0 960 0 960 1080 0 1080\nlocate 28 * 0 20 20 900 20 900 1000 20 1000\n", f), fclose(f);
        return d;
    }();
    return dir;
}

// Clears the doubles' logs, which count calls and would grow.
void ClearLogs() {
    std::remove((KernelDir() + "DLKernel/vordeep_corners_log.txt").c_str());
    std::remove((KernelDir() + "ObjectDetect/vorlocate_log.txt").c_str());
}

// Builds the colour picture once. Each channel has its own slope in x, so the three differ: at x =
// 100, y = 10 the sums 385, 485 and 585 keep their low bytes 129, 229 and 73.
const CRawImage& Picture() {
    static const CRawImage image = [] {
        CRawImage p;
        p.Init(1920, 1080, 24, 300);
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x)
                for (int c = 0; c < 3; ++c)
                    p.m_lpRows[y][3 * x + c] = static_cast<unsigned char>((x * (c + 3) + y * 7 + ((x * y) >> 6)) & 0xFF);
        return p;
    }();
    return image;
}

void BM_EightCornerCrop(benchmark::State& state) {
    // A copy, because the call takes a pointer to an image it may change and the shared picture is
    // const.
    CRawImage image = Picture();
    // Widens the path one char at a time, which is correct for plain ASCII such as this. Passing
    // &dir[0] below gives the call a writable, terminated buffer.
    std::wstring dir(KernelDir().begin(), KernelDir().end());
    std::vector<CRawImage> crops;
    IPSetPixClear(-1);
    for (auto _ : state) {
        // Deleting the logs is file work and is kept off the clock. The doubles still write theirs
        // inside the timed call, which is why their cost is measured separately.
        state.PauseTiming();
        ClearLogs();
        // A static counter that outlives the call. Setting it before each pass gives all
        // iterations the same starting point.
        CImageProcess::m_nBeforeDLFalseNum = 5;
        state.ResumeTiming();
        benchmark::DoNotOptimize(IPPTFindEightCornersDL(&dir[0], crops, &image, 0, 856, 540, 1, 2, 0, nullptr));
    }
}

// Asks for type 5. The scripted corners for it span x 0 to 960, the left half of the picture, and
// so leave the right half open for a second card.
void BM_LocatorCropTwoCards(benchmark::State& state) {
    CRawImage image = Picture();
    std::wstring dir(KernelDir().begin(), KernelDir().end());
    std::vector<CRawImage> crops;
    for (auto _ : state) {
        state.PauseTiming();
        ClearLogs();
        state.ResumeTiming();
        benchmark::DoNotOptimize(IPPTFindFourCornersObjDet(&dir[0], crops, &image, 5, 856, 540));
    }
}

// The doubles alone (script read and log write): subtract from the above.
void BM_DoubleCallsOnly(benchmark::State& state) {
    // Names without a slash are looked up on the loader's search path. RTLD_NOW resolves all
    // symbols here, so no lazy binding falls into the timed calls.
    void* deep = dlopen("libvordeep.so", RTLD_NOW);
    void* locate = dlopen("libvorlocate.so", RTLD_NOW);
    // dlsym returns an untyped pointer, so the compiler can't check these signatures. They must
    // match what the libraries export.
    typedef int (*Init)(int, int, const char*);
    typedef int (*Recog)(int, int, unsigned char*, int, int, int, int*);
    typedef int (*Load)(const char*, int);
    typedef int (*Locate)(unsigned char*, int, int, int, int, int, int*);
    // Leaves before any dlsym if a library is missing, and the benchmark is then reported as
    // skipped with this message.
    if (!deep || !locate) {
        state.SkipWithError("doubles not found");
        return;
    }
    const std::string model = KernelDir() + "DLKernel/";
    // The model is initialised and the template loaded once, before the loop, so only recognition
    // and location are timed.
    reinterpret_cast<Init>(dlsym(deep, "deep_init_ep"))(1, 2, model.c_str());
    reinterpret_cast<Load>(dlsym(locate, "LoadTemplate"))((KernelDir() + "ObjectDetect/model").c_str(), 5);
    Recog recog = reinterpret_cast<Recog>(dlsym(deep, "deep_recognize_ep"));
    Locate loc = reinterpret_cast<Locate>(dlsym(locate, "LocateObject"));
    CRawImage image = Picture();
    int out[18];
    for (auto _ : state) {
        state.PauseTiming();
        ClearLogs();
        state.ResumeTiming();
        // Row size is passed apart from the width. That lets the third call name a width of 960
        // with the full row size and so look at the left half of the same pixels without a copy.
        recog(1, 2, image.m_lpBits, 1920, 1080, image.m_nLineBytes, out);
        loc(image.m_lpBits, 1920, 1080, 24, image.m_nLineBytes, 5, out);
        loc(image.m_lpBits, 960, 1080, 24, image.m_nLineBytes, 28, out);
    }
    // Closed only after the last call, because recog and loc point into these libraries.
    dlclose(deep);
    dlclose(locate);
}

// Converts the picture once, so the strip measures below time the statistics and not the
// conversion, which BM_GrayCopyForStrip measures on its own.
const CRawImage& GrayPicture() {
    static const CRawImage gray = [] {
        CRawImage color = Picture(), g;
        color.TrueColorToGray(&g, -1);
        return g;
    }();
    return gray;
}

// The strip right of a card on the left half.
const tagRECT kStrip{960, 0, 1920, 1080};

void BM_StripMeasure_Ours(benchmark::State& state) {
    const CRawImage& gray = GrayPicture();
    CIPImageTool tool;
    for (auto _ : state) {
        float mean = 0, deviation = 0;
        // The region is given as left, top, width and height, so the strip becomes 960, 0, 960,
        // 1080 and not its right and bottom edges.
        tool.HistogramAnalysis(gray.m_lpRows, kStrip.left, kStrip.top, kStrip.right - kStrip.left,
                               kStrip.bottom - kStrip.top, &mean, &deviation);
        benchmark::DoNotOptimize(deviation);
    }
}

void BM_StripMeasure_OpenCV(benchmark::State& state) {
    const CRawImage& gray = GrayPicture();
    // Wraps the existing pixels without copying them, so the row size has to be given and the gray
    // image must outlive the Mat. It is static and does.
    const cv::Mat m(gray.m_nHeight, gray.m_nWidth, CV_8UC1, gray.m_lpBits, static_cast<size_t>(gray.m_nLineBytes));
    // A view into m that shares its pixels, so choosing the strip costs no copy.
    const cv::Mat strip = m(cv::Rect(kStrip.left, kStrip.top, kStrip.right - kStrip.left, kStrip.bottom - kStrip.top));
    for (auto _ : state) {
        cv::Scalar mean, dev;
        cv::meanStdDev(strip, mean, dev);
        benchmark::DoNotOptimize(dev[0]);
    }
}

// Times the colour copy together with the conversion to gray, the work needed before a strip of a
// colour picture can be measured.
void BM_GrayCopyForStrip(benchmark::State& state) {
    CRawImage color = Picture();
    for (auto _ : state) {
        CRawImage copy = color, g;
        copy.TrueColorToGray(&g, -1);
        benchmark::DoNotOptimize(g.m_lpBits);
    }
}

const int kCard[8] = {200, 150, 1700, 180, 230, 980, 1690, 950};  // LT, RT, LB, RB

void BM_CropWarp_Ours(benchmark::State& state) {
    CRawImage image = Picture();
    for (auto _ : state) {
        // A new output per pass, so its allocation counts in the time.
        CRawImage crop;
        image.PerspectiveTransform(&crop, kCard[0], kCard[1], kCard[2], kCard[3], kCard[4], kCard[5], kCard[6],
                                   kCard[7], 856, 540);
        benchmark::DoNotOptimize(crop.m_lpBits);
    }
}

void BM_CropWarp_OpenCV(benchmark::State& state) {
    const CRawImage& image = Picture();
    const cv::Mat m(image.m_nHeight, image.m_nWidth, CV_8UC3, image.m_lpBits, static_cast<size_t>(image.m_nLineBytes));
    // Same order as dst: left top, right top, left bottom, right bottom. Swapping two entries in
    // only one of the lists would twist the crop.
    const cv::Point2f src[4] = {{float(kCard[0]), float(kCard[1])}, {float(kCard[2]), float(kCard[3])},
                                {float(kCard[4]), float(kCard[5])}, {float(kCard[6]), float(kCard[7])}};
    const cv::Point2f dst[4] = {{0, 0}, {855, 0}, {0, 539}, {855, 539}};
    // Solved before the loop, so this side times only the pixel work, while the other works from
    // the corners on every call.
    const cv::Mat M = cv::getPerspectiveTransform(src, dst);
    for (auto _ : state) {
        cv::Mat out;
        cv::warpPerspective(m, out, M, cv::Size(856, 540), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                            cv::Scalar(255, 255, 255));
        benchmark::DoNotOptimize(out.data);
    }
}

// A kind-1 invoice photo: the page of its upright layout template (frame,
// two inner rules, eight text lines of separate capitals and digits) in
// slight perspective on a textured table, the paper's sides longer than
// 0.75 of the picture's height.
const CRawImage& Invoice() {
    static const CRawImage image = [] {
        // W and H are the photo, PW and PH the flat page that is drawn first and then warped into
        // it.
        const int W = 2480, H = 1748, PW = 2390, PH = 1400;
        cv::Mat page(PH, PW, CV_8UC1, cv::Scalar(235));
        // The rules at 300 and 1,250 close the frame and those at 600 and 900 divide it. With the
        // two uprights at 200 and 2,200 the frame measures 2,000 x 950.
        for (int y : {300, 600, 900, 1250}) cv::line(page, {200, y}, {2200, y}, cv::Scalar(25), 3);
        for (int x : {200, 2200}) cv::line(page, {x, 300}, {x, 1250}, cv::Scalar(25), 3);
        const char* text = "INV48213TAXK7052BUYER916SELLR304AMNT7281PRCE5093DATE2610CODE8437";
        // Three lines above the first inner rule, three between the two, and two below. putText
        // places the baseline, so 56 is added: the first line stands at 396 and the last at 1,116.
        const int tops[8] = {340, 420, 500, 640, 720, 800, 960, 1060};
        // Each glyph set apart by its own width, as proportional type is.
        for (int line = 0; line < 8; ++line)
            for (int k = 0, left = 320; k < 8; ++k) {
                // The second char is the terminator that turns a single glyph into a string.
                const char c[2] = {text[line * 8 + k], 0};
                int base = 0;
                const cv::Size size = cv::getTextSize(c, cv::FONT_HERSHEY_SIMPLEX, 2.6, 6, &base);
                cv::putText(page, c, cv::Point(left, tops[line] + 56), cv::FONT_HERSHEY_SIMPLEX, 2.6, cv::Scalar(25),
                            6, cv::LINE_8);
                left += size.width + 14;
            }
        const cv::Point2f from[4] = {{0, 0}, {float(PW), 0}, {float(PW), float(PH)}, {0, float(PH)}};
        // Clockwise from the top left, like from. Both upright sides span 1,355 rows, for example
        // 190 to 1,545 on the left, which is above 0.75 x 1,748 = 1,311.
        const cv::Point2f to[4] = {{85, 190}, {2395, 205}, {2405, 1560}, {75, 1545}};
        cv::Mat photo(H, W, CV_8UC1);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) photo.at<unsigned char>(y, x) = static_cast<unsigned char>(90 + ((x * 3 + y * 5) % 11));
        // BORDER_TRANSPARENT leaves photo pixels outside the page untouched, which keeps the table
        // visible around it. The table must therefore be painted first, and photo must already
        // have its final size and type, or it would be allocated again.
        cv::warpPerspective(page, photo, cv::getPerspectiveTransform(from, to), photo.size(), cv::INTER_LINEAR,
                            cv::BORDER_TRANSPARENT);
        CRawImage p;
        p.Init(W, H, 8, 300);
        for (int y = 0; y < H; ++y) std::memcpy(p.m_lpRows[y], photo.ptr<unsigned char>(y), static_cast<size_t>(W));
        return p;
    }();
    return image;
}

// A recogniser that never decides (equal distances both ways): the
// direction judge then makes its most recognitions, recogniser time aside.
int UndecidedInit(int, int, const char*) { return 0; }
int UndecidedSelect(int, int, int, int) { return 0; }
// Gives the same answer for every region: first score 500, second 1000, and the region's own
// rectangle. It doesn't look at pixels, so turning the page can't favour one direction. The memset
// zeroes all remaining fields.
int UndecidedRecog(const OCR_REGION* region, OCR_RESULT* r) {
    std::memset(r, 0, sizeof(*r));
    r->rc = region->rc;
    r->wCode[0] = 'A';
    r->wScore[0] = 500;
    r->wScore[1] = 1000;
    return 0;
}
// Installs the three functions for later recogniser calls in the process. The benchmarks that use
// it call IPRecogResetState at their end, so the replacement doesn't reach later code.
void UseUndecidedRecogniser() { IPRecogSetKernelCalls(IPRecogKernelCalls{UndecidedInit, UndecidedSelect, UndecidedRecog}); }

void BM_InvoiceCorners(benchmark::State& state) {
    UseUndecidedRecogniser();
    CRawImage image = Invoice();
    int v[8];
    int result = 0;
    for (auto _ : state) {
        // A fresh finder for each pass, so no working image or kind from the previous pass
        // remains.
        CloudVAT vat;
        result = vat.Process(image, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        benchmark::DoNotOptimize(result);
    }
    // Shows the last return code beside the time; a fast run that found nothing could otherwise
    // pass for an improvement.
    state.counters["result"] = result;
    IPRecogResetState();
}

// The steps of the finder one by one, each on the previous step's output
// made once outside the timing; each timed step copies what the finder
// copies (the scaling step the input image, layout and lines their image).
enum InvoiceStage { kScaling, kBinarisation, kLayout, kLines, kDirection, kFrameSearch, kMapping, kStages };
// Entries must follow the enum order, since the stage number picks the name here and also serves
// as the benchmark's argument.
const char* const kStageNames[kStages] = {"scaling", "binarisation", "layout", "lines", "direction", "frame search",
                                          "mapping"};

// Runs the finder's steps once, in order, and keeps each output as input for a timed stage. Any
// failing step returns early with ok still false, and the benchmark must test that before using
// the other fields.
struct InvoiceSteps {
    CloudVAT vat;  // after the scaling step
    CRawImage gray, binary;
    std::vector<libIPLayout::TextLineInfo> lines;
    tagRECT text{};
    std::vector<LIINE_INFO> H, V;
    tagPOINT frame[4]{};  // LT, RT, LB, RB before the mapping
    bool ok = false;
    InvoiceSteps() {
        vat.m_imgWork = Invoice();
        bool scaled = false;
        float factor = 1;
        // The order matters: PreScale works on the image just stored in vat, and PreImg makes gray
        // and binary from the result. Zero means success, and || stops at the first failure.
        if (vat.PreScale(scaled, factor) != 0 || vat.PreImg(gray, binary) != 0) return;
        // The layout and line steps take images they may change, so they get copies. The stored
        // gray and binary stay as PreImg made them, ready for the timed stages.
        CRawImage b = binary, g = gray;
        if (vat.AutoLayout(b, lines, text) != 0 || vat.DetectLines(g, H, V) != 0) return;
        vat.m_nKind = 1;
        // The frame corners: the same search without the template mapping.
        CloudVAT plain = vat;
        plain.m_nKind = 1;
        // Cleaning and sorting alter these lists, so they are copies, and H and V keep the lines
        // as detected.
        std::vector<LIINE_INFO> h = H, v = V;
        int out[8];
        CloudVAT::ReSetLines(h, v);
        // The searches below return indices into the sorted lists, so h and v must not be
        // reordered again before the corners are taken.
        std::sort(h.begin(), h.end(), CloudVAT::sort_y);
        std::sort(v.begin(), v.end(), CloudVAT::sort_x);
        const int left = CloudVAT::FindSideLineHor(h, v, vat.m_nWorkWidth, vat.m_nWorkHeight, false);
        const int right = CloudVAT::FindSideLineHor(h, v, vat.m_nWorkWidth, vat.m_nWorkHeight, true);
        int top = -1, bottom = -1;
        // A negative index means that no side line was found. It is tested first, because the
        // conversion to size_t would turn it into a huge index.
        if (left < 0 || right < 0 ||
            !CloudVAT::FindTopBotLineHor(h, v, v[size_t(left)], v[size_t(right)], CloudVAT::FrameRatio(1), top, bottom))
            return;
        // Intersects two lines given by their end points; the corner may lie beyond the ends of
        // the detected pieces.
        auto cross = [&](const LIINE_INFO& a, const LIINE_INFO& b) {
            return CloudVAT::GetCrossPoint({a.x1, a.y1}, {a.x2, a.y2}, {b.x1, b.y1}, {b.x2, b.y2});
        };
        frame[0] = cross(h[size_t(top)], v[size_t(left)]), frame[1] = cross(h[size_t(top)], v[size_t(right)]);
        frame[2] = cross(h[size_t(bottom)], v[size_t(left)]), frame[3] = cross(h[size_t(bottom)], v[size_t(right)]);
        // The full search starts again from the detected lines, not from the cleaned h and v. It
        // runs on plain, so vat keeps the state it had after scaling. Only a return of 1 makes the
        // fixture usable.
        std::vector<LIINE_INFO> h2 = H, v2 = V;
        ok = plain.SelectProcess(lines, h2, v2, text, out) == 1;
    }
};

// The constructor runs on the first call, which BM_InvoiceStage makes before its loop, so the
// preparation isn't timed.
const InvoiceSteps& Steps() {
    static const InvoiceSteps steps;
    return steps;
}

// Times the one stage named by its argument. Inputs come from the shared const fixture, and each
// case copies what its step may alter, so all passes start alike.
void BM_InvoiceStage(benchmark::State& state) {
    const InvoiceSteps& s = Steps();
    if (!s.ok) {
        state.SkipWithError("the painted invoice is not found");
        return;
    }
    UseUndecidedRecogniser();
    const int stage = static_cast<int>(state.range(0));
    state.SetLabel(kStageNames[stage]);
    CloudVAT vat = s.vat;  // no step but the scaling changes it
    for (auto _ : state) {
        switch (stage) {
            case kScaling: {
                // Stored again in each pass, as the step scales this image in place and would
                // otherwise receive its own result.
                vat.m_imgWork = Invoice();
                bool scaled = false;
                float factor = 1;
                benchmark::DoNotOptimize(vat.PreScale(scaled, factor));
                break;
            }
            case kBinarisation: {
                CRawImage gray, binary;
                benchmark::DoNotOptimize(vat.PreImg(gray, binary));
                break;
            }
            case kLayout: {
                // The copy is timed on purpose: the finder makes the same one before its layout
                // step.
                CRawImage copy = s.binary;
                std::vector<libIPLayout::TextLineInfo> lines;
                tagRECT text{};
                benchmark::DoNotOptimize(vat.AutoLayout(copy, lines, text));
                break;
            }
            case kLines: {
                CRawImage copy = s.gray;
                std::vector<LIINE_INFO> H, V;
                benchmark::DoNotOptimize(vat.DetectLines(copy, H, V));
                break;
            }
            case kDirection:
                // Builds a new judge each time and relies on the undecided recogniser installed
                // above, so the time is that of the judge's own work.
                benchmark::DoNotOptimize(CDetectDirectNew().JudgeDirect2017(s.gray, s.binary, 2, false, 7));
                break;
            case kFrameSearch: {
                // The search with its mapping; the mapping's own time is
                // taken off when the shares are printed.
                std::vector<LIINE_INFO> H = s.H, V = s.V;
                int out[8];
                benchmark::DoNotOptimize(vat.SelectProcess(s.lines, H, V, s.text, out));
                break;
            }
            case kMapping: {
                // The mapping overwrites the four corners, so each pass begins with the unmapped
                // frame. Repeating it on its own output would move them further.
                tagPOINT c[4] = {s.frame[0], s.frame[1], s.frame[2], s.frame[3]};
                vat.Get4CornersVat(c);
                benchmark::DoNotOptimize(c[0].x);
                break;
            }
            default: break;
        }
    }
    // Takes the undecided recogniser out again; the early return above happens before it is
    // installed and needs no reset.
    IPRecogResetState();
}

// Each step's median as a share of their sum, beside the whole finder.
void PrintInvoiceShares(const pxbench::RatioReporter& r) {
    // Collects the stage medians by name from the finished runs, takes the mapping out of the
    // frame search and prints each stage against the sum.
    double ms[kStages] = {};
    for (int i = 0; i < kStages; ++i) {
        // A benchmark with an argument is listed as name/argument, so layout is BM_InvoiceStage/2.
        // A stage that a filter left out isn't in the map and counts as 0.
        const auto it = r.Times().find("BM_InvoiceStage/" + std::to_string(i));
        ms[i] = it == r.Times().end() ? 0 : it->second;
    }
    // The timed search includes its mapping: 0.50 ms with a mapping of 0.02 ms leaves 0.48 ms. The
    // lower bound of 0 covers noise when both are tiny.
    ms[kFrameSearch] = std::max(0.0, ms[kFrameSearch] - ms[kMapping]);
    double sum = 0;
    for (double t : ms) sum += t;
    const auto total = r.Times().find("BM_InvoiceCorners");
    // Prints nothing unless the whole finder and at least one stage were measured; this also
    // prevents a division by zero below.
    if (sum <= 0 || total == r.Times().end()) return;
    std::printf("\ninvoice finder on 2480 x 1748, medians: whole %.1f ms (budget 300), steps %.1f ms\n",
                total->second, sum);
    // Shares are of the sum of the steps, not of the whole time, so they add up to 100 % even
    // where the whole takes longer.
    for (int i = 0; i < kStages; ++i)
        std::printf("  %-13s %9.3f ms  %5.1f %%\n", kStageNames[i], ms[i], 100.0 * ms[i] / sum);
}

}  // namespace

BENCHMARK(BM_EightCornerCrop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocatorCropTwoCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoubleCallsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripMeasure_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StripMeasure_OpenCV)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GrayCopyForStrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropWarp_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropWarp_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceCorners)->Unit(benchmark::kMillisecond);
// DenseRange includes both ends, so this registers arguments 0 to 6, one for each stage, and
// PrintInvoiceShares looks up the same numbers.
BENCHMARK(BM_InvoiceStage)->DenseRange(0, kStages - 1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("strip measure, crop warp", 16);
        PrintInvoiceShares(r);
    });
}
