#pragma once
// Builds a gray recogniser data file from fonts with tools/graylib and
// writes it where a kernel directory expects it.
#include <string>

#include "graylib/GrayLibBuilder.h"

namespace pxtest {

// Writes the built file to path; false when it could not be written.
// model_l receives the model's feature length, report the builder's summary.
bool BuildGrayLibFile(const graylib::FontTrainingSpec& spec, const std::string& path, int* model_l = nullptr,
                      std::string* report = nullptr);

}  // namespace pxtest
