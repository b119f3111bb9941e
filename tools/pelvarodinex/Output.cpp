/*
 * Turns one Outcome into finished text for standard output and standard error plus a success flag,
 * without printing anything itself. Format chooses between one JSON object per line and indented
 * plain text, and has Box write the position of each field in the same style. No state is kept
 * between calls.
 */
#include "Output.h"

#include <cstdio>

#include "Text.h"

namespace pxcmd {

namespace {

std::string Box(const pxcmd::Field& f, bool json) {
    if (!f.hasBox) return json ? "null" : "no box";
    // Large enough for the longest case: the JSON form has 35 fixed characters and four numbers of
    // at most 11 each, 79 in all plus the ending zero.
    char text[128];
    if (json)
        std::snprintf(text, sizeof text, "{\"left\":%d,\"top\":%d,\"right\":%d,\"bottom\":%d}", f.left, f.top, f.right,
                      f.bottom);
    else
        std::snprintf(text, sizeof text, "box %d,%d,%d,%d", f.left, f.top, f.right, f.bottom);
    return text;
}

}  // namespace

Printed Format(const Outcome& o, bool json) {
    Printed p;
    // A document that was read but carries an error text is not ok: its fields are still printed,
    // and the error goes out as well.
    p.ok = o.status == Status::Read && o.error.empty();
    const std::string file = pxcmd::OneLine(o.file);
    if (json) {
        static const char* const statuses[] = {"read", "no_document", "error"};
        // The status value is the index into the table, so the table must keep the order of the
        // Status enumeration.
        std::string line = "{\"file\":" + pxcmd::JsonString(o.file) + ",\"status\":\"" +
                           statuses[static_cast<int>(o.status)] + "\"";
        if (o.status == Status::Read)
            line += ",\"kind_id\":" + std::to_string(o.kindId) + ",\"kind_name\":" + pxcmd::JsonString(o.kindName);
        else
            line += ",\"kind_id\":null,\"kind_name\":null";
        line += ",\"fields\":[";
        for (size_t i = 0; i < o.fields.size(); ++i) {
            const pxcmd::Field& f = o.fields[i];
            if (i) line += ",";
            line += "{\"name\":" + pxcmd::JsonString(f.name) + ",\"text\":" + pxcmd::JsonString(f.text) +
                    ",\"confidence\":" + std::to_string(f.confidence) + ",\"box\":" + Box(f, true) + "}";
        }
        line += "],\"error\":" + (o.error.empty() ? std::string("null") : pxcmd::JsonString(o.error)) + "}\n";
        p.out = line;
    } else if (o.status == Status::Read) {
        p.out = file + ": " + pxcmd::OneLine(o.kindName) + " (kind " + std::to_string(o.kindId) + ")\n";
        for (const pxcmd::Field& f : o.fields)
            p.out += "  " + pxcmd::OneLine(f.name) + ": " + pxcmd::OneLine(f.text) + "  (confidence " +
                     std::to_string(f.confidence) + ", " + Box(f, false) + ")\n";
    } else if (o.status == Status::NoDocument) {
        p.out = file + ": " + o.error + "\n";
    }
    // Applies in JSON mode too, where the error then appears in both streams. NoDocument writes
    // nothing here, although its ok flag is false.
    if (o.status == Status::Error || (o.status == Status::Read && !o.error.empty()))
        p.err = "pelvarodinex: " + file + ": " + o.error + "\n";
    return p;
}

}  // namespace pxcmd
