#pragma once
// An engine started on a kernel folder for the multi-card drivers: kinds 2,
// 3 and 4 (one template each, kind 2 with a crop step), a group of two
// sub-templates (kind 5), a crop template per step type (main ID 90 + type)
// and one without crop steps (80); a general classifier with one model
// filter whose models the classifier stand-in serves from its script. The
// crop calls are scripted; recognition goes through a scripted road.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/CardRecog.h"
#include "engine/EngineTestSupport.h"
#include "engine/Process.h"
#include "support/KernelDirWriter.h"
#include "support/Paint.h"
#include "support/ScriptedIPCalls.h"

namespace multicardtest {

using libPelvarodinex::CID;
using libPelvarodinex::COutPutResult;
using libPelvarodinex::CProcess;
using libPelvarodinex::MainProcess;
using pxtest::XmlElement;

// A finder step of the given type with one model record of type 1 (the
// kernel folder's model type) and one of type 0.
inline XmlElement CropStep(int type, int docType = 99, int width = 500, int height = 300) {
    const char* element = type == 25   ? "PerspectiveTransformEx"
                           : type == 26 ? "PerspectiveDLModel"
                           : type == 27 ? "PerspectiveObjDectIDCard"
                           : type == 29 ? "PerspectiveEightCornersDL"
                           : type == 31 ? "PerspectiveFourCornersDL"
                                        : "CRotateImage";
    XmlElement step(element);
    step.Attr("nType", docType).Attr("nWidth", width).Attr("nHeight", height);
    step.Child(pxtest::XmlList(
        "vecDLKernalInfo",
        {XmlElement("CDLKernalInfo").Attr("nType", 0).Attr("nID", 11).Attr("nIndex", 12).Attr("strModel", "zero.bin"),
         XmlElement("CDLKernalInfo").Attr("nType", 1).Attr("nID", 21).Attr("nIndex", 22).Attr("strModel", "one.bin")}));
    return XmlElement("CAutoProcess").Attr("processType", type).Child(step);
}

inline std::string CropTemplate(int mainId, const std::vector<XmlElement>& steps) {
    XmlElement tpl = pxtest::XmlCardTemplate(mainId, "Card", "Card", "0", 0);
    XmlElement block("vecProcessMode");
    block.Attr("nMode", 1);
    for (const XmlElement& s : steps) block.Child(s);
    tpl.Child(XmlElement("vecAutoProcess").Child(block));
    return pxtest::ToXml(pxtest::XmlTemplateFile({}, {tpl}));
}

inline std::string GroupTemplate(int mainId, const std::vector<int>& subIds) {
    XmlElement tpl = pxtest::XmlCardTemplate(mainId, "Card", "Card", "0", 0);
    std::vector<XmlElement> subs;
    for (int id : subIds) subs.push_back(pxtest::XmlSubTemplate(id, "Sub", "Sub", "0"));
    tpl.Child(pxtest::XmlList("vecSubTemplate", subs));
    return pxtest::ToXml(pxtest::XmlTemplateFile({}, {tpl}));
}

// A w x h card of one gray value (24-bit unless bits says 8).
inline CRawImage Card(int w, int h, int bits = 24, unsigned char value = 120) {
    CRawImage card;
    card.Init(w, h, bits, 300);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < card.m_nLineBytes; ++x) card.m_lpRows[y][x] = value;
    return card;
}

// The recognition road, scripted per call: the answer, the field texts
// (seven fields, index 0 to 6, confidence 50) and a head image width.
struct ScriptedRoad {
    struct Answer {
        int result;
        std::vector<std::wstring> texts;
        int headWidth;
        int confidence = 50;
    };
    std::vector<Answer> answers;
    // Per call: the first kind's main and first sub ID, the card's width,
    // and the auto-process selection.
    struct Call {
        int mainID, subID, cardWidth, autoMode, autoMainID;
    };
    std::vector<Call> calls;

    static int Run(CProcess& engine, const std::vector<CID>& kinds, void* data) {
        ScriptedRoad& self = *static_cast<ScriptedRoad*>(data);
        Call c{-1, -1, engine.m_vecImages.empty() ? 0 : engine.m_vecImages[0].imgSource.m_nWidth,
               engine.m_nAutoProcessMode, engine.m_nAutoProcessMainID};
        if (!kinds.empty()) {
            c.mainID = kinds[0].nMainID;
            c.subID = kinds[0].nSubIDCount > 0 ? kinds[0].pSubID[0] : -1;
        }
        self.calls.push_back(c);
        const size_t n = self.calls.size() - 1;
        const Answer a = n < self.answers.size() ? self.answers[n] : Answer{-3, {}, 0};
        engine.m_CurTemplate.vecOutPutResult.clear();
        for (int i = 0; i < 7; ++i) {
            COutPutResult field;
            field.nIndex = i;
            field.cellName = L"F" + std::to_wstring(i);
            field.strResult = static_cast<size_t>(i) < a.texts.size() ? a.texts[static_cast<size_t>(i)] : L"";
            field.nConfidence = a.confidence;
            engine.m_CurTemplate.vecOutPutResult.push_back(field);
        }
        engine.m_imgHead.Unload();
        if (a.headWidth > 0) engine.m_imgHead = Card(a.headWidth, 5);
        return a.result;
    }
};

// On the real image-processing entries and road.
class MultiCardBase : public ::testing::Test {
protected:
    pxtest::KernelDirWriter kernel{1, {2, 3, 4, 5, 80, 115, 116, 117, 119, 121}};
    std::string folder;

    void SetUp() override {
        FreeIDCard();
        kernel.Replace("2.xml", CropTemplate(2, {CropStep(25, 2, 640, 400)}));
        kernel.Replace("5.xml", GroupTemplate(5, {1, 2}));
        kernel.Replace("80.xml", CropTemplate(80, {CropStep(0)}));
        for (int type : {25, 26, 27, 29, 31})
            kernel.Replace(std::to_string(90 + type) + ".xml", CropTemplate(90 + type, {CropStep(type)}));
        folder = kernel.Write();
    }
    void TearDown() override { FreeIDCard(); }

    // Writes the classifier (one model filter serving models 7, 1005 and
    // 1015; model 7 outputs the main IDs given) and the stand-in's script,
    // starts the engine and loads a 200 x 120 colour photograph.
    void Start(const std::vector<int>& modelKinds, const std::string& script) {
        XmlElement filter = pxtest::XmlClassifierFilter(1, 3, 0);
        filter.Child(pxtest::XmlSvmList({7, 1005, 1015}, "svm.cfg"));
        std::string classes;
        for (int id : modelKinds) classes += "class 7 " + std::to_string(id) + " 1\n";
        classes += "class 1005 2 1\nclass 1005 3 1\nclass 1005 4 1\nclass 1015 2 1\nclass 1015 3 1\n";
        pxtest::WriteFileBytes(folder + "QRZClassifier.xml",
                               pxtest::ToXml(pxtest::XmlClassifierFile(0, 1, {filter}, false, {})));
        pxtest::WriteFileBytes(folder + "svm.cfg", classes);
        pxtest::WriteFileBytes(folder + "vorclassify_script.txt", script);
        // The stand-in numbers its calls by the log.
        std::remove((folder + "vorclassify_calls.log").c_str());
        std::wstring wide = pxtest::Wide(folder);
        ASSERT_EQ(InitIDCard(nullptr, 1, &wide[0]), 0);
        LoadPhoto();
    }

    void LoadPhoto(int w = 200, int h = 120) {
        CRawImage photo = Card(w, h, 24, 90);
        ASSERT_EQ(LoadImageData(photo.m_lpBits, w, h, 24, 1, 300, 300, 0), 0);
    }

    // The requested kinds, each with sub ID 0.
    void Request(const std::vector<int>& ids) {
        int zero = 0;
        for (size_t i = 0; i < ids.size(); ++i)
            ASSERT_EQ(i == 0 ? SetIDCardID(ids[i], &zero, 1) : AddIDCardID(ids[i], &zero, 1), 0) << ids[i];
    }

    // PredictImageMemory lines of the stand-in's log.
    std::vector<std::string> Predictions() const {
        std::vector<std::string> out;
        const std::string log = pxtest::CallLog(folder);
        size_t at = 0;
        while ((at = log.find("PredictImageMemory", at)) != std::string::npos) {
            const size_t end = log.find('\n', at);
            out.push_back(log.substr(at, end - at));
            at = end;
        }
        return out;
    }

    std::vector<int> RecordIDs() const {
        std::vector<int> ids;
        for (const auto& r : MainProcess.m_vecRecogResult) ids.push_back(r.nMainID);
        return ids;
    }
};

// Scripted crop calls and a scripted road.
class MultiCardEngine : public MultiCardBase {
protected:
    pxtest::ScopedIPScript scoped;
    pxtest::IPScript& ip = scoped.script();
    ScriptedRoad road;

    void SetUp() override {
        MultiCardBase::SetUp();
        MainProcess.m_pRecogActualHook = &ScriptedRoad::Run;
        MainProcess.m_pRecogActualHookData = &road;
    }
    void TearDown() override {
        MainProcess.m_pRecogActualHook = nullptr;
        MainProcess.m_pRecogActualHookData = nullptr;
        MultiCardBase::TearDown();
    }

    // The crop template's step hands back the cards (answer: their count
    // unless given).
    void CropGives(const std::vector<CRawImage>& cards, int answer = -1000, const std::string& entry = "IPPTFindFourCorners") {
        ip.images[entry] = {cards};
        ip.answers[entry] = {answer == -1000 ? static_cast<int>(cards.size()) : answer};
    }

};

}  // namespace multicardtest
