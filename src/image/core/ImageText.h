#pragma once
// Paths handed from the image foundation to libc and plug-ins.

namespace pximage {

// Converts a wide path into a zeroed buffer of `size` bytes. False when the
// whole path (and its terminator) does not fit: callers then fail instead of
// acting on a cut path.
bool PathToUtf8(const wchar_t* path, char* out, int size);

}  // namespace pximage
