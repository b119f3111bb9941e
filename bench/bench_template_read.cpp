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
#include "template/IDCardTemplate.h"
#include "template/Region.h"
#include "util/Commanfunc.h"

namespace {

using libPelvarodinex::CLine;
using libPelvarodinex::CRecogUnit;
using libPelvarodinex::CRegion;

// Owns a temporary folder with two generated files, the bare region list and the template file.
// The constructor writes both and records their sizes for the throughput figures and the printed
// lines, and the destructor deletes them, so the object must outlive every benchmark that opens
// them.
struct Fixture {
    std::string folder;
    std::string path;
    size_t bytes = 0;
    Fixture() {
        char tmpl[] = "/tmp/pxbench-template-XXXXXX";
        // mkdtemp fills in the X's of tmpl in place and returns null on failure; the files then go
        // straight into /tmp.
        folder = mkdtemp(tmpl) ? tmpl : "/tmp";
        const std::string xml = pxtest::ToXml(pxtest::SampleRegionList(24, 6, 2));
        bytes = xml.size();
        path = pxtest::WriteXmlFile(folder, "regions.xml", xml);
        // A template file: the same regions in one template with two
        // sub-templates that replace two regions and add one.
        pxtest::XmlElement t = pxtest::XmlCardTemplate(2, "Card", "Card-en", "0", 1);
        t.Child(pxtest::SampleRegionList(24, 6, 2));
        t.Child(pxtest::XmlList("vecOutPutResult", {pxtest::XmlOutputField(0, "a", 0), pxtest::XmlOutputField(1, "b", 4)}));
        std::vector<pxtest::XmlElement> subs;
        // Indices 0 and 1 name the two regions that each sub-template replaces, and 90 lies
        // outside the base list, so it is the one added.
        for (int id : {2, 5}) {
            pxtest::XmlElement sub = pxtest::XmlSubTemplate(id, "Sub", "Sub-en", "0");
            sub.Child(pxtest::XmlList("vecRegion", {pxtest::XmlTemplateRegion(0, 1, "3"), pxtest::XmlTemplateRegion(1, 1, "2"),
                                                    pxtest::XmlTemplateRegion(90, 1, "1")}));
            subs.push_back(sub);
        }
        // These two entries are the reason BM_ReadTemplateFile_Ours expects a group of exactly two
        // templates.
        t.Child(pxtest::XmlList("vecSubTemplate", subs));
        const std::string file = pxtest::ToXml(pxtest::XmlTemplateFile({}, {t}));
        templateBytes = file.size();
        templatePath = pxtest::WriteXmlFile(folder, "template.xml", file);
    }
    std::string templatePath;
    // Default initialisers run before the constructor's body although they stand below it, so this
    // 0 does not overwrite the size the body stores.
    size_t templateBytes = 0;
    // The files go first, because rmdir removes only an empty folder.
    ~Fixture() {
        unlink(templatePath.c_str());
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
};

// Built on the first call and shared from then on, so all benchmarks read the same bytes. It is
// destroyed at normal program exit, after Print has used the sizes.
const Fixture& File() {
    static Fixture f;
    return f;
}

// Loads and reads the region file from scratch; a failed load gives an empty vector, which
// BM_ReadRegions_Ours reports as an error.
std::vector<CRegion> ReadRegions() {
    CMarkup xml;
    std::vector<CRegion> regions;
    if (!xml.Load(File().path.c_str())) return regions;
    // Serves as the scratch record for the read. The result arrives in regions, and whatever
    // working still holds is dropped on return.
    CRegion working;
    working.ReadAllRegionInfo(xml, regions);
    return regions;
}

// Times the whole path in each iteration: opening the file, parsing, building the records and
// destroying them. The pugixml counterpart also loads from disk and destroys its document, so file
// access weighs on both sides.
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
        // Using a node of the result keeps the compiler from treating the parse as unused work.
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(File().bytes));
}
BENCHMARK(BM_ReadRegions_Pugixml)->Unit(benchmark::kMillisecond);

void BM_ReadTemplateFile_Ours(benchmark::State& state) {
    // The reader takes a wide path; converting it here keeps that out of the timed loop.
    const std::wstring path = CCommanfuncIDCard::s2ws(File().templatePath);
    for (auto _ : state) {
        libPelvarodinex::CIDCardTemplate reader;
        // Fresh containers in each iteration make every read start from empty, so the size check
        // below sees one read's result.
        std::vector<std::vector<libPelvarodinex::CIDCardTemplate>> groups;
        std::vector<libPelvarodinex::CProcessImage> steps;
        reader.ReadIDCardTemplate(path.c_str(), groups, steps);
        // One template with two sub-templates must come back as a first group of two; any other
        // count would mean the time covers different work.
        if (groups.empty() || groups[0].size() != 2) state.SkipWithError("template not expanded");
        benchmark::DoNotOptimize(groups.data());
    }
}
BENCHMARK(BM_ReadTemplateFile_Ours)->Unit(benchmark::kMillisecond);

void BM_ReadTemplateFile_Pugixml(benchmark::State& state) {
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(File().templatePath.c_str())) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child());
    }
}
BENCHMARK(BM_ReadTemplateFile_Pugixml)->Unit(benchmark::kMillisecond);

// The regions are read once before timing. One iteration is one full pass over all units, so its
// time can be added to those of the line and region passes.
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

// A line's copy takes its units along, so units copied in BM_CopyUnits are copied again here. That
// mirrors the readers, which append a copy at each level.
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

// The outermost level: each copy carries the region's lines and their units.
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
    // Gives 0.0 for a benchmark with no recorded time, for example one filtered out on the command
    // line. The checks below then leave out a ratio whose divisor is 0.
    auto at = [&t](const char* name) {
        const auto it = t.find(name);
        return it == t.end() ? 0.0 : it->second;
    };
    const double ours = at("BM_ReadRegions_Ours");
    const double pugi = at("BM_ReadRegions_Pugixml");
    const double copies = at("BM_CopyUnits") + at("BM_CopyLines") + at("BM_CopyRegions");
    std::printf("\nfile: %zu bytes\n", File().bytes);
    if (pugi > 0) std::printf("ratio ours / bare pugixml parse (reported, no target): %.2f\n", ours / pugi);
    const double file = at("BM_ReadTemplateFile_Ours"), filePugi = at("BM_ReadTemplateFile_Pugixml");
    if (filePugi > 0)
        std::printf("template file of %zu bytes with two sub-templates: ratio ours / bare pugixml parse (reported, no target): %.2f\n",
                    File().templateBytes, file / filePugi);
    // With a read of 40 ms and passes of 3, 4 and 5 ms, this prints 100 * 12 / 40 = 30%.
    if (ours > 0) std::printf("share of the read spent copying working records (units + lines + regions once): %.0f%%\n",
                              100.0 * copies / ours);
}

}  // namespace

int main(int argc, char** argv) { return pxbench::RunWithRatios(argc, argv, Print); }
