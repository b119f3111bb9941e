#pragma once
// Declaration only, standing in until the reading helper's own header and
// definition arrive: one image file read through the exported card
// interface on an engine already started on a kernel directory.
#include <string>
#include <vector>

namespace pxsample {

struct ReadField {
    std::string name, text;
    int confidence;
    int left, top, right, bottom;
};

struct ReadResult {
    int code;    // RecogIDCard's answer, or the load's failure
    int mainID;  // the document's main ID when code > 0
    std::string kindName;
    std::vector<ReadField> fields;
};

ReadResult ReadDocument(const std::string& imagePath);

}  // namespace pxsample
