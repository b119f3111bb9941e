#pragma once
// Text conversions the image foundation needs for paths handed to libc and
// plug-ins: wide text (one UTF-16 unit per element) to and from UTF-8.
#include <stdint.h>

namespace pximage {

// Code point at the cursor (advanced), or -1 for a broken pair. A null end
// means only a 0 unit can break a pair.
int DecodeCharUTF16(const uint16_t*& cursor, const uint16_t* end);
// Writes v as UTF-8 at out[index] (or only advances index when out is null).
void EncodeCharUTF8(int v, char* out, int& index);
// Bytes written (terminator not counted); stops before a character that does
// not fit and then writes no terminator.
int UTF16To8(char* out, const uint16_t* in, int capacity);
// The low 16 bits of each wide element taken as UTF-16, then UTF16To8.
int WCharToUTF8Char(char* out, const wchar_t* in, int capacity);
// 0 when converted (out cleared to capacity first), else the capacity needed.
int UTF8CharToWChar(wchar_t* out, const char* in, int capacity);

// Converts a wide path into a zeroed buffer of `size` bytes. False when the
// whole path (and its terminator) does not fit: callers then fail instead of
// acting on a cut path.
bool PathToUtf8(const wchar_t* path, char* out, int size);

}  // namespace pximage
