// A fuzzed classifier file, read as the engine's general classifier, then
// every classification over a small fuzzed image: Classify,
// ClassifyMRZCard, ClassifyCCJR, the text ranking on fuzzed recognised
// lines and the model choice. The classifier plug-in stand-in answers from
// a fixed model configuration beside the file.
//
// Header: set and MRZ flag (bit 7), classifier mode, width, height, bit
// count, resolution, card model, length of the recognised text; then that
// text ('\n' ends a line), then the file.
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/Process.h"
#include "engine/classify/ClassifierLight.h"
#include "engine/classify/MLClassifier.h"

namespace {

using namespace libPelvarodinex;

// Cuts the input into eight header bytes, a short text and a classifier file, writes the file to a
// fixed folder and has a long-lived engine's classifier read it. If Init returns 0, the image
// classifications run first, then the text filters on the same bytes turned into recognised lines,
// and last the model choice. The classifier is freed at the end of the run.
constexpr size_t kHeader = 8;

// The folder and its two configuration files are made once, on the first call. The returned path
// ends in a slash, so file names can be appended directly.
const std::string& Folder() {
    static const std::string folder = [] {
        const std::string f = pxfuzz::TempPath("-classify-kernel");
        pxfuzz::MakeFolder(f);
        const std::string models = "class 7 1030 1\nclass 7 1030 2\nclass 8 2000 5\nclass 101 2000 65541\n";
        pxfuzz::WriteFile(f + "/models.txt", reinterpret_cast<const uint8_t*>(models.data()), models.size());
        const std::string script = "main 1030\nsub 65538\n";
        pxfuzz::WriteFile(f + "/vorclassify_script.txt", reinterpret_cast<const uint8_t*>(script.data()),
                          script.size());
        return f + "/";
    }();
    return folder;
}

// Each character gets two candidates, the second with bit 0x20 flipped: 'A' (0x41) is paired with
// 'a' (0x61). Empty lines are dropped, so "A\n\nB" gives two lines of one character.
std::vector<std::vector<OCR_RESULT>> Lines(const uint8_t* text, size_t size) {
    std::vector<std::vector<OCR_RESULT>> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (text[i] == '\n') {
            lines.emplace_back();
            continue;
        }
        OCR_RESULT c = OCR_RESULT();
        c.wCode[0] = text[i];
        c.wCode[1] = static_cast<uint16_t>(text[i] ^ 0x20);
        c.wScore[0] = 10;
        c.wScore[1] = 20;
        lines.back().push_back(c);
    }
    std::vector<std::vector<OCR_RESULT>> kept;
    for (auto& line : lines)
        if (!line.empty()) kept.push_back(line);
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    const int set = 1 + data[0] % 8;
    const bool mrz = (data[0] & 0x80) != 0;
    const int mode = 2 + data[1] % 3;
    const int width = 1 + data[2] % 48;
    const int height = 1 + data[3] % 48;
    static const int kBits[] = {1, 8, 24};
    const int bits = kBits[data[4] % 3];
    // The byte is read as signed, so resolutions run from -640 to 635, with zero and negative
    // values among them: 200 becomes -56 and gives -280.
    const int dpi = static_cast<int8_t>(data[5]) * 5;
    // Gives -1, 7, 8 or 9; a remainder of 0 takes the -1 branch, so 6 never occurs.
    const int cardModel = data[6] % 4 == 0 ? -1 : 6 + data[6] % 4;
    // At most 63 bytes, cut to what follows the header; the classifier file may then be empty.
    const size_t textSize = data[7] % 64 < size - kHeader ? data[7] % 64 : size - kHeader;
    const uint8_t* text = data + kHeader;
    const uint8_t* file = text + textSize;
    const size_t fileSize = size - kHeader - textSize;

    const std::string& folder = Folder();
    if (!pxfuzz::WriteFile(folder + "c.xml", file, fileSize)) return 0;
    unlink((folder + "vorclassify_calls.log").c_str());
    const std::wstring wide = pxfuzz::Widen(folder);

    // The engine outlives the run, so the classifier must be freed and the fields used below set
    // again each time.
    static CProcess engine;
    CClassifierLight& classifier = engine.m_GeneralClassifier;
    if (classifier.Init(wide.c_str(), L"c.xml", set, mrz) == 0) {
        engine.m_nClassifierMode = mode;
        std::vector<CRawImagePlus> images(1);
        images[0].nLightType = data[4] & 0x10 ? 2 : 1;
        images[0].imgSource.Init(width, height, bits, 300);
        images[0].imgSource.m_nXDpi = dpi;
        images[0].imgSource.m_nYDpi = dpi + data[5] % 7;
        images[0].imgWork.Init(width, height, bits, 300);
        // The pattern covers whole rows, padding included, and depends only on position, so the
        // input varies the image's size and depth but not these bytes.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < images[0].imgWork.m_nLineBytes; ++x)
                images[0].imgWork.m_lpRows[y][x] = static_cast<unsigned char>(x * 7 + y * 13);
        for (CIDClassifierBase* filter : classifier.m_vecFilters)
            if (auto* ml = dynamic_cast<CMLClassifier*>(filter)) ml->m_nCardSVMID = cardModel;

        std::vector<CID> kinds = {CID(1030, nullptr, 0), CID(2000, nullptr, 0)};
        int mainID = 0, subID = 0;
        classifier.Classify(images, engine, kinds, mainID, subID);
        classifier.ClassifyMRZCard(images, engine, kinds, mainID, subID);
        classifier.ClassifyCCJR(images, engine, mainID, subID);

        std::vector<std::vector<OCR_RESULT>> lines = Lines(text, textSize);
        for (CIDClassifierBase* filter : classifier.m_vecFilters)
            if (auto* textFilter = dynamic_cast<CTextClassifier*>(filter)) {
                // Each text filter starts from a fresh copy, so candidates removed by one are
                // still there for the next.
                std::vector<CIDClassTemplate*> candidates = classifier.m_vecEnabledTemplates;
                CardID verdict;
                textFilter->ClassifyLines(candidates, lines, verdict);
            }

        engine.m_vecRequestedKinds = kinds;
        engine.SetSVMIDForCard();
        int svmID = 0;
        engine.MatchSVMIDFromVecID(svmID);
    }
    // Also reached when Init fails, so a partly read file leaves nothing for the next run.
    classifier.Free();
    return 0;
}
