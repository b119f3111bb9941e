// Writes the seed corpora of the fuzz targets: small valid inputs made with
// the codec libraries, the test fixture writers and the library's own
// writers (CDib::Save, ConvertImageFormat). Nothing comes from outside.
//   make_fuzz_corpus OUTDIR KERNELDIR
// writes OUTDIR/<target>/<seed>, and into KERNELDIR the recogniser data the
// kernel targets load: gray data files trained on DejaVu glyphs, an SVM
// model trained on rendered digits with its range file, and the scripts of
// the plug-in doubles.
#include <iconv.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <webp/encode.h>

#include "FuzzSupport.h"
#include "MergeFuzzInput.h"
#include "RulingFuzzInput.h"
#include "graylib/GrayLibBuilder.h"
#include "graylib/GrayLibFile.h"
#include "image/core/Dib.h"
#include "image/io/ImageConvert.h"
#include "support/ImageFiles.h"
#include "support/KernalSvmTrain.h"
#include "support/MrzLines.h"
#include "support/ClassifierXml.h"
#include "support/KernelDirWriter.h"
#include "support/TemplateWriter.h"

namespace {

using pxtest::Picture;

// main sets g_out before any seed is written. g_failures collects errors instead of stopping at
// the first one, so a single run reports every seed that failed, and main turns a non-zero count
// into exit code 1.
std::string g_out;
int g_failures = 0;

// The result of mkdir is dropped: an existing folder is the normal case on a second run, and a
// folder that could not be made shows up when a file is written into it. Only one level is
// created, so the parent must exist already.
void MakeFolder(const std::string& path) { mkdir(path.c_str(), 0755); }

// The common way out for all seeds. Several makers below return an empty string when they fail, so
// an empty seed is counted as a failure here and no file is written. A second seed with the same
// target and name replaces the first.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
    if (bytes.empty()) {
        std::fprintf(stderr, "empty seed %s/%s\n", target.c_str(), name.c_str());
        ++g_failures;
        return;
    }
    MakeFolder(g_out + "/" + target);
    const std::string path = g_out + "/" + target + "/" + name;
    if (!pxfuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        ++g_failures;
    }
}

// Gives an empty string for a file that cannot be opened as well as for an empty one; passed on to
// Seed, either case is counted as a failure.
std::string ReadFile(const std::string& path) {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// ---- images ----

// An image saved by the library itself (format 0 JPEG, 2 PNG).
std::string SavedByLibrary(int bitCount, int format, int dpi) {
    CDib image;
    if (!image.Init(13, 7, bitCount, dpi)) return "";
    // Fills m_nLineBytes rather than the pixel width, so the padding at the end of each row has
    // defined content too. The sums wrap at 256, which gives a varied pattern in every row.
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nLineBytes; ++x) image.m_lpRows[y][x] = static_cast<unsigned char>(x * 11 + y * 29);
    // Calls with the same format share one path, so the file is read back and removed before the
    // next picture is saved there.
    const std::string path = pxfuzz::TempPath(format == 0 ? "-seed.jpg" : "-seed.png");
    // Save reports success as 1. Any other result becomes an empty string, which Seed counts as a
    // failure.
    if (image.Save(path.c_str(), format) != 1) return "";
    const std::string bytes = ReadFile(path);
    std::remove(path.c_str());
    return bytes;
}

// Rows of the file's own layout, padded to its row length.
std::vector<std::string> BmpRows(int width, int height, int bits) {
    // BMP rows are padded to four bytes. 21 pixels at 1 bit give 52 / 32 * 4 = 4 bytes, 7 pixels
    // at 8 bits give 8, and 7 pixels at 24 bits give 24 / 4 * 4 = 24 for 21 bytes of colour. At 32
    // bits each pixel fills four bytes, so nothing is added.
    const int rowLen = bits == 1 ? (width + 31) / 32 * 4 : bits == 8 ? (width + 3) / 4 * 4
                                                       : bits == 24 ? (3 * width + 3) / 4 * 4
                                                                    : 4 * width;
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row(static_cast<size_t>(rowLen), '\0');
        for (int i = 0; i < rowLen; ++i) row[static_cast<size_t>(i)] = static_cast<char>(i * 37 + y * 17);
        rows.push_back(row);
    }
    return rows;
}

// second replaces the M of the "BM" signature; the "lower-b" seed passes 'A' to get a file that
// starts with "BA".
std::string Bmp(int width, int height, int bits, char second = 'M') {
    pxtest::BmpOptions o;
    o.bitCount = bits;
    o.signature[1] = second;
    return pxtest::BmpBytes(width, height, BmpRows(width, height, bits), o);
}

// width counts samples, not pixels: Png multiplies by the channel count first. 11 samples at 2
// bits are 22 bits and take 3 bytes; 33 samples at 16 bits take 66.
std::vector<uint8_t> PackedGray(int width, int height, int depth) {
    const int rowBytes = (width * depth + 7) / 8;
    std::vector<uint8_t> rows(static_cast<size_t>(rowBytes) * height);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 53 + 7);
    return rows;
}

std::string Png(int width, int height, int colorType, int depth, bool interlaced, bool phys) {
    pxtest::PngOptions o;
    o.colorType = colorType;
    o.bitDepth = depth;
    o.interlaced = interlaced;
    o.phys = phys;
    // The two axes get different densities, so that a reader which mixes them up gives a result
    // that differs from the right one.
    o.physX = 11811;
    o.physY = 3780;
    // Samples per pixel of the PNG colour types: 3 for RGB (2), 2 for gray with alpha (4), 4 for
    // RGBA (6), and 1 for gray (0) and palette (3).
    const int channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
    // A palette image gets 2^depth entries, so every index the packed pixels can hold has a
    // colour: 16 entries at depth 4 and 256 at depth 8, where the products wrap to a byte.
    if (colorType == 3) {
        for (int i = 0; i < 1 << depth; ++i) {
            o.palette.push_back(static_cast<uint8_t>(i * 16));
            o.palette.push_back(static_cast<uint8_t>(255 - i));
            o.palette.push_back(static_cast<uint8_t>(i * 5));
        }
        // Three transparency values for a longer palette: PNG treats the entries after them as
        // opaque, so the list is shorter than the palette on purpose of the format.
        if (interlaced) o.trns = {0, 128, 255};
    }
    return pxtest::PngBytes(width, height, PackedGray(width * channels, height, depth), o);
}

std::string LossyWebp(const Picture& p, bool alpha) {
    uint8_t* out = nullptr;
    // Bytes per row of the packed samples. The picture must have 3 components, or 4 with alpha,
    // because the encoder steps through the samples by this stride: 17 RGB pixels give 51 bytes.
    const int stride = p.width * p.components;
    const size_t n = alpha ? WebPEncodeRGBA(p.samples.data(), p.width, p.height, stride, 60, &out)
                           : WebPEncodeRGB(p.samples.data(), p.width, p.height, stride, 60, &out);
    std::string bytes(reinterpret_cast<char*>(out), n);
    // The encoder allocated the buffer, so it must go back through WebPFree, and only after the
    // bytes have been copied into the string.
    WebPFree(out);
    return bytes;
}

void ImageSeeds() {
    // Odd sizes such as 17 x 9 leave partial blocks at the right and bottom edges of the coded
    // picture, and the component counts 1, 3 and 4 cover gray, colour and CMYK.
    const Picture gray = pxtest::PatternPicture(16, 12, 1);
    const Picture rgb = pxtest::PatternPicture(17, 9, 3);
    const Picture cmyk = pxtest::PatternPicture(8, 8, 4);
    pxtest::JpegOptions plain;
    pxtest::JpegOptions lowDensity;
    // 72 lies below the 75 that CheckLoadedImage accepts for a loaded image, so this seed leads
    // the loader to its handling of low densities.
    lowDensity.xDensity = 72;
    lowDensity.yDensity = 72;
    pxtest::JpegOptions noUnit;
    // With unit 0 a JFIF density is only a ratio of the two axes, not dots per inch. The values 96
    // and 2000 also lie on either side of the upper limit of 1200 that CheckLoadedImage tests.
    noUnit.densityUnit = 0;
    noUnit.xDensity = 96;
    noUnit.yDensity = 2000;
    const std::map<std::string, std::string> jpegs = {
        {"gray.jpg", pxtest::JpegBytes(gray, plain)},
        {"rgb.jpg", pxtest::JpegBytes(rgb, lowDensity)},
        {"cmyk.jpg", pxtest::JpegBytes(cmyk, plain)},
        {"density.jpg", pxtest::JpegBytes(gray, noUnit)},
        {"saved-gray.jpg", SavedByLibrary(8, 0, 300)},
        {"saved-colour.jpg", SavedByLibrary(24, 0, 300)},
    };
    // The same bytes serve both ways of loading, from memory and from a file, so each target
    // starts from the whole set.
    for (const auto& j : jpegs) {
        Seed("fuzz_dib_mem_jpeg", j.first, j.second);
        Seed("fuzz_dib_file_jpeg", j.first, j.second);
    }

    // Widths that need padding: 21 pixels at 1 bit use 3 of 4 row bytes, and 7 pixels use 7 of 8
    // bytes at 8 bits and 21 of 24 at 24 bits.
    for (int bits : {1, 8, 24}) {
        const std::string name = "bmp" + std::to_string(bits);
        Seed("fuzz_dib_mem_bmp", name + ".bmp", Bmp(bits == 1 ? 21 : 7, 5, bits));
        Seed("fuzz_dib_file_bmp", name + ".bmp", Bmp(bits == 1 ? 21 : 7, 5, bits));
    }
    Seed("fuzz_dib_file_bmp", "bmp32.bmp", Bmp(6, 4, 32));
    Seed("fuzz_dib_file_bmp", "lower-b.bmp", Bmp(3, 3, 24, 'A'));

    // The last argument chooses the form: false gives a bare code stream, true wraps it as a JP2
    // file. The target gets both.
    Seed("fuzz_dib_mem_jpeg2000", "gray.jpc", pxtest::Jpeg2000Bytes(gray, false));
    Seed("fuzz_dib_mem_jpeg2000", "rgb.jpc", pxtest::Jpeg2000Bytes(rgb, false));
    Seed("fuzz_dib_mem_jpeg2000", "rgb.jp2", pxtest::Jpeg2000Bytes(rgb, true));

    struct PngCase {
        const char* name;
        int colorType, depth;
        bool interlaced, phys;
    };
    // Every PNG colour type occurs, and every bit depth from 1 to 16 at least once. Interlacing
    // and the density chunk are mixed in rather than tried in all combinations, which keeps the
    // set small.
    const PngCase pngs[] = {
        {"gray1.png", 0, 1, false, true},  {"gray2.png", 0, 2, false, false}, {"gray8.png", 0, 8, true, false},
        {"gray16.png", 0, 16, false, true}, {"rgb8.png", 2, 8, false, true},  {"rgb16.png", 2, 16, true, false},
        {"palette.png", 3, 4, false, false}, {"palette-trns.png", 3, 8, true, true},
        {"gray-alpha.png", 4, 8, false, false}, {"rgba.png", 6, 8, true, true},
    };
    // At 11 pixels a row of 1-, 2- or 4-bit samples ends inside a byte: 11, 22 and 44 bits take 2,
    // 3 and 6 bytes.
    for (const PngCase& c : pngs) Seed("fuzz_dib_file_png", c.name, Png(11, 6, c.colorType, c.depth, c.interlaced, c.phys));
    Seed("fuzz_dib_file_png", "saved-gray.png", SavedByLibrary(8, 2, 300));
    Seed("fuzz_dib_file_png", "saved-colour.png", SavedByLibrary(24, 2, 96));

    const Picture rgba = pxtest::PatternPicture(10, 7, 4);
    Seed("fuzz_dib_file_webp", "lossless.webp", pxtest::WebpBytes(rgb));
    Seed("fuzz_dib_file_webp", "lossy.webp", LossyWebp(rgb, false));
    Seed("fuzz_dib_file_webp", "alpha.webp", LossyWebp(rgba, true));
}

// ---- converters ----

const char* const kFormats[8] = {"mif", "pnm", "bmp", "ras", "jp2", "jpc", "jpg", "pgx"};

// Each format, written by ConvertImageFormat from a small BMP.
std::map<int, std::string> ConvertedFormats(bool colour) {
    // Keys are indexes into kFormats. ConverterSeeds uses them both to name the seed and as the
    // source code in its first byte, so the order of that table is part of the seed layout.
    std::map<int, std::string> files;
    const std::string source = pxfuzz::TempPath(colour ? "-seed-colour.bmp" : "-seed-gray.bmp");
    pxtest::BmpOptions o;
    o.bitCount = colour ? 24 : 8;
    const std::string bmp = pxtest::BmpBytes(9, 6, BmpRows(9, 6, o.bitCount), o);
    pxfuzz::WriteFile(source, reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
    for (int i = 0; i < 8; ++i) {
        const std::string destination = pxfuzz::TempPath(std::string("-seed.") + kFormats[i]);
        // Success is 0. Formats that fail are left out of the map, so callers must walk its
        // entries and not count on all eight.
        const int rc = ConvertImageFormat(source.c_str(), destination.c_str());
        if (rc == 0) {
            files[i] = ReadFile(destination);
        } else if (!(colour && std::strcmp(kFormats[i], "pgx") == 0)) {  // PGX holds one plane
            std::fprintf(stderr, "ConvertImageFormat to %s: %d\n", kFormats[i], rc);
            ++g_failures;
        }
        // Both the gray and the colour run use these destination names. Removing the file each
        // time keeps an earlier result from being read as the output of a later conversion.
        std::remove(destination.c_str());
    }
    std::remove(source.c_str());
    return files;
}

void ConverterSeeds() {
    const Picture gray = pxtest::PatternPicture(12, 10, 1);
    const Picture rgb = pxtest::PatternPicture(9, 7, 3);
    // ConverImageBuffer: byte 0 bit 0 mode 1, bits 2..4 the capacity (6: 64 KB).
    const std::string mode1(1, static_cast<char>(1 | 6 << 2));
    // 2 | 6 << 2 is 26: bit 0 is clear, which selects mode 0, and bits 2 to 4 hold capacity code
    // 6. The next one is 1 | 3 << 2 = 13, mode 1 with the smaller capacity code 3.
    const std::string mode0(1, static_cast<char>(2 | 6 << 2));
    const std::string small(1, static_cast<char>(1 | 3 << 2));
    Seed("fuzz_conver_image_buffer", "gray.jpc", mode1 + pxtest::Jpeg2000Bytes(gray, false));
    Seed("fuzz_conver_image_buffer", "rgb.jp2", mode1 + pxtest::Jpeg2000Bytes(rgb, true));
    Seed("fuzz_conver_image_buffer", "small.jpc", small + pxtest::Jpeg2000Bytes(rgb, false));
    for (bool colour : {false, true}) {
        for (const auto& f : ConvertedFormats(colour)) {
            const std::string name = std::string(colour ? "colour." : "gray.") + kFormats[f.first];
            Seed("fuzz_conver_image_buffer", name, mode0 + f.second);
            // ConvertImageFormat: byte 0 bits 0..2 source, bits 3..5 destination.
            const int to = (f.first + 3) % 8;
            // The destination is three places further on in kFormats, wrapping at 8, so it always
            // differs from the source. A mif (0) goes to ras (3), byte 24; a pgx (7) goes to bmp
            // (2), byte 7 | 2 << 3 = 23.
            Seed("fuzz_convert_image_format", name, std::string(1, static_cast<char>(f.first | to << 3)) + f.second);
        }
    }
}

// ---- gray recogniser data files ----

graylib::LibModel SmallModel(int l, int m, int engineType, int version, int flags) {
    // Builds a model by hand, without training, so that sizes and options can be chosen freely.
    // Every array must agree with l, m and the five prototypes pushed below.
    graylib::LibModel model;
    model.l = l;
    model.m = m;
    model.projection.assign(static_cast<size_t>(m) * l, 0);
    // The matrix has m rows of l values. The first rows carry 256 on the diagonal, for as many
    // rows as both l and m allow.
    for (int i = 0; i < m && i < l; ++i) model.projection[static_cast<size_t>(i) * l + i] = 256;
    // Rows beyond l reuse the columns in turn with weight -64, so no row is all zero. With l = 8
    // and m = 48, row 8 uses column 0 and row 47 uses column 7. When l is 200 this loop does not
    // run.
    for (int i = l; i < m; ++i) model.projection[static_cast<size_t>(i) * l + i % l] = -64;
    model.gapField = 6;
    model.distance.resize(graylib::kDistanceEntries);
    // d runs over the table's own range, so the index is shifted by kDistanceMin to start at 0.
    for (int d = graylib::kDistanceMin; d <= graylib::kDistanceMax; ++d)
        model.distance[d - graylib::kDistanceMin] = static_cast<uint16_t>(std::abs(d - 128));
    model.options = graylib::MakeOptions(version, -8, flags, engineType, 8);
    // Digits, a Chinese character, a letter and the code 0, so that code ranges of different kinds
    // meet in one small model.
    const uint16_t codes[] = {'0', '1', 0x4E2D, 'A', 0};
    for (int p = 0; p < 5; ++p) {
        // The remainder less 100 lies between -100 and 99, and so fits a signed byte; the centres
        // below stay between -50 and 49 in the same way.
        for (int i = 0; i < m; ++i) model.prototypes.push_back(static_cast<int8_t>((p * 31 + i * 7) % 200 - 100));
        model.codes.push_back(codes[p]);
        model.biases.push_back(static_cast<int16_t>(p * 3 - 4));
        // Prototype 3 gets bit 16, which a 16-bit mask cannot hold; the others get bits 0, 1, 2
        // and 4.
        model.masks.push_back(p == 3 ? 0x10000u : 0x1u << p);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < m; ++i) model.centres.push_back(static_cast<int8_t>((c * 50 + i) % 100 - 50));
    // One list for each of the two centres above. Prototype 2 stands in both, so the clusters
    // overlap and together cover all five prototypes.
    graylib::SetClusters(&model, {{0, 1, 2}, {2, 3, 4}});
    return model;
}

void GraySeeds() {
    // The arguments are l, m, engine type, version and flags. The small files change one or two of
    // these at a time, so that each form of the header has a valid example.
    Seed("fuzz_gray_datafile", "small-513.lib", Bytes(graylib::WriteLib(SmallModel(8, 48, 513, 1, 0))));
    Seed("fuzz_gray_datafile", "small-514.lib", Bytes(graylib::WriteLib(SmallModel(16, 56, 514, 1024, graylib::kFlagMask32))));
    Seed("fuzz_gray_datafile", "small-v1088.lib", Bytes(graylib::WriteLib(SmallModel(24, 48, 513, 1088, 0))));
    // Engine type from the raw dimension, as in full-size files.
    Seed("fuzz_gray_datafile", "full-200.lib", Bytes(graylib::WriteLib(SmallModel(200, 48, 0, 1, 0))));
    Seed("fuzz_gray_datafile", "full-392.lib", Bytes(graylib::WriteLib(SmallModel(392, 48, 0, 1, graylib::kFlagMask32))));
}

// ---- text ----

// The fuzzed-data layout of the text targets: integers taken from the end,
// a backslash-terminated string from the front, wide elements after it.
std::string TextSeed(const std::string& text, const std::vector<uint32_t>& wide, const std::string& tail) {
    // FuzzedDataProvider's random-length string reads two backslashes as one and ends at a
    // backslash followed by anything else. So each backslash in the text is doubled, and the
    // backslash with the letter n after the loop closes the string; both of those bytes are
    // consumed.
    std::string s;
    for (char c : text) {
        s += c;
        if (c == '\\') s += '\\';
    }
    s += "\\n";
    // Each element is copied as four bytes in the machine's own order, the way a memcpy in the
    // target would read it back.
    for (uint32_t v : wide) s.append(reinterpret_cast<const char*>(&v), 4);
    return s + tail;
}

void TextSeeds() {
    // Bytes for the integer reads, which start at the end of the input. They are all equal, so
    // each single-byte read gives 5 whatever the order of the reads.
    const std::string tail16(16, '\x05');
    const std::string tail8(8, '\x03');
    Seed("fuzz_text_utf", "ascii", TextSeed("  12ab -45 3.5e2", {'1', '2', ' ', 'x'}, tail16));
    // The text holds one-, three- and four-byte sequences. The wide list ends with 0xD83D, 0xDE00,
    // the surrogate pair for U+1F600, the same character as the text's last four bytes.
    Seed("fuzz_text_utf", "utf8", TextSeed("A\xE4\xB8\xAD\xF0\x9F\x98\x80", {0x41, 0x4E2D, 0xD83D, 0xDE00}, tail16));
    // Malformed on both sides: an overlong zero, a byte that UTF-8 does not use, and a three-byte
    // sequence cut after two; then a lone high surrogate and values beyond 16 bits, up to
    // 0xFFFFFFFF.
    Seed("fuzz_text_utf", "broken", TextSeed("\xC0\x80\xFF\xE4\xB8", {0xD800, 0x10000, 0x1F600, 0xFFFFFFFFu}, tail16));
    Seed("fuzz_text_utf", "find", TextSeed("--1", {'-', '-', '1', 'a', '.', 'b', '.', 'c'}, tail16));
    // The literal is split before the A because a hex escape takes every hex digit that follows,
    // and "\xBBA" would be one escape. The bytes D2 BB are U+4E00 and A1 A1 is U+3000, which match
    // the wide list.
    Seed("fuzz_text_gb", "gb2312", TextSeed("\xD2\xBB" "A\xA1\xA1", {0x4E00, 'A', 0x3000, '@'}, tail8));
    // A lead byte with nothing after it, so the two-byte decoder meets the end of the text inside
    // a character.
    Seed("fuzz_text_gb", "permit", TextSeed("\xA1", {'B', 'F', 'C', 'A', 'A', 'B', 'C', 'Q'}, tail8));
}

// ---- line detection ----

void Put16(std::string& s, int v) {
    // Low byte first. Negative values keep their two's complement bits, so -1 is written as FF FF.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

// fuzz_lines_lsd: width, height, mode, then the gray pixels.
std::string LsdSeed(int width, int height, int mode, int turn) {
    // The five header bytes are followed by width * height pixels, row by row.
    std::string s;
    Put16(s, width);
    Put16(s, height);
    s += static_cast<char>(mode);
    // A light plate with a dark edge band turned by `turn`/8 per row.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The plate spans the middle half of both sides, moved right by turn / 8 pixel per
            // row. For 96 x 64 without turn this is x from 25 to 71 and y from 17 to 47.
            const bool inside = x * 8 > width * 2 + y * turn && x * 8 < width * 6 + y * turn && y * 4 > height &&
                                y * 4 < height * 3;
            // The ground varies between 60 and 68, so it is not perfectly flat, yet stays far
            // below the plate's 210.
            s += static_cast<char>(inside ? 210 : 60 + (x * 7 + y * 13) % 9);
        }
    return s;
}

// Six values per line, in the order in which MergeSeed writes them, 12 bytes in all.
struct MergeLine {
    int x1, y1, x2, y2, angle, length;
};

// fuzz_lines_merge: op, zoom, counts, settings, then the lines.
std::string MergeSeed(int op, const std::vector<MergeLine>& hor, const std::vector<MergeLine>& ver,
                      const std::vector<int>& settings) {
    // The counts are single bytes and come before the settings, so a target can tell from the
    // first four bytes how many lines follow. The settings must hold the 14 values listed below,
    // or the line records shift out of place.
    std::string s;
    s += static_cast<char>(op);
    s += static_cast<char>(32);  // zoom 1
    s += static_cast<char>(hor.size());
    s += static_cast<char>(ver.size());
    // gap, indexes (4), divisor, width, height, guide (4), minimum size (2)
    for (int v : settings) Put16(s, v);
    s += static_cast<char>(53);  // ratio 1.65625
    // Horizontal lines first, then vertical ones, in the same order as their two counts.
    for (const auto* list : {&hor, &ver})
        for (const MergeLine& l : *list) {
            for (int v : {l.x1, l.y1, l.x2, l.y2, l.angle, l.length}) Put16(s, v);
        }
    return s;
}

void LineSeeds() {
    Seed("fuzz_lines_lsd", "plate-ex", LsdSeed(96, 64, 0, 0));
    Seed("fuzz_lines_lsd", "turned-bl", LsdSeed(100, 80, 1, 2));
    Seed("fuzz_lines_lsd", "two-runs", LsdSeed(90, 70, 2, 1));
    Seed("fuzz_lines_lsd", "regions", LsdSeed(64, 64, 7, 3));
    // One row or one column is too small for a plate: y * 4 > 1 fails for y = 0, and x * 8 > 2
    // fails for x = 0. Both pictures are ground only and test the smallest sizes.
    Seed("fuzz_lines_lsd", "one-row", LsdSeed(300, 1, 0, 0));
    Seed("fuzz_lines_lsd", "one-column", LsdSeed(1, 300, 1, 0));
    // Joins the 5-byte header of a 1500 x 4 picture to the 1200 pixels of a 40 x 30 one. The
    // header asks for 6000 pixels, so the data is shorter than the stated size and the seed stays
    // small.
    Seed("fuzz_lines_lsd", "large-tiled", LsdSeed(1500, 4, 0, 0).substr(0, 5) + LsdSeed(40, 30, 0, 1).substr(5));

    // A 165 x 100 card: top, bottom; left, right.
    const std::vector<MergeLine> hor = {{90, 100, 280, 100, 0, 190}, {90, 200, 280, 200, 0, 190}};
    const std::vector<MergeLine> ver = {{100, 90, 100, 210, 270, 120}, {265, 90, 265, 210, 270, 120}};
    const std::vector<int> card = {30, 0, 1, 0, 1, 8, 640, 480, 100, 100, 265, 200, 160, 100};
    // The second of the four line indexes is -1 instead of 1, so one side of the card has no line
    // to point at.
    const std::vector<int> noRight = {30, 0, -1, 0, 1, 8, 640, 480, 100, 100, 265, 200, 160, 100};
    // The three corner operations each get one seed with every side present and one with a side
    // missing.
    for (int op = 11; op <= 13; ++op) {
        Seed("fuzz_lines_merge", "corners-" + std::to_string(op), MergeSeed(op, hor, ver, card));
        Seed("fuzz_lines_merge", "corners-missing-" + std::to_string(op), MergeSeed(op, hor, ver, noRight));
    }
    // Pieces that overlap, leave gaps of various sizes, run the other way (angle 180) or slope
    // slightly, so that a merge rule finds both pairs to join and pairs to keep apart.
    const std::vector<MergeLine> pieces = {{0, 100, 40, 100, 0, 40},    {60, 101, 120, 101, 0, 60},
                                           {95, 100, 200, 100, 180, 105}, {0, 110, 300, 110, 0, 300},
                                           {10, 110, 90, 100, 7, 80}};
    const std::vector<MergeLine> columns = {{50, 0, 50, 40, 270, 40}, {51, 60, 51, 100, 270, 40},
                                            {52, 95, 52, 300, 90, 205}};
    // The byte written is op + 17, so the seeds named merge-0 to merge-10 carry the operations 17
    // to 27.
    for (int op = 0; op <= 10; ++op)
        Seed("fuzz_lines_merge", "merge-" + std::to_string(op), MergeSeed(op + 17, pieces, columns, card));
    // Here the operation byte is the plain number, 6 to 10, on the same lines.
    for (int op = 6; op <= 10; ++op)
        Seed("fuzz_lines_merge", "merge-vertical-" + std::to_string(op), MergeSeed(op, pieces, columns, card));
    Seed("fuzz_lines_merge", "four-lines", MergeSeed(14, pieces, columns, card));
    // Business-card region (the geometry op): the card's four sides, and
    // with a printed rule under the top; tolerance 20.
    const std::vector<int> region = {20, 0, 1, 0, 1, 8, 640, 480, 0, 0, 640, 480, 160, 100};
    std::vector<MergeLine> ruled = hor;
    // Inserted after the first element, so the horizontal list stays ordered from top to bottom: y
    // = 100, 112, 200.
    ruled.insert(ruled.begin() + 1, MergeLine{95, 112, 270, 112, 0, 175});
    Seed("fuzz_lines_merge", "card-region", MergeSeed(16, hor, ver, region));
    Seed("fuzz_lines_merge", "card-region-rule", MergeSeed(16, ruled, ver, region));
}

// Hough lines, circles and edge maps: the target reads its choices from the
// input; a few byte patterns give it a start.
void LineHoughSeeds() {
    // Byte i is i * (k + 5) * 37 + k * 11 + 1, cut to eight bits. For k = 0 the input starts 1,
    // 186, 115; each k gives a different step and so a different set of choices.
    for (int k = 0; k < 4; ++k) {
        std::string bytes;
        for (int i = 0; i < 96; ++i) bytes += static_cast<char>((i * (k + 5) * 37 + k * 11 + 1) & 0xFF);
        Seed("fuzz_lines_hough", "pattern" + std::to_string(k), bytes);
    }
}

// ---- kernel data ----

bool WriteText(const std::string& path, const std::string& text) {
    // Counts its own failures, so callers may ignore the result and go on with the next file.
    if (pxfuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size())) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    ++g_failures;
    return false;
}

void KernelData(const std::string& dir) {
    // Comes first because all the files below, and the subfolders of later functions, need this
    // folder.
    MakeFolder(dir);
    // A recogniser of digits and capitals from DejaVu, for sub types 7 and
    // 18; small, so that it trains in seconds.
    graylib::FontTrainingSpec spec;
    spec.fonts = {pxtest::kDejaVuSans};
    // Only these 27 characters are trained, with 18 samples and 3 prototypes each. Adding
    // characters lengthens the run, since the whole set is trained twice below.
    for (const char* c = "0123456789ABCDEHKLMNPSTXYZ<"; *c; ++c) spec.chars.push_back(static_cast<uint16_t>(*c));
    spec.samplesPerChar = 18;
    spec.train.prototypesPerClass = 3;
    std::string report;
    // Trained once and kept as bytes, because the same file is then written under several names,
    // one for each sub type that is to load it.
    const std::string lib = Bytes(graylib::WriteLib(graylib::BuildFromFonts(spec, &report)));
    WriteText(dir + "/pntPXGEN.lib", lib);
    WriteText(dir + "/zemlo_sid.lib", lib);
    // Sub types 12, 17 and 23 for the card checks and orientation judges.
    WriteText(dir + "/pntPXGENBC.lib", lib);
    WriteText(dir + "/zemlo_vl_all.lib", lib);
    WriteText(dir + "/ZEMLO_ocrb.lib", lib);
    Seed("fuzz_gray_datafile", "dejavu-513.lib", lib);
    // Only the engine type changes; fonts, characters and sample counts carry over from above. The
    // second result therefore differs from the first by its type and what follows from it.
    spec.train.engineType = 514;
    const std::string small = Bytes(graylib::WriteLib(graylib::BuildFromFonts(spec, &report)));
    WriteText(dir + "/ZEMLO_pspt.lib", small);
    Seed("fuzz_gray_datafile", "dejavu-514.lib", small);

    // The SVM model of sub type 1, and the same files for sub type 2.
    if (!pxtest::TrainSvmDigits(dir + "/", true)) {
        // Leaves the function, so the SVM copies, the region patterns and the files for the
        // plug-in doubles are not written either. The count makes the whole run end with exit code
        // 1.
        std::fprintf(stderr, "SVM training failed\n");
        ++g_failures;
        return;
    }
    // The double slash is the same as a single one in a POSIX path. If a file is missing, the
    // empty string reaches Seed below and is counted there.
    const std::string model = ReadFile(dir + "/SVMModel//ara.model");
    const std::string range = ReadFile(dir + "/SVMModel//ara.txt");
    WriteText(dir + "/SVMModel//num.model", model);
    WriteText(dir + "/SVMModel//num.txt", range);
    Seed("fuzz_svm_scale", "trained.txt", range);
    Seed("fuzz_svm_scale", "short.txt", "x\n0 1\n1 0 9\n2 3 3\n288 1 2\n");
    // Numbers with signs and exponents, and an index 7 that comes before 0, so the reader meets
    // lines out of ascending order.
    Seed("fuzz_svm_scale", "signs.txt", "x\n-1.5e0 +2\n7 -0.5 1e3\n0 1 2\n289 1 2\n");

    // Region choices: the fuzzed-data layout is the target's own; a few
    // byte patterns give it a start.
    for (int k = 0; k < 4; ++k) {
        // Byte i is i * (k + 3) * 29 + k * 7, cut to eight bits, so the four seeds differ in step
        // as well as in start.
        std::string bytes;
        for (int i = 0; i < 48; ++i) bytes += static_cast<char>((i * (k + 3) * 29 + k * 7) & 0xFF);
        Seed("fuzz_kernal_region", "pattern" + std::to_string(k), bytes);
    }

    // The plug-in doubles: libvorarabic.so is opened from this folder.
    WriteText(dir + "/libvorarabic.so", ReadFile(std::string(PX_FUZZ_PLUGINS) + "/libvorarabic.so"));
    // The text-line detector double, copied by its target beside its script.
    WriteText(dir + "/libvorlines.so", ReadFile(std::string(PX_FUZZ_PLUGINS) + "/libvorlines.so"));
    // A script for the recogniser double. The codes 65, 32 and 49 are 'A', a blank and '1'; the
    // blank has zeros for its four remaining numbers.
    WriteText(dir + "/vorrecog_double.txt", "init 1\nchar 65 1 2 9 20\nchar 32 0 0 0 0\nchar 49 12 2 18 20\n");
    // Must exist before the two files below are written into it, since WriteFile does not create
    // folders.
    MakeFolder(dir + "/DLKernel");
    WriteText(dir + "/DLKernel/line.txt", "model\n");
    // Two of the scores, 1.7 and -1, lie outside the range 0 to 1, beside two ordinary ones.
    WriteText(dir + "/DLKernel/vordeep_double.txt", "init 0\ntext A1/B\nscore 0.9 0.5 1.7 -1\n");
    WriteText(dir + "/vorarabic_double.txt",
              "start 0\nregion 0\nchar 1575 2 3 9 20 90\nspace\nchar 1576 10 3 17 20 80 1576 1577 1578 1579 1580\nline\n");
}

// ---- line detectors ----

// FuzzedDataProvider reads numbers from the end: the bytes of `consumed`
// in the order the target takes them, after the front bytes.
std::string FromEnd(const std::vector<int>& consumed, const std::string& front) {
    // Appends the values in reverse: for {1, 2} after "ab" the seed is "ab", 2, 1, and reading
    // from the end gives 1 first. Each value is one byte, so a larger number must be given as
    // separate bytes, highest first.
    std::string s = front;
    for (auto it = consumed.rbegin(); it != consumed.rend(); ++it) s += static_cast<char>(*it & 0xFF);
    return s;
}

void StillLineSeeds() {
    // A 400 x 300 gray image: ground 200, a dark and a light rectangle,
    // blurred; then the full rectangle, zoom 0.5, thresholds 15 and 20.
    const std::vector<int> scene = {0x01, 0x90, 0x01, 0x2C, 200, 2, 0, 60, 0, 50, 0x01, 0x18, 180, 60,
                                    0, 100, 0, 80, 0, 150, 100, 250, 1, 0, 0, 1};
    // Each entry is seeded with bit choices 0 and 2. The 16-bit sizes in the scene are split with
    // the high byte first: 0x01, 0x90 is 400 and 0x01, 0x2C is 300.
    for (int entry = 0; entry < 3; ++entry) {
        for (int bits = 0; bits < 4; bits += 2) {
            std::vector<int> c = {entry, bits};
            c.insert(c.end(), scene.begin(), scene.end());
            // The third entry takes other settings than the first two, so its list ends
            // differently. A list of the wrong length would shift every read after it.
            if (entry == 2) {
                c.insert(c.end(), {1, 3, 1});  // scale 0.4, both directions, 120
            } else {
                c.insert(c.end(), {1, 1, 0, 1, 1, 1});  // whole image, zoom 0.5, 15, 20
            }
            Seed("fuzz_lines_still", "scene" + std::to_string(entry) + std::to_string(bits), FromEnd(c, ""));
        }
    }
    // The side-line entries on the same scene: handle divisor 8, default
    // rectangles (inner, outer, region of interest), zoom 0.5, side 1.
    for (int entry = 3; entry < 12; ++entry) {
        for (int bits = 0; bits < 4; bits += 2) {
            std::vector<int> c = {entry, bits};
            c.insert(c.end(), scene.begin(), scene.end());
            // All the entries share these seven settings except entry 8, whose fourth value is 2
            // instead of 1.
            c.insert(c.end(), {7, 1, 1, entry == 8 ? 2 : 1, 1, 1, 1});
            Seed("fuzz_lines_still", "entry" + std::to_string(entry) + std::to_string(bits), FromEnd(c, ""));
        }
    }
    // A band beyond the image and a zoom of 0.6, over raw pixel bytes.
    std::string raw;
    // These bytes go in front of the settings, where reads of whole byte blocks begin, while the
    // numbers are still taken from the end.
    for (int i = 0; i < 600; ++i) raw += static_cast<char>((i * 37) & 0xFF);
    std::vector<int> band = {1, 0, 0x00, 0x64, 0x00, 0x50, 128, 0, 0, 0x02, 0x58, 1, 0,
                             0, 0xFF, 0xFF, 0xFF, 0xF0, 0, 100, 0, 200, 0, 90, 1, 2, 1, 1, 0};
    Seed("fuzz_lines_still", "band", FromEnd(band, raw));
}

// UTF-8 text in another encoding, through iconv; empty on failure.
std::string Encode(const std::string& utf8, const char* to) {
    // The target encoding may be unknown to the local iconv; that gives the error handle tested
    // below and an empty result.
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    // Four bytes of room for each input byte and 8 more. ASCII only doubles in UTF-16 and the
    // three-byte Chinese characters shrink to two, so the buffer does not run out for the
    // encodings used here.
    std::string out(utf8.size() * 4 + 8, '\0');
    // iconv declares its input as writable although it only moves the pointer along it, hence the
    // cast.
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = &out[0];
    size_t outLeft = out.size();
    const bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1);
    // The descriptor is closed before the outcome is tested, so a failed conversion does not leak
    // it.
    iconv_close(cd);
    if (!ok) return std::string();
    // outLeft is the part of the buffer that was not written; cutting it off leaves just the
    // converted bytes.
    out.resize(out.size() - outLeft);
    return out;
}

// Template XML written by the test template writer: a region list with
// every record below it, top-level lists of the other readers, and the
// same document in the encodings a file may declare.
void TemplateSeeds() {
    using pxtest::XmlElement;
    using pxtest::XmlList;
    XmlElement root("IDCARD");
    // The -1 and the values "2" and "1" for yes-or-no attributes are deliberate variety within a
    // valid document: readers must cope with more than 0 and 1.
    root.Child(XmlList("vecAnchor", {XmlElement("CAnchor").Attr("nIndex", 0).Attr("anchorType", 3).Attr("nMinPos", 2500)
                                         .Attr("nMaxPos", -1).Attr("bEnable", "2").Attr("bInherited", "1")}));
    root.Child(XmlList("vecProcessImage", {XmlElement("CProcessImage").Attr("processType", 9).Attr("nEnable", "2")
                                               .Child(XmlElement("CCropImage").Child(pxtest::XmlRect(1000, 2000, 9000, 8000)))}));
    root.Child(XmlElement("vecAutoProcess").Child(XmlElement("vecProcessMode").Attr("nMode", 1)
                                                      .Child(XmlElement("CAutoProcess").Attr("processType", 24))));
    root.Child(pxtest::SampleRegionList(1, 2, 2));
    root.Child(XmlList("vecDetectTextLine", {XmlElement("CDetectTextLine").Attr("nDetectType", 1)
                                                 .Child(XmlList("vecDLKernalInfo", {XmlElement("CDLKernalInfo").Attr("nType", 1)}))}));
    // Two Chinese characters as UTF-8 bytes. Without a character outside ASCII, the UTF-8 and
    // GB2312 versions of the document would differ only in the declared name.
    const std::string name = "\xE5\xB1\x85\xE6\xB0\x91";
    root.Attr("chDocumentName", name);
    Seed("fuzz_template_xml", "template-utf8.xml", pxtest::ToXml(root, "UTF-8"));
    // The byte-order mark is added by hand because iconv writes none when the byte order is part
    // of the encoding's name.
    Seed("fuzz_template_xml", "template-utf16.xml", "\xFF\xFE" + Encode(pxtest::ToXml(root, "UTF-16"), "UTF-16LE"));
    // The name in the declaration and the actual bytes must agree, so the same encoding is passed
    // both to ToXml and to Encode.
    Seed("fuzz_template_xml", "template-gb2312.xml", Encode(pxtest::ToXml(root, "GB2312"), "GB2312"));
    Seed("fuzz_template_xml", "regions-bare.xml", pxtest::ToXml(pxtest::SampleRegionList(2, 1, 1), ""));
    Seed("fuzz_template_xml", "kernels.xml",
         pxtest::ToXml(XmlList("vecKernal", {XmlElement("CKernalInfo").Child(XmlList("vecCharRatio", {XmlElement("CCharRatio")}))}), ""));
}

// ---- card finding ----

// Byte patterns to start the layout and quality targets; the fuzzed-data
// layout is the targets' own.
void CardfindSeeds() {
    for (int k = 0; k < 4; ++k) {
        std::string bytes;
        for (int i = 0; i < 600; ++i) bytes += static_cast<char>((i * (k + 5) * 37 + k * 11) & 0xFF);
        Seed("fuzz_cardfind_layout", "pattern" + std::to_string(k), bytes);
        // The same pattern feeds three targets, cut to 300 and 400 bytes for these two, which
        // keeps their inputs shorter.
        Seed("fuzz_cardfind_quality", "pattern" + std::to_string(k), bytes.substr(0, 300));
        Seed("fuzz_cardfind_autocrop", "pattern" + std::to_string(k), bytes.substr(0, 400));
    }
    // One seed per action of the orientation target: the action is the
    // third byte from the end (FuzzedDataProvider takes integers there).
    for (int action = 0; action < 7; ++action) {
        std::string bytes;
        for (int i = 0; i < 400; ++i) bytes += static_cast<char>((i * 53 + action * 29) & 0xFF);
        // Reads from the end meet 2 first, then 1, then the action. Bytes appended after these
        // three would push the action out of its place.
        bytes += static_cast<char>(action);
        bytes += static_cast<char>(1);
        bytes += static_cast<char>(2);
        Seed("fuzz_cardfind_orient", "action" + std::to_string(action), bytes);
    }
}

// ---- image-processing facade ----

// Byte patterns to start from; the fuzzed-data layout is the target's own.
void CropSeeds() {
    for (int k = 0; k < 6; ++k) {
        std::string bytes;
        for (int i = 0; i < 700; ++i) bytes += static_cast<char>((i * (k + 3) * 29 + k * 17) & 0xFF);
        Seed("fuzz_crop_facade", "pattern" + std::to_string(k), bytes);
    }
    // The buffer entries paint their own cards when the chosen byte says so:
    // small seeds of both kinds.
    for (int k = 0; k < 6; ++k) {
        std::string bytes;
        for (int i = 0; i < 160; ++i) bytes += static_cast<char>((i * (k + 5) * 41 + k * 11) & 0xFF);
        // Integer reads start in these 24 bytes. Odd seeds end in 0xFF and even ones in 0x01, so
        // the choices made first fall on opposite sides of a test.
        for (int i = 0; i < 24; ++i) bytes += static_cast<char>(k % 2 ? 0xFF : 0x01);
        Seed("fuzz_crop_buffers", "seed" + std::to_string(k), bytes);
    }
    // The facade's further operations: small painted and patterned seeds.
    for (int k = 0; k < 6; ++k) {
        std::string bytes;
        for (int i = 0; i < 200; ++i) bytes += static_cast<char>((i * (k + 7) * 37 + k * 13) & 0xFF);
        for (int i = 0; i < 24; ++i) bytes += static_cast<char>(k % 2 ? 0xFF : 0x01);
        Seed("fuzz_crop_facade_ops", "seed" + std::to_string(k), bytes);
    }
    // Frame sequences: a painted card (8-, 24- and 1-bit) twice through
    // the same mode, then fuzzed pixels.
    for (int k = 0; k < 6; ++k) {
        std::string bytes;
        bytes += static_cast<char>(3);                         // steps
        // k % 3 here and k < 3 further down combine, so the six seeds cover each bit count both
        // with and without the real-time setting.
        bytes += static_cast<char>(k % 3);                     // bit count
        bytes += static_cast<char>(0xE0), bytes += static_cast<char>(0xC0);  // size
        // The painted flag follows the two size bytes. The order of these appends is the order of
        // the frame steps' header, so a new setting has to go in at the same place as in the
        // target.
        bytes += static_cast<char>(1);                         // painted
        for (int i = 0; i < 40; ++i) bytes += static_cast<char>((i * 37 + k * 11) & 0xFF);
        bytes += static_cast<char>(k < 3 ? 1 : 0);             // real time
        for (int i = 0; i < 200; ++i) bytes += static_cast<char>((i * 29 + k * 5) & 0xFF);
        Seed("fuzz_crop_frames", "card" + std::to_string(k), bytes);
    }
    // Still-image line selection: patterns of several lengths, so that the
    // line lists come out short and long.
    for (int k = 0; k < 8; ++k) {
        std::string bytes;
        // From 200 bytes for k = 0 to 3000 for k = 7, so the number of lines that can be read
        // grows with the seed.
        const int n = 200 + 400 * k;
        // An odd step repeats after 256 bytes; the term i >> 5 adds 1 every 32 bytes, so later
        // blocks are not copies of the first.
        for (int i = 0; i < n; ++i) bytes += static_cast<char>((i * (2 * k + 7) * 31 + k * 13 + (i >> 5)) & 0xFF);
        Seed("fuzz_crop_still_select", "lines" + std::to_string(k), bytes);
    }
    // Still-image side lines and crops: one seed per step kind (the byte
    // after the settings picks it), then patterns.
    for (int k = 0; k < 8; ++k) {
        std::string bytes;
        bytes += static_cast<char>(0xC0), bytes += static_cast<char>(0x80);  // size
        for (int i = 0; i < 24; ++i) bytes += static_cast<char>((i * 41 + k * 7) & 0xFF);
        // Stands at offset 26, after 2 size bytes and 24 settings. Changing the length of the
        // settings above would make another byte pick the step.
        bytes += static_cast<char>(k);
        for (int i = 0; i < 300; ++i) bytes += static_cast<char>((i * (2 * k + 5) * 23 + k * 19) & 0xFF);
        Seed("fuzz_crop_still_sides", "step" + std::to_string(k), bytes);
    }
}

// Still-image crops by type: painted cards of several sizes and types
// (the mode, type and size bytes first), then patterns.
void StillPipelineSeeds() {
    for (int k = 0; k < 8; ++k) {
        std::string bytes;
        bytes += static_cast<char>(k % 4);           // mode
        bytes += static_cast<char>(k * 3);           // type
        // The width byte runs from 0x80 to 0xF0 and the height byte from 0x60 to 0x98 as k goes
        // from 0 to 7, so both stay within a byte.
        bytes += static_cast<char>(0x80 + 16 * k);   // width
        bytes += static_cast<char>(0x60 + 8 * k);    // height
        bytes += static_cast<char>(k % 2);           // bit count
        bytes += static_cast<char>(0xC0), bytes += static_cast<char>(0x90);  // target size
        bytes += static_cast<char>(1);               // painted
        for (int i = 0; i < 300; ++i) bytes += static_cast<char>((i * (2 * k + 9) * 37 + k * 23) & 0xFF);
        Seed("fuzz_crop_still_pipelines", "card" + std::to_string(k), bytes);
    }
}

// Passport and identity-card crops: the provider reads its numbers from
// the end, so the settings (mode, target size, bit count, image size,
// painted) close each seed, last first, after a pattern for the pixels.
void PassportIDCardSeeds() {
    // Six modes with three variants each, 18 seeds. The variant number also serves as the
    // bit-count choice, and the middle variant is the one that is not painted.
    for (int mode = 0; mode < 6; ++mode)
        for (int k = 0; k < 3; ++k) {
            std::string bytes;
            for (int i = 0; i < 600; ++i) bytes += static_cast<char>((i * (2 * k + 5) * 37 + mode * 17 + (i >> 4)) & 0xFF);
            const int settings[] = {mode, 0x80, 0x60, k, 0xC8, 0x90, k != 1 ? 1 : 0};
            // Written backwards, so that the mode ends up as the last byte and is the first number
            // the provider returns.
            for (int i = 6; i >= 0; --i) bytes += static_cast<char>(settings[i]);
            Seed("fuzz_crop_passport_idcard", "mode" + std::to_string(mode) + "_" + std::to_string(k), bytes);
        }
}

// Patterns for the scanner card border: sizes, page content, background,
// attributes and scales all come from the bytes.
void ScannerBorderSeeds() {
    // No header is set apart here: the pattern itself supplies all choices, and the odd step 2 * k
    // + 7 gives each seed its own sequence.
    for (int k = 0; k < 6; ++k) {
        std::string bytes;
        for (int i = 0; i < 500; ++i) bytes += static_cast<char>((i * (2 * k + 7) * 29 + k * 53) & 0xFF);
        Seed("fuzz_cardfind_scanner", "pattern" + std::to_string(k), bytes);
    }
}

// ---- ruling lines ----

void RulingSeeds() {
    const std::string target = "fuzz_lines_ruling";
    using Input = pxfuzz::RulingInput;
    // A small form: a table of 2- and 3-pixel rules with glyph-like boxes
    // in its cells, a slanted rule and a thick bar.
    Input form;
    // Sizes above 256 are encoded with the top bit set: 400 becomes 0x8000 | 399, and Decode takes
    // 1 + value % 2048, which is 400 again.
    form.width = 400;
    form.height = 300;
    // Five horizontal rules at y = 20, 80, 140, 200 and 260, with thickness 2 and 3 in turn.
    for (int k = 0; k <= 4; ++k) form.rules.push_back({20, 20 + 60 * k, 380, 20 + 60 * k, 2 + k % 2});
    // Four vertical rules at x = 20, 140, 260 and 380, from the first horizontal rule to the last,
    // so the table is closed on all sides.
    for (int k = 0; k <= 3; ++k) form.rules.push_back({20 + 120 * k, 20, 20 + 120 * k, 260, 2});
    form.rules.push_back({30, 290, 370, 270, 2});
    form.boxes.push_back({300, 5, 90, 12});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 9; ++c) {
            // Each glyph is an upright stroke of 3 x 22 and a bar of 14 x 3 from the same corner.
            // The extra 15 pixels after every third one step over a vertical rule: glyph 2 ends at
            // 114, glyph 3 starts at 150, and the rule stands at 140.
            form.boxes.push_back({30 + 35 * c + (c / 3) * 15, 35 + 60 * r, 3, 22});
            form.boxes.push_back({30 + 35 * c + (c / 3) * 15, 35 + 60 * r, 14, 3});
        }
    // Dots scattered by two remainders, all inside the 400 x 300 picture. They come last in the
    // encoding and fill whatever remains of the input.
    for (int k = 0; k < 40; ++k) form.dots.push_back({(k * 37) % 400, (k * 53) % 300});
    Seed(target, "form-1bit", form.Encode());
    // The variants below are copies of the form that change only their own settings, so a
    // difference in behaviour comes from the setting and not from the drawing.
    Input gray = form;
    gray.bitsCode = 1;
    gray.ink = 60;
    Seed(target, "form-gray", gray.Encode());
    Input colour = form;
    colour.bitsCode = 2;
    colour.ink = 20;
    // Mode 1 makes Decode take the default parameters by itself; none are written into the seed.
    colour.paramsMode = 1;
    Seed(target, "form-colour-defaults", colour.Encode());
    Input part = form;
    // rect and params are encoded only in these modes: rectMode 1 writes the four edges and
    // paramsMode 2 the eight parameters. Setting the fields without the modes would have no effect
    // on the seed.
    part.rectMode = 1;
    part.rect = tagRECT{15, 10, 250, 200};
    part.paramsMode = 2;
    part.params = FrameDetectParams();
    part.params.nShortChainFilter = 1;
    Seed(target, "form-rect-params", part.Encode());
    Input reversed = form;
    // Decode builds the rectangle from the size: here right and bottom come first, {399, 299, 0,
    // 0}. Mode 3 below gives {0, 0, 400, 300}, one past the last pixel.
    reversed.rectMode = 2;
    Seed(target, "form-reversed", reversed.Encode());
    Input beyond = form;
    beyond.rectMode = 3;
    Seed(target, "form-beyond", beyond.Encode());
    Input other = form;
    // Code 4 stands for 32 bits, a depth that CheckLoadedImage does not accept for loaded images
    // but that a caller can still pass.
    other.bitsCode = 4;
    Seed(target, "form-32bit", other.Encode());
    // Each detector on its own.
    for (int runs : {1, 2, 3}) {
        // Based on part, so the detector that runs alone also gets the read rectangle and
        // parameters.
        Input alone = part;
        alone.runs = runs;
        Seed(target, "form-runs" + std::to_string(runs), alone.Encode());
    }
    Input tall;
    tall.width = 64;
    // 2048 is the largest side that Decode can produce: 1 + 2047.
    tall.height = 2048;
    // Five short rules at y = 100, 497, 894, 1291 and 1688, spaced so that they fall into
    // different parts of the tall picture.
    for (int y = 100; y < 2048; y += 397) tall.rules.push_back({2, y, 60, y, 2});
    Seed(target, "tall-bands", tall.Encode());
    // The rules of a form page at 150 dpi.
    Input page;
    page.width = 1240;
    page.height = 1754;
    const pxtest::RuledForm drawn = pxtest::RuledForm::Page(page.width, page.height);
    // The rules are taken from the fixture's page and stored as whole pixels, since the encoding
    // has 16 bits for each coordinate and no fractions.
    for (const pxtest::DrawnRule& r : drawn.Rules())
        page.rules.push_back({static_cast<int>(r.x0), static_cast<int>(r.y0), static_cast<int>(r.x1),
                              static_cast<int>(r.y1), r.thickness});
    Seed(target, "page-rules", page.Encode());
    // The frame detector reads its controls from the last four bytes: a last
    // dot off the image picks erase type 3 with quality 0.75 and length 80,
    // or type 1.
    for (int type : {3, 1}) {
        // A fresh copy for each type, so that only one control dot is appended and it stays the
        // last four bytes of the seed.
        Input frame = form;
        const uint32_t y = 80;
        // Starts at 38400, far beyond the width of 400, so the dot is not drawn. With y = 80 the
        // four bytes read as 5281280, which leaves 4 on division by 7: type 3 matches at once, and
        // type 1, which needs 2, at x = 38405.
        uint32_t x = 150u << 8;
        while (((x | (y << 16)) % 7) != static_cast<uint32_t>(type + 1)) ++x;
        frame.dots.push_back({static_cast<int>(x), static_cast<int>(y)});
        Seed(target, type == 3 ? "form-frame-erase3" : "form-frame-erase1", frame.Encode());
    }
}

// Edge-detector frames: the fuzzed-data layout is the target's own; a few
// byte patterns give it a start.
void LinesVideoSeeds() {
    for (int k = 0; k < 4; ++k) {
        std::string bytes;
        for (int i = 0; i < 300; ++i) bytes += static_cast<char>((i * (k + 5) * 37 + k * 11) & 0xFF);
        Seed("fuzz_lines_video", "pattern" + std::to_string(k), bytes);
    }
}

// The four kinds of template file, and byte strings for the text and step
// targets (which spell their inputs from the bytes).
void TemplateFileSeeds() {
    using pxtest::XmlElement;
    using pxtest::XmlList;
    // One processing step shared by the list file, the template file and the card inside it.
    const XmlElement step = XmlElement("CProcessImage").Attr("processType", 13).Attr("nEnable", "3")
                                .Child(XmlElement("CInvertImage").Child(pxtest::XmlRect(0, 0, 5000, 5000)));
    Seed("fuzz_template_files", "list.xml", pxtest::ToXml(pxtest::XmlTemplateListFile({step}, {"2.xml", "13.xml"})));
    // Collects one of each list a card template can hold, regions, derived units, output fields,
    // merge units and sub templates, so that one seed leads the reader through all of them.
    XmlElement t = pxtest::XmlCardTemplate(2, "Card", "Card-en", "1", 1);
    t.Child(XmlList("vecProcessImage", {step}));
    t.Child(XmlList("vecRegion", {pxtest::XmlTemplateRegion(1, 1, "2"), pxtest::XmlTemplateRegion(2, 1, "1")}));
    t.Child(XmlList("vecDeriveUnit", {XmlElement("CDeriveUnit").Attr("nIndex", 3).Attr("nType", 2).Attr("nSrcRecogUnitIndex", 1)
                                          .Attr("nStartCharIndex", -1).Attr("nEndCharIndex", -1)
                                          .Child(XmlList("vecFlagFind", {XmlElement("CFlagFind").Attr("nFindType", 1).Attr("strFlag", "\\D")
                                                                             .Attr("bStart", 1).Attr("nStartIndex", 0).Attr("nNum", 2)
                                                                             .Attr("nPosType", 0).Attr("nIndexPlus", 0)}))}));
    t.Child(XmlList("vecOutPutResult", {pxtest::XmlOutputField(1, "name", 0), pxtest::XmlOutputField(2, "date", 4)}));
    t.Child(XmlList("vecMergeUnit", {XmlElement("CMergeUnit").Attr("nOperateType", 17).Attr("nSrcUnitIndex", 2)}));
    // The sub template repeats region 2 and output field 2 of its parent with other values and
    // adds a region 9 that the parent lacks, so both overriding and adding occur.
    XmlElement sub = pxtest::XmlSubTemplate(2, "Sub", "Sub-en", "0");
    sub.Child(XmlList("vecRegion", {pxtest::XmlTemplateRegion(2, 3, "0"), pxtest::XmlTemplateRegion(9, 1, "5")}));
    sub.Child(XmlList("vecOutPutResult", {pxtest::XmlOutputField(2, "DATE", 5)}));
    t.Child(XmlList("vecSubTemplate", {sub, pxtest::XmlSubTemplate(5, "", "Five", nullptr)}));
    Seed("fuzz_template_files", "template.xml", pxtest::ToXml(pxtest::XmlTemplateFile({step}, {t, pxtest::XmlCardTemplate(3, "b", "b", nullptr, 0)})));
    Seed("fuzz_template_files", "cardinfo.xml", pxtest::ToXml(pxtest::XmlCardInfoFile({{"c", "e", "1", 2, 156, 1}})));
    Seed("fuzz_template_files", "regioninfo.xml", pxtest::ToXml(pxtest::XmlRegionInfoFile({{"c", "China", 156}})));
    std::string bytes;
    for (int i = 0; i < 600; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xFF);
    Seed("fuzz_template_text", "mixed.bin", bytes);
    // All zeros: every length and pick reads as its lowest value.
    Seed("fuzz_template_text", "zeros.bin", std::string(200, '\0'));
    for (int kind = 0; kind < 11; ++kind) {
        std::string b = bytes;
        // The last byte is the first one an integral read returns, so it selects the step while
        // the rest of the pattern stays the same for all kinds.
        b[b.size() - 1] = static_cast<char>(kind);
        Seed("fuzz_template_steps", "step" + std::to_string(kind) + ".bin", b);
    }
}

// Byte strings that pick each geometry, automatic and perspective step in
// turn (the first byte chooses the step) with answers that find something.
void AutoStepSeeds() {
    for (int kind = 0; kind < 18; ++kind) {
        std::string b(400, '\0');
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 53 + 7 + kind) & 0xFF);
        // Overwrites the last byte of the pattern, because the provider's integral reads begin
        // there; the comment's first byte is the first one read.
        b[b.size() - 1] = static_cast<char>(kind);
        Seed("fuzz_template_autosteps", "step" + std::to_string(kind) + ".bin", b);
    }
}


// MRZ, identity-number, date and name targets: their inputs are read with
// FuzzedDataProvider's integral reads, which take bytes from the end, so a
// seed is written in reading order and reversed.
class ProviderBytes {
public:
    // Bytes are queued in the order the target asks for them; Bytes() turns the whole queue round
    // at the end.
    void Byte(int v) { m_order.push_back(static_cast<char>(v & 0xFF)); }
    // High byte first, since the provider shifts what it has already read upwards. U16(100) queues
    // 0 and 100, which reads back as 100.
    void U16(int v) {
        Byte(v >> 8);
        Byte(v);
    }
    // A pick of CharLineFuzzInput.h's alphabet.
    void Code(char c) {
        // Must stay equal to the table in FuzzCode, as only positions are written. It has 50
        // characters, so each pick stays below 0xF0, where FuzzCode would switch to raw 16-bit
        // codes.
        static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<<<<()-. ,OI17";
        const char* at = std::strchr(kAlphabet, c);
        // A character that is not in the table becomes pick 0, the digit '0'; the text keeps its
        // length.
        Byte(at ? static_cast<int>(at - kAlphabet) : 0);
    }
    void Text(const std::string& text) {
        // The length takes one byte, which fits a target whose limit is at most 255; for a larger
        // limit the provider would take two bytes, and everything after it would shift.
        Byte(static_cast<int>(text.size()));
        for (char c : text) Code(c);
    }
    // Even boxes, two candidates: the character and a blank.
    void Line(const std::string& text) {
        Byte(static_cast<int>(text.size()));
        for (char c : text) {
            // FuzzChar reads 6 as a box of 4 + 6 = 10 by 20 pixels, 7 as a gap of -3 + 7 = 4, 10
            // as the top, and 1 as 1 + 1 = 2 candidates. The first box spans x from 4 to 14 and
            // the next from 18 to 28.
            Byte(6);
            Byte(7);
            Byte(10);
            Byte(1);
            Code(c);
            U16(100);
            Code(' ');
            U16(400);
        }
    }
    // Reversed as a whole, so the first byte queued becomes the last of the seed and is read
    // first.
    std::string Bytes() const { return std::string(m_order.rbegin(), m_order.rend()); }

private:
    std::string m_order;
};

// The engine's MRZ checks: a passport text checked as kind 13 with its
// stated length, and a frame of two zone lines for each signal.
void EngineMrzSeeds() {
    const std::string td3 = pxtest::Td3Line1() + pxtest::Td3Line2();
    const std::string td1 = pxtest::Td1Lines() + std::string(30, '<');
    const struct {
        const char* name;
        int mainIndex, lengthIndex;
        std::string text, line;
    } texts[] = {{"td3", 4, 2, td3, pxtest::Td3Line2()}, {"td1", 13, 3, td1, pxtest::VisaLine2()}};
    // Both cases share one layout: the picks, then the whole text, then a single line with boxes.
    for (const auto& t : texts) {
        ProviderBytes b;
        b.Byte(t.mainIndex);
        b.Byte(1);
        b.Byte(3);
        b.Byte(1);
        b.Byte(t.lengthIndex);
        b.Text(t.text);
        b.Line(t.line);
        Seed("fuzz_engine_mrz_text", t.name, b.Bytes());
    }
    // 201 x 49 pixels; the target repeats the pixel bytes, so 20 rows with
    // one row of 44 blobs (3 x 9 every 4 pixels) make two zone lines.
    const int width = 201, patternRows = 20;
    // One seed for each signal: 0 gives a box, 1 a gray image and 2 rows of three channels.
    for (int which = 0; which < 3; ++which) {
        std::string bytes;
        bytes += static_cast<char>(which);
        bytes += static_cast<char>(50);
        bytes += static_cast<char>(24);
        bytes += static_cast<char>(0);
        bytes += static_cast<char>(1);
        bytes += std::string(16, '\0');
        // Only the rows variant has three bytes per pixel; each pixel's value is written once for
        // each channel, so the picture stays gray.
        const int channels = which == 2 ? 3 : 1;
        for (int y = 0; y < patternRows; ++y)
            for (int x = 0; x < width; ++x) {
                // 44 blobs of 3 pixels at a step of 4, from x = 12 to 186, on rows 10 to 18.
                // Repeated every 20 rows, the band appears again at 30 to 38; a third one would
                // start at 50, below the 49 rows.
                const bool blob = x >= 12 && x < 12 + 44 * 4 && (x - 12) % 4 < 3 && y >= 10 && y < 19;
                bytes += std::string(static_cast<size_t>(channels), static_cast<char>(blob ? 20 : 230));
            }
        Seed("fuzz_engine_mrz_signals", which == 0 ? "box" : (which == 1 ? "gray" : "rows"), bytes);
    }
}

void PostprocSeeds() {
    const std::string td3 = pxtest::Td3Line2();
    const std::string td1 = pxtest::Td1Lines();
    const std::string visa = pxtest::VisaLine2();
    const std::string hk = pxtest::PermitLine(1, "CA1234560<871231023456789012<<<");
    const std::string tw = pxtest::PermitLine(2, "CTT87654321<<<2203150<<1985070");
    // Each text is paired with the permit kind that its first byte carries: 0 for passports, cards
    // and visas, 1 and 2 for the two permits.
    const std::pair<std::string, std::pair<int, std::string>> texts[] = {
        {"td3", {0, td3}}, {"td1", {0, td1}}, {"visa", {0, visa}}, {"hk1", {1, hk}}, {"taiwan", {2, tw}}};
    for (const auto& t : texts) {
        ProviderBytes b;
        b.Byte(t.second.first);
        // The text is written twice, for the two texts the target reads one after the other.
        b.Text(t.second.second);
        b.Text(t.second.second);
        Seed("fuzz_mrz_text", t.first, b.Bytes());
    }
    std::string bad = td3;
    // Changes a digit inside the birth date, positions 13 to 18 of a TD3 second line. The check
    // digit at position 19 covers that field, so the line serves as a failed check.
    bad[17] = '7';
    const std::pair<int, std::pair<std::string, std::string>> lines[] = {
        {0, {pxtest::Td3Line1(), td3}}, {0, {pxtest::Td3Line1("P<", "D<<", "ABCDE<<FGHI<JKL<<<X"), bad}},
        {1, {pxtest::Td3Line1("V<").substr(0, 38), visa + "12"}}, {2, {"", pxtest::SpoilDigit(td3, 43)}},
        {3, {"", td1}}, {4, {"", bad}}, {5, {pxtest::Td3Line1(), td3}}};
    int k = 0;
    for (const auto& l : lines) {
        // Kind, a zero, two lines with boxes, three country letters and a final 3. An empty first
        // line is still written as a count of 0, so the second one stays in its place.
        ProviderBytes b;
        b.Byte(l.first);
        b.Byte(0);
        b.Line(l.second.first);
        b.Line(l.second.second);
        for (char c : std::string("UTO")) b.Code(c);
        b.Byte(3);
        Seed("fuzz_mrz_lines", "line" + std::to_string(k++), b.Bytes());
    }
    // The first number is an 18-digit one with a stray 7 in front, as a line with one character
    // too many would read. The others are well-formed numbers of different kinds and a date range.
    const std::pair<int, std::string> numbers[] = {{0, "7440304198503124575"}, {0, "320102198808111232"},
                                                   {1, "A123456(3)"}, {1, "XAB987654(3)"},
                                                   {2, "20120506-20280506"}, {3, "320102198808111232"}};
    k = 0;
    for (const auto& n : numbers) {
        ProviderBytes b;
        b.Byte(n.first);
        b.Byte(1);
        b.Line(n.second);
        b.Byte(1);
        Seed("fuzz_idnumber_lines", "number" + std::to_string(k++), b.Bytes());
    }
    // Input format, output format and text are meant to go together, such as DDMMYY with "060525".
    // The last case leaves the input format empty.
    const struct {
        int type;
        const char* in;
        const char* out;
        const char* text;
    } dates[] = {{1, "YYYYMMDD", "YYYY-MM-DD", "20120506"}, {0, "DDMMYY", "YYYY-MM-DD", "060525"},
                 {1, "DD MMM YYYY", "YYYY-MMM-DD", "06 MAY 2012"}, {5, "YYYY", "YYYY-MM-DD", "2012"},
                 {4, "", "YYYY-MM-DD", "06051990"}};
    k = 0;
    for (const auto& d : dates) {
        ProviderBytes b;
        b.Byte(d.type);
        for (const char* format : {d.in, d.out}) {
            // Each format is a count followed by one pick per character: Y is 0, M is 3, D is 6, a
            // hyphen is 9 and a blank, or anything else, is 12. "YYYY-MM" becomes 7, 0, 0, 0, 0,
            // 9, 3, 3.
            b.Byte(static_cast<int>(std::strlen(format)));
            for (const char* c = format; *c; ++c) b.Byte(*c == 'Y' ? 0 : *c == 'M' ? 3 : *c == 'D' ? 6 : *c == '-' ? 9 : 12);
        }
        b.Text(d.text);
        // True only for the fourth case, the year on its own. The counter is raised in the next
        // line, so the test has to come before it.
        b.Byte(k == 3);
        Seed("fuzz_date_format", "date" + std::to_string(k++), b.Bytes());
    }
    const std::pair<int, std::string> names[] = {{0, "MNPF1"}, {1, "45851601"}, {2, "ZHANG, SAN FENG"}};
    k = 0;
    for (const auto& n : names) {
        ProviderBytes b;
        b.Byte(n.first);
        b.Byte(0);
        b.Byte(static_cast<int>(n.second.size()));
        // Letters are written as their distance from A. Digits get 0x80 plus their place in a list
        // turned by two, so '8' is 0x80 and '4' is 0x86; a comma is 0xE0 and a blank 0xE1.
        for (char c : n.second) {
            if (c >= 'A' && c <= 'P') b.Byte(c - 'A');
            else if (c >= '0' && c <= '9') b.Byte(0x80 + (c - '0' + 2) % 10);
            else if (c == ' ') b.Byte(0xE1);
            else if (c == ',') b.Byte(0xE0);
            else b.Byte(c - 'A');
        }
        Seed("fuzz_name_codes", "name" + std::to_string(k++), b.Bytes());
    }
}

// Cards for the post-processing driver (fuzz_postproc_driver reads, in
// order: kind, set, language, fields, units with their lines, derived
// fields) and texts for its checks.
struct SeedField {
    // One output field of a card. DriverCard writes these four numbers with a fixed 30 between
    // flags and format.
    int index, type, flags, format;
};
struct SeedUnit {
    int index;
    std::string line;
};

std::string DriverCard(int kind, const std::vector<SeedField>& fields, const std::vector<SeedUnit>& units,
                       const std::vector<std::vector<int>>& derived = {}) {
    // Writes each list behind its own count, so a card with no derived fields ends in a single 0.
    // The two zeros after the kind are the set and the language.
    ProviderBytes b;
    b.Byte(kind);
    b.Byte(0);
    b.Byte(0);
    b.Byte(static_cast<int>(fields.size()));
    for (const SeedField& f : fields) {
        b.Byte(f.index);
        b.Byte(f.type);
        b.Byte(f.flags);
        b.Byte(30);
        b.Byte(f.format);
    }
    b.Byte(static_cast<int>(units.size()));
    for (const SeedUnit& u : units) {
        // The unit's index is followed by two zero settings and then by its line of boxed
        // characters.
        b.Byte(u.index);
        b.Byte(0);
        b.Byte(0);
        b.Line(u.line);
    }
    b.Byte(static_cast<int>(derived.size()));
    // Each derived field is a plain run of numbers without a length of its own, so every row has
    // to hold exactly the values the target reads.
    for (const auto& d : derived)
        for (int v : d) b.Byte(v);
    return b.Bytes();
}

void PostprocDriverSeeds() {
    const std::string td3 = pxtest::Td3Line2();
    std::string bad = td3;
    bad[17] = '7';
    const std::string td1 = pxtest::Td1Lines();
    // Kind picks: 5 is 13 (passports), 3 is 11.
    Seed("fuzz_postproc_driver", "passport",
         DriverCard(5, {{0, 8, 3, 0}, {1, 9, 3, 0}}, {{0, pxtest::Td3Line1()}, {1, bad}}));
    // The same passport kind with other field types and the second line left intact, so the path
    // where the checks agree is covered beside the changed line above.
    Seed("fuzz_postproc_driver", "travel",
         DriverCard(5, {{0, 42, 3, 0}, {1, 43, 3, 0}}, {{0, pxtest::Td3Line1()}, {1, td3}}));
    Seed("fuzz_postproc_driver", "visa",
         DriverCard(4, {{0, 25, 1, 0}, {1, 26, 1, 0}},
                    {{0, pxtest::Td3Line1("V<").substr(0, 38)}, {1, pxtest::VisaLine2() + "12"}}));
    // The TD1 text is one string; its first 30 characters, one zone line, go to the first unit and
    // the rest to the second.
    Seed("fuzz_postproc_driver", "td1",
         DriverCard(3, {{0, 32, 1, 0}, {1, 33, 1, 0}}, {{0, td1.substr(0, 30)}, {1, td1.substr(30)}}));
    // Identity number, date to format, sex, authority, and a letter-coded
    // name derived from field 4 (index, source, type, first, last).
    Seed("fuzz_postproc_driver", "idcard",
         DriverCard(0, {{0, 7, 1, 0}, {1, 4, 4, 1}, {2, 1, 0, 0}, {3, 24, 0, 0}, {4, 20, 0, 0}, {5, 20, 0, 0}},
                    {{0, "440304198503124575"}, {1, "20120506"}, {2, "M"}, {3, "AB CD"}, {4, "MNPF"}},
                    {{5, 4, 1, 1, 4}}));
    // The last two are identity numbers of 18 and of 15 digits, the two lengths in which such
    // numbers occur.
    const std::string texts[] = {td3, pxtest::VisaLine2(), td1, "440304198503124575", "110105491231002"};
    int k = 0;
    for (const std::string& t : texts) {
        ProviderBytes b;
        b.Text(t);
        Seed("fuzz_postproc_checks", "text" + std::to_string(k++), b.Bytes());
    }
}

// ---- name fields and word lists ----

// UTF-16LE with a byte-order mark, every line ended by CR LF.
std::string Utf16Lines(const std::vector<std::wstring>& lines) {
    // The length is given to the constructor, so the two mark bytes are taken exactly as they
    // stand.
    std::string out("\xFF\xFE", 2);
    auto unit = [&](unsigned u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (const std::wstring& line : lines) {
        // Units are cut to 16 bits and no surrogate pairs are made, so the word lists may only use
        // characters up to U+FFFF.
        for (wchar_t c : line) unit(static_cast<unsigned>(c) & 0xFFFF);
        unit('\r');
        unit('\n');
    }
    return out;
}

void NameFieldSeeds() {
    // Characters by their place in fuzz_name_fields' list: 王 0, 李 1, 张 2,
    // 族 12, 苗 14, A 19, B 20, 1 25, 2 26.
    const struct {
        const char* name;
        int kind;
        std::vector<int> chars;
    } lines[] = {{"name", 0, {2, 0, 1}}, {"nameex", 1, {0, 1}}, {"class", 2, {19, 25, 20, 26}},
                 {"licence", 3, {2, 0, 1}}, {"nation", 4, {14, 12}}};
    // Every line is a single unit whose characters all have the same box; only the choice of
    // characters and the kind change between seeds.
    for (const auto& l : lines) {
        ProviderBytes b;
        b.Byte(l.kind);
        b.Byte(1);  // one unit
        b.Byte(static_cast<int>(l.chars.size()));
        for (int c : l.chars) {
            // The added amounts undo the lower end of the target's ranges: a width range that
            // starts at -2 turns the byte 22 back into 20. The gap, top and height below follow
            // the same scheme.
            b.Byte(20 + 2);  // width 20
            b.Byte(4 + 10);  // gap 4
            b.Byte(10 + 5);  // top 10
            b.Byte(30 + 2);  // height 30
            b.Byte(2);       // two candidates
            b.Byte(c);
            b.Byte(0);
            b.U16(100);
            b.Byte(31);  // '.'
            b.Byte(0);
            b.U16(400);
        }
        b.Byte(1);  // located
        b.Byte(1);  // at least one character
        b.Byte(1);  // choose the line
        Seed("fuzz_name_fields", l.name, b.Bytes());
    }
    // The lists hold irregular entries beside good ones: empty lines at the end, a comment line, a
    // country code of five letters and an entry with two parts instead of three.
    const struct {
        const char* name;
        int kind;
        std::vector<std::wstring> lines;
    } lists[] = {{"authority", 0, {L"广州市公安局", L"广州市公安局天河分局", L""}},
                 {"its", 1, {L"天河分局", L"广州市公安局"}},
                 {"places", 2, {L"/ comment", L"广东 广州/省会", L"湖南长沙"}},
                 {"models", 3, {L"解放牌CA1091", L"东风牌", L""}},
                 {"countries", 4, {L"CHN|CHINA|中国", L"ABCDE|X|Y", L"FRA|FRANCE|法国", L"DEU|德国"}}};
    for (const auto& l : lists) {
        // The kind is the first byte of the seed, and the final 3 is the last, with the word list
        // between them.
        std::string bytes(1, static_cast<char>(l.kind));
        bytes += "CHN";
        bytes += Utf16Lines(l.lines);
        bytes.push_back(3);  // the code is the first three bytes
        Seed("fuzz_wordlists", l.name, bytes);
    }
}

// ---- addresses and vehicle fields ----

void AddressSeeds() {
    // Names carry marks at their end or start, and the last entry is a mark without a name, so
    // that the reader also meets an empty entry.
    const std::vector<std::wstring> prov = {L"广东省:", L"深圳市", L"南山区\\", L"粤海+", L":湖南省", L"长沙市",
                                            L"$粤", L"#广东", L"$"};
    for (int kind = 0; kind < 3; ++kind) {
        // Kind 0 gets the list above, kind 1 a file of pairs joined by a hyphen, and kind 2
        // Japanese place names with the same marks.
        std::string bytes(1, static_cast<char>(kind));
        bytes += kind == 1 ? Utf16Lines({L"深川-深圳", L"A-B"}) : kind == 2 ? Utf16Lines({L"東京都:", L"新宿区", L"西新宿\\"})
                                                                          : Utf16Lines(prov);
        Seed("fuzz_address_dicts", "dict" + std::to_string(kind), bytes);
    }
    for (int loaded = 0; loaded < 2; ++loaded) {
        ProviderBytes b;
        b.Byte(loaded);
        b.U16(17);  // capacity 13
        b.Byte(9);
        // Nine picks, which must agree with the count written just before them.
        for (int pick : {4, 5, 0, 6, 7, 1, 8, 9, 2}) b.Byte(pick);
        Seed("fuzz_split_address", loaded ? "tree" : "patterns", b.Bytes());
    }
    // The second vehicle number has 18 characters, a 17-character number behind an extra A. The
    // second date has a blank in place of a digit, as after a character that was not read.
    const std::pair<int, std::string> lines[] = {
        {0, "LSVAM4187C2184847"}, {0, "A1M8GDM9AXKP042788"}, {1, "2016-03-12"}, {1, "20 6-03-12"}, {2, "BA12345"}};
    int k = 0;
    for (const auto& l : lines) {
        ProviderBytes b;
        b.Byte(l.first);
        b.Byte(0);
        b.Line(l.second);
        b.Byte(0);
        Seed("fuzz_vehicle_lines", "line" + std::to_string(k++), b.Bytes());
    }
}

// ---- kernel bridge and rotation step ----

void RecogSeeds() {
    // Bytes the targets read as choices: a digit pattern over a read 'O'
    // with '0' further down, and a hyphen between Latin letters.
    Seed("fuzz_recog_pattern", "digits", std::string("\x01\x06\x01\x01\x01\x03\x00\x05", 8));
    // The length is passed because the bytes include zeros; without it the string would end at the
    // first one, which here is the very first byte.
    Seed("fuzz_recog_pattern", "hyphen", std::string("\x00\x04\x03\x06\x04\x02\x09\x00\x04\x01", 10));
    Seed("fuzz_rotate_step", "upright", std::string("\x01\x01\x00\x02\x50\x40\x00\x00\x03", 9));
    Seed("fuzz_rotate_step", "binary", std::string("\x02\x00\x01\x00\x60\x30\x10\x05\x02", 9));
}

// ---- character location and line removal ----

void LocateSeeds() {
    // Recognition records in template units over the rendered line.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vecRecogInfo><CRecogInfo ";
    // Closes what the head opens. The head stops inside the CRecogInfo tag, so each seed has to
    // supply attributes, or none, and then the closing bracket.
    const std::string tail = "</CLocateInfo></CRecogInfo></vecRecogInfo>\n";
    Seed("fuzz_locate_char", "components.xml",
         head + "bDetectLine=\"1\" bConfirmParams=\"1\" bIgnorePoint=\"1\" nMaxPointWidth=\"60\" nMaxPointHeight=\"800\">"
                "<CLocateInfo nMinElementNum=\"10\" nMaxElementNum=\"30\" nMinWidth=\"50\" nMaxWidth=\"900\" "
                "nMinHeight=\"1000\" nMaxHeight=\"9000\" nMaxSpace=\"600\" nMinWHRatio=\"10\" nMaxWHRatio=\"200\" "
                "bPostProcess=\"1\" bRemoveLineNoise=\"1\" bAngleCorrection=\"1\" bInpaintLine=\"1\" nSmooth=\"1\">"
                "<vecCLocateMethod><CLocateMethod nLocateMethod=\"1\"/><CLocateMethod nLocateMethod=\"4\"/>"
                "</vecCLocateMethod>" + tail);
    // Starts with the closing bracket straight away, so CRecogInfo has no attributes and its
    // readers fall back on their defaults. The minimum space is negative, which allows
    // neighbouring boxes to overlap.
    Seed("fuzz_locate_char", "projection.xml",
         head + "><CLocateInfo nNumType=\"1\" nMinElementNum=\"20\" nMaxElementNum=\"25\" nMinWidth=\"100\" "
                "nMaxWidth=\"500\" nMinHeight=\"2000\" nMaxHeight=\"8000\" nMinSpace=\"-10\" nMaxSpace=\"300\" "
                "nMinWHRatio=\"20\" nMaxWHRatio=\"150\" bWidth=\"1\" bHeight=\"1\" bSpace=\"1\" bSplit=\"1\" "
                "nSplitWHRatio=\"80\" bPostProcess=\"1\" bEraseStart=\"0\" nSmooth=\"2\">"
                "<vecCLocateMethod><CLocateMethod nLocateMethod=\"2\"/><CLocateMethod nLocateMethod=\"1\"/>"
                "</vecCLocateMethod>" + tail);
    // Sizes, mode, dot flag, radius, threshold, then grey pixels (ranges
    // taken modulo by the provider): a
    // character-like block and a rule through a small image.
    for (int mode : {1, 2}) {
        std::string bytes;
        const int w = 64, h = 24;
        // Sizes are stored less one, so that a byte of 0 still means one pixel: 63 and 23 stand
        // for 64 x 24.
        bytes += static_cast<char>(w - 1);
        bytes += static_cast<char>(h - 1);
        bytes += static_cast<char>(mode);
        bytes += static_cast<char>(1);
        bytes += static_cast<char>(5);
        bytes += static_cast<char>(128);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Blocks 4 pixels wide and 14 high every 12 pixels, and a rule across row 20. The
                // sixth block starts at x = 62, so the right edge cuts it to two pixels.
                const bool ink = (y >= 4 && y < 18 && x % 12 >= 2 && x % 12 < 6) || y == 20;
                bytes += static_cast<char>(ink ? 20 : 230);
            }
        // The provider reads integers from the end.
        Seed("fuzz_inpaint", "mode" + std::to_string(mode), std::string(bytes.rbegin(), bytes.rend()));
    }
}

// ---- engine: the recognition road ----

// A frame recognised as kind 1015, then results to query; the kind
// setters, one step each.
void RoadSeeds() {
    // Four bytes, low byte first. The value is made unsigned before it is shifted, so negative
    // numbers give their plain bit pattern.
    auto le = [](int32_t v) {
        std::string b(4, '\0');
        for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return b;
    };
    // The braces make a list of two characters. std::string{3, 1} further down is likewise two
    // bytes, 3 and 1, where round brackets would mean three copies of the byte 1.
    auto le16 = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
    std::string frame = std::string{static_cast<char>(12), static_cast<char>(8)} + le16(2) + le16(10) + le16(-3) +
                        le16(7) + std::string{1, 1} + le(1) + std::string{1};
    // An NV21 picture of 12 x 8 needs 12 * 8 * 3 / 2 = 144 bytes; one more is written for the byte
    // that follows the picture.
    for (int i = 0; i < 12 * 8 * 3 / 2 + 1; ++i) frame += static_cast<char>(i * 7);
    std::string results = std::string{3, 1} + le(1) + le(20) + le(300) + le(60) + std::string{1, 4, 2} + le(0) +
                          le(0) + le(40) + le(30) + std::string{1, 3} + le(0) + le(0) + le(9) + le(9);
    Seed("fuzz_road_nv21_results", "frame-fields", frame + results + std::string(64, '\x05'));
    // Edges outside the frame and in the wrong order: -100 and -9 are negative, and the last edge
    // lies below the second.
    Seed("fuzz_road_nv21_results", "outside-rect", std::string{4, 4} + le16(-100) + le16(100) + le16(90) + le16(-9) +
                                                         std::string(40, '\x02'));
    // Most steps have 9 bytes: an operation, a 32-bit value and four more bytes. The step with 31
    // carries two further 32-bit values, so it is 17 bytes long.
    std::string kinds;
    kinds += std::string{0} + le(1015) + std::string{1, 1, 1, 0};
    kinds += std::string{1} + le(31) + std::string{2, 3, 1, 0} + le(0) + le(0);
    // The smallest 32-bit number, whose negation does not fit the type, as a kind or option value.
    kinds += std::string{3} + le(INT32_MIN) + std::string{0, 0, 0, 0};
    kinds += std::string{5} + le(0x3) + std::string{0, 0, 0, 0};
    kinds += std::string{7} + le(0) + std::string{0, 0, 0, 0};
    kinds += std::string{8} + le(5) + std::string{0, 0, 0, 0};
    Seed("fuzz_road_kinds", "setters", kinds);
}

// ---- engine: classifier files and the configuration file ----

void EngineSeeds() {
    using pxtest::XmlElement;
    // Three filters that decide in different ways, by size, by recognised text and by a model, are
    // built once and then combined into several classifier files.
    XmlElement size = pxtest::XmlClassifierFilter(1, 1, 500);
    size.Child(XmlElement("SizeInfoList").Child(XmlElement("SizeInfo").Attr("Type", 1).Attr("Width", 3370).Attr("Height", 2125)));
    XmlElement text = pxtest::XmlClassifierFilter(2, 2, 0);
    text.Child(XmlElement("RecogInfo").Attr("MainID", 3000).Attr("SubID", 1).Child(XmlElement("ValidFieldIndex").Text("1")));
    text.Child(XmlElement("ClassInfoList").Child(XmlElement("ClassInfo").Attr("Type", 5).Child(XmlElement("TextLine").Text("P<"))));
    XmlElement ml = pxtest::XmlClassifierFilter(3, 3, 0);
    ml.Child(pxtest::XmlSvmList({7, 101}, "models.txt"));
    XmlElement t = pxtest::XmlClassTemplate(1030, 1, "kind", false, true, 1);
    // The filter entry names text type 5 with "P<", the same pair as the text filter above, so a
    // page that starts with "P<" can satisfy both.
    XmlElement info = pxtest::XmlFilterInfo(2, 2);
    info.Child(XmlElement("ClassInfo").Attr("Type", 5).Child(XmlElement("TextInfo").Child(XmlElement("TextLine").Text("P<"))));
    t.Child(XmlElement("FilterInfoList").Child(info).Child(pxtest::XmlFilterInfo(3, 3, 7)));
    // A second template beside the first, with its two switches set the other way round.
    XmlElement off = pxtest::XmlClassTemplate(2000, 5, "off", true, false, 2);
    // First byte: template set 1 + b % 8, MRZ classifier when bit 7 is set.
    Seed("fuzz_engine_classifier", "general", std::string("\x00") +
         pxtest::ToXml(pxtest::XmlClassifierFile(0, 2, {size, text}, true, {t, off})));
    // 0x82 has bit 7 set for the MRZ classifier, and 130 % 8 = 2 gives template set 3.
    Seed("fuzz_engine_classifier", "mrz-model", std::string("\x82") +
         pxtest::ToXml(pxtest::XmlClassifierFile(1, 1, {ml}, true, {t, off})));
    // 4 % 8 = 4 gives template set 5; bit 7 is clear, so the general classifier is used.
    Seed("fuzz_engine_classifier", "set5-model", std::string("\x04") +
         pxtest::ToXml(pxtest::XmlClassifierFile(0, 1, {ml, size}, false, {})));
    // Header: set/MRZ, classifier mode, width, height, bit count,
    // resolution, card model, text length; the text, then the file.
    const std::string line = "P<UTO123\nID";
    Seed("fuzz_engine_classify", "size-text", std::string("\x00\x00\x20\x14\x01\x3c\x01", 7) +
         static_cast<char>(line.size()) + line +
         pxtest::ToXml(pxtest::XmlClassifierFile(0, 2, {size, text}, true, {t, off})));
    // Here the eighth byte, the text length, is 0, so the file follows at once. The explicit
    // length keeps the zero bytes in the header.
    Seed("fuzz_engine_classify", "mrz-model", std::string("\x82\x00\x0f\x0b\x00\x00\x02\x00", 8) +
         pxtest::ToXml(pxtest::XmlClassifierFile(1, 1, {ml}, true, {t, off})));
    Seed("fuzz_engine_classify", "model-choice", std::string("\x01\x02\x09\x05\x02\x3c\x01\x00", 8) +
         pxtest::ToXml(pxtest::XmlClassifierFile(0, 2, {size, ml}, true, {t, off})));
    Seed("fuzz_engine_config", "type", "<Config><DLKernalInfoType value=\"7\"/></Config>");
    // The attribute is there but empty, so reading it as a number finds no digits.
    Seed("fuzz_engine_config", "empty", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Config><DLKernalInfoType value=\"\"/></Config>");
}

// Byte streams and frames for the engine's image input.
void SampleKernelReadSeeds() {
    std::vector<std::string> rows;
    // Stripes of four light and four dark rows. A row has 64 * 3 = 192 bytes, a multiple of four,
    // and so needs no padding.
    for (int y = 0; y < 40; ++y) rows.push_back(std::string(64 * 3, static_cast<char>(y % 8 < 4 ? 240 : 20)));
    Seed("fuzz_sample_kernel_read", "bmp", pxtest::BmpBytes(64, 40, rows, pxtest::BmpOptions()));
    Seed("fuzz_sample_kernel_read", "jpeg", pxtest::JpegBytes(pxtest::PatternPicture(96, 64, 3)));
    Seed("fuzz_sample_kernel_read", "gray-jpeg", pxtest::JpegBytes(pxtest::PatternPicture(80, 48, 1)));
}

void EngineImageSeeds() {
    std::vector<std::string> rows;
    // A ramp from 30 in the first row to 214 in the last, 30 + 8 * 23, so the top of the picture
    // can be told from the bottom.
    for (int y = 0; y < 24; ++y) rows.push_back(std::string(32 * 3, static_cast<char>(30 + 8 * y)));
    // The first byte picks the check.
    const std::string bmp = pxtest::BmpBytes(32, 24, rows, pxtest::BmpOptions());
    const std::string jpeg = pxtest::JpegBytes(pxtest::PatternPicture(40, 30, 3));
    // which is a char so that adding it to a string puts one byte in front; each check gets the
    // same two pictures.
    for (char which = 0; which < 3; ++which) {
        const std::string tag = std::to_string(static_cast<int>(which));
        Seed("fuzz_engine_image_input", "bmp-" + tag, which + bmp);
        Seed("fuzz_engine_image_input", "jpeg-" + tag, which + jpeg);
    }
    // Header: width, height, bit count, mode, stride change, rotation, crop
    // rectangle (4 x 16 bits), tilt (float), flags, corner offsets.
    auto frame = [](char loader, int bitsIndex, int mode, float tilt) {
        // 25 header bytes that start as zero, so only the settings that matter need to be set. The
        // offsets below are fixed by the target's layout.
        std::string h(25, '\0');
        h[0] = loader;
        h[1] = 47;
        h[2] = 31;
        h[3] = static_cast<char>(bitsIndex);
        h[4] = static_cast<char>(mode);
        h[6] = 1;
        // The low bytes of the four 16-bit crop edges, 2, 3, 40 and 28; their high bytes stay 0.
        h[7] = 2; h[9] = 3; h[11] = 40; h[13] = 28;
        // Copied as bytes because offset 15 is not aligned for a float.
        std::memcpy(&h[15], &tilt, sizeof tilt);
        h[19] = 7;
        for (int i = 0; i < 600; ++i) h += static_cast<char>(i * 13);
        return h;
    };
    Seed("fuzz_engine_frame_input", "nv21-colour", frame(1, 2, 0, 0.03f));
    Seed("fuzz_engine_frame_input", "packed-gray", frame(1, 1, 1, 0));
    Seed("fuzz_engine_frame_input", "rgba", frame(2, 2, 0, 0));
    Seed("fuzz_engine_frame_input", "mrz-rows", frame(3, 2, 0, 0));
    Seed("fuzz_engine_frame_input", "kept-frame", frame(4, 2, 0, 0));
    Seed("fuzz_engine_frame_input", "rows", frame(5, 1, 0, 0));
    Seed("fuzz_engine_scaling_file", "range", "x\n-1 1\n1 0 10\n2 3 3\n3 -4.5 1e3\n");
    Seed("fuzz_engine_scaling_file", "restore-y", "y\n0 255\n1 0 10\n");
}

}  // namespace

// ---- merge rules ----

// A card of fields and units and a rule on it, spelled for MergeBytes
// (one seed per rule); the dictionary seeds are valid files of each kind.
void MergeSeeds() {
    using pxfuzz::SpellMergeText;
    // One merge rule in the order in which card writes it. A kind of 2 is written as 1 and any
    // other as 0; the indexes start at 1.
    struct Rule {
        int op, srcKind, srcIndex, dstKind, dstIndex;
        const wchar_t* strSrc;
        int bMeet;
        const wchar_t* strDest;
        int pos, sync;
    };
    auto card = [](const std::vector<std::wstring>& texts, const std::vector<Rule>& rules) {
        // The layout is a count, then each text as a field and as a unit, one more entry with the
        // first text, and the rules up to the end of the input. Rules need no count because they
        // come last.
        std::string b(1, static_cast<char>(texts.size()));
        for (size_t i = 0; i < texts.size(); ++i) {
            b += static_cast<char>(i + 1);  // nIndex
            b += static_cast<char>(4);      // field type
            b += SpellMergeText(texts[i]);
            b += static_cast<char>(1);      // a unit
            b += static_cast<char>(i + 1);
            // The unit gets only the first eight characters, so a field and the unit with the same
            // index can differ.
            b += SpellMergeText(texts[i].substr(0, 8));
            b += static_cast<char>(0);
        }
        b += static_cast<char>(1);
        b += static_cast<char>(1);
        b += static_cast<char>(0);
        b += SpellMergeText(texts.empty() ? std::wstring() : texts[0]);
        for (const Rule& r : rules) {
            b += static_cast<char>(r.op);
            b += static_cast<char>(r.srcKind == 2 ? 1 : 0);
            b += static_cast<char>(r.srcIndex);
            b += static_cast<char>(r.dstKind == 2 ? 1 : 0);
            b += static_cast<char>(r.dstIndex);
            b += SpellMergeText(r.strSrc);
            b += static_cast<char>(r.bMeet);
            b += SpellMergeText(r.strDest);
            b += static_cast<char>(r.pos);
            b += static_cast<char>(r.sync);
            // Two zero bytes close each rule, so the next one starts at the right offset.
            b += std::string(2, '\0');
        }
        return b;
    };
    auto seeds = [&card](const std::string& name, const std::vector<std::wstring>& texts,
                         const std::vector<Rule>& rules) {
        // Every rule goes into a seed of its own with all the texts, so a failing seed points at
        // one rule.
        for (size_t i = 0; i < rules.size(); ++i) Seed("fuzz_merge_rules", name + std::to_string(i), card(texts, {rules[i]}));
    };
    // The indexes in the rules refer to the texts counted from 1. A position of -1 is written as
    // the byte 0xFF.
    seeds("text-ops",
         {L"a-b-c", L"00123", L" 2012.05.06 "},
              {{7, 4, 1, 4, 1, L"-", 1, L"/", -1, 0}, {42, 4, 1, 4, 2, L"0", 1, L"D", 0, 0},
               {29, 4, 3, 4, 3, L"", 4, L"", 0, 2}, {6, 4, 1, 4, 2, L"", 0, L"abc$abd", 10, 0}});
    seeds("date-ops",
         {L"0150312", L"", L"2015-01-01至2021-01-01", L"有效期限10", L"2025-12-31", L"1996-01-01"},
              {{24, 4, 1, 4, 2, L"", 1, L"", 0, 0}, {33, 4, 3, 4, 2, L"", 1, L"", 0, 0},
               {20, 4, 5, 4, 2, L"", 1, L"", 0, 0}, {43, 4, 5, 4, 2, L"", 0, L"", 0, 0}});
    // 按 is not in the merge alphabet, so SpellMergeText writes it as 0xFF and its code, 0x63 0x09.
    // The misread name gives the place rules something close to a real entry.
    seeds("id-ops",
         {L"130102196501011234", L"河北省石家庄市长按区", L"1949-12-31", L"11010519000000002X"},
              {{30, 4, 1, 4, 2, L"", 1, L"", 0, 0}, {31, 4, 4, 4, 3, L"", 1, L"", 0, 0},
               {23, 4, 1, 4, 2, L"", 1, L"", 0, 0}, {36, 4, 3, 4, 4, L"", 1, L"", 6, 0}});
    seeds("dict-ops",
         {L"00011234", L"", L"小型桥车", L"北京"},
              {{37, 4, 1, 4, 2, L"", 1, L"", 0, 0}, {38, 4, 1, 4, 2, L"", 1, L"", 0, 0},
               {40, 4, 3, 4, 2, L"", 1, L"", 0, 0}, {32, 4, 4, 4, 2, L"", 1, L"", 10, 0}});

    // The first byte picks the dictionary, and the file itself follows with its byte-order mark.
    auto dict = [](int kind, const std::vector<std::wstring>& lines) {
        return std::string(1, static_cast<char>(kind)) + pxfuzz::MergeDictBytes(lines);
    };
    // Code 0001 appears twice with different values, and two lines have an empty part, so
    // duplicates and gaps are met in a valid file.
    Seed("fuzz_merge_dicts", "codes", dict(0, {L"0001,甲,乙", L"1234,,丙", L"5678,丁,", L"0001,X,Y"}));
    Seed("fuzz_merge_dicts", "vehicles", dict(1, {L"小型 轿车", L"", L"重型货车"}));
    Seed("fuzz_merge_dicts", "places", dict(2, {L"北京/BEIJING", L"", L"上海/SHANGHAI"}));
    Seed("fuzz_merge_dicts", "division-names",
         dict(3, {L":河北省", L"#石家庄市", L"长安区", L"#空市", L"#保定市", L"竞秀区", L":"}));
    // The codes are laid out like the names above, with the same marks and a closing mark without
    // a value.
    Seed("fuzz_merge_dicts", "division-codes", dict(4, {L":13", L"#01", L"02", L"#06", L"02", L":"}));
}

// ---- region location, O/0 decision, text blocks ----

void FieldLocationSeeds() {
    // Anchors on the card edges, a region placed from them with a keyword
    // line and two units.
    Seed("fuzz_locate_region", "region.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CIDCardTemplate><vecAnchor>"
         "<CAnchor nIndex=\"0\" anchorType=\"1\" nMinPos=\"-1\" nMaxPos=\"-1\" anchorPos=\"0\" bEnable=\"1\"/>"
         "<CAnchor nIndex=\"1\" anchorType=\"0\" nMinPos=\"-1\" nMaxPos=\"-1\" anchorPos=\"0\" bEnable=\"0\"/>"
         "<CAnchor nIndex=\"2\" anchorType=\"3\" nMinPos=\"0\" nMaxPos=\"9000\" anchorPos=\"0\" bEnable=\"0\"/>"
         "</vecAnchor><vecRegion><CRegion nIndex=\"0\" nRegionType=\"2\" nProcessOrder=\"0\">"
         "<CLocateRegion bAccurateLocate=\"1\"><RECT Left=\"500\" Top=\"1000\" Right=\"9000\" Bottom=\"10000\"/>"
         "<vecAnchorLocateInfo><CAnchorLocateInfo nAnchorIndex=\"0\" nDisToAnchor=\"300\" anchorType=\"1\"/>"
         "<CAnchorLocateInfo nAnchorIndex=\"1\" nDisToAnchor=\"9500\" anchorType=\"2\"/>"
         "<CAnchorLocateInfo nAnchorIndex=\"1\" nDisToAnchor=\"800\" anchorType=\"3\"/>"
         "<CAnchorLocateInfo nAnchorIndex=\"7\" nDisToAnchor=\"9000\" anchorType=\"4\"/>"
         "<CAnchorLocateInfo nAnchorIndex=\"1\" nDisToAnchor=\"9000\" anchorType=\"4\"/></vecAnchorLocateInfo>"
         "<vecCLocateAnchor><CLocateAnchor nDisToAnchor=\"100\" nAnchorIndex=\"2\" anchorType=\"5\"/></vecCLocateAnchor>"
         "</CLocateRegion><vecLine><CLine nIndex=\"0\" bExist=\"1\" bNeedRecog=\"1\" nCheckKeyWord=\"1\">"
         "<vecRecogUnit><CRecogUnit nIndex=\"0\" bLocate=\"1\" bRecog=\"0\"><CLocateRecogUnit bStart=\"0\" "
         "nStartIndexInChar=\"2\" bEnd=\"1\" nEndIndexInChar=\"1\"><vecAnchorLocateInfo>"
         "<CAnchorLocateInfo nAnchorIndex=\"2\" nDisToAnchor=\"50\" anchorType=\"3\"/></vecAnchorLocateInfo>"
         "</CLocateRecogUnit></CRecogUnit><CRecogUnit nIndex=\"1\"/></vecRecogUnit>"
         "<vecLineKeyWord><CKeyWord content=\"NAME\" nConfirmType=\"3\" nMinWidth=\"100\" nMaxHeight=\"5000\">"
         "<vecCLocateAnchor><CLocateAnchor nDisToAnchor=\"0\" nAnchorIndex=\"2\" anchorType=\"4\"/>"
         "</vecCLocateAnchor></CKeyWord><CKeyWord content=\"DATE\" nConfirmType=\"1\"/></vecLineKeyWord>"
         "<vecCLocateAnchor><CLocateAnchor nDisToAnchor=\"10\" nAnchorIndex=\"1\" anchorType=\"3\"/>"
         "</vecCLocateAnchor></CLine><CLine nIndex=\"1\"><vecLineKeyWord><CKeyWord content=\"0O\" "
         "nConfirmType=\"0\" nMinWidth=\"5\"/></vecLineKeyWord></CLine></vecLine></CRegion></vecRegion>"
         "</CIDCardTemplate>\n");
    // With the image, n boxes (code, second, box flag, four sizes), then
    // the positions as 32-bit characters.
    {
        ProviderBytes b;
        b.Byte(1);
        b.Byte(3);
        for (int i = 0; i < 3; ++i) {
            b.Byte(i);
            b.Byte(1);
            b.Byte(1);
            // The left edges are 10, 40 and 70 with a width of 25, so the boxes stand apart from
            // one another by 5 pixels.
            b.Byte(10 + 30 * i);
            b.Byte(20);
            b.Byte(25);
            b.Byte(35);
        }
        // Each character is a 32-bit value with its high bytes first, hence the three zeros. The
        // list asks for position 123 although only three boxes exist, so the range check is used
        // too.
        for (char c : std::string("0,1,123,2")) {
            b.Byte(0);
            b.Byte(0);
            b.Byte(0);
            b.Byte(c);
        }
        Seed("fuzz_mrz_o0", "three", b.Bytes());
    }
    // A 64 x 48 grey picture with a dark block and a seed inside it.
    {
        std::string bytes;
        bytes += static_cast<char>(63);
        bytes += static_cast<char>(47);
        bytes += static_cast<char>(0);
        // The seed rectangle (20, 20, 40, 24) lies inside the dark block, which covers x from 11
        // to 53 and y from 17 to 29. The 4 added to each edge undoes a range that starts at -4.
        for (int v : {20, 20, 40, 24}) bytes += static_cast<char>(v + 4);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) bytes += static_cast<char>(x > 10 && x < 54 && y > 16 && y < 30 ? 0 : 255);
        Seed("fuzz_line_to_rect", "block", bytes);
    }
}

// Model and locator crops and the invoice finder: patterns of several
// lengths, so that pictures, answers and line lists vary.
void ModelCropSeeds() {
    for (int k = 0; k < 8; ++k) {
        std::string bytes;
        // From 120 bytes for k = 0 to 2220 for k = 7. Both targets get the same bytes and read
        // them in their own way.
        const int n = 120 + 300 * k;
        for (int i = 0; i < n; ++i) bytes += static_cast<char>((i * (2 * k + 5) * 37 + k * 19 + (i >> 4)) & 0xFF);
        Seed("fuzz_crop_model", "picture" + std::to_string(k), bytes);
        Seed("fuzz_crop_vat", "lines" + std::to_string(k), bytes);
    }
    // Small invoice pages for the whole finder: a frame with two inner
    // rules and six rows of eight blobs on a page of 2000 x 420.
    for (int variant = 0; variant < 4; ++variant) {
        ProviderBytes b;
        // A value of [lo, hi] as the provider reads it: the bytes the range
        // needs, most significant first.
        auto value = [&b](int v, int lo, int hi) {
            // 2000 in [1820, 2200] has a range of 380, which needs two bytes, and a rest of 180,
            // so 0 and 180 are written. The provider adds the lower end again. Wrong limits here
            // would change the byte count and shift all later values.
            const unsigned range = static_cast<unsigned>(hi - lo), rest = static_cast<unsigned>(v - lo);
            int n = 0;
            while (n < 4 && (range >> (8 * n)) > 0) ++n;
            for (int i = n - 1; i >= 0; --i) b.Byte(static_cast<int>((rest >> (8 * i)) & 0xFF));
        };
        value(6, 0, 7);                          // page mode
        value(1, 0, 15);                         // not enlarged
        value(variant == 3 ? 1 : 0, 0, 255);     // portrait for the last
        value(2000, 1820, 2200), value(420, 400, 440);
        // Variant 0 is 8-bit, 1 is 1-bit, 2 is 24-bit, and 3, the portrait page, is 8-bit again.
        value(variant == 1 ? 0 : variant == 2 ? 2 : 1, 0, 2);  // 1, 8 or 24 bits
        value(0, 0, 7);                          // kind 1
        value(235, 120, 255), value(25, 0, 110);
        const int rules[6][4] = {{1, 60, 300, 900}, {1, 340, 300, 903}, {1, 150, 300, 900},
                                 {1, 250, 300, 900}, {0, 300, 60, 342}, {0, 900, 60, 342}};
        // The portrait page holds the same content transposed.
        const bool portrait = variant == 3;
        // Limits for positions on the page as it will be drawn. They must swap with the page,
        // since the limits decide how many bytes each value takes.
        const int W = portrait ? 420 : 2000, H = portrait ? 2000 : 420;
        value(6, 0, 8);
        for (const int* r : rules) {
            // A rule that runs across the landscape page runs down the portrait one, so its
            // direction is flipped when the page is transposed.
            const bool across = (r[0] != 0) != portrait;
            value(across ? 1 : 0, 0, 255);
            value(r[1], 0, across ? H : W);
            value(r[2], 0, across ? W : H);
            value(r[3], 0, across ? W : H);
            value(2, 1, 4);
        }
        // Two rows of blobs in each band between the rules at 60, 150, 250 and 340. With a height
        // of 24 the rows end at 94 and 132, 186 and 230, 286 and 326, clear of every rule.
        const int tops[6] = {70, 108, 162, 206, 262, 302};
        value(6, 0, 10);
        for (int i = 0; i < 6; ++i) {
            // Each row starts 9 pixels further right than the one above, and the blob widths go
            // through 18, 20 and 22, so the rows do not line up exactly.
            const int x = 340 + 9 * i, y = tops[i], w = 18 + 2 * (i % 3), h = 24;
            value(portrait ? y : x, 0, W), value(portrait ? x : y, 0, H);
            value(8, 0, 10);
            value(portrait ? h : w, 2, 40), value(portrait ? w : h, 2, 40), value(9, 1, 30);
            value(portrait ? 0 : 1, 0, 255);
        }
        Seed("fuzz_crop_vat", "page" + std::to_string(variant), b.Bytes());
    }
}


// ---- text-line location and the whole-card driver ----

void LineLocationSeeds() {
    using pxtest::XmlElement;
    using pxtest::XmlList;
    // Gray conversion and then binarisation, the order in which the steps are needed. A function
    // rather than a shared element, as it goes into several places of the tree.
    auto steps = [] {
        return XmlList("vecProcessImage",
                       {XmlElement("CProcessImage").Attr("processType", 1).Child(XmlElement("CTrueColorToGrayEx").Attr("nFilter", -1)),
                        XmlElement("CProcessImage")
                            .Attr("processType", 2)
                            .Child(XmlElement("CGrayToBinaryEx")
                                       .Child(XmlElement("vecBinaryParam")
                                                  .Attr("nFusionMethod", 0)
                                                  .Child(XmlElement("BINARYPARAM").Attr("nMethod", 0).Attr("nBlockNum", 1))))});
    };
    // Used at two levels: with large sizes to find the two text lines in the region, and with
    // small ones to find the characters in a line.
    auto locate = [&](int method, int minNum, int maxNum, int minW, int maxW, int minH, int maxH) {
        return XmlElement("CLocateInfo")
            .Attr("nMinElementNum", minNum)
            .Attr("nMaxElementNum", maxNum)
            .Attr("nMinWidth", minW)
            .Attr("nMaxWidth", maxW)
            .Attr("nMinHeight", minH)
            .Attr("nMaxHeight", maxH)
            .Attr("nMinSpace", 0)
            .Attr("nMaxSpace", 5000)
            .Attr("bPostProcess", "0")
            .Child(pxtest::XmlLightTypes({1}))
            .Child(XmlList("vecCLocateMethod", {XmlElement("CLocateMethod").Attr("nLocateMethod", method).Child(steps())}));
    };
    // One seed for each way of locating lines; everything else in the card stays the same.
    for (int method : {1, 0, 3, 4, 5, 6}) {
        XmlElement lines("vecLine");
        // The two lines take 19 characters each, "P<UTOERIKSSON<<ANNA" and "L898902C36UTO740812".
        // The same 19 stands in the character pattern and in both element limits, so all three
        // must change together.
        for (int l = 0; l < 2; ++l)
            lines.Child(XmlElement("CLine")
                            .Attr("nIndex", l)
                            .Attr("bExist", "1")
                            .Attr("bNeedRecog", "1")
                            .Attr("bStartOffset", "1")
                            .Child(XmlElement("CReconvertInfo")
                                       .Attr("nPosX", 200)
                                       .Attr("nPosY", 4000 + 2500 * l)
                                       .Attr("nCharWidth", 450)
                                       .Attr("nCharHeight", 1300)
                                       .Attr("nThreshold", 40)
                                       .Attr("strContent", l ? "L898902C36UTO740812" : "P<UTOERIKSSON<<ANNA"))
                            .Child(XmlList("vecRecogInfo",
                                           {XmlElement("CRecogInfo")
                                                .Attr("nKernelType", 0)
                                                .Attr("nProcessOrder", 1)
                                                .Attr("bMatchRegExp", "1")
                                                .Attr("charOrder", "(\\C|\\D|<){19}")
                                                .Child(pxtest::XmlLightTypes({1}))
                                                .Child(locate(1, 19, 19, 20, 1000, 600, 2500))
                                                .Child(XmlList("vecKernal", {XmlElement("CKernalInfo")
                                                                                 .Attr("kernalMainType", 1)
                                                                                 .Attr("nKernalSubType", 23)
                                                                                 .Attr("nRecogType", 1)
                                                                                 .Attr("nRecogImgeType", 0)
                                                                                 .Child(XmlList("vecCharRatio", {XmlElement("CCharRatio").Attr("charType", 0)}))}))}))
                            .Child(XmlList("vecRecogUnit", {XmlElement("CRecogUnit").Attr("nIndex", l)})));
        // The region is given twice and agrees: the rectangle covers x from 0 to 10000 and y from
        // 3500 to 10000, and the four anchor distances are 0, 10000, 3500 and 10000.
        const XmlElement region =
            XmlElement("CRegion")
                .Attr("nIndex", 0)
                .Attr("nRegionType", 1)
                .Attr("nProcessOrder", 0)
                .Child(pxtest::XmlLightTypes({1}))
                .Child(XmlElement("CLocateRegion")
                           .Child(pxtest::XmlLightTypes({1}))
                           .Child(pxtest::XmlRect(0, 3500, 10000, 10000))
                           .Child(XmlList("vecAnchorLocateInfo",
                                          {XmlElement("CAnchorLocateInfo").Attr("nAnchorIndex", 0).Attr("nDisToAnchor", 0).Attr("anchorType", 1),
                                           XmlElement("CAnchorLocateInfo").Attr("nAnchorIndex", 0).Attr("nDisToAnchor", 10000).Attr("anchorType", 2),
                                           XmlElement("CAnchorLocateInfo").Attr("nAnchorIndex", 0).Attr("nDisToAnchor", 3500).Attr("anchorType", 3),
                                           XmlElement("CAnchorLocateInfo").Attr("nAnchorIndex", 0).Attr("nDisToAnchor", 10000).Attr("anchorType", 4)})))
                .Child(XmlElement("CLocateLine")
                           .Child(pxtest::XmlRect(0, 0, 100, 100))
                           .Child(pxtest::XmlRect(0, 0, 100, 100))
                           .Child(locate(method, 2, 2, 5000, 10000, 500, 3000))
                           .Child(XmlElement("positionPlus").Attr("nLeftPlus", -300).Attr("nRightPlus", 300).Attr("nTopPlus", -500).Attr("nBottomPlus", 500)))
                .Child(lines);
        // Joins the anchor, the region and two output fields. The fields use the indexes 0 and 1,
        // which are also the indexes of the recognition units in the lines above.
        const XmlElement card =
            XmlElement("CIDCardTemplate")
                .Child(XmlList("vecAnchor", {XmlElement("CAnchor").Attr("nIndex", 0).Attr("anchorType", 0).Attr("nMinPos", -1).Attr("nMaxPos", -1).Attr("anchorPos", 0).Attr("bEnable", "0")}))
                .Child(XmlList("vecRegion", {region}))
                .Child(XmlList("vecOutPutResult", {pxtest::XmlOutputField(0, "MRZ1", 8), pxtest::XmlOutputField(1, "MRZ2", 9)}));
        Seed("fuzz_locate_card", "method" + std::to_string(method) + ".xml", pxtest::ToXml(card));
    }
    Seed("fuzz_locate_card", "sample.xml",
         pxtest::ToXml(XmlElement("CIDCardTemplate").Child(pxtest::SampleRegionList(2, 2, 1))));

    // Region, margins, line count, image, then the script.
    auto detector = [](const std::string& script, std::vector<int32_t> numbers, std::vector<int> bytes) {
        ProviderBytes b;
        // Each number takes four bytes with the highest first, and Byte keeps the low eight bits
        // of each shift: -4 becomes FF FF FF FC.
        for (int32_t v : numbers) {
            b.Byte(v >> 24);
            b.Byte(v >> 16);
            b.Byte(v >> 8);
            b.Byte(v);
        }
        for (int v : bytes) b.Byte(v);
        // The script stays readable at the front, while the numbers, already reversed, stand at
        // the end where they are read.
        return script + b.Bytes();
    };
    // Two complete lines of four points and a third with only three, so the script also has an
    // incomplete entry.
    Seed("fuzz_locate_detector", "lines",
         detector("line 10,10 50,12 50,30 10,28 5,5\nline 12,40 60,40 60,58 12,58\nline 1,1 2,2 3,3\n",
                  {0, 0, 64, 64, -4, 4, -2, 2}, {2, 40, 30, 1}));
    // Coordinates that are not numbers, infinite or far beyond 32 bits, together with margins and
    // edges at the ends of the 32-bit range.
    Seed("fuzz_locate_detector", "odd-values",
         detector("line nan,1 inf,2 1e30,3 -1e30,4\nline 7 8,9 10,11 12,13\ndetect 0\n", {-5, -5, 2147483647, 2147483647, 2147483647, -2147483647, 0, 0},
                  {6, 63, 1, 0}));
    // The script makes the detector report errors, so the caller's way out is covered and not only
    // its results.
    Seed("fuzz_locate_detector", "failing", detector("init 1\ndetect 3\n", {0, 0, 10, 10, 0, 0, 0, 0}, {1, 5, 5, 0}));
}

// The zone analysis (layout length, document IDs, language, text, then
// index and capacity pairs) and the one-shot detection (sizes, bit count,
// room, pixels), in the order the targets consume them.
void MrzAnalysisSeeds() {
    // This alphabet begins with the filler and differs from the one in ProviderBytes, so the
    // indexes must not be mixed. An unknown character becomes index 0, which is '<'.
    auto code = [](char c) {
        static const char kAlphabet[] = "<<<<0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ MF";
        const char* at = std::strchr(kAlphabet, c);
        return at ? static_cast<int>(at - kAlphabet) : 0;
    };
    struct Text {
        const char* name;
        int lengthPick, mainPick, sub, language;
        std::string text;
    };
    const std::string td3 = pxtest::Td3Line1() + pxtest::Td3Line2();
    std::string permit = td3;
    // Position 72 is 44 + 28, the start of the optional data in the second TD3 line. The four
    // letters replace four characters, so the text keeps its 88.
    permit.replace(72, 4, "MNPF");
    const Text texts[] = {
        {"td3-english", 1, 1, 0, 2, td3},
        {"td3-permit", 1, 1, 260, 1, permit},
        {"visa", 0, 0, 0, 1, "V<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<" + pxtest::VisaLine2()},
        {"three-lines-2009", 2, 8, 2, 1, std::string(90, '<').replace(5, 9, "C12345678")},
    };
    for (const Text& t : texts) {
        ProviderBytes b;
        b.Byte(t.lengthPick);
        b.Byte(t.mainPick);
        b.Byte(0);
        b.U16(t.sub);
        b.Byte(t.language);
        // No length byte comes before the characters: the layout pick at the start stands for the
        // length, so the text has to match it.
        for (char c : t.text) b.Byte(code(c));
        // Thirteen groups of four bytes. Index 0 gives 0, 1, 1, 2 and index 12 gives 0, 13, 1, 38.
        for (int index = 0; index <= 12; ++index) {
            b.Byte(0);
            b.Byte(index + 1);
            b.Byte(1);
            b.Byte(index * 3 + 2);
        }
        Seed("fuzz_mrz_analysis", t.name, b.Bytes());
    }
    struct Image {
        const char* name;
        int width, height, bitsPick;
    };
    const Image images[] = {{"gray", 64, 32, 1}, {"colour", 40, 24, 2}, {"binary", 96, 40, 0}, {"bad-bits", 8, 8, 7}};
    for (const Image& im : images) {
        ProviderBytes b;
        // The sizes are written with 2 added, which undoes a range starting at -2; the target can
        // thus also be given negative sizes.
        b.Byte(im.width + 2);
        b.Byte(im.height + 2);
        b.Byte(im.bitsPick);
        b.Byte(100);
        // Picks other than 0 and 1 count as 24 bits, so the case with the bad bit count still gets
        // enough pixel bytes.
        const int bits = im.bitsPick == 0 ? 1 : im.bitsPick == 1 ? 8 : 24;
        // Rows are padded to 32 bits: 96 pixels at 1 bit take 12 bytes, 64 at 8 bits take 64, and
        // 40 at 24 bits take 120.
        const int stride = (im.width * bits + 31) / 32 * 4;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < stride; ++x) b.Byte((y / 4 + x / 6) % 2 ? 0xFF : 0x10);
        Seed("fuzz_mrz_detect", im.name, b.Bytes());
    }
}

// ---- ultraviolet, fibre, glare and Thai-card checks ----

void FeatureSeeds() {
    // Infrared (8-bit) and ultraviolet (24-bit or 8-bit) images of
    // 90 x 180 from runs of bright and dark bytes, threshold 50, modes 1
    // then 2 (or 3 then 1), fibre index 0, step 4.
    auto pair = [](int uvBitsIndex, uint8_t modes) {
        // Sizes are stored less one, 89 for 90 and 179 for 180. The second image has the same size
        // as the first, so the two can be compared.
        std::string h = {static_cast<char>(89), static_cast<char>(179), 1, 0,
                         static_cast<char>(89), static_cast<char>(179), static_cast<char>(uvBitsIndex), 0,
                         50, static_cast<char>(modes), 0, 4};
        std::string pixels;
        // 60 bright bytes and 37 dark ones in turn. The period of 97 does not divide the row of 90
        // pixels, so the runs move sideways from row to row.
        for (int i = 0; i < 4000; ++i) pixels += static_cast<char>(i % 97 < 60 ? 240 : 20);
        return h + pixels;
    };
    // The modes are packed two bits each, stored less one: 0x4 is 0 and 1, for modes 1 and 2; 0x2
    // in the next seed is 2 and 0, for modes 3 and 1.
    Seed("fuzz_features_uv_fibre", "colour-modes-1-2", pair(0, 0x4));
    Seed("fuzz_features_uv_fibre", "gray-mode-3", pair(1, 0x2));
    // NV21 frame 100 x 80 kept (mode 0) with a saturated square; region of
    // interest (0, 0, 100, 80) through the small-region flag; kind 2.
    auto frame = [](uint8_t bits, uint8_t flags) {
        // Twenty header bytes, of which only the ones that are not zero are set below.
        std::string h(20, '\0');
        h[0] = 99;
        h[1] = 79;
        h[2] = static_cast<char>(bits);
        h[3] = static_cast<char>(flags);
        h[4] = 8;
        h[5] = 8;
        h[6] = 100;
        h[7] = 80;
        std::string pixels;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) pixels += static_cast<char>(x > 30 && x < 60 && y > 20 && y < 50 ? 255 : 120);
        // NV21 has half as many colour bytes as brightness bytes, 4000 for 100 x 80. The value 128
        // is neutral, so the picture is gray.
        pixels += std::string(4000, static_cast<char>(128));
        return h + pixels;
    };
    Seed("fuzz_features_glare", "nv21-spot", frame(1, 4 | 8));
    Seed("fuzz_features_glare", "rows-kind-1", frame(3, 4 | 8 | 16 | 32));
    // A 24-bit 180 x 120 card: a ring top left, bars below it, saved strip.
    std::string card = {static_cast<char>(179), static_cast<char>(119), 0, 2};
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 180; ++x) {
            const int dx = x - 20, dy = y - 18;
            // Squared distances between 121 and 169 give a ring about 2 pixels thick, with radius
            // 11 to 13, around (20, 18).
            const bool ring = dx * dx + dy * dy > 120 && dx * dx + dy * dy < 170;
            // Bars 11 pixels wide, two dark rows in every five, from y = 41 down to 109.
            const bool bar = x > 10 && x < 22 && y > 40 && y < 110 && y % 5 < 2;
            const char v = static_cast<char>(ring || bar ? 20 : 250);
            card += std::string(3, v);
        }
    Seed("fuzz_features_thai", "card", card);
    Seed("fuzz_features_thai", "gray", std::string("\x40\x30\x04\x00") + std::string(3000, static_cast<char>(200)));
}

// ---- the whole card interface ----

// The kernel folder the card-interface target starts on: template set 1
// with kind 1015 listed, as the engine tests write it.
void CardApiKernel(const std::string& dir) {
    pxtest::KernelDirWriter kernel(1);
    // Needs the parent folder, so main calls this after KernelData, which makes it.
    MakeFolder(dir + "/cardapi");
    for (const auto& f : kernel.files) WriteText(dir + "/cardapi/" + f.first, f.second);
}

void CardApiSeeds() {
    auto b = [](int v) { return std::string(1, static_cast<char>(v & 0xFF)); };
    // Sizes are read as (16 bits % 161) - 1, from 160 on as ((16 bits &
    // 0xFFF) % 641) - 1 with the top four bits set.
    auto u16 = [&b](int v) {
        // 20 becomes 21, and 21 % 161 - 1 is 20 again. 180 becomes 0xF000 | 181, and 181 % 641 - 1
        // is 180. The result is written with the low byte first, unlike ProviderBytes, because it
        // is read from the front.
        const int raw = v < 160 ? v + 1 : (0xF000 | (v + 1));
        return b(raw) + b(raw >> 8);
    };
    // Text as the target reads it: a count, then alphabet indexes.
    auto text = [&b](const std::string& t) {
        const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<";
        std::string out = b(static_cast<int>(t.size()));
        // The text must consist of characters from this alphabet, as there is no replacement for
        // one that is not found. '<' is index 36.
        for (char c : t) out += b(static_cast<int>(alphabet.find(c)));
        return out;
    };
    // An image of w x h, bit-count index, light type (LoadImageData).
    auto image = [&](int w, int h, int bits, int light) { return b(10) + u16(w) + u16(h) + b(bits) + b(light) + b(0) + b(0) + b(0); };
    std::string pixels;
    for (int i = 0; i < 600; ++i) pixels += static_cast<char>(i % 97 < 60 ? 240 : 20);
    // A visible gray image, kind 1033 requested, recognised, a field read.
    Seed("fuzz_card_api", "load-recognise-read",
         image(64, 48, 0, 1) + b(6) + b(0) + b(7) + b(1) + b(1) + b(0) + b(7) + b(0) + b(14) + b(0) + b(0) + b(0) +
             b(0) + b(0) + u16(20) + pixels);
    // Infrared and ultraviolet images, the ultraviolet check at 50, fibres
    // in mode 1 and the first fibre's box.
    Seed("fuzz_card_api", "uv-fibres",
         image(90, 180, 0, 2) + image(90, 180, 1, 4) + b(25) + b(3) + b(50) + b(25) + b(4) + b(1) + b(25) + b(5) +
             b(0) + pixels);
    // An NV21 frame kept, a region of interest over it, glare.
    Seed("fuzz_card_api", "frame-glare",
         b(11) + b(1) + u16(100) + u16(80) + b(0) + b(0) + b(18) + b(1) + u16(0) + u16(0) + u16(100) + u16(80) +
             b(25) + b(7) + pixels);
    // A passport's second line checked, verified as kind 13 and analysed.
    const std::string td3 = pxtest::Td3Line2();
    Seed("fuzz_card_api", "mrz-texts",
         b(23) + b(0) + text(td3) + u16(44) + b(4) + b(0) + u16(20) + b(23) + b(1) + text(td3) + u16(44) + b(4) +
             b(0) + u16(20) + b(23) + b(2) + text(pxtest::Td3Line1() + td3) + u16(88) + b(4) + b(0) + u16(20) +
             b(23) + b(4) + text("") + u16(0) + b(4) + b(0) + u16(20) + b(0));
    // Every call family once with small values, then torn down and started
    // again.
    std::string all;
    // Eight bytes for each operation from 0 to 27: the number, a varied byte, two sizes and two
    // flags. Operations that read more or fewer bytes shift the ones after them, which only mixes
    // the sequence further.
    for (int op = 0; op < 28; ++op) all += b(op) + b(op * 5) + u16(24) + u16(16) + b(1) + b(0);
    Seed("fuzz_card_api", "every-family", all + pixels);
    // A frame of 0x70000000 x 0x70000000 (each side read as any int): its
    // byte count overflowed in the claim and must simply be refused.
    const std::string huge = b(0xFF) + b(0xFF) + b(0x00) + b(0x00) + b(0x00) + b(0x70);
    // The side is two 0xFF bytes followed by 0x70000000 with the low byte first, and it is used
    // for both width and height. No pixels follow, since the frame is to be refused before any are
    // read.
    Seed("fuzz_card_api", "huge-frame-sides", b(11) + b(0) + huge + huge + b(0) + b(0));
}

// Frames and loaded images for the engine's camera helpers.
void CameraSeeds() {
    // check, width, height, bits, mode, big-coordinate mask, 4 x int32, then pixels.
    auto frame = [](int check, int w, int h, int bits, int mode) {
        std::string b;
        b += static_cast<char>(check);
        b += static_cast<char>(w);
        b += static_cast<char>(h);
        b += static_cast<char>(bits);
        b += static_cast<char>(mode);
        b += static_cast<char>(0);
        // A rectangle well inside the frame. The coordinates are copied in the machine's byte
        // order, four bytes each, to match a direct copy in the target.
        const int32_t coords[4] = {10, 5, 90, 60};
        for (int32_t c : coords) b.append(reinterpret_cast<const char*>(&c), sizeof c);
        for (int i = 0; i < 400; ++i) b += static_cast<char>(i % 20 < 10 ? 190 : 230);
        return b;
    };
    Seed("fuzz_engine_camera_frames", "signal", frame(0, 79, 63, 0, 0));
    Seed("fuzz_engine_camera_frames", "black-share", frame(2, 240, 63, 0, 3));  // 129 wide
    Seed("fuzz_engine_camera_frames", "side-line", frame(3, 95, 71, 1, 0));
    Seed("fuzz_engine_camera_frames", "border", frame(5, 95, 67, 0, 3));
    // op, large flag, width (2 bytes), height (2 bytes), bits, then pixels.
    auto image = [](int op, bool large, int bits) {
        std::string b;
        b += static_cast<char>(op);
        b += static_cast<char>(large ? 1 : 0);
        // Width 80 and height 64 with the low byte first. The length of 4 is given because the
        // literal contains zeros.
        b += std::string("\x50\x00\x40\x00", 4);
        b += static_cast<char>(bits == 24 ? 1 : 0);
        for (int i = 0; i < 300; ++i) b += static_cast<char>(i % 37 < 12 ? 20 : 200);
        return b;
    };
    Seed("fuzz_engine_camera_crops", "auto-choice", image(0, true, 8));
    Seed("fuzz_engine_camera_crops", "kind-3", image(1, false, 24));
    Seed("fuzz_engine_camera_crops", "auto-crop", image(2, false, 8));
    Seed("fuzz_engine_camera_crops", "passport-reader", image(3, false, 8));
    // A found auto-crop page whose layout held over 5,000 candidate lines
    // merging over hundreds of passes: minutes, before the merge rounds
    // skipped the pairs that had not changed.
    static const unsigned char kMergeCascade[] = {
        0x02, 0xd1, 0x50, 0x00, 0x40, 0x52, 0x03, 0x00, 0x00, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
        0x14, 0x14, 0x14, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8,
        0xc8, 0x00, 0xc8, 0xc8, 0x00, 0x00, 0xc8, 0x38, 0xc8, 0xc8, 0xc0, 0xc8, 0x14, 0x14, 0x14, 0x14,
        0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8,
        0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8,
        0xc8, 0x14, 0x14, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8,
        0xc8, 0xc8, 0xc8, 0x14, 0x14, 0x14, 0x14, 0x14, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34,
        0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0x50, 0x00, 0x40, 0x52, 0x03, 0xa2, 0xa2, 0xa2, 0xa2, 0xa2, 0xa2,
        0xa2, 0xa2, 0x82, 0xa2, 0xa2, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0x14, 0x14, 0x14, 0x14,
        0x14, 0x14, 0x14, 0xc8, 0xc8, 0xc8, 0x14, 0x14, 0x14, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8,
        0xc8, 0xc8, 0xc8, 0xc0, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8, 0xc8,
        0xc8, 0xc8, 0xc8, 0x14, 0x14, 0x14, 0x14,
    };
    // The array is a whole input, header included: its first byte, 2, is the operation that the
    // auto-crop seed above uses. sizeof is passed because the data contains zero bytes.
    Seed("fuzz_engine_camera_crops", "merge-cascade",
         std::string(reinterpret_cast<const char*>(kMergeCascade), sizeof kMergeCascade));
}

// ---- multi-card recognition ----

// A kernel folder of template set 1 in KERNELDIR/multicard/: kinds 2, 3, 4,
// a group of two (5), crop templates with no crop step (80), a corner
// finder (115) and a corner model (119), and a general classifier with one
// model filter; then the seeds.
void MultiCardSeeds(const std::string& kernelDir) {
    using pxtest::XmlElement;
    const std::string dir = kernelDir + "/multicard/";
    // The path ends in a slash, which mkdir accepts and which lets the file names be appended
    // directly below.
    MakeFolder(dir);
    auto single = [](int id) {
        return pxtest::ToXml(pxtest::XmlTemplateFile({}, {pxtest::XmlCardTemplate(id, "Card", "Card", "0", 0)}));
    };
    // Builds a template with one automatic step, whose type and element name vary between the
    // kinds. Its model name, none.bin, belongs to no file written in this function.
    auto crop = [](int id, int type, const char* element) {
        XmlElement tpl = pxtest::XmlCardTemplate(id, "Card", "Card", "0", 0);
        XmlElement step(element);
        step.Attr("nType", 2).Attr("nWidth", 96).Attr("nHeight", 60);
        step.Child(pxtest::XmlList("vecDLKernalInfo", {XmlElement("CDLKernalInfo").Attr("nType", 1).Attr("nID", 1)
                                                           .Attr("nIndex", 2).Attr("strModel", "none.bin")}));
        XmlElement block("vecProcessMode");
        block.Attr("nMode", 1).Child(XmlElement("CAutoProcess").Attr("processType", type).Child(step));
        tpl.Child(XmlElement("vecAutoProcess").Child(block));
        return pxtest::ToXml(pxtest::XmlTemplateFile({}, {tpl}));
    };
    WriteText(dir + "IDCARDS.xml", pxtest::ToXml(pxtest::XmlTemplateListFile(
                                       {}, {"2.xml", "3.xml", "4.xml", "5.xml", "80.xml", "115.xml", "119.xml"})));
    WriteText(dir + "2.xml", crop(2, 25, "PerspectiveTransformEx"));
    WriteText(dir + "3.xml", single(3));
    WriteText(dir + "4.xml", single(4));
    // Kind 5 stands for a group, so it is a template with two sub templates and not a list of two
    // kinds.
    XmlElement group = pxtest::XmlCardTemplate(5, "Card", "Card", "0", 0);
    group.Child(pxtest::XmlList("vecSubTemplate", {pxtest::XmlSubTemplate(1, "A", "A", "0"),
                                                   pxtest::XmlSubTemplate(2, "B", "B", "0")}));
    WriteText(dir + "5.xml", pxtest::ToXml(pxtest::XmlTemplateFile({}, {group})));
    XmlElement none = pxtest::XmlCardTemplate(80, "Card", "Card", "0", 0);
    // The mode block is there but holds no step, which is not the same as a template without the
    // block.
    none.Child(XmlElement("vecAutoProcess").Child(XmlElement("vecProcessMode").Attr("nMode", 1)));
    WriteText(dir + "80.xml", pxtest::ToXml(pxtest::XmlTemplateFile({}, {none})));
    WriteText(dir + "115.xml", crop(115, 25, "PerspectiveTransformEx"));
    WriteText(dir + "119.xml", crop(119, 29, "PerspectiveEightCornersDL"));
    // These files have fixed names and are not in IDCARDS.xml; each is a plain template for the
    // kind given beside it.
    const std::pair<const char*, int> fixed[] = {
        {"IDCMRZ2.xml", 1033}, {"IDCMRZ3.xml", 1034}, {"Judge2_31.xml", 1020}, {"Judge22_29.xml", 1102}};
    for (const auto& f : fixed) WriteText(dir + f.first, single(f.second));
    WriteText(dir + "CARDINFO.xml", pxtest::ToXml(pxtest::XmlCardInfoFile({{"Card", "Card", "1", 2, 156, 1}})));
    WriteText(dir + "COUNTRY_REGION_INFO.xml", pxtest::ToXml(pxtest::XmlRegionInfoFile({{"Region", "Region", 156}})));
    // The kinds 7, 1005 and 1015 in this filter are the ones that svm.cfg below maps to cards, so
    // both lists must be changed together.
    XmlElement filter = pxtest::XmlClassifierFilter(1, 3, 0);
    filter.Child(pxtest::XmlSvmList({7, 1005, 1015}, "svm.cfg"));
    WriteText(dir + "QRZClassifier.xml", pxtest::ToXml(pxtest::XmlClassifierFile(0, 1, {filter}, false, {})));
    WriteText(dir + "QRZClassifierMRZ.xml", pxtest::ToXml(pxtest::XmlClassifierFile(1, 1, {}, true, {})));
    WriteText(dir + "svm.cfg", "class 7 2 1\nclass 7 3 1\nclass 1005 2 1\nclass 1005 3 1\nclass 1015 2 1\n"
                               "class 1015 3 1\nclass 1015 4 1\n");
    // The script for the classifier double: it answers with kind 2 and sub kind 1, a kind that the
    // list above contains.
    WriteText(dir + "vorclassify_script.txt", "predict 1\nmain 2\nsub 1\n");
    WriteText(dir + "PelvarodinexConf.dat",
              pxtest::ToXml(XmlElement("Config").Child(XmlElement("DLKernalInfoType").Attr("value", 1))));

    // driver, kinds, verdict, width, height, bits; then the pixels: a light
    // card on a dark ground.
    auto input = [](int op, int kinds, int verdict, int w, int h, int bits) {
        std::string b;
        // Sizes are stored less one, as in the other engine seeds, while the remaining settings
        // are written as they are.
        for (int v : {op, kinds, verdict, w - 1, h - 1, bits}) b += static_cast<char>(v);
        for (int i = 0; i < 600; ++i) b += static_cast<char>(i % 50 < 35 ? 210 : 30);
        return b;
    };
    Seed("fuzz_engine_multicard", "whole-image", input(0, 2, 1, 40, 30, 1));
    Seed("fuzz_engine_multicard", "finder", input(1, 3, 0, 120, 80, 0));
    Seed("fuzz_engine_multicard", "model-step", input(2, 1, 0, 96, 64, 1));
    Seed("fuzz_engine_multicard", "identity-form", input(3, 0, 1, 64, 40, 0));
    Seed("fuzz_engine_multicard", "fixed-crop", input(4, 2, 0x81, 50, 50, 1));
    Seed("fuzz_engine_multicard", "binary-group", input(0, 4, 3, 33, 21, 2));
}

// ---- the pelvarodinex command's image path ----

// A template-set-1 kernel in the kernel data's "set1/" folder (the files
// its start-up reads, one described kind 2 with one output field), and
// small images of each format the byte loader takes.
void CommandSeeds(const std::string& kernelDir) {
    using pxtest::ToXml;
    const std::string dir = kernelDir + "/set1/";
    // Placed inside the kernel folder, so KernelData must have made that folder first.
    MakeFolder(dir);
    // field adds one output field, so that the described kind has something to give out; the fixed
    // templates do without.
    auto kind = [](int mainId, bool field) {
        pxtest::XmlElement tpl = pxtest::XmlCardTemplate(mainId, "Card", "Card", "0", 0);
        if (field) tpl.Child(pxtest::XmlList("vecOutPutResult", {pxtest::XmlOutputField(0, "Name", 0)}));
        return ToXml(pxtest::XmlTemplateFile({}, {tpl}));
    };
    WriteText(dir + "IDCARDS.xml", ToXml(pxtest::XmlTemplateListFile({}, {"2.xml"})));
    WriteText(dir + "2.xml", kind(2, true));
    const std::pair<const char*, int> fixed[] = {
        {"IDCMRZ2.xml", 1033}, {"IDCMRZ3.xml", 1034}, {"Judge2_31.xml", 1020}, {"Judge22_29.xml", 1102}};
    for (const auto& f : fixed) WriteText(dir + f.first, kind(f.second, false));
    WriteText(dir + "CARDINFO.xml", ToXml(pxtest::XmlCardInfoFile({{"Card", "Card", "1", 2, 156, 1}})));
    WriteText(dir + "COUNTRY_REGION_INFO.xml", ToXml(pxtest::XmlRegionInfoFile({{"Region", "Region", 156}})));
    // No filters at all, in contrast to the folder for several cards: the start-up has both
    // classifier files to read, but nothing in them to choose by.
    WriteText(dir + "QRZClassifier.xml", ToXml(pxtest::XmlClassifierFile(0, 1, {}, false, {})));
    WriteText(dir + "QRZClassifierMRZ.xml", ToXml(pxtest::XmlClassifierFile(1, 1, {}, true, {})));

    const pxtest::Picture picture = pxtest::PatternPicture(48, 32, 3);
    Seed("fuzz_command_read", "jpeg", pxtest::JpegBytes(picture));
    Seed("fuzz_command_read", "gray-jpeg", pxtest::JpegBytes(pxtest::PatternPicture(40, 24, 1)));
    std::vector<std::string> rows;
    // A ramp from 40 to 201 in steps of 7, with rows of 96 bytes that need no padding.
    for (int y = 0; y < 24; ++y) rows.push_back(std::string(32 * 3, static_cast<char>(40 + 7 * y)));
    Seed("fuzz_command_read", "bmp", pxtest::BmpBytes(32, 24, rows, pxtest::BmpOptions()));
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTDIR KERNELDIR\n", argv[0]);
        return 2;
    }
    // Must be set before the first Seed call, which builds its paths from it. The folder is made
    // one level deep, so its parent has to exist.
    g_out = argv[1];
    MakeFolder(g_out);
    ImageSeeds();
    ConverterSeeds();
    GraySeeds();
    TextSeeds();
    LineSeeds();
    StillLineSeeds();
    TemplateSeeds();
    CardfindSeeds();
    CropSeeds();
    StillPipelineSeeds();
    ScannerBorderSeeds();
    PassportIDCardSeeds();
    RulingSeeds();
    LinesVideoSeeds();
    LineHoughSeeds();
    TemplateFileSeeds();
    AutoStepSeeds();
    PostprocSeeds();
    EngineMrzSeeds();
    AddressSeeds();
    PostprocDriverSeeds();
    NameFieldSeeds();
    RecogSeeds();
    LocateSeeds();
    MergeSeeds();
    EngineSeeds();
    RoadSeeds();
    FieldLocationSeeds();
    EngineImageSeeds();
    SampleKernelReadSeeds();
    FeatureSeeds();
    ModelCropSeeds();
    LineLocationSeeds();
    MrzAnalysisSeeds();
    CameraSeeds();
    CardApiSeeds();
    // Makes the kernel folder. The three calls after it write into subfolders of it and would fail
    // if they came earlier; the seed functions above do not use it.
    KernelData(argv[2]);
    MultiCardSeeds(argv[2]);
    CommandSeeds(argv[2]);
    CardApiKernel(argv[2]);
    // 1 when any seed or kernel file failed, so that a calling script notices an incomplete corpus
    // although the run went through to the end.
    return g_failures == 0 ? 0 : 1;
}
