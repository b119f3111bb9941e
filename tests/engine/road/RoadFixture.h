#pragma once
// An engine started on a kernel folder whose listed kinds are small
// templates written by the test: single templates, a group of two
// sub-templates (kind 5), a kind whose main field stays empty so that the
// credibility check fails when the kind is in the reject list (1015), and
// a listed kind whose file cannot be read (77).
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/CardRecog.h"
#include "engine/EngineTestSupport.h"
#include "engine/Process.h"
#include "support/KernelDirWriter.h"

namespace roadtest {

using libPelvarodinex::MainProcess;

inline pxtest::XmlElement MainField(int index) {
    pxtest::XmlElement field = pxtest::XmlOutputField(index, "Field" + std::to_string(index), 0);
    for (auto& attribute : field.attributes)
        if (attribute.first == "bMainField") attribute.second = "1";
    return field;
}

inline std::string SingleTemplate(int mainId, const std::vector<pxtest::XmlElement>& fields = {}) {
    pxtest::XmlElement tpl = pxtest::XmlCardTemplate(mainId, "Card", "Card", "0", 0);
    if (!fields.empty()) tpl.Child(pxtest::XmlList("vecOutPutResult", fields));
    return pxtest::ToXml(pxtest::XmlTemplateFile({}, {tpl}));
}

inline std::string GroupTemplate(int mainId, const std::vector<int>& subIds) {
    pxtest::XmlElement tpl = pxtest::XmlCardTemplate(mainId, "Card", "Card", "0", 0);
    std::vector<pxtest::XmlElement> subs;
    for (int id : subIds) subs.push_back(pxtest::XmlSubTemplate(id, "Sub", "Sub", "0"));
    tpl.Child(pxtest::XmlList("vecSubTemplate", subs));
    return pxtest::ToXml(pxtest::XmlTemplateFile({}, {tpl}));
}

// A general classifier that never decides: its text filter reads with a
// classification template the kernel does not hold, so the road falls back
// on the first requested kind.
inline std::string NoVerdictClassifier() {
    using pxtest::XmlElement;
    XmlElement filter = pxtest::XmlClassifierFilter(2, 2, 0);
    filter.Child(XmlElement("RecogInfo").Attr("MainID", 3000).Attr("SubID", 1).Child(
        XmlElement("ValidFieldIndex").Text("0")));
    filter.Child(XmlElement("ClassInfoList")
                     .Child(XmlElement("ClassInfo").Attr("Type", 5).Child(XmlElement("TextLine").Text("P<"))));
    XmlElement kind = pxtest::XmlClassTemplate(5, 1, "kind", false, true, 0);
    XmlElement info = pxtest::XmlFilterInfo(2, 2);
    info.Child(XmlElement("ClassInfo").Attr("Type", 5).Child(
        XmlElement("TextInfo").Child(XmlElement("TextLine").Text("P<"))));
    kind.Child(pxtest::XmlList("FilterInfoList", {info}));
    return pxtest::ToXml(pxtest::XmlClassifierFile(0, 2, {filter}, true, {kind}));
}

class RoadEngine : public ::testing::Test {
protected:
    pxtest::KernelDirWriter kernel{1, {1, 2, 3, 5, 13, 31, 77, 1015, 2011}};
    std::string folder;

    virtual void Customise() {}

    void SetUp() override {
        FreeIDCard();
        kernel.Replace("5.xml", GroupTemplate(5, {1, 2}));
        kernel.Replace("1015.xml", SingleTemplate(1015, {MainField(1)}));
        kernel.Replace("77.xml", "not a template");
        kernel.Replace(pxtest::KernelSetFiles::GeneralClassifier(1), NoVerdictClassifier());
        Customise();
        folder = kernel.Write();
        std::wstring wide = pxtest::Wide(folder);
        ASSERT_EQ(InitIDCard(nullptr, 1, &wide[0]), 0);
        MainProcess.m_vecRejectList.clear();
        MainProcess.m_vecRegionTypes.clear();
        MainProcess.m_vecRecogResult.clear();
        MainProcess.m_vecRecogUnit.clear();
        MainProcess.m_vecRegionPos.clear();
        MainProcess.m_bIDsNamedByKind = false;
        MainProcess.m_nVerticalOffset = 0;
    }
    void TearDown() override { FreeIDCard(); }

    // Reads the kind's template the way naming it does.
    void Load(int mainId) { ASSERT_EQ(MainProcess.LoadNamedKind(mainId), 0) << mainId; }

    // A gray w x h card whose left half is dark and right half light.
    int LoadCard(int w = 40, int h = 30) {
        const int stride = (w + 3) / 4 * 4;
        std::vector<unsigned char> rows(static_cast<size_t>(stride) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) rows[static_cast<size_t>(y) * stride + x] = x < w / 2 ? 30 : 220;
        return LoadImageData(rows.data(), w, h, 8, 1, 300, 300, 0);
    }

    // A general classifier with one model filter (model 7, classes as in
    // `classes`, one class template per entry of `kinds`, main and sub ID) and
    // the plug-in stand-in's script; the engine started on it, the card loaded,
    // and kind 5 named by kind, so the road first picks the model.
    void StartOnModel(const std::vector<std::pair<int, int>>& kinds, const std::string& script) {
        pxtest::XmlElement filter = pxtest::XmlClassifierFilter(1, 3, 0);
        filter.Child(pxtest::XmlSvmList({7}, "svm.cfg"));
        std::vector<pxtest::XmlElement> templates;
        std::string classes;
        for (const auto& k : kinds) {
            pxtest::XmlElement one = pxtest::XmlClassTemplate(k.first, k.second, "kind", false, true, 0);
            one.Child(pxtest::XmlList("FilterInfoList", {pxtest::XmlFilterInfo(1, 3, 7)}));
            templates.push_back(one);
            classes += "class 7 " + std::to_string(k.first) + " " + std::to_string(k.second) + "\n";
        }
        pxtest::WriteFileBytes(folder + "QRZClassifier.xml",
                               pxtest::ToXml(pxtest::XmlClassifierFile(0, 2, {filter}, true, templates)));
        pxtest::WriteFileBytes(folder + "svm.cfg", classes);
        pxtest::WriteFileBytes(folder + "vorclassify_script.txt", script);
        std::wstring wide = pxtest::Wide(folder);
        ASSERT_EQ(InitIDCard(nullptr, 1, &wide[0]), 0);
        ASSERT_EQ(LoadCard(), 0);
        int zero = 0;
        ASSERT_EQ(SetIDCardID(5, &zero, 1), 0);
    }

    std::vector<int> ListedKinds() const {
        std::vector<int> ids;
        for (const auto& kind : MainProcess.m_vecRequestedKinds) ids.push_back(kind.nMainID);
        return ids;
    }
};

}  // namespace roadtest
