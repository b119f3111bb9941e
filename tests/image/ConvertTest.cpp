/*
 * Tests two converters: ConverImageBuffer, which turns encoded bytes in memory into a BMP in the
 * caller's buffer, and ConvertImageFormat, which converts file to file and takes both formats from
 * the path extensions. Generated pictures are encoded, converted, loaded back through CRawImage
 * and compared with the original samples, so a pass depends on the encoder, decoder and BMP path
 * agreeing. Other cases pin the numeric result codes and what happens to the destination on
 * failure. The last ones feed in short or damaged data and check that the call returns an accepted
 * code without taking excessive memory.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "image/io/ImageConvert.h"
#include "image/core/RawImage.h"
#include "support/ImageFiles.h"
#include "support/TestSupport.h"

using pxtest::Picture;

namespace {

// Returns a view into the string, not a copy, so the string must stay alive and unchanged while
// the pointer is in use.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
int Len(const std::string& s) { return static_cast<int>(s.size()); }

// The picture's samples as the image's rows hold them (gray, or blue,
// green, red).
void ExpectPixels(const Picture& p, const CDib& img, int tolerance = 0) {
    // A failed ASSERT here leaves only this helper, not the calling test. The size and depth
    // checks come first because the loops below index the rows by the picture's dimensions.
    ASSERT_EQ(p.width, img.m_nWidth);
    ASSERT_EQ(p.height, img.m_nHeight);
    ASSERT_EQ(p.components == 1 ? 8 : 24, img.m_nBitCount);
    Picture q = p;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < p.components; ++c) {
                // The picture keeps red first and the rows keep blue first, so c = 0 compares with
                // channel 2 and c = 2 with channel 0. Gray has only channel 0.
                const int want = q.at(x, y, p.components == 1 ? 0 : 2 - c);
                const int got = img.m_lpRows[y][x * p.components + c];
                ASSERT_LE(std::abs(want - got), tolerance) << x << "," << y << "," << c;
            }
}

// Mean absolute difference, for lossy formats.
double MeanError(const Picture& p, const CDib& img) {
    // Nothing is checked here: the image must be at least as large as p and have the matching
    // depth, or the row reads go out of bounds.
    Picture q = p;
    double sum = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < p.components; ++c)
                sum += std::abs(q.at(x, y, p.components == 1 ? 0 : 2 - c) - img.m_lpRows[y][x * p.components + c]);
    return sum / (static_cast<double>(p.width) * p.height * p.components);
}

}  // namespace

TEST(ConverImageBuffer, GrayCodeStreamToBmp) {
    const Picture gray = pxtest::PatternPicture(33, 21, 1);
    const std::string j2k = pxtest::Jpeg2000Bytes(gray, false);
    std::vector<unsigned char> out(200000, 0);
    // In and out parameter: the buffer's capacity going in, the size of the BMP coming back.
    int length = static_cast<int>(out.size());
    ASSERT_EQ(0, ConverImageBuffer(Bytes(j2k), Len(j2k), out.data(), &length, 1));
    // 1078 is 14 + 40 header bytes plus 256 palette entries of 4 bytes. BMP rows are padded to a
    // multiple of 4, so 33 pixels take 36 bytes, giving 1834 in total.
    EXPECT_EQ(1078 + 36 * 21, length);  // 8-bit gray, 256-entry palette
    EXPECT_EQ('B', out[0]);
    // Low half of the little-endian offset to the pixel data: 0x36 and 0x04 make 0x436, which is
    // 1078.
    EXPECT_EQ(1078u, out[10] | out[11] << 8);
    CRawImage fromBmp;
    ASSERT_EQ(0, fromBmp.Load(out.data(), length, 1));
    ExpectPixels(gray, fromBmp);
    // Decodes the same stream without the BMP step, so a fault in the decoder can be told from one
    // in the BMP writer or reader.
    CRawImage direct;
    ASSERT_EQ(0, direct.Load(Bytes(j2k), Len(j2k), 2));
    ExpectPixels(gray, direct);
}

TEST(ConverImageBuffer, ColourAndJp2) {
    const Picture rgb = pxtest::PatternPicture(19, 11, 3);
    for (bool jp2 : {false, true}) {
        const std::string data = pxtest::Jpeg2000Bytes(rgb, jp2);
        std::vector<unsigned char> out(100000);
        int length = static_cast<int>(out.size());
        // A JP2 file is not a code stream: mode 1 gets it through the retry.
        ASSERT_EQ(0, ConverImageBuffer(Bytes(data), Len(data), out.data(), &length, 1)) << jp2;
        // No palette at 24 bits, so the headers end at 54. A row is 19 * 3 = 57 bytes, padded to
        // 60.
        EXPECT_EQ(54 + 60 * 11, length);
        CRawImage img;
        // Load in mode 2 has to accept both the bare code stream and the JP2 file.
        ASSERT_EQ(0, img.Load(Bytes(data), Len(data), 2));
        ExpectPixels(rgb, img);
    }
}

TEST(ConverImageBuffer, ResultCodes) {
    const std::string j2k = pxtest::Jpeg2000Bytes(pxtest::PatternPicture(16, 16, 1), false);
    const std::string jp2 = pxtest::Jpeg2000Bytes(pxtest::PatternPicture(16, 16, 1), true);
    std::vector<unsigned char> out(100000);
    int length = static_cast<int>(out.size());
    // Other modes detect the format, decode, then name no output format.
    EXPECT_EQ(-7, ConverImageBuffer(Bytes(j2k), Len(j2k), out.data(), &length, 0));
    EXPECT_EQ(-7, ConverImageBuffer(Bytes(jp2), Len(jp2), out.data(), &length, 2));
    const std::string garbage(300, 'x');
    EXPECT_EQ(-4, ConverImageBuffer(Bytes(garbage), Len(garbage), out.data(), &length, 1));
    EXPECT_EQ(-4, ConverImageBuffer(Bytes(garbage), Len(garbage), out.data(), &length, 0));
    // The BMP needs 1078 + 16 * 16 = 1334 bytes. A positive but too small capacity is an output
    // failure (-7) and leaves length as it was, while a capacity of zero, tested below, is a bad
    // argument (-5).
    length = 100;
    EXPECT_EQ(-7, ConverImageBuffer(Bytes(j2k), Len(j2k), out.data(), &length, 1));
    EXPECT_EQ(100, length);
    EXPECT_EQ(-2, ConverImageBuffer(nullptr, 10, out.data(), &length, 1));
    EXPECT_EQ(-2, ConverImageBuffer(Bytes(j2k), 0, out.data(), &length, 1));
    EXPECT_EQ(-5, ConverImageBuffer(Bytes(j2k), Len(j2k), nullptr, &length, 1));
    EXPECT_EQ(-5, ConverImageBuffer(Bytes(j2k), Len(j2k), out.data(), nullptr, 1));
    length = 0;
    EXPECT_EQ(-5, ConverImageBuffer(Bytes(j2k), Len(j2k), out.data(), &length, 1));
}

TEST(ConverImageBuffer, MemoryLoadCapsTheBmpAt4MB) {
    // 2100 * 2000 + 1078 = 4,201,078 bytes, just above 4 MB counted as 4,194,304. The 2000 x 2000
    // picture below makes 4,001,078 and still fits. Both widths are multiples of 4, so no padding
    // is added.
    const Picture big = pxtest::SolidPicture(2100, 2000, 1, {128});  // about 4.2 MB as BMP
    const std::string j2k = pxtest::Jpeg2000Bytes(big, false);
    CRawImage img;
    EXPECT_EQ(1, img.Load(Bytes(j2k), Len(j2k), 2));
    const Picture fits = pxtest::SolidPicture(2000, 2000, 1, {128});
    const std::string ok = pxtest::Jpeg2000Bytes(fits, false);
    EXPECT_EQ(0, img.Load(Bytes(ok), Len(ok), 2));
    // The last sample of the last row shows that the image was decoded to its end.
    EXPECT_EQ(128, img.m_lpRows[1999][1999]);
}

// The inherited Write stores bytes under a name in the temporary directory and returns the path.
// Tests use dir.file for paths that are not written yet.
class ConvertImageFormatTest : public pxtest::TempDirTest {};

TEST_F(ConvertImageFormatTest, Jp2ToBmp) {
    const Picture rgb = pxtest::PatternPicture(23, 9, 3);
    const std::string src = Write("in.jp2", pxtest::Jpeg2000Bytes(rgb, true));
    const std::string dst = dir.file("out.bmp");
    ASSERT_EQ(0, ConvertImageFormat(src.c_str(), dst.c_str()));
    CRawImage img;
    // The path is widened byte by byte, which is right only for ASCII paths.
    ASSERT_EQ(0, img.Load(std::wstring(dst.begin(), dst.end()).c_str()));
    ExpectPixels(rgb, img);
}

TEST_F(ConvertImageFormatTest, ResultCodes) {
    const std::string src = Write("in.jp2", pxtest::Jpeg2000Bytes(pxtest::PatternPicture(8, 8, 1), true));
    const std::string existing = Write("keep.tif", "untouched");
    // The destination's format is rejected before the file is opened for writing, so an existing
    // file keeps its content.
    EXPECT_EQ(-6, ConvertImageFormat(src.c_str(), existing.c_str()));
    EXPECT_EQ("untouched", pxtest::ReadFileBytes(existing));
    EXPECT_EQ(-6, ConvertImageFormat(src.c_str(), dir.file("new.tif").c_str()));
    EXPECT_TRUE(pxtest::ReadFileBytes(dir.file("new.tif")).empty());
    EXPECT_EQ(-6, ConvertImageFormat(src.c_str(), "mp"));
    // Extensions are matched case-sensitively: JP2 in capitals is not a known format.
    EXPECT_EQ(-6, ConvertImageFormat(src.c_str(), dir.file("x.JP2").c_str()));
    EXPECT_EQ(-2, ConvertImageFormat(dir.file("missing.jp2").c_str(), dir.file("o.bmp").c_str()));
    EXPECT_EQ(-2, ConvertImageFormat(nullptr, dir.file("o.bmp").c_str()));
    // The same valid JP2 bytes under other names: an unknown extension gives -3, and a known but
    // wrong one gives -4 below, because the decoder is chosen by name and not by content.
    const std::string unknown = Write("in.xyz", pxtest::ReadFileBytes(src));
    EXPECT_EQ(-3, ConvertImageFormat(unknown.c_str(), dir.file("o.bmp").c_str()));
    const std::string wrong = Write("in.pgx", pxtest::ReadFileBytes(src));
    EXPECT_EQ(-4, ConvertImageFormat(wrong.c_str(), dir.file("o.bmp").c_str()));
    EXPECT_EQ(-5, ConvertImageFormat(src.c_str(), dir.file("no/such/dir.bmp").c_str()));
    // The PGX format holds one plane only.
    const std::string colour = Write("c.jp2", pxtest::Jpeg2000Bytes(pxtest::PatternPicture(8, 8, 3), true));
    EXPECT_EQ(-7, ConvertImageFormat(colour.c_str(), dir.file("c.pgx").c_str()));
}

// Every format name as destination, read back through BMP.
TEST_F(ConvertImageFormatTest, EveryFormatRoundTrips) {
    for (int comps : {1, 3}) {
        const Picture p = pxtest::PatternPicture(17, 12, comps);
        const std::string src = Write("src.jp2", pxtest::Jpeg2000Bytes(p, true));
        for (const char* name : {"mif", "pnm", "bmp", "ras", "jp2", "jpc", "jpg", "pgx"}) {
            if (comps == 3 && std::strcmp(name, "pgx") == 0) continue;
            const std::string mid = dir.file(std::string("mid.") + name);
            ASSERT_EQ(0, ConvertImageFormat(src.c_str(), mid.c_str())) << name;
            const std::string back = dir.file(std::string("back_") + name + ".bmp");
            ASSERT_EQ(0, ConvertImageFormat(mid.c_str(), back.c_str())) << name;
            CRawImage img;
            ASSERT_EQ(0, img.Load(std::wstring(back.begin(), back.end()).c_str())) << name;
            // ExpectPixels reports only coordinates, so the trace adds the format name to its
            // failures.
            SCOPED_TRACE(name);
            // JPEG is lossy, so samples may differ and only the average error is bounded. The
            // other formats must return the exact values.
            if (std::strcmp(name, "jpg") == 0) {
                ASSERT_EQ(p.width, img.m_nWidth);
                ASSERT_EQ(comps == 1 ? 8 : 24, img.m_nBitCount);
                EXPECT_LT(MeanError(p, img), 12.0);
            } else {
                ExpectPixels(p, img);
            }
        }
    }
}

TEST_F(ConvertImageFormatTest, ForeignSourcesDecode) {
    // Byte-exact sources written here, not by our encoders.
    const std::string pgm = Write("a.pnm", "P2\n# comment\n3 2\n255\n1 2 3\n4 5 6\n");
    const std::string pgx = Write("a.pgx", std::string("PG ML +8 3 2\n") + "\x01\x02\x03\x04\x05\x06");
    // The explicit length of 12 keeps the zero bytes, at which a plain literal would be cut off.
    // Read as little-endian pairs, the samples are 16, 32 and so on up to 96; reduced from 12 to 8
    // bits (divided by 16) they become 1 to 6, like the other sources.
    const std::string pgxLittle = Write("b.pgx", std::string("PG LM +12 3 2\n") +
                                                     std::string("\x10\x00\x20\x00\x30\x00\x40\x00\x50\x00\x60\x00", 12));
    const std::string mif = Write("a.mif", "MIF\ncomponent tlx=0 tly=0 hstep=1 vstep=1 width=3 height=2 prec=8 sgnd=0\n"
                                           "end\n1 2 3\n4 5 6\n");
    for (const std::string& src : {pgm, pgx, pgxLittle, mif}) {
        const std::string dst = dir.file("o.bmp");
        ASSERT_EQ(0, ConvertImageFormat(src.c_str(), dst.c_str())) << src;
        CRawImage img;
        ASSERT_EQ(0, img.Load(std::wstring(dst.begin(), dst.end()).c_str()));
        EXPECT_EQ(8, img.m_nBitCount);
        // First and last sample together catch swapped rows or columns as well as wrong scaling.
        EXPECT_EQ(1, img.m_lpRows[0][0]) << src;
        EXPECT_EQ(6, img.m_lpRows[1][2]) << src;
    }
}

TEST_F(ConvertImageFormatTest, MifNamingAnotherFileIsRefused) {
    // The named file exists and is a valid picture of the declared size, so the refusal below
    // comes from the reference itself and not from a failed read.
    const std::string other = Write("other.pnm", "P2\n1 1\n255\n7\n");
    const std::string mif =
        Write("a.mif", "MIF\ncomponent tlx=0 tly=0 hstep=1 vstep=1 width=1 height=1 prec=8 sgnd=0 data=" + other + "\nend\n");
    EXPECT_EQ(-4, ConvertImageFormat(mif.c_str(), dir.file("o.bmp").c_str()));
}

// Planes of different subsampling go through JPEG-2000 when one grid fits
// them all; planes that no grid fits are refused instead of being read past.
TEST_F(ConvertImageFormatTest, Jpeg2000PlanesShareOneGrid) {
    // A grid 5 columns wide fits both planes: with a step of 2 it holds 3 samples, with a step of
    // 1 it holds 5. Fields left out here come back as written defaults in the text expected below.
    const std::string sub = Write("sub.mif", "MIF\ncomponent hstep=2 width=3 height=2\ncomponent width=5 height=2\nend\n"
                                             "1 2 3\n4 5 6\n10 11 12 13 14\n15 16 17 18 19\n");
    for (const char* name : {"jpc", "jp2"}) {
        const std::string mid = dir.file(std::string("sub.") + name);
        ASSERT_EQ(0, ConvertImageFormat(sub.c_str(), mid.c_str())) << name;
        const std::string back = dir.file("back.mif");
        ASSERT_EQ(0, ConvertImageFormat(mid.c_str(), back.c_str())) << name;
        EXPECT_EQ("MIF\ncomponent tlx=0 tly=0 hstep=2 vstep=1 width=3 height=2 prec=8 sgnd=0\n"
                  "component tlx=0 tly=0 hstep=1 vstep=1 width=5 height=2 prec=8 sgnd=0\nend\n"
                  "1 2 3\n4 5 6\n10 11 12 13 14\n15 16 17 18 19\n",
                  pxtest::ReadFileBytes(back))
            << name;
    }
    // A step of 3 with 4 samples needs a grid of 10 to 12 columns, but the second plane needs
    // exactly 4, so no grid fits.
    const std::string misfit = Write("misfit.mif", "MIF\ncomponent hstep=3 width=4 height=2\ncomponent width=4 height=2\nend\n"
                                                   "1 2 3 4\n5 6 7 8\n1 2 3 4\n5 6 7 8\n");
    EXPECT_EQ(-7, ConvertImageFormat(misfit.c_str(), dir.file("misfit.jpc").c_str()));
    EXPECT_EQ(-7, ConvertImageFormat(misfit.c_str(), dir.file("misfit.jp2").c_str()));
}

// Headers claiming 23000 x 23000 samples over a few bytes of data: refused
// before 2 GB of planes are taken (the peak resident size shows it).
TEST_F(ConvertImageFormatTest, ShortPnmDataIsRefusedBeforeAllocating) {
    rusage before;
    ASSERT_EQ(0, getrusage(RUSAGE_SELF, &before));
    for (const std::string text : {"P5 23000 23000 255\nabc", "P2 23000 23000 255\n1 2 3"}) {
        EXPECT_EQ(-4, ConvertImageFormat(Write("big.pnm", text).c_str(), dir.file("o.bmp").c_str())) << text;
        std::vector<unsigned char> out(100);
        int length = static_cast<int>(out.size());
        // Mode 0 detects the format from the bytes, which lets PNM data in memory reach its
        // reader.
        EXPECT_EQ(-4, ConverImageBuffer(Bytes(text), Len(text), out.data(), &length, 0)) << text;
    }
    rusage after;
    ASSERT_EQ(0, getrusage(RUSAGE_SELF, &after));
    // The peak never falls, so the difference is the growth during this test. The limit is 256 MB,
    // far below the 2 GB that the claimed size would take.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024);  // kilobytes
}

TEST_F(ConvertImageFormatTest, DamagedSourcesNeverCrash) {
    const Picture p = pxtest::PatternPicture(12, 10, 3);
    const std::string jp2 = Write("s.jp2", pxtest::Jpeg2000Bytes(p, true));
    std::vector<std::string> sources;
    for (const char* name : {"mif", "pnm", "bmp", "ras", "jpc", "jpg"}) {
        const std::string mid = dir.file(std::string("m.") + name);
        ASSERT_EQ(0, ConvertImageFormat(jp2.c_str(), mid.c_str()));
        sources.push_back(mid);
    }
    // The fixed seed makes the damage the same on every run, so a failure can be repeated. The low
    // 8 bits are dropped because they are the least random in this kind of generator.
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (const std::string& src : sources) {
        const std::string bytes = pxtest::ReadFileBytes(src);
        // The last four characters are the dot and the extension, which holds only while the
        // listed names have three letters.
        const std::string ext = src.substr(src.size() - 4);
        for (int round = 0; round < 30; ++round) {
            // Rounds 0 to 5 cut the file to 0/6 up to 5/6 of its length: round 3 keeps half, round
            // 0 leaves it empty. Later rounds keep the full length, so the modulo below never
            // divides by zero.
            std::string v = round < 6 ? bytes.substr(0, bytes.size() * round / 6) : bytes;
            // The XOR value runs from 1 to 255, never 0, so each step really changes the byte it
            // hits.
            if (round >= 6)
                for (int i = 0; i < 3; ++i) v[next() % v.size()] ^= static_cast<char>(1 + next() % 255);
            const std::string damaged = Write("d" + ext, v);
            const int r = ConvertImageFormat(damaged.c_str(), dir.file("d.bmp").c_str());
            // Damage may still leave a decodable picture, so 0 is accepted along with the decode
            // and encode failures.
            EXPECT_TRUE(r == 0 || r == -4 || r == -7) << src << " " << r;
            std::vector<unsigned char> out(100000);
            int length = static_cast<int>(out.size());
            const int m = ConverImageBuffer(Bytes(v), Len(v), out.data(), &length, 1);
            // Here -2 is allowed too: the empty input of round 0 is a bad argument in memory,
            // whereas an empty file can still be opened.
            EXPECT_TRUE(m == 0 || m == -2 || m == -4 || m == -7) << m;
        }
    }
}
