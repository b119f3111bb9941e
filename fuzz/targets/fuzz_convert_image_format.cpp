// ConvertImageFormat between files: the first byte picks the source and the
// destination format names, the rest is the source file. A converted file
// must convert again (to BMP) in its own format.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "image/io/ImageConvert.h"

namespace {

const char* const kFormats[8] = {"mif", "pnm", "bmp", "ras", "jp2", "jpc", "jpg", "pgx"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char* from = kFormats[data[0] & 7];
    const char* to = kFormats[(data[0] >> 3) & 7];
    const int fromIndex = data[0] & 7;
    if ((fromIndex == 4 || fromIndex == 5) && pxfuzz::TooBigForOpenJpeg(pxfuzz::Jpeg2000Samples(data + 1, size - 1)))
        return 0;
    if (fromIndex == 6 && pxfuzz::TooSlowToDecode(pxfuzz::JpegPixels(data + 1, size - 1))) return 0;
    const std::string source = pxfuzz::TempPath(std::string("-in.") + from);
    const std::string destination = pxfuzz::TempPath(std::string("-out.") + to);
    const std::string again = pxfuzz::TempPath("-again.bmp");
    if (!pxfuzz::WriteFile(source, data + 1, size - 1)) return 0;
    const int rc = ConvertImageFormat(source.c_str(), destination.c_str());
    if (rc > 0 || rc < -7 || rc == -1 || rc == -2 || rc == -3 || rc == -6) __builtin_trap();
    if (rc == 0 && ConvertImageFormat(destination.c_str(), again.c_str()) != 0) __builtin_trap();
    std::remove(destination.c_str());
    std::remove(again.c_str());
    return 0;
}
