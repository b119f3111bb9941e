#include "image/core/ImageText.h"

#include <cstring>

#include "util/Commanfunc.h"

namespace pximage {

bool PathToUtf8(const wchar_t* path, char* out, int size) {
    std::memset(out, 0, static_cast<size_t>(size));
    if (!path) return false;
    // The length that the whole path needs, then a conversion that leaves
    // the last byte as terminator.
    const int need = CCommanfuncIDCard::WCharToUTF8Char(nullptr, path, 0);
    if (need > size - 1) return false;
    CCommanfuncIDCard::WCharToUTF8Char(out, path, size - 1);
    return true;
}

}  // namespace pximage
