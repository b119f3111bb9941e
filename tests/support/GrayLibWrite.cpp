/*
 * Trains a model from fonts, serialises it and writes the bytes to a file in one call.
 */
#include "support/GrayLibWrite.h"

#include "graylib/GrayLibFile.h"
#include "support/TestSupport.h"

namespace pxtest {

bool BuildGrayLibFile(const graylib::FontTrainingSpec& spec, const std::string& path, int* model_l,
                      std::string* report) {
    std::string summary;
    const graylib::LibModel model = graylib::BuildFromFonts(spec, &summary);
    // Both outputs are filled before the write, so they are set even when the function returns
    // false.
    if (report) *report = summary;
    if (model_l) *model_l = model.l;
    const std::vector<uint8_t> bytes = graylib::WriteLib(model);
    return WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace pxtest
