#pragma once
// OCR-B recogniser files for the zone detection tests: the passport file
// (sub type 6) and the general one its character reader falls back on,
// trained once per test program.
#include <memory>
#include <string>

#include "graylib/GrayLibBuilder.h"
#include "support/GrayLibWrite.h"
#include "support/TestSupport.h"

namespace mrztest {

// The library bytes, trained on first use.
inline const std::string& OcrBLibrary() {
    static std::string bytes;
    if (bytes.empty()) {
        pxtest::TempDir dir;
        graylib::FontTrainingSpec spec;
        spec.fonts = {"/usr/share/fonts/opentype/ocr-b/OCRB.otf"};
        spec.chars = graylib::MrzChars();
        spec.samplesPerChar = 48;
        if (pxtest::BuildGrayLibFile(spec, dir.file("ocrb.lib"))) bytes = pxtest::ReadFileBytes(dir.file("ocrb.lib"));
    }
    return bytes;
}

// Writes both recogniser files into a folder.
inline bool WriteRecognisers(const std::string& folder) {
    const std::string& bytes = OcrBLibrary();
    return !bytes.empty() && pxtest::WriteFileBytes(folder + "/ZEMLO_pspt.lib", bytes) &&
           pxtest::WriteFileBytes(folder + "/pntPXGEN.lib", bytes);
}

}  // namespace mrztest
