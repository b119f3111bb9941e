#pragma once
// Forward-only XML cursor over one parsed document.
//
// The cursor has a parent element and a main position among the parent's
// children. FindElem searches only the siblings after the main position (a
// miss leaves the position where it was), IntoElem makes the main element
// the parent with the position before its first child, OutOfElem makes the
// parent the main position again. Nothing is ever written.
//
// Load accepts a document in the encoding its byte-order mark or its XML
// declaration names (UTF-8 when neither does); it is converted to UTF-8
// before parsing, and a document that cannot be decoded or parsed is
// refused. Texts come back as wide text with one UTF-16 unit per element,
// the library's convention.
#include <memory>
#include <string>

#include "stdstr/StdStr.h"

class CMarkup {
public:
    CMarkup();
    ~CMarkup();
    CMarkup(const CMarkup&) = delete;
    CMarkup& operator=(const CMarkup&) = delete;

    // File by UTF-8 path. False (and an empty document) on failure.
    bool Load(const char* path);
    // Text of a whole document.
    bool SetDoc(const wchar_t* text);
    // The same from UTF-8 (or declared-encoding) bytes in memory.
    bool SetDocBytes(const char* bytes, size_t size);

    // Before the first child of the current parent.
    void ResetMainPos();
    // Next sibling element after the main position named `name` (any
    // element for null or empty).
    bool FindElem(const wchar_t* name = nullptr);
    bool IntoElem();
    bool OutOfElem();

    // Attribute of the main element, entity references decoded; empty when
    // it is missing or there is no main element.
    CStdStringW GetAttrib(const wchar_t* name) const;
    // Text of the main element.
    CStdStringW GetData() const;

private:
    // Parses the UTF-8 text held in the state.
    bool Parse();

    struct State;
    std::unique_ptr<State> m_state;
};
