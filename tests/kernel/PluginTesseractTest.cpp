// The Tesseract-backed plug-in stand-ins through the exported interface, on
// text lines rendered with FreeType.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KernalTestSupport.h"
#include "support/KernalTextRender.h"

namespace {

using kernaltest::KernalFixture;
using kernaltest::RegionResults;
using kernaltest::TestImage;

// The expected text, 31 characters. The tests repeat it as a char32_t literal for rendering, so
// the copies must be changed together.
const char kLine[] = "ERIKSSON ANNA MARIA 1974 UTOPIA";

// Characters of `want` matched in order by `got` (length minus edit
// distance, at least 0).
int RightCharacters(const std::u16string& got, const std::u16string& want) {
    // Two rows of the edit-distance table are enough. prev[j] is the distance between the part of
    // want handled so far and the first j characters of got; for an empty want that is j.
    std::vector<int> prev(got.size() + 1), cur(got.size() + 1);
    for (size_t j = 0; j <= got.size(); ++j) prev[j] = static_cast<int>(j);
    for (size_t i = 1; i <= want.size(); ++i) {
        cur[0] = static_cast<int>(i);
        for (size_t j = 1; j <= got.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (want[i - 1] == got[j - 1] ? 0 : 1)});
        // After the swap the finished row is in prev, which is why the result is read from there,
        // even when want is empty.
        std::swap(prev, cur);
    }
    // "ANNA" read as "ANA" has distance 1 and counts 3. A long wrong reading can have a distance
    // above the length of want, so the result is held at 0.
    return std::max(0, static_cast<int>(want.size()) - prev[got.size()]);
}

// Widens byte by byte, which is right for ASCII only.
std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A rendered line placed at (left, top) of a larger image of `bits`.
struct Page {
    pxtest::GrayLine line;
    std::unique_ptr<TestImage> image;
    // Points into the rows and pixels of image, so it must not be used after the Page is gone.
    OCR_REGION region;
    Page(const std::u32string& text, int bits, int left = 17, int top = 9)
        : line(pxtest::RenderLine(text, 32)) {
        // The background is white in every depth: 255 for gray and colour, but 0 for one bit,
        // where a set bit is black. The margins apply on both sides.
        image.reset(new TestImage(line.width + 2 * left, line.height + 2 * top, bits, bits == 1 ? 0 : 255));
        for (int y = 0; y < line.height; ++y) {
            for (int x = 0; x < line.width; ++x) {
                const unsigned char v = line.pixels[static_cast<size_t>(y) * line.width + x];
                unsigned char* row = image->rows[static_cast<size_t>(y + top)];
                const int col = x + left;
                if (bits == 8) {
                    row[col] = v;
                } else if (bits == 24) {
                    row[3 * col] = row[3 * col + 1] = row[3 * col + 2] = v;
                } else if (v < 128) {
                    // Gray below 128 becomes black. With the default margin the line's first
                    // column is 17, which is byte 2 with mask 0x40.
                    row[col / 8] |= static_cast<unsigned char>(0x80 >> (col % 8));
                }
            }
        }
        // The rectangle encloses the rendered line without its margins, so boxes can be checked
        // against it in image coordinates.
        region = image->Region(left, top, left + line.width, top + line.height);
    }
};

void ExpectBoxesInside(const std::vector<OCR_RESULT>& results, const tagRECT& rc) {
    for (const OCR_RESULT& r : results) {
        // Line breaks carry an empty box at 0 0, which would fail against a rectangle that starts
        // further in.
        if (r.wCode[0] == 0x0A0D) continue;
        EXPECT_GE(r.rc.left, rc.left);
        EXPECT_GE(r.rc.top, rc.top);
        EXPECT_LE(r.rc.right, rc.right);
        EXPECT_LE(r.rc.bottom, rc.bottom);
        // A character may have no width but must have some height.
        EXPECT_LE(r.rc.left, r.rc.right);
        EXPECT_LT(r.rc.top, r.rc.bottom);
    }
}

class PluginTesseract : public KernalFixture {
protected:
    void SetUp() override {
        // Skipping returns before the base SetUp, so dir_ stays empty; the test body does not run
        // either.
        if (!PX_HAVE_TESSERACT) GTEST_SKIP() << "no Tesseract runtime for this build";
        KernalFixture::SetUp();
    }
};

TEST_F(PluginTesseract, LineRecogniserReadsARenderedLine) {
    ASSERT_EQ(KernalInit(KERNAL_LINE, 1, dir_.c_str()), 0);
    ASSERT_EQ(KernalSetParameter(KERNAL_LINE, 1, -1, -1), 0);
    const std::u16string want = Utf16(kLine);
    for (int bits : {8, 1}) {
        // Both depths go through the one engine started above, so the second round also shows that
        // it can be used again.
        Page page(U"ERIKSSON ANNA MARIA 1974 UTOPIA", bits);
        ASSERT_EQ(KernalRecogRegion(&page.region), 0) << bits;
        const std::vector<OCR_RESULT> results = RegionResults();
        const std::u16string got = kernaltest::Codes(results);
        // 95 percent of 31 characters is 29.45, so at least 30 must be right, which allows one
        // edit.
        EXPECT_GE(RightCharacters(got, want) * 100, 95 * static_cast<int>(want.size()))
            << bits << "-bit: " << std::string(got.begin(), got.end());
        ExpectBoxesInside(results, page.region.rc);
    }
}

TEST_F(PluginTesseract, DeepLineRecogniserReadsARenderedLine) {
    ASSERT_EQ(mkdir((dir_ + "DLKernel").c_str(), 0755), 0);
    // The model name "eng" is accepted only if this file exists in DLKernel.
    kernaltest::WriteText(dir_ + "DLKernel/eng.txt", "Tesseract English\n");
    ASSERT_EQ(DLKernalInit(KERNAL_DL, 0, 1, 0, 0, 0, 0, dir_.c_str(), "eng"), 0);
    ASSERT_EQ(DLKernalSetParameter(KERNAL_DL, 0, 1, 0, 0, 0, 0, -1, 0), 0);
    // No margins, because this recogniser reads the whole image and ignores the rectangle.
    Page page(U"ERIKSSON ANNA MARIA 1974 UTOPIA", 24, 0, 0);
    ASSERT_EQ(KernalRecogRegion(&page.region), 0);
    const std::vector<OCR_RESULT> results = RegionResults();
    const std::u16string want = Utf16(kLine);
    const std::u16string got = kernaltest::Codes(results);
    // 90 percent of 31 is 27.9, so up to three edits pass.
    EXPECT_GE(RightCharacters(got, want) * 100, 90 * static_cast<int>(want.size()))
        << std::string(got.begin(), got.end());
    for (const OCR_RESULT& r : results) {
        EXPECT_EQ(r.rc.right, 1);
        EXPECT_LE(r.wScore[0], 100);
        EXPECT_EQ(r.wScore[1], 100);
    }
}

TEST_F(PluginTesseract, ArabicRecogniserReportsThroughItsCallbacks) {
    // The Arabic library is loaded from the kernel directory, so it has to be there before the
    // start-up.
    kernaltest::CopyFile(kernaltest::PluginDir("tesseract") + "libvorarabic.so", dir_ + "libvorarabic.so");
    ASSERT_EQ(DLKernalInit(KERNAL_ARA, 1, 0, 0, 0, 0, 0, dir_.c_str(), ""), 0);
    ASSERT_EQ(DLKernalSetParameter(KERNAL_ARA, 1, 0, 0, 0, 0, 0, -1, 0), 0);
    // "salam" in its joined presentation forms, as a shaping engine would
    // lay it out.
    Page page(U"\uFEE1\uFE8E\uFEE0\uFEB3", 1);
    ASSERT_EQ(KernalRecogRegion(&page.region), 0);
    const std::vector<OCR_RESULT> results = RegionResults();
    // Guards the index size() - 2 used below.
    ASSERT_GE(results.size(), 2u);
    EXPECT_EQ(results.back().wCode[0], 0x0A0D);
    ExpectBoxesInside(results, page.region.rc);
    // Reading order: right to left.
    EXPECT_EQ(kernaltest::Codes(results), u"\u0633\u0644\u0627\u0645\u0A0D");
    // The last result is the line break, so the last letter is the one before it; it must lie to
    // the left of the first.
    EXPECT_GT(results.front().rc.right, results[results.size() - 2].rc.right);
}

}  // namespace
