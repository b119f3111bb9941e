// Inpainting and character location on lines drawn in code, single-threaded:
// CInpaint_::process (radius 3) against cv::inpaint (INPAINT_TELEA, radius
// 3) on a 600 x 60 grey line with a rule mask (target: at most 1.5x; the
// mean absolute difference of the outputs is printed, the gradient and
// border rules differ), and CLocateChar::LocateChar on a 44-character
// machine-readable line with an OCR-B gray kernel built at start:
// milliseconds per line and the group recognitions of the merge
// confirmation.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "graylib/GrayLibBuilder.h"
#include "graylib/GrayLibFile.h"
#include "image/core/RawImage.h"
#include "locate/Inpaint.h"
#include "locate/LocateChar.h"
#include "support/KernalTextRender.h"

#ifdef PX_HAVE_PHOTO
#include <opencv2/photo.hpp>
#endif

namespace {

using namespace libPelvarodinex;

// Both the gray kernel trained in LocateInput and the line it renders use this font, so the
// recogniser is asked to read the typeface it was trained on.
const char* kOcrB = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";

// A grey text line with a dark rule through its lower part; the mask is
// the rule.
struct InpaintInput {
    // Both buffers are packed, with pixel (x, y) at y * w + x and no row padding. Ours and Theirs
    // rely on this when they copy or wrap them in one piece.
    int w = 600, h = 60;
    std::vector<unsigned char> grey, mask;
    InpaintInput() {
        const pxtest::GrayLine line = pxtest::RenderLine(std::string("ZHANG SAN 1990 05 17 BEIJING"), 30, 4);
        grey.assign(static_cast<size_t>(w) * h, 225);
        mask.assign(static_cast<size_t>(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Paper, text and rule are written to the same pixel in that order, so the rule
                // hides any text beneath it.
                unsigned char& g = grey[static_cast<size_t>(y) * w + x];
                // The paper is a fixed pattern of levels 200 to 239, the same on every run. For
                // example x = 5, y = 2 gives 41 % 40 = 1, so 201.
                g = static_cast<unsigned char>(200 + (x * 7 + y * 3) % 40);
                // The rendered line has its own size and may be smaller or larger than 600 x 60,
                // so only the overlap is read. Taking the minimum keeps the paper pattern wherever
                // the text image is lighter than it.
                if (x < line.width && y < line.height)
                    g = std::min(g, line.pixels[static_cast<size_t>(y) * line.width + x]);
                // Rows 40 to 42 and columns 10 to 589 give 3 * 580 = 1740 masked pixels. Grey and
                // mask are set together, so the mask covers the rule exactly and nothing else.
                if (y >= 40 && y < 43 && x >= 10 && x < 590) {
                    g = 40;
                    mask[static_cast<size_t>(y) * w + x] = 255;
                }
            }
    }
};

// Built on the first call and constant afterwards, so both benchmarks and the comparison in main
// work on identical pixels.
const InpaintInput& Input() {
    static const InpaintInput in;
    return in;
}

// Runs one complete inpainting and leaves the pixels in result. The input is copied into fresh
// images each time, so the shared input stays unchanged and repeated calls start alike. main calls
// it once more for the comparison.
void Ours(std::vector<unsigned char>& result) {
    const InpaintInput& in = Input();
    CImgDataIDCard<unsigned char> src, mask, out;
    src.Create(in.w, in.h);
    mask.Create(in.w, in.h);
    out.Create(in.w, in.h);
    std::copy(in.grey.begin(), in.grey.end(), src.m_pData);
    // The output starts as the grey line, so a pixel that process does not write would hold its
    // input value instead of leftover memory.
    std::copy(in.grey.begin(), in.grey.end(), out.m_pData);
    std::copy(in.mask.begin(), in.mask.end(), mask.m_pData);
    CInpaint_ inpaint;
    inpaint.process(src, mask, out, 3);
    result.assign(out.m_pData, out.m_pData + out.m_nCount);
}

// The measured time covers all of Ours: creating the three images and copying into and out of them
// as well as process itself.
void BM_Inpaint_Ours(benchmark::State& state) {
    std::vector<unsigned char> out;
    for (auto _ : state) {
        Ours(out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Inpaint_Ours)->Unit(benchmark::kMillisecond);

#ifdef PX_HAVE_PHOTO
// The Mat headers wrap the vectors without copying, which works because the default row step
// equals the packed width. The const_cast only satisfies the constructor's pointer type;
// cv::inpaint takes both images as inputs and writes to dst.
void Theirs(cv::Mat& dst) {
    const InpaintInput& in = Input();
    const cv::Mat src(in.h, in.w, CV_8UC1, const_cast<unsigned char*>(in.grey.data()));
    const cv::Mat mask(in.h, in.w, CV_8UC1, const_cast<unsigned char*>(in.mask.data()));
    cv::inpaint(src, mask, dst, 3, cv::INPAINT_TELEA);
}

void BM_Inpaint_OpenCV(benchmark::State& state) {
    // Declared outside the loop so that OpenCV reuses the buffer while size and type stay the
    // same.
    cv::Mat dst;
    for (auto _ : state) {
        Theirs(dst);
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(BM_Inpaint_OpenCV)->Unit(benchmark::kMillisecond);
#endif

// The machine-readable line as a 1-bit card and its grey twin, with an
// OCR-B gray kernel in a temporary folder.
struct LocateInput {
    // Ends with a slash, because file names are appended to it directly.
    std::string dir;
    CRawImage grey, binary;
    // Filled by the last pass of BM_LocateMrzLine and printed by main after the runs.
    int boxes = 0, recognitions = 0;
    LocateInput() {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char folder[] = "/tmp/bench_locate_inpaint_XXXXXX";
        dir = std::string(mkdtemp(folder)) + "/";
        graylib::FontTrainingSpec spec;
        spec.fonts = {kOcrB};
        spec.chars = graylib::MrzChars();
        spec.samplesPerChar = 32;
        std::string report;
        const std::vector<uint8_t> bytes = graylib::WriteLib(graylib::BuildFromFonts(spec, &report));
        // The stream is a temporary that is destroyed at the end of this statement. The library is
        // therefore flushed and closed before the engine directory is set below.
        std::ofstream(dir + "ZEMLO_ocrb.lib", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        CRecog().SetEngineDirectory(std::wstring(dir.begin(), dir.end()).c_str());
        const pxtest::GrayLine line =
            pxtest::RenderLine(std::u32string(U"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"), 32, 8, kOcrB);
        // Both pictures get the size of the rendered line, so a box found on the 1-bit image fits
        // the grey one without scaling.
        grey.Init(line.width, line.height, 8, 300);
        binary.Init(line.width, line.height, 1, 300);
        for (int y = 0; y < line.height; ++y)
            for (int x = 0; x < line.width; ++x) {
                const unsigned char v = line.pixels[static_cast<size_t>(y) * line.width + x];
                grey.m_lpRows[y][x] = v;
                // Ink is a set bit, with the leftmost pixel in the highest bit: x = 10 goes to
                // byte 1 with mask 0x80 >> 2 = 0x20. Light pixels are not written, so they depend
                // on Init leaving the rows zeroed.
                if (v < 128) binary.m_lpRows[y][x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
            }
    }
    ~LocateInput() {
        unlink((dir + "ZEMLO_ocrb.lib").c_str());
        rmdir(dir.c_str());
    }
    // Returns a new record on each call. LocateChar puts its boxes into the record, so reusing one
    // would start a pass with the previous pass's results.
    CRecogInfo Record() const {
        CRecogInfo info;
        info.imgGray = grey;
        CKernalInfo k;
        k.kernalMainType = 1;
        k.nKernalSubType = 23;
        k.nFilterType = 511;
        k.nRecogType = 1;
        k.nRecogImgeType = 0;
        CCharRatio any;
        any.charType = 0;
        any.nWHRatio = 70;
        k.vecCharRatio = {any};
        info.vecKernal = {k};
        CLocateInfo& L = info.locateInfo;
        // The search region is the whole picture.
        L.rcPosition = tagRECT{0, 0, binary.m_nWidth, binary.m_nHeight};
        // The upper count is the number of characters in the drawn line; the lower one leaves room
        // for a result with fewer boxes.
        L.nMinElementNum = 30;
        L.nMaxElementNum = 44;
        L.nMinWidth = 2;
        L.nMaxWidth = 40;
        L.nMinHeight = 4;
        L.nMaxHeight = 40;
        L.nMinSpace = 0;
        L.nMaxSpace = 20;
        L.nMinWHRatio = 5;
        L.nMaxWHRatio = 300;
        L.bPostProcess = true;
        CLocateMethod m;
        m.nLocateMethod = 1;
        L.vecLocateMethod = {m};
        return info;
    }
};

// Kernel training and rendering happen on the first call, which BM_LocateMrzLine makes ahead of
// its timed loop. The reference is not const because the benchmark stores its counts in the
// object.
LocateInput& Line() {
    static LocateInput* in = new LocateInput;
    return *in;
}

void BM_LocateMrzLine(benchmark::State& state) {
    LocateInput& in = Line();
    for (auto _ : state) {
        // The record and the locator are built anew inside the timed loop, so the reported time
        // includes setting them up.
        CRecogInfo info = in.Record();
        CLocateChar locate;
        // The locator is given the address of the 1-bit image, not a copy; the image lives in the
        // object behind Line() and outlasts each locator.
        locate.m_vecImage = {&in.binary};
        benchmark::DoNotOptimize(locate.LocateChar(info, false, false));
        in.boxes = static_cast<int>(info.locateInfo.vecLocateRect.size());
        in.recognitions = locate.m_nGroupRecognitions;
    }
}
BENCHMARK(BM_LocateMrzLine)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        r.PrintOursOpenCV("CInpaint_::process against cv::inpaint TELEA, radius 3, 600 x 60", 10);
#ifdef PX_HAVE_PHOTO
        // One extra, untimed run of each side supplies the pixels to compare.
        std::vector<unsigned char> ours;
        Ours(ours);
        cv::Mat theirs;
        Theirs(theirs);
        const InpaintInput& in = Input();
        // sum adds the differences over the whole image, masked only those under the rule, and
        // filled our own output levels under the rule.
        double sum = 0, masked = 0, filled = 0;
        int count = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            // The flat index fits both buffers: ours is packed, and a Mat newly allocated by
            // OpenCV is continuous.
            const double d = std::fabs(static_cast<double>(ours[i]) - theirs.data[i]);
            sum += d;
            if (in.mask[i]) {
                masked += d;
                filled += ours[i];
                ++count;
            }
        }
        // The mean level under the mask shows whether the rule is gone: a value near 40 means it
        // is still there, while the paper around it lies between 200 and 239. The count checks
        // avoid dividing by zero for an empty mask.
        std::printf("  mean |ours - OpenCV|: %.3f over the image, %.3f over the %d masked pixels (ours there: "
                    "mean %.1f, drawn 40)\n",
                    sum / static_cast<double>(ours.size()), count ? masked / count : 0.0, count,
                    count ? filled / count : 0.0);
#else
        std::printf("  (OpenCV's photo module not found: no comparison)\n");
#endif
        const auto& t = r.Times();
        const auto it = t.find("BM_LocateMrzLine");
        // A benchmark filter on the command line can leave this run out; then there is no time,
        // and no counts to print.
        if (it != t.end())
            std::printf("\nLocateChar, 44-character OCR-B line: %.3f ms per line, %d boxes, %d group recognitions "
                        "in the merge confirmation\n",
                        it->second, Line().boxes, Line().recognitions);
    });
}
