/*
 * Passes an image, by path or as bytes, to the engine's card functions and gathers the answer in a
 * ReadResult. Both entry points load the image and give the load code to Recognise, which selects
 * the kinds, runs recognition and copies out the fields. These calls carry no handle, so image,
 * selection and result live in the engine between them, and the order of load, select, recognise
 * and read must be kept.
 */
#include "ReadDocument.h"

#include <cstdint>
#include <cwchar>

#include "engine/CardRecog.h"

namespace pxsample {

namespace {

constexpr int kNameLength = 256;
constexpr int kTextLength = 1024;

std::wstring Widen(const std::string& utf8) {
    std::wstring out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
        // A sequence cut off by the end of the string becomes '?'; decoding it would read past the
        // end. Only one byte is skipped, so the rest is examined on its own.
        if (i + extra >= utf8.size() && extra > 0) {
            out += L'?';
            ++i;
            continue;
        }
        uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
        // Each following byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
        for (size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        out += static_cast<wchar_t>(cp);
        i += 1 + extra;
    }
    return out;
}

// Reads up to the terminating zero, which the caller's buffer must hold.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; *text; ++text) {
        const uint32_t cp = static_cast<uint32_t>(*text);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Main IDs of the listed kinds, in list order; the first index that writes
// nothing ends the list.
std::vector<int> ListedKinds() {
    std::vector<int> ids;
    for (int i = 0;; ++i) {
        wchar_t card[kNameLength] = {}, region[kNameLength] = {};
        // Reset on every turn: an ID left over from the previous kind would keep the loop from
        // ending.
        int mainID = 0, regionCode = 0, sizeType = 0;
        bool autoClassify = false;
        GetCardInfo(i, card, region, &mainID, &regionCode, &autoClassify, &sizeType);
        if (mainID <= 0) break;
        ids.push_back(mainID);
    }
    return ids;
}

ReadResult Recognise(int loadCode) {
    ReadResult result;
    if (loadCode != 0) {
        result.code = loadCode;
        return result;
    }
    result.loaded = true;
    std::vector<int> kinds = ListedKinds();
    if (kinds.empty() || SetIDCardRecogID(kinds.data(), static_cast<int>(kinds.size())) != 0) {
        // Set here when no kind is listed or the selection fails, before recognition has run;
        // loaded is already true.
        result.code = -5;
        return result;
    }
    // Every listed kind is checked for credibility, so that a page whose
    // zone is missing or fails its check digits answers "not credible"
    // rather than a kind with empty or wrong fields.
    for (int id : kinds) SetIDCardRejectType(id, true);
    result.code = RecogIDCard();
    if (result.code <= 0) return result;

    bool anyText = false;
    for (int field = 0;; ++field) {
        wchar_t name[kNameLength] = {};
        // One less than the buffer, so the zeroed last element still ends the text.
        int nameLength = kNameLength - 1;
        if (GetFieldName(field, name, &nameLength) != 0) break;
        wchar_t text[kTextLength] = {};
        int textLength = kTextLength - 1;
        ReadField f;
        f.name = Narrow(name);
        // A field whose text can't be read is kept with empty text, so positions in fields match
        // the engine's indexes.
        if (GetRecogResult(field, text, &textLength) == 0) f.text = Narrow(text);
        f.confidence = GetFieldConf(field);
        GetRecogFieldPos(field, &f.left, &f.top, &f.right, &f.bottom);
        anyText = anyText || !f.text.empty();
        result.fields.push_back(f);
    }
    // code stays above 0 here while mainID stays 0, so callers should ask found() rather than test
    // code.
    if (!anyText) {
        result.fields.clear();
        return result;
    }
    result.mainID = result.code;
    wchar_t kind[kNameLength] = {};
    int kindLength = kNameLength - 1;
    if (GetIDCardName(kind, &kindLength) == 0) result.kindName = Narrow(kind);
    return result;
}

}  // namespace

ReadResult ReadDocument(const std::string& imagePath) {
    std::wstring path = Widen(imagePath);
    return Recognise(LoadImageToMemory(&path[0], 0));
}

ReadResult ReadDocumentBytes(const std::vector<unsigned char>& bytes) {
    std::vector<unsigned char> copy = bytes;
    // data() of an empty vector may be null; the extra byte gives a real pointer while the length
    // passed stays 0.
    if (copy.empty()) copy.push_back(0);
    return Recognise(LoadFileStream(copy.data(), static_cast<int>(bytes.size()), 0));
}

}  // namespace pxsample
