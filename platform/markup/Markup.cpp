/*
 * Decodes XML bytes or wide text to UTF-8, parses it with pugixml and walks the tree with two node
 * handles. Load hands a file's bytes to SetDocBytes, which picks the encoding, while SetDoc takes
 * UTF-16 units; both routes end in Parse. The tree is parsed in place, so the text in the state
 * must stay unchanged while the tree is in use. FindElem, IntoElem and OutOfElem move the handles;
 * GetAttrib and GetData read at the main one. Even the const calls write to shared converters or
 * scratch strings, so one object must not serve two threads at once.
 */
#include "markup/Markup.h"

#include <errno.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <pugixml.hpp>

namespace {

// A conversion descriptor opened on first use and reset before each use.
class Converter {
public:
    // Keeps the two pointers without copying the names, so the names must outlive the object; the
    // state passes string literals.
    Converter(const char* to, const char* from) : m_to(to), m_from(from) {}
    ~Converter() {
        if (m_open) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Whole input into out; false on an invalid or incomplete sequence.
    bool Run(const char* in, size_t size, std::string& out) {
        if (!m_open) {
            // A failed open leaves m_open false, so the next call tries again and the destructor
            // closes nothing.
            m_cd = iconv_open(m_to, m_from);
            if (m_cd == reinterpret_cast<iconv_t>(-1)) return false;
            m_open = true;
        }
        return RunOn(m_cd, in, size, out);
    }

    // Works on a descriptor the caller owns and closes. The output is written from its start, and
    // after a failure it holds leftover bytes that the caller must not use.
    static bool RunOn(iconv_t cd, const char* in, size_t size, std::string& out) {
        // Puts the descriptor back in its initial state, since an earlier conversion may have
        // stopped midway.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Enough for UTF-8, GB codes and UTF-16 into UTF-8; grown when not.
        out.resize(size + size / 2 + 16);
        char* inPtr = const_cast<char*>(in);
        size_t inLeft = size;
        size_t done = 0;
        for (;;) {
            // Recomputed on each pass because a resize may move the buffer; done counts the bytes
            // already written.
            char* outPtr = &out[done];
            size_t outLeft = out.size() - done;
            const size_t rc = iconv(cd, inLeft ? &inPtr : nullptr, inLeft ? &inLeft : nullptr, &outPtr, &outLeft);
            done = out.size() - outLeft;
            if (rc != static_cast<size_t>(-1)) {
                if (inLeft == 0) break;
                continue;
            }
            // Only a full output buffer is retried: iconv has moved inPtr past what it converted,
            // so the loop resumes there with twice the room. A bad or cut-off sequence sets
            // another error and ends the conversion.
            if (errno != E2BIG) return false;
            out.resize(out.size() * 2);
        }
        // Shift sequences of stateful encodings.
        for (;;) {
            char* outPtr = &out[done];
            size_t outLeft = out.size() - done;
            const size_t rc = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
            done = out.size() - outLeft;
            if (rc != static_cast<size_t>(-1)) break;
            if (errno != E2BIG) return false;
            out.resize(out.size() * 2);
        }
        out.resize(done);
        return true;
    }

private:
    const char* m_to;
    const char* m_from;
    iconv_t m_cd = reinterpret_cast<iconv_t>(-1);
    bool m_open = false;
};

bool IsAscii(const char* text) {
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    return true;
}

// The encoding named by the XML declaration at the start of ASCII-compatible
// bytes; empty when there is none.
std::string DeclaredEncoding(const char* bytes, size_t size) {
    if (size < 5 || std::memcmp(bytes, "<?xml", 5) != 0) return std::string();
    size_t end = 5;
    while (end + 1 < size && !(bytes[end] == '?' && bytes[end + 1] == '>')) ++end;
    if (end + 1 >= size) return std::string();
    const std::string decl(bytes, end);
    const size_t at = decl.find("encoding");
    if (at == std::string::npos) return std::string();
    // Steps over the eight letters of the word, then allows blanks around the equals sign and
    // either kind of quote: encoding = 'GBK' yields GBK.
    size_t i = at + 8;
    while (i < decl.size() && (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n')) ++i;
    if (i >= decl.size() || decl[i] != '=') return std::string();
    ++i;
    while (i < decl.size() && (decl[i] == ' ' || decl[i] == '\t' || decl[i] == '\r' || decl[i] == '\n')) ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return std::string();
    const char quote = decl[i++];
    const size_t close = decl.find(quote, i);
    if (close == std::string::npos) return std::string();
    return decl.substr(i, close - i);
}

}  // namespace

struct CMarkup::State {
    std::string text;  // UTF-8, parsed in place
    pugi::xml_document doc;
    pugi::xml_node parent;
    pugi::xml_node main;
    Converter toUtf16{"UTF-16LE", "UTF-8"};
    Converter toUtf8{"UTF-8", "UTF-16LE"};
    std::string scratch;

    // The tree points into text, and parent and main point into the tree, so all are reset
    // together. With parent on the empty document, FindElem simply misses instead of following a
    // stale node.
    void Clear() {
        doc.reset();
        text.clear();
        parent = doc;
        main = pugi::xml_node();
    }

    // Wide text, one UTF-16 unit per element; empty when it cannot be decoded.
    CStdStringW Widen(const char* utf8) {
        CStdStringW out;
        if (IsAscii(utf8)) {
            out.assign(utf8, utf8 + std::strlen(utf8));
            return out;
        }
        if (!toUtf16.Run(utf8, std::strlen(utf8), scratch)) return out;
        // Two bytes per unit, low byte first; a character beyond U+FFFF fills two elements.
        // U+1F600 arrives as 3D D8 00 DE and becomes 0xD83D, 0xDE00.
        out.resize(scratch.size() / 2);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<wchar_t>(static_cast<unsigned char>(scratch[2 * i]) |
                                          (static_cast<unsigned char>(scratch[2 * i + 1]) << 8));
        return out;
    }

    // UTF-8 of a wide name; false when it cannot be encoded.
    bool Narrow(const wchar_t* name, std::string& out) {
        out.clear();
        for (const wchar_t* p = name; *p; ++p) {
            const uint32_t c = static_cast<uint32_t>(*p);
            // The first non-ASCII element starts the name over in NarrowSlow, whose conversion
            // overwrites the characters already pushed here.
            if (c >= 0x80) return NarrowSlow(name, out);
            out.push_back(static_cast<char>(c));
        }
        return true;
    }

    bool NarrowSlow(const wchar_t* name, std::string& out) {
        std::string units;
        for (const wchar_t* p = name; *p; ++p) {
            const uint32_t u = static_cast<uint32_t>(*p) & 0xFFFF;
            // Low byte first, to match the UTF-16LE the converter was opened for: 0x5E7F becomes
            // 7F 5E.
            units.push_back(static_cast<char>(u & 0xFF));
            units.push_back(static_cast<char>(u >> 8));
        }
        return toUtf8.Run(units.data(), units.size(), out);
    }
    std::string name;  // scratch for FindElem and GetAttrib
};

CMarkup::CMarkup() : m_state(new State) { m_state->Clear(); }

// Defined here because unique_ptr needs the complete State to delete it.
CMarkup::~CMarkup() {}

bool CMarkup::Load(const char* path) {
    m_state->Clear();
    if (!path) return false;
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::string bytes;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return false;
    return SetDocBytes(bytes.data(), bytes.size());
}

bool CMarkup::SetDocBytes(const char* bytes, size_t size) {
    State& s = *m_state;
    s.Clear();
    if (!bytes) return false;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    std::string encoding;
    size_t skip = 0;
    // The four-byte marks are tested before the two-byte ones, because FF FE 00 00 also begins
    // with the UTF-16LE mark FF FE.
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        encoding = "UTF-8";
        skip = 3;
    } else if (size >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
        encoding = "UTF-32LE";
        skip = 4;
    } else if (size >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
        encoding = "UTF-32BE";
        skip = 4;
    } else if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        encoding = "UTF-16LE";
        skip = 2;
    } else if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        encoding = "UTF-16BE";
        skip = 2;
    } else {
        encoding = DeclaredEncoding(bytes, size);
        if (encoding.empty()) encoding = "UTF-8";
    }
    // Even UTF-8 goes through iconv, which checks that it decodes; only
    // plain ASCII needs no check.
    bool ascii = true;
    for (size_t i = skip; i < size && ascii; ++i) ascii = b[i] < 0x80;
    // The name is compared exactly, so a declared utf-8 in small letters goes through iconv even
    // when all bytes are ASCII. So does any other encoding, as some give ASCII bytes another
    // meaning.
    if (ascii && encoding == "UTF-8") {
        s.text.assign(bytes + skip, size - skip);
        return Parse();
    }
    const iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    const bool decoded = Converter::RunOn(cd, bytes + skip, size - skip, s.text);
    iconv_close(cd);
    if (!decoded) {
        s.text.clear();
        return false;
    }
    return Parse();
}

bool CMarkup::Parse() {
    State& s = *m_state;
    // A declaration names the encoding the text came in, not UTF-8: parse
    // as UTF-8 whatever it says.
    const pugi::xml_parse_result result =
        s.doc.load_buffer_inplace(&s.text[0], s.text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        // A failed parse can leave a partial tree, which must not be reachable through the cursor.
        s.Clear();
        return false;
    }
    s.parent = s.doc;
    s.main = pugi::xml_node();
    return true;
}

bool CMarkup::SetDoc(const wchar_t* text) {
    m_state->Clear();
    if (!text) return false;
    std::string units;
    for (const wchar_t* p = text; *p; ++p) {
        const uint32_t u = static_cast<uint32_t>(*p) & 0xFFFF;
        units.push_back(static_cast<char>(u & 0xFF));
        units.push_back(static_cast<char>(u >> 8));
    }
    // An unpaired surrogate makes the conversion fail, and the partial text is dropped.
    if (!m_state->toUtf8.Run(units.data(), units.size(), m_state->text)) {
        m_state->Clear();
        return false;
    }
    return Parse();
}

void CMarkup::ResetMainPos() { m_state->main = pugi::xml_node(); }

bool CMarkup::FindElem(const wchar_t* name) {
    State& s = *m_state;
    std::string& wanted = s.name;
    const bool any = !name || !*name;
    if (!any && !s.Narrow(name, wanted)) return false;
    // For children a, b, a, repeated searches for a give the first, then the third, then false
    // with main still on the third.
    pugi::xml_node node = s.main ? s.main.next_sibling() : s.parent.first_child();
    for (; node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        if (any || std::strcmp(node.name(), wanted.c_str()) == 0) {
            s.main = node;
            return true;
        }
    }
    return false;
}

bool CMarkup::IntoElem() {
    State& s = *m_state;
    if (!s.main) return false;
    s.parent = s.main;
    // A null main stands for the place before the first child, where the next FindElem starts.
    s.main = pugi::xml_node();
    return true;
}

bool CMarkup::OutOfElem() {
    State& s = *m_state;
    // At the top the parent is the document node, not an element, so there is no level to leave.
    if (s.parent.type() != pugi::node_element) return false;
    // Main returns to the element that was entered, so the next FindElem goes on with its later
    // siblings.
    s.main = s.parent;
    s.parent = s.parent.parent();
    return true;
}

CStdStringW CMarkup::GetAttrib(const wchar_t* name) const {
    State& s = *m_state;
    if (!s.main || !name) return CStdStringW();
    std::string& wanted = s.name;
    if (!s.Narrow(name, wanted)) return CStdStringW();
    const pugi::xml_attribute attr = s.main.attribute(wanted.c_str());
    if (!attr) return CStdStringW();
    return s.Widen(attr.value());
}

CStdStringW CMarkup::GetData() const {
    State& s = *m_state;
    if (!s.main) return CStdStringW();
    // Gives the first text or CDATA child, or an empty string when the element has none.
    return s.Widen(s.main.text().get());
}
