// Reading a template region list of about 1.5 MB (regions, lines, units,
// recognition and kernel records) through the XML cursor and
// CRegion::ReadAllRegionInfo, against a bare pugixml parse of the same
// file, single-threaded. Also times one deep copy of every unit, line and
// region of the result: the list readers append a copy of their working
// record at each level, work a bare parse does not do, and the sum of the
// three is printed as a share of the read. Reported, no target.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "BenchRatio.h"
#include "markup/Markup.h"
#include "support/TemplateWriter.h"
#include "template/Region.h"

namespace {

using libPelvarodinex::CLine;
using libPelvarodinex::CRecogUnit;
using libPelvarodinex::CRegion;

struct Fixture {
    std::string folder;
    std::string path;
    size_t bytes = 0;
    Fixture() {
        char tmpl[] = "/tmp/pxbench-template-XXXXXX";
        folder = mkdtemp(tmpl) ? tmpl : "/tmp";
        const std::string xml = pxtest::ToXml(pxtest::SampleRegionList(24, 6, 2));
        bytes = xml.size();
        path = pxtest::WriteXmlFile(folder, "regions.xml", xml);
    }
    ~Fixture() {
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
};

const Fixture& File() {
    static Fixture f;
    return f;
}

std::vector<CRegion> ReadRegions() {
    CMarkup xml;
    std::vector<CRegion> regions;
    if (!xml.Load(File().path.c_str())) return regions;
    CRegion working;
    working.ReadAllRegionInfo(xml, regions);
    return regions;
}

void BM_ReadRegions_Ours(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<CRegion> regions = ReadRegions();
        if (regions.empty()) state.SkipWithError("no regions read");
        benchmark::DoNotOptimize(regions.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(File().bytes));
}
BENCHMARK(BM_ReadRegions_Ours)->Unit(benchmark::kMillisecond);

void BM_ReadRegions_Pugixml(benchmark::State& state) {
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(File().path.c_str())) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(File().bytes));
}
BENCHMARK(BM_ReadRegions_Pugixml)->Unit(benchmark::kMillisecond);

void BM_CopyUnits(benchmark::State& state) {
    const std::vector<CRegion> regions = ReadRegions();
    for (auto _ : state)
        for (const CRegion& r : regions)
            for (const CLine& l : r.vecLine)
                for (const CRecogUnit& u : l.vecRecogUnit) {
                    CRecogUnit copy(u);
                    benchmark::DoNotOptimize(copy.nIndex);
                }
}
BENCHMARK(BM_CopyUnits)->Unit(benchmark::kMillisecond);

void BM_CopyLines(benchmark::State& state) {
    const std::vector<CRegion> regions = ReadRegions();
    for (auto _ : state)
        for (const CRegion& r : regions)
            for (const CLine& l : r.vecLine) {
                CLine copy(l);
                benchmark::DoNotOptimize(copy.nIndex);
            }
}
BENCHMARK(BM_CopyLines)->Unit(benchmark::kMillisecond);

void BM_CopyRegions(benchmark::State& state) {
    const std::vector<CRegion> regions = ReadRegions();
    for (auto _ : state)
        for (const CRegion& r : regions) {
            CRegion copy(r);
            benchmark::DoNotOptimize(copy.nIndex);
        }
}
BENCHMARK(BM_CopyRegions)->Unit(benchmark::kMillisecond);

void Print(const pxbench::RatioReporter& reporter) {
    const auto& t = reporter.Times();
    auto at = [&t](const char* name) {
        const auto it = t.find(name);
        return it == t.end() ? 0.0 : it->second;
    };
    const double ours = at("BM_ReadRegions_Ours");
    const double pugi = at("BM_ReadRegions_Pugixml");
    const double copies = at("BM_CopyUnits") + at("BM_CopyLines") + at("BM_CopyRegions");
    std::printf("\nfile: %zu bytes\n", File().bytes);
    if (pugi > 0) std::printf("ratio ours / bare pugixml parse (reported, no target): %.2f\n", ours / pugi);
    if (ours > 0) std::printf("share of the read spent copying working records (units + lines + regions once): %.0f%%\n",
                              100.0 * copies / ours);
}

}  // namespace

int main(int argc, char** argv) { return pxbench::RunWithRatios(argc, argv, Print); }
