// The recognition road on an OCR-B passport page drawn in code, with an
// OCR-B gray kernel built at start (graylib), single-threaded: RecogIDCard
// against CFullImage::Process alone on the same template and the same
// pre-processed images. Each run gets a fresh template copy and fresh
// images outside the timing, since both write into what they are given.
// The difference is the engine's own work: copies, steps, text lines,
// post-processing and the credibility check. Target: at most 1.10.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "engine/Process.h"
#include "kernel/KernelTesting.h"
#include "locate/LocateSupport.h"
#include "locate/RecogTesting.h"
#include "locate/card/PassportPage.h"

namespace {

using namespace libPelvarodinex;

struct Fixture {
    CIDCardTemplate tpl;
    CRawImagePlus page;
    Fixture() {
        KernalResetState();
        ResetRecogStateForTesting();
        const std::string& dir = locatetest::OcrBKernelDir();
        CRecog().SetEngineDirectory(locatetest::Wide(dir).c_str());
        tpl = passportpage::Template(1);
        tpl.nMainDocumentID = 13;
        tpl.nSubID = 1;
        page = passportpage::Page();
        MainProcess.m_bInitialised = true;
        MainProcess.m_nTemplateSet = 1;
        MainProcess.m_strKernalDir = locatetest::Wide(dir);
        MainProcess.m_vecIDCardTemplates = {{tpl}};
        int zero = 0;
        MainProcess.m_vecRequestedKinds.clear();
        MainProcess.m_vecRequestedKinds.emplace_back(13, &zero, 1);
        MainProcess.m_vecRegionTypes = {1};
        // The images as the road hands them to the driver.
        page.imgWork = page.imgSource;
    }
};

Fixture& Get() {
    static Fixture* f = new Fixture;
    return *f;
}

void BM_Road_RecogIDCard(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        state.PauseTiming();
        MainProcess.ResetImageData(0);
        MainProcess.m_vecImages = {f.page};
        state.ResumeTiming();
        const int result = MainProcess.RecogIDCard();
        if (result != 13) state.SkipWithError("the road did not recognise the page");
    }
}
BENCHMARK(BM_Road_RecogIDCard)->Unit(benchmark::kMillisecond);

void BM_Road_DriverAlone(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        state.PauseTiming();
        CIDCardTemplate copy = f.tpl;
        std::vector<CRawImagePlus> images{f.page};
        std::vector<int> types{1};
        state.ResumeTiming();
        CFullImage card;
        card.SetCurrentRegionType(types);
        benchmark::DoNotOptimize(card.Process(copy, images));
    }
}
BENCHMARK(BM_Road_DriverAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter& r) {
        const auto& t = r.Times();
        const auto road = t.find("BM_Road_RecogIDCard");
        const auto driver = t.find("BM_Road_DriverAlone");
        if (road == t.end() || driver == t.end() || driver->second <= 0) return;
        std::printf("\nroad / driver alone, medians over repetitions: %.3f ms / %.3f ms = %.3f (target 1.10)\n",
                    road->second, driver->second, road->second / driver->second);
    });
}
