#pragma once
// Reads one image file through the library's exported card interface, the
// way a user's program does: the engine must have been started on a kernel
// directory (InitIDCard or InitIDCardANSI) before the first call.
#include <string>
#include <vector>

namespace pxsample {

struct ReadField {
    std::string name, text;  // UTF-8
    int confidence = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct ReadResult {
    // Image loading's code when it failed (above 0), else RecogIDCard's
    // answer: a document's main ID (above 0) or a negative code.
    int code = 0;
    int mainID = 0;  // 0 when no document was found
    std::string kindName;
    std::vector<ReadField> fields;  // empty when no document was found
    bool loaded = false;            // the image decoded and became the input
    bool found() const { return mainID > 0 && !fields.empty(); }
};

// Every kind the started kernel lists is requested; the fields are read in
// index order. A negative answer or a result without any field text counts
// as no document found (mainID 0, no fields).
ReadResult ReadDocument(const std::string& imagePath);
// The same on the file's bytes (JPEG or BMP).
ReadResult ReadDocumentBytes(const std::vector<unsigned char>& bytes);

}  // namespace pxsample
