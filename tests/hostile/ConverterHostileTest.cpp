// The two image converters called carelessly: null and empty inputs,
// negative lengths and capacities, an output exactly as large as the BMP,
// paths that name no format or cannot be opened, calls repeated.
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostileBuffers.h"
#include "image/io/ImageConvert.h"
#include "support/ImageFiles.h"
#include "support/TestSupport.h"

namespace {

using hostile::Row;

// The input in a buffer of exactly its length.
std::vector<unsigned char> Exact(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

// Keeps the pointer and the claimed length apart so that a row can misstate the length. An empty
// vector becomes a null pointer by an explicit test, because data() on an empty vector may or may
// not be null.
int Buffer(const std::vector<unsigned char>& in, int inLength, unsigned char* out, int* outLength, int mode) {
    return ConverImageBuffer(in.empty() ? nullptr : in.data(), inLength, out, outLength, mode);
}

TEST(HostileConverterCallers, EveryExportAnswersItsCode) {
    pxtest::TempDir tmp;
    // 33 x 21 gray: the BMP takes 1078 header and palette bytes and 36 per row.
    const std::vector<unsigned char> j2k = Exact(pxtest::Jpeg2000Bytes(pxtest::PatternPicture(33, 21, 1), false));
    const int n = static_cast<int>(j2k.size());
    // A row of 33 one-byte pixels pads to 36, so the whole file is 1078 + 756 = 1834 bytes.
    const int bmpSize = 1078 + 36 * 21;
    const std::string jp2Path = tmp.file("in.jp2");
    ASSERT_TRUE(pxtest::WriteFileBytes(jp2Path, pxtest::Jpeg2000Bytes(pxtest::PatternPicture(33, 21, 1), true)));
    const std::string junkPath = tmp.file("junk.jp2");
    ASSERT_TRUE(pxtest::WriteFileBytes(junkPath, "not a picture"));
    const std::string bmpPath = tmp.file("out.bmp");
    const std::string unnamedPath = tmp.file("in.xyz");
    // The content is a valid code stream under a name that tells no format, so the -3 below comes
    // from the name. junk.jp2 is the reverse, a known name over undecodable content, and gives -4.
    ASSERT_TRUE(pxtest::WriteFileBytes(unnamedPath, std::string(j2k.begin(), j2k.end())));

    std::vector<Row> t;
    auto add = [&t](const char* call, std::function<int()> run, int expected, int times = 1) {
        t.push_back(Row{call, std::move(run), expected, times});
    };
    // Allocates exactly the claimed capacity and passes the claim on unchanged. A capacity of 0 or
    // -1 gives an empty vector, so the converter then gets a null output as well.
    auto out = [](int capacity, int mode, const std::vector<unsigned char>& in, int inLength) {
        std::vector<unsigned char> o(static_cast<size_t>(capacity > 0 ? capacity : 0));
        int length = capacity;
        return Buffer(in, inLength, o.empty() ? nullptr : o.data(), &length, mode);
    };

    add("ConverImageBuffer(null input)", [&] { return out(4096, 1, {}, 100); }, -2);
    add("ConverImageBuffer input length 0", [&] { return out(4096, 1, j2k, 0); }, -2);
    add("ConverImageBuffer input length -1", [&] { return out(4096, 1, j2k, -1); }, -2);
    add("ConverImageBuffer input length INT_MIN", [&] { return out(4096, 1, j2k, INT_MIN); }, -2);
    add("ConverImageBuffer garbage of exact length", [&] { return out(4096, 1, Exact("garbage bytes"), 13); }, -4);
    add("ConverImageBuffer one byte", [&] { return out(4096, 0, Exact("\xFF"), 1); }, -4);
    // Halves the claimed length alone; the vector behind it is still whole.
    add("ConverImageBuffer code stream cut short", [&] { return out(4096, 1, j2k, n / 2); }, -4);
    add("ConverImageBuffer(null output)",
        [&] { int length = bmpSize; return Buffer(j2k, n, nullptr, &length, 1); }, -5);
    add("ConverImageBuffer(null output length)",
        [&] { std::vector<unsigned char> o(bmpSize); return Buffer(j2k, n, o.data(), nullptr, 1); }, -5);
    add("ConverImageBuffer capacity 0", [&] { return out(0, 1, j2k, n); }, -5);
    add("ConverImageBuffer capacity -1", [&] { return out(-1, 1, j2k, n); }, -5);
    // 1833 bytes where 1834 are needed: a positive capacity that is too small answers -7, while 0
    // and -1 answer -5 above.
    add("ConverImageBuffer capacity one byte short", [&] { return out(bmpSize - 1, 1, j2k, n); }, -7);
    add("ConverImageBuffer capacity 100", [&] { return out(100, 1, j2k, n); }, -7);
    add("ConverImageBuffer capacity exactly the BMP, twice", [&] {
        std::vector<unsigned char> o(static_cast<size_t>(bmpSize));
        int length = bmpSize;
        const int answer = Buffer(j2k, n, o.data(), &length, 1);
        // The length must still be 1834 after the call, and the first byte must be the B that
        // opens a BMP. No row expects 9999, so a failed side check shows up as a wrong answer.
        return length == bmpSize && o[0] == 'B' ? answer : 9999;
    }, 0, 2);
    // The mode is captured by value because the loop variable is gone when the row runs. The
    // capacity is sufficient here, so -7 is due to the mode.
    for (int mode : {0, -1, 2, INT_MAX})
        add("ConverImageBuffer a mode naming no output", [&, mode] { return out(bmpSize, mode, j2k, n); }, -7);

    add("ConvertImageFormat(null, null)", [] { return ConvertImageFormat(nullptr, nullptr); }, -2);
    add("ConvertImageFormat empty paths", [] { return ConvertImageFormat("", ""); }, -2);
    add("ConvertImageFormat missing source", [&] { return ConvertImageFormat(tmp.file("none.jp2").c_str(), bmpPath.c_str()); },
        -2);
    add("ConvertImageFormat source naming no format",
        [&] { return ConvertImageFormat(unnamedPath.c_str(), bmpPath.c_str()); }, -3);
    add("ConvertImageFormat undecodable source", [&] { return ConvertImageFormat(junkPath.c_str(), bmpPath.c_str()); },
        -4);
    add("ConvertImageFormat(source, null)", [&] { return ConvertImageFormat(jp2Path.c_str(), nullptr); }, -6);
    add("ConvertImageFormat destination of two characters", [&] { return ConvertImageFormat(jp2Path.c_str(), "pm"); },
        -6);
    // The folder is not created, so the path has a usable name but cannot be opened.
    add("ConvertImageFormat destination folder missing",
        [&] { return ConvertImageFormat(jp2Path.c_str(), tmp.file("none/out.bmp").c_str()); }, -5);
    add("ConvertImageFormat jp2 to bmp, twice", [&] {
        const int answer = ConvertImageFormat(jp2Path.c_str(), bmpPath.c_str());
        return pxtest::ReadFileBytes(bmpPath).size() == static_cast<size_t>(bmpSize) ? answer : 9999;
    }, 0, 2);
    // Nothing is reset between rows, so the source files written above serve the whole table and
    // bmpPath may already hold a picture from an earlier run.
    hostile::RunTable(t, [] {});
}

}  // namespace
