#pragma once
// Helpers shared by the fuzz targets.
#include <stddef.h>
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

namespace pxfuzz {

// A file path private to this process, ending in `suffix` (such as ".jpg"),
// in /dev/shm when it can be written, else in $TMPDIR or /tmp. The same
// suffix gives the same path on every call.
std::string TempPath(const std::string& suffix);
bool WriteFile(const std::string& path, const uint8_t* data, size_t size);
// Creates the folder (one level); true when it exists afterwards.
bool MakeFolder(const std::string& path);

// A private copy of the kernel folder that scripts/make-fuzz-corpus writes
// (build-fuzz/kernel-data, or $PX_FUZZ_KERNEL_DIR), ending in '/'; the
// process stops with a message when there is none.
const std::string& KernelCopy();

// UTF-8 path to the library's wide text (ASCII paths only).
std::wstring Widen(const std::string& text);

// An 8-bit gray picture of a dark glyph-like stroke pattern on white, drawn
// in code: the "real image" that fuzzed regions are cut from.
struct GrayPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // rows top first, no padding
    std::vector<const uint8_t*> rows;
};
const GrayPicture& CharacterPicture();

}  // namespace pxfuzz

class CDib;

namespace pxfuzz {

// CDib::Load of the bytes from memory as `type`, or from a file whose name
// ends in `extension`, then CheckLoadedImage.
void LoadFromMemory(const uint8_t* data, size_t size, int type);
void LoadFromFile(const uint8_t* data, size_t size, const std::string& extension);

// Fills out[0, n) with bytes[at % size], bytes[(at + 1) % size], ... and
// advances `at` by n: input bytes repeated over pixel rows, copied in runs.
// size must not be 0.
void CycleFill(uint8_t* out, size_t n, const uint8_t* bytes, size_t size, size_t& at);

// Wide text of arbitrary 32-bit elements up to the first 0 (at most `most`),
// zero-terminated.
std::vector<wchar_t> WideText(FuzzedDataProvider& in, size_t most);

// Reads every pixel row of a loaded image and checks its geometry, so that
// a row table that disagrees with the sizes shows up under the sanitizer.
// Traps when a load reported success without a usable image.
void CheckLoadedImage(const CDib& image, int loadResult);

}  // namespace pxfuzz

namespace pxfuzz {

// Picture sizes named by headers, read with the codec libraries (JPEG-2000
// through the library's own header reader); 0 when the header cannot be
// read. Fuzzing skips inputs whose decoding would take
// seconds only because the header names a big picture: libjpeg fills a
// truncated picture row by row, OpenJPEG allocates its code-block records
// for the whole declared picture. Work and memory then grow with the size
// in the header, not with the input, and such inputs teach the fuzzer
// nothing; pictures too big to allocate at all still run, and fail fast.
uint64_t JpegPixels(const uint8_t* data, size_t size);
uint64_t WebpPixels(const uint8_t* data, size_t size);
// Samples of all components, from a code stream or a JP2 file.
uint64_t Jpeg2000Samples(const uint8_t* data, size_t size);
// True for the band of sizes between cheap (up to 128 K pixels; a CMYK
// JPEG of a million pixels takes a second under the sanitizers) and
// failing at once.
bool TooSlowToDecode(uint64_t pixels);
// Any decodable JPEG-2000 picture beyond a few million samples.
bool TooBigForOpenJpeg(uint64_t samples);

}  // namespace pxfuzz

namespace pxfuzz {

// Fills `out[0 .. count)` with `pattern` repeated from its byte `offset`,
// as out[i] = pattern[(offset + i) % size] would, by whole copies: a byte
// loop under the coverage hooks costs as much as the call it feeds.
// Nothing is written when the pattern is empty.
void Repeat(uint8_t* out, size_t count, const uint8_t* pattern, size_t size, size_t offset = 0);

}  // namespace pxfuzz
