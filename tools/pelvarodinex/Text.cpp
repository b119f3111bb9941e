/*
 * Converts between UTF-8 bytes and wide strings and escapes text for output. Decode reads one
 * sequence and Append writes one code point; the public functions walk their input with these.
 * Utf8ToWide gives up at the first bad sequence, whereas ValidUtf8 replaces it and goes on. Both
 * escaping functions pass their input through ValidUtf8 first, so what they return is well-formed
 * UTF-8.
 */
#include "Text.h"

#include <cstdint>
#include <cstdio>

namespace pxcmd {

namespace {

void Append(std::string& out, uint32_t code) {
    // Replacing first leaves only scalar values for the branches below, so four bytes suffice.
    // U+20AC, for instance, takes the third branch and becomes E2 82 AC.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The code point of the well-formed sequence at text[at], its length in
// `length`; false for an ill-formed one (overlong, surrogate, too big,
// cut short).
bool Decode(const std::string& text, size_t at, uint32_t& code, size_t& length) {
    // `at` must lie inside the text. On false, `length` may already hold 2 to 4, so callers must
    // not advance by it.
    const unsigned char first = static_cast<unsigned char>(text[at]);
    if (first < 0x80) {
        code = first;
        length = 1;
        return true;
    }
    uint32_t least = 0;
    // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so both
    // ranges fall through to the refusal.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2, code = first & 0x1F, least = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, code = first & 0x0F, least = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, code = first & 0x07, least = 0x10000;
    } else {
        return false;
    }
    if (text.size() - at < length) return false;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return false;
        code = (code << 6) | (next & 0x3F);
    }
    // `least` catches overlong forms that the first byte lets through: E0 80 80 decodes to 0,
    // which is below 0x800.
    return code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

}  // namespace

bool Utf8ToWide(const std::string& text, std::wstring& out) {
    out.clear();
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        size_t length = 0;
        if (!Decode(text, at, code, length)) return false;
        out += static_cast<wchar_t>(code);
        at += length;
    }
    return true;
}

std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) Append(out, static_cast<uint32_t>(c));
    return out;
}

std::string ValidUtf8(const std::string& bytes) {
    std::string out;
    for (size_t at = 0; at < bytes.size();) {
        uint32_t code = 0;
        size_t length = 0;
        if (Decode(bytes, at, code, length)) {
            out.append(bytes, at, length);
            at += length;
        } else {
            Append(out, 0xFFFD);
            // Stepping a single byte resumes at the next possible start. A cut-short E2 82 at the
            // end therefore gives two U+FFFD.
            ++at;
        }
    }
    return out;
}

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (char c : ValidUtf8(utf8)) {
        // Unsigned, because bytes of multi-byte sequences would be negative where char is signed
        // and would pass for control characters below.
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Backslashes pass through unchanged, so the result is for reading and cannot be turned back into
// the input.
std::string OneLine(const std::string& utf8) {
    std::string out;
    for (char c : ValidUtf8(utf8)) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace pxcmd
