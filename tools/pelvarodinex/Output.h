#pragma once
// The printed form of one image's outcome: text lines, or one JSON object
// per line with the keys file, status ("read", "no_document", "error"),
// kind_id, kind_name (null unless read), fields (each name, text,
// confidence and box {left, top, right, bottom} or null) and error (null
// or the reason in words).
#include <string>

#include "Reading.h"

namespace pxcmd {

// `out` goes to standard output, `err` (one error line, or nothing) to
// standard error; `ok` when the image was read without fault.
struct Printed {
    bool ok = false;
    std::string out, err;
};

Printed Format(const Outcome& outcome, bool json);

}  // namespace pxcmd
