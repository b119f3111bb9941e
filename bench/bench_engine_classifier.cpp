// Reading a classifier file with 2,000 class templates (each with a text
// and a machine-learning feature) through CClassifierLight::Init, against
// a pugixml parse that walks the same elements and reads the same
// attributes and texts, single-threaded. Target: at most 3x. A file with
// 4,000 templates shows whether the cursor stays linear.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "BenchRatio.h"
#include "engine/classify/ClassifierLight.h"
#include "support/ClassifierXml.h"
#include "util/Commanfunc.h"

namespace {

using libPelvarodinex::CClassifierLight;
using pxtest::XmlElement;

// Builds the file in memory: two filters, one with eight sizes and one with text rules, then the
// requested number of templates. The content depends only on the count, so runs are comparable.
std::string ClassifierXml(int templates) {
    XmlElement size = pxtest::XmlClassifierFilter(1, 1, 500);
    XmlElement sizes("SizeInfoList");
    for (int i = 0; i < 8; ++i) sizes.Child(XmlElement("SizeInfo").Attr("Type", i).Attr("Width", 3370 + i).Attr("Height", 2125));
    size.Child(sizes);
    XmlElement text = pxtest::XmlClassifierFilter(2, 2, 0);
    text.Child(XmlElement("RecogInfo").Attr("MainID", 3000).Attr("SubID", 1).Child(XmlElement("ValidFieldIndex").Text("1")));
    text.Child(XmlElement("ClassInfoList").Child(XmlElement("ClassInfo").Attr("Type", 5).Child(XmlElement("TextLine").Text("P<"))));
    std::vector<XmlElement> list;
    for (int i = 0; i < templates; ++i) {
        // Four templates share a MainID and differ in SubID, so no pair repeats: i = 5 gives 1001
        // and 2. The flags and the last value change with periods of 7, 5 and 8, which varies the
        // records.
        XmlElement t = pxtest::XmlClassTemplate(1000 + i / 4, 1 + i % 4, "Document " + std::to_string(i), i % 7 == 0,
                                                i % 5 != 0, i % 8);
        XmlElement info = pxtest::XmlFilterInfo(2, 2);
        // Two text groups per template, the first with two lines and the second with one that
        // carries the template's number.
        info.Child(XmlElement("ClassInfo")
                       .Attr("Type", i % 9)
                       .Child(XmlElement("TextInfo")
                                  .Child(XmlElement("TextLine").Text("IDENTITY CARD"))
                                  .Child(XmlElement("TextLine").Text("\\d{6}[A-Z]")))
                       .Child(XmlElement("TextInfo").Child(XmlElement("TextLine").Text("P<" + std::to_string(i)))));
        t.Child(XmlElement("FilterInfoList").Child(info).Child(pxtest::XmlFilterInfo(3, 3, i % 11)));
        list.push_back(t);
    }
    return pxtest::ToXml(pxtest::XmlClassifierFile(1, 1, {size, text}, true, list));
}

// Owns the two files on disk: the constructor writes them, and the destructor removes them at the
// end of the program.
struct Fixture {
    std::string folder;
    size_t bytes = 0;
    Fixture() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/pxbench-classifier-XXXXXX";
        // The folder keeps a trailing slash, since file names are simply appended to it. If no
        // folder can be made, the files go straight into /tmp/.
        folder = mkdtemp(tmpl) ? std::string(tmpl) + "/" : "/tmp/";
        const std::string small = ClassifierXml(2000);
        // Size of the 2,000-template file only; Print reports it.
        bytes = small.size();
        pxtest::WriteXmlFile(folder, "c2000.xml", small);
        pxtest::WriteXmlFile(folder, "c4000.xml", ClassifierXml(4000));
    }
    ~Fixture() {
        // The files go first, as rmdir removes only an empty folder.
        unlink((folder + "c2000.xml").c_str());
        unlink((folder + "c4000.xml").c_str());
        rmdir(folder.c_str());
    }
};

const Fixture& File() {
    static Fixture f;
    return f;
}

void ReadOurs(benchmark::State& state, const wchar_t* name, size_t expected) {
    // This first use of File() writes both files if they do not exist yet, and it lies before the
    // loop, so it is not timed.
    const std::wstring folder = CCommanfuncIDCard::s2ws(File().folder);
    for (auto _ : state) {
        // A new object in each pass, so every pass fills empty lists and its construction and
        // destruction are measured too.
        CClassifierLight classifier;
        // Templates end up in either the enabled or the disabled list, so only the sum of both can
        // be checked against the number written.
        if (classifier.Init(folder.c_str(), name, 1, true) != 0 ||
            classifier.m_vecEnabledTemplates.size() + classifier.m_vecDisabledTemplates.size() != expected)
            state.SkipWithError("classifier not read");
        benchmark::DoNotOptimize(classifier.m_vecEnabledTemplates.data());
    }
}

// The same elements, attributes and texts, in the same order.
size_t WalkPugi(const std::string& path) {
    // The document is local, so loading, parsing, walking and freeing all count on every call.
    pugi::xml_document doc;
    // Returning 0 can never match the expected count, so the caller reports a failed load as an
    // error.
    if (!doc.load_file(path.c_str())) return 0;
    const pugi::xml_node root = doc.child("Classifier");
    // Volatile, so that the compiler cannot drop the conversions whose results nobody uses. A
    // missing node or attribute reads as 0 in pugixml, so the walk needs no checks in between.
    volatile int sink = root.attribute("bMRZ").as_int() + root.attribute("nPlatform").as_int();
    for (pugi::xml_node f : root.child("FilterList").children("Filter")) {
        sink = sink + f.attribute("Index").as_int() + f.attribute("Type").as_int() + f.attribute("ValidThresh").as_int();
        for (pugi::xml_node s : f.child("SizeInfoList").children("SizeInfo"))
            sink = sink + s.attribute("Type").as_int() + s.attribute("Width").as_int() + s.attribute("Height").as_int();
        const pugi::xml_node r = f.child("RecogInfo");
        sink = sink + r.attribute("MainID").as_int() + r.attribute("SubID").as_int();
        for (pugi::xml_node v : r.children("ValidFieldIndex")) sink = sink + atoi(v.text().get());
        for (pugi::xml_node c : f.child("ClassInfoList").children("ClassInfo")) {
            // The texts are copied into strings and then dropped, so that the walk also pays for
            // storing what it reads.
            std::vector<std::string> lines;
            for (pugi::xml_node l : c.children("TextLine")) lines.push_back(l.text().get());
        }
    }
    size_t count = 0;
    for (pugi::xml_node t : root.child("TemplateList").children("Template")) {
        std::string name = t.attribute("Name").value();
        // The two flags are compared as text with "1", and each match adds 1 to the sink.
        sink = sink + t.attribute("MainID").as_int() + t.attribute("SubID").as_int() + t.attribute("SizeType").as_int() +
               (std::string(t.attribute("IsBase").value()) == "1") + (std::string(t.attribute("Enable").value()) == "1");
        for (pugi::xml_node fi : t.child("FilterInfoList").children("FilterInfo")) {
            sink = sink + fi.attribute("Index").as_int() + fi.attribute("Type").as_int();
            const pugi::xml_node ci = fi.child("ClassInfo");
            sink = sink + ci.attribute("Type").as_int();
            // One inner list per TextInfo, which keeps the grouping of the lines as it is in the
            // file.
            std::vector<std::vector<std::string>> groups;
            for (pugi::xml_node g : ci.children("TextInfo")) {
                groups.emplace_back();
                for (pugi::xml_node l : g.children("TextLine")) groups.back().push_back(l.text().get());
            }
            // Read for every FilterInfo; where the element is absent this adds 0.
            sink = sink + fi.child("SVMFilter").attribute("classfierID").as_int();
        }
        // The count is the caller's proof that the whole template list was walked.
        ++count;
    }
    return count;
}

void BM_Classifier2000_Ours(benchmark::State& state) { ReadOurs(state, L"c2000.xml", 2000); }
BENCHMARK(BM_Classifier2000_Ours)->Unit(benchmark::kMillisecond);

void BM_Classifier2000_Pugixml(benchmark::State& state) {
    for (auto _ : state)
        if (WalkPugi(File().folder + "c2000.xml") != 2000) state.SkipWithError("walk failed");
}
BENCHMARK(BM_Classifier2000_Pugixml)->Unit(benchmark::kMillisecond);

void BM_Classifier4000_Ours(benchmark::State& state) { ReadOurs(state, L"c4000.xml", 4000); }
BENCHMARK(BM_Classifier4000_Ours)->Unit(benchmark::kMillisecond);

// Works from the collected times after the run. Both figures are quotients of two times, so the
// unit cancels out as long as it is the same for all.
void Print(const pxbench::RatioReporter& reporter) {
    const auto& t = reporter.Times();
    // A benchmark that did not run, for instance because of a filter, gives 0. The checks below
    // then skip the lines that would divide by it.
    auto at = [&t](const char* name) {
        const auto it = t.find(name);
        return it == t.end() ? 0.0 : it->second;
    };
    const double ours = at("BM_Classifier2000_Ours"), pugi = at("BM_Classifier2000_Pugixml");
    const double big = at("BM_Classifier4000_Ours");
    std::printf("\nclassifier file: %zu bytes, 2,000 templates\n", File().bytes);
    if (pugi > 0) std::printf("ratio ours / pugixml walk of the same elements (target <= 3): %.2f\n", ours / pugi);
    // Twice the templates should take about twice the time; a quadratic cursor would come closer
    // to 4. If only the 4,000 run is absent, this prints 0.00.
    if (ours > 0) std::printf("4,000 / 2,000 templates, ours (linear: about 2): %.2f\n", big / ours);
}

}  // namespace

int main(int argc, char** argv) { return pxbench::RunWithRatios(argc, argv, Print); }
