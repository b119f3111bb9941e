/*
 * Converts text between UTF-8 and UTF-16 one code point at a time: a decoder moves a cursor, an
 * encoder moves an index, and the conversion loops pair the two. An encoder given a null output
 * only moves the index, so the same loop measures a text or writes it. Broken sequences come out
 * as '?'. The wide-character functions pass through a temporary vector of 16-bit units, and
 * PathToUtf8 measures the path before it converts.
 */
#include "image/ImageText.h"

#include <cstring>
#include <cwchar>
#include <vector>

namespace pximage {

namespace {

// The first byte is read without a check, so the caller must make sure that cursor is not at end.
int DecodeCharUTF8(const unsigned char*& cursor, const unsigned char* end) {
    const unsigned lead = *cursor++;
    int more;
    int value;
    if (lead < 0x80) return static_cast<int>(lead);
    if ((lead & 0x20) == 0) { more = 1; value = static_cast<int>(lead & 0x1F); }
    else if ((lead & 0x10) == 0) { more = 2; value = static_cast<int>(lead & 0x0F); }
    else if ((lead & 0x08) == 0) { more = 3; value = static_cast<int>(lead & 0x07); }
    else return -1;
    for (int i = 0; i < more; ++i) {
        // The byte that breaks the sequence is not consumed. Decoding resumes on it, so a 0 that
        // cuts a sequence short still ends the text in UTF8To16.
        if (cursor == end || (*cursor & 0x80) == 0) return -1;
        // Bytes E2 82 AC: the lead leaves 2, the next byte makes 0x82, the last 0x20AC.
        value = (value << 6) | (*cursor & 0x3F);
        ++cursor;
    }
    return value;
}

void EncodeCharUTF16(int v, uint16_t* out, int& index) {
    if (v >= 0 && v < 0x10000) {
        if (out) out[index] = static_cast<uint16_t>(v);
        ++index;
        return;
    }
    // 0x1F600 leaves w = 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
    const uint32_t w = static_cast<uint32_t>(v) - 0x10000u;
    if (out) {
        out[index] = static_cast<uint16_t>(0xD800u | ((w >> 10) & 0x3FFu));
        out[index + 1] = static_cast<uint16_t>(0xDC00u | (w & 0x3FFu));
    }
    index += 2;
}

// Units written into out; the bytes consumed (including the one that decoded
// to 0) through *consumed.
int UTF8To16(uint16_t* out, const unsigned char* in, int length, int* consumed) {
    const unsigned char* cursor = in;
    // No capacity is passed: out needs room for length units. That suffices, as a unit takes at
    // least one input byte and a pair takes four.
    const unsigned char* end = in + length;
    int index = 0;
    while (cursor != end) {
        int c = DecodeCharUTF8(cursor, end);
        if (c == 0) {
            if (out) out[index] = 0;
            break;
        }
        if (c == -1) c = '?';
        EncodeCharUTF16(c, out, index);
    }
    if (consumed) *consumed = static_cast<int>(cursor - in);
    return index;
}

int EncodedLength(uint32_t v) {
    if (v < 0x80) return 1;
    if (v < 0x800) return 2;
    if (v < 0x10000) return 3;
    return 4;
}

}  // namespace

int DecodeCharUTF16(const uint16_t*& cursor, const uint16_t* end) {
    const unsigned u = *cursor++;
    if (u < 0xD800 || u > 0xDFFF) return static_cast<int>(u);
    // With a null end only the 0 test can fire. The 0 stays unread, so the loop in UTF16To8 still
    // finds its terminator.
    if (cursor == end || *cursor == 0) return -1;
    const unsigned t = *cursor++;
    return 0x10000 + static_cast<int>(((u & 0x3FF) << 10) | (t & 0x3FF));
}

void EncodeCharUTF8(int value, char* out, int& index) {
    const uint32_t v = static_cast<uint32_t>(value);
    const int k = EncodedLength(v);
    if (out) {
        unsigned char* o = reinterpret_cast<unsigned char*>(out) + index;
        switch (k) {
        case 1: o[0] = static_cast<unsigned char>(v); break;
        case 2:
            // 0xE9 becomes C3 A9: 3 goes into the first byte and 0x29 into the second.
            o[0] = static_cast<unsigned char>(0xC0 | ((v >> 6) & 0x1F));
            o[1] = static_cast<unsigned char>(0x80 | (v & 0x3F));
            break;
        case 3:
            o[0] = static_cast<unsigned char>(0xE0 | ((v >> 12) & 0x0F));
            o[1] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
            o[2] = static_cast<unsigned char>(0x80 | (v & 0x3F));
            break;
        default:
            o[0] = static_cast<unsigned char>(0xF0 | ((v >> 18) & 0x07));
            o[1] = static_cast<unsigned char>(0x80 | ((v >> 12) & 0x3F));
            o[2] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
            o[3] = static_cast<unsigned char>(0x80 | (v & 0x3F));
            break;
        }
    }
    index += k;
}

int UTF16To8(char* out, const uint16_t* in, int capacity) {
    int index = 0;
    if (!in) {
        if (out && capacity > 0) out[0] = 0;
        return 0;
    }
    const uint16_t* cursor = in;
    while (*cursor != 0) {
        int c = DecodeCharUTF16(cursor, nullptr);
        if (c == -1) c = '?';
        // A character takes at most 4 bytes, so the exact length matters only near the end. With
        // capacity 5 and index 2, a 3-byte character still fits, while a 4-byte one ends the
        // conversion at 2.
        if (out && index + 3 >= capacity) {
            if (index + EncodedLength(static_cast<uint32_t>(c)) > capacity) return index;
        }
        EncodeCharUTF8(c, out, index);
    }
    if (out && index < capacity) out[index] = 0;
    return index;
}

int WCharToUTF8Char(char* out, const wchar_t* in, int capacity) {
    const size_t n = in ? std::wcslen(in) : 0;
    // The extra zero element is the terminator that UTF16To8 runs to; a null input becomes an
    // empty text.
    std::vector<uint16_t> units(n + 1, 0);
    for (size_t i = 0; i < n; ++i) units[i] = static_cast<uint16_t>(static_cast<uint32_t>(in[i]) & 0xFFFFu);
    return UTF16To8(out, units.data(), capacity);
}

int UTF8CharToWChar(wchar_t* out, const char* in, int capacity) {
    if (!in) in = "";
    const size_t len = std::strlen(in);
    // Keeps the length plus its terminator within int.
    if (len >= 0x7FFFFFFFu) return 0x7FFFFFFF;
    const int n = static_cast<int>(len) + 1;
    std::vector<uint16_t> units(static_cast<size_t>(n), 0);
    int r = 0;
    UTF8To16(units.data(), reinterpret_cast<const unsigned char*>(in), n, &r);
    // r counts UTF-8 bytes with the terminator, not units: a single two-byte character gives 3
    // although it fills only two elements. r is thus an upper bound for the units, and those past
    // the text are still 0 when copied.
    if (capacity < r || !out) return r;
    for (int i = 0; i < capacity; ++i) out[i] = 0;
    for (int i = 0; i < r; ++i) out[i] = static_cast<wchar_t>(units[static_cast<size_t>(i)]);
    return 0;
}

bool PathToUtf8(const wchar_t* path, char* out, int size) {
    // Clearing first leaves an empty string on both false returns.
    std::memset(out, 0, static_cast<size_t>(size));
    if (!path) return false;
    // The length that the whole path needs, then a conversion that leaves
    // the last byte as terminator.
    const int need = WCharToUTF8Char(nullptr, path, 0);
    // need leaves out the terminator, so a buffer of 10 takes paths of up to 9 bytes.
    if (need > size - 1) return false;
    WCharToUTF8Char(out, path, size - 1);
    return true;
}

}  // namespace pximage
