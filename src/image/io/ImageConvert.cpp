/*
 * Converts images between formats in two steps: a codec decodes the whole input into a Picture of
 * sample planes, then another codec encodes those planes into a sink. The path entry point picks
 * both codecs from the file names, while the buffer entry point picks the decoder from the mode or
 * the data and writes BMP. The exported functions wrap the internal ones so that running out of
 * memory becomes a return code.
 */
#include "image/io/ImageConvert.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "image/io/ImageCodecs.h"
#include "image/io/RasterCodec.h"

namespace {

enum {
    kConverted = 0,
    kInitFailed = -1,
    kSourceNotOpened = -2,
    kSourceFormatUnknown = -3,
    kNotDecodable = -4,
    kDestinationNotOpened = -5,
    kDestinationFormatUnknown = -6,
    kEncodingFailed = -7
};

// The codec named by the last three characters of a path.
const pxraster::Codec* CodecOfPath(const char* path) {
    // No dot is looked for and case counts: "scan.bmp" and "scanbmp" both give "bmp", while
    // "scan.BMP" matches no codec name.
    if (!path) return nullptr;
    const size_t n = std::strlen(path);
    return n < 3 ? nullptr : pxraster::FindCodec(path + n - 3);
}

// Our codecs need no global start-up; the code is kept for the contract.
bool StartLibrary() { return true; }

// The source is opened before its name is judged, so a missing file with an unknown ending gives
// -2, not -3.
int Convert(const char* sourcePath, const char* destinationPath) {
    if (!StartLibrary()) return kInitFailed;
    FILE* in = sourcePath ? std::fopen(sourcePath, "rb") : nullptr;
    if (!in) return kSourceNotOpened;
    const pxraster::Codec* from = CodecOfPath(sourcePath);
    if (!from) {
        std::fclose(in);
        return kSourceFormatUnknown;
    }
    unsigned char* data = nullptr;
    int64_t size = 0;
    const bool read = pximage::ReadWholeFile(in, data, size);
    std::fclose(in);
    pxraster::Picture picture;
    const bool decoded = read && from->decode(data, static_cast<size_t>(size), picture);
    // The samples now live in the picture's own vectors, so the input bytes can go before encoding
    // starts.
    delete[] data;
    if (!decoded) return kNotDecodable;
    // Checked before the destination is opened, so a refused name never
    // creates or truncates a file.
    const pxraster::Codec* to = CodecOfPath(destinationPath);
    if (!to) return kDestinationFormatUnknown;
    FILE* out = std::fopen(destinationPath, "w+b");
    if (!out) return kDestinationNotOpened;
    pxraster::FileSink sink(out);
    const bool encoded = to->encode(picture, sink);
    // The sink does not close the file. Buffered bytes may fail to reach the disk only at this
    // point, so the result of fclose counts towards success.
    const bool closed = std::fclose(out) == 0;
    return encoded && closed ? kConverted : kEncodingFailed;
}

int ConvertBuffer(const unsigned char* input, int inputLength, unsigned char* output, int* outputLength, int mode) {
    if (!StartLibrary()) return kInitFailed;
    if (!input || inputLength <= 0) return kSourceNotOpened;
    const size_t n = static_cast<size_t>(inputLength);
    const pxraster::Codec* first = mode == 1 ? &pxraster::kJpcCodec : pxraster::DetectCodec(input, n);
    pxraster::Picture picture;
    bool decoded = first && first->decode(input, n, picture);
    // The retry runs whether no codec was found or the chosen one failed, so mode 1 also takes a
    // JP2 file.
    if (!decoded) decoded = pxraster::kJp2Codec.decode(input, n, picture);
    if (!decoded) return kNotDecodable;
    // Tested after decoding, so undecodable input gives -4 even when the output arguments are
    // unusable too.
    if (!output || !outputLength || *outputLength <= 0) return kDestinationNotOpened;
    // Only mode 1 names an output format.
    if (mode != 1) return kEncodingFailed;
    pxraster::MemorySink sink(output, static_cast<size_t>(*outputLength));
    if (!pxraster::kBmpCodec.encode(picture, sink)) return kEncodingFailed;
    *outputLength = static_cast<int>(sink.Length());
    return kConverted;
}

}  // namespace

int ConvertImageFormat(const char* sourcePath, const char* destinationPath) {
    try {
        return Convert(sourcePath, destinationPath);
    } catch (const std::bad_alloc&) {
        // An exception must not leave through the C interface. Exhausted memory is reported as -4,
        // even if it happens while encoding.
        return kNotDecodable;
    }
}

int ConverImageBuffer(const unsigned char* input, int inputLength, unsigned char* output, int* outputLength,
                      int mode) {
    try {
        return ConvertBuffer(input, inputLength, output, outputLength, mode);
    } catch (const std::bad_alloc&) {
        return kNotDecodable;
    }
}
