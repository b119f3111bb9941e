// The character-recognition kernel interface called carelessly: null
// records, empty and negative rectangles and sizes, strides under the row
// width, rows allocated exactly as long as the record claims, calls before
// loading, after freeing and twice. The line recognisers are the scripted
// plug-in doubles, found by bare name on the test's library path.
#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostileBuffers.h"
#include "kernel/Kernal.h"
#include "kernel/KernelTesting.h"
#include "support/GrayLibWrite.h"
#include "support/GrayTestSupport.h"
#include "support/KernalSvmTrain.h"
#include "support/TestSupport.h"

namespace {

using hostile::Row;

// A whole image whose rows (and contiguous pixels) are exactly
// bytesPerLine long each, as the region record claims.
struct Image {
    // Holds the same picture twice, as one block of stride x height bytes and as separately
    // allocated lines, because the recognisers differ in which of the two they read. Stride is
    // taken as given and may be unpadded.
    Image(int w, int h, int bitCount, int bytesPerLine, unsigned char fill = 255)
        : width(w), height(h), bits(bitCount), stride(bytesPerLine),
          pixels(static_cast<size_t>(bytesPerLine) * static_cast<size_t>(h), fill) {
        for (int y = 0; y < h; ++y) {
            // Growing the list may move the inner vectors, but a moved vector keeps its heap
            // storage, so pointers already saved in rows stay valid.
            lines.emplace_back(static_cast<size_t>(bytesPerLine), fill);
            rows.push_back(lines.back().data());
        }
    }
    // The record borrows the image's memory, so the image must outlive its use. The rectangle is
    // not checked here, which lets rows ask for one outside the picture; right and bottom are
    // exclusive.
    OCR_REGION Region(int left, int top, int right, int bottom) {
        OCR_REGION r;
        r.rc = tagRECT{left, top, right, bottom};
        r.ppLines = rows.data();
        r.nBitCount = bits;
        r.nWidth = width;
        r.nHeight = height;
        r.nBytesPerLine = stride;
        r.pBits = pixels.data();
        return r;
    }
    OCR_REGION Whole() { return Region(0, 0, width, height); }
    int width, height, bits, stride;
    std::vector<unsigned char> pixels;
    std::vector<std::vector<unsigned char>> lines;
    // These point into lines. Moving an Image keeps them valid, but a copy would point into the
    // lines of the image it was copied from.
    std::vector<unsigned char*> rows;
};

class HostileKernalCallers : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier test in the same process may have loaded. RunTable later resets
        // again before each row, while the files written below stay for the whole table.
        KernalResetState();
        dir_ = tmp_.path() + "/";
        // A gray data file of one prototype, the scripted line double's
        // answer and the deep-learning double's model.
        graylib::LibModel model = pxtest::GrayIdentityModel();
        pxtest::GrayAddPrototype(&model, {}, 'Z');
        pxtest::GrayAddCentre(&model, {});
        graylib::SetClusters(&model, {{0}});
        const std::vector<uint8_t> lib = graylib::WriteLib(model);
        ASSERT_TRUE(pxtest::WriteFileBytes(File("pntPXGEN.lib"), std::string(lib.begin(), lib.end())));
        // 65 is the character code of A, and the single line stands for a single result. The
        // result rows below rely on both.
        ASSERT_TRUE(pxtest::WriteFileBytes(File("vorrecog_double.txt"), "char 65 0 0 5 5\n"));
        // The folder has to exist before the two files can be written into it. The name line
        // matches the model name that StartDeep passes.
        ASSERT_EQ(mkdir(File("DLKernel").c_str(), 0755), 0);
        ASSERT_TRUE(pxtest::WriteFileBytes(File("DLKernel/line.txt"), "model\n"));
        ASSERT_TRUE(pxtest::WriteFileBytes(File("DLKernel/vordeep_double.txt"), "text A\n"));
        // Writes the digit model into the same directory. Sub type 1 finds it in the rows below,
        // while sub type 2 does not.
        ASSERT_TRUE(pxtest::TrainSvmDigits(dir_, true));
    }
    // Runs before the fixture's members are destroyed, so the kernel state is cleared while the
    // temporary directory still exists.
    void TearDown() override { KernalResetState(); }
    std::string File(const std::string& name) const { return dir_ + name; }

    // Loads, then selects. A region record does not name a recogniser, so KernalSetParameter
    // decides which one the next call uses. The load's code is returned, and the setter runs even
    // if loading failed.
    int StartGray() {
        const int rc = KernalInit(KERNAL_GRAY, 7, dir_.c_str());
        KernalSetParameter(KERNAL_GRAY, 7, 511, 1);
        return rc;
    }
    int StartLine() {
        const int rc = KernalInit(KERNAL_LINE, 1, dir_.c_str());
        KernalSetParameter(KERNAL_LINE, 1, -1, -1);
        return rc;
    }
    // The setter repeats the first seven values given to DLKernalInit and adds two of its own.
    int StartDeep() {
        const int rc = DLKernalInit(KERNAL_DL, 0, 3, 1, 0, 0, 0, dir_.c_str(), "line");
        DLKernalSetParameter(KERNAL_DL, 0, 3, 1, 0, 0, 0, -1, 0);
        return rc;
    }
    // Takes the record by value, so a row can pass one built from a temporary image: that image
    // lives until the end of the full expression and so through the call. The recognised character
    // is dropped.
    static int Char(OCR_REGION region) {
        OCR_RESULT r;
        return KernalRecogChar(&region, &r);
    }
    // Gray rows of exactly width bytes: what the recognisers that read rows
    // may touch.
    static Image Gray(int w, int h) { return Image(w, h, 8, w); }

    // Rows capture this for the start helpers, which works because the fixture outlives RunTable.
    // The local strings and loop values are captured by copy, since they are gone by the time the
    // rows run.
    std::vector<Row> Table() {
        std::vector<Row> t;
        auto add = [&t](const std::string& call, std::function<int()> run, int expected, int times = 1) {
            t.push_back(Row{call, std::move(run), expected, times});
        };
        const std::string dir = dir_;
        const std::string samples = File("samples.pnt");

        // Loading: unknown types, no directory, a directory that holds nothing.
        for (int type : {0, -1, INT_MIN, 2, 99})
            add("KernalInit main type " + std::to_string(type), [type, dir] { return KernalInit(type, 7, dir.c_str()); },
                1);
        add("KernalInit gray, null directory", [] { return KernalInit(KERNAL_GRAY, 7, nullptr); }, 1, 2);
        add("KernalInit gray, empty directory", [] { return KernalInit(KERNAL_GRAY, 7, "/nonexistent/"); }, 1);
        // The directory is valid and holds the gray data, so the refusal comes from the sub type;
        // 7 is the one used by StartGray.
        for (int sub : {-1, 0, 5, 26, INT_MAX})
            add("KernalInit gray sub type " + std::to_string(sub),
                [sub, dir] { return KernalInit(KERNAL_GRAY, sub, dir.c_str()); }, 1);
        // No reset happens between the two runs, so the second one loads on top of a kernel that
        // is already loaded and must succeed as well.
        add("KernalInit gray, twice", [this] { return StartGray(); }, 0, 2);
        add("KernalInit line, twice", [this] { return StartLine(); }, 0, 2);
        add("DLKernalInit deep, twice", [this] { return StartDeep(); }, 0, 2);
        add("DLKernalInit deep, null model name",
            [dir] { return DLKernalInit(KERNAL_DL, 0, 3, 1, 0, 0, 0, dir.c_str(), nullptr); }, 1);
        add("DLKernalInit deep, null directory",
            [] { return DLKernalInit(KERNAL_DL, 0, 3, 1, 0, 0, 0, nullptr, "line"); }, 1);
        // SVM loading answers 0 even without a directory. The lack of one surfaces at recognition,
        // as -2 in a row further down.
        add("KernalInit SVM, null directory", [] { return KernalInit(KERNAL_SVM, 1, nullptr); }, 0, 2);

        // Freeing before loading, twice, and everything twice.
        for (int type : {KERNAL_GRAY, KERNAL_LINE, KERNAL_DL})
            add("KernalFree before loading, main type " + std::to_string(type),
                [type] { return KernalFree(type, 7); }, 0, 2);
        // Freeing something not loaded is no error for the three known types, but an unknown main
        // type answers 1.
        add("KernalFree main type -1", [] { return KernalFree(-1, 7); }, 1);
        add("KernalFreeALL before loading, twice", [] { return KernalFreeALL(); }, 0, 2);

        // Setters take anything.
        add("KernalSetParameter extremes", [] { return KernalSetParameter(INT_MIN, INT_MAX, INT_MIN, INT_MAX); }, 0);
        add("DLKernalSetParameter extremes",
            [] { return DLKernalSetParameter(-1, -1, INT_MIN, INT_MAX, -1, -1, -1, -1, INT_MIN); }, 0);
        add("KernalSetFilterPlus(null)", [] { return KernalSetFilterPlus(nullptr); }, 0, 2);

        // Single characters.
        add("KernalRecogChar(null region)", [] { OCR_RESULT r; return KernalRecogChar(nullptr, &r); }, 1);
        // The kernel is loaded and the region valid, so the null result is the one thing left to
        // refuse.
        add("KernalRecogChar(null result)", [this] {
            StartGray();
            Image img = Gray(20, 20);
            OCR_REGION region = img.Whole();
            return KernalRecogChar(&region, nullptr);
        }, 1);
        add("KernalRecogChar before loading", [] { return Char(Gray(20, 20).Whole()); }, 1, 2);
        // The lines are 13 bytes with no padding, so reading them as if padded to 16 would leave
        // the allocation.
        add("KernalRecogChar gray, exact rows of a 13x9 image", [this] {
            StartGray();
            return Char(Gray(13, 9).Whole());
        }, 0, 2);
        // The pixel at column 12, row 8 is the last of the 13 x 9 picture: the exclusive edges 13
        // and 9 equal its size, so this is the furthest rectangle that is still inside.
        add("KernalRecogChar gray, one-pixel character in the last corner", [this] {
            StartGray();
            return Char(Gray(13, 9).Region(12, 8, 13, 9));
        }, 0);
        add("KernalRecogChar gray, negative rectangle", [this] {
            StartGray();
            return Char(Gray(13, 9).Region(-5, -5, -1, -1));
        }, 1);
        add("KernalRecogChar gray, rectangle past the image", [this] {
            StartGray();
            return Char(Gray(13, 9).Region(0, 0, 14, 9));
        }, 1);
        // Right minus left would be 4294967295, which an int cannot hold, so a size worked out by
        // int subtraction would overflow.
        add("KernalRecogChar gray, extreme rectangle", [this] {
            StartGray();
            return Char(Gray(13, 9).Region(INT_MIN, INT_MIN, INT_MAX, INT_MAX));
        }, 1);
        // The record is built correctly and then spoiled, so the width is its one wrong value. The
        // image is a named variable because the record is edited before the call that uses it.
        add("KernalRecogChar gray, image width -13", [this] {
            StartGray();
            Image img = Gray(13, 9);
            OCR_REGION region = img.Region(0, 0, 5, 5);
            region.nWidth = -13;
            return Char(region);
        }, 1);
        add("KernalRecogChar gray, null row table", [this] {
            StartGray();
            Image img = Gray(13, 9);
            OCR_REGION region = img.Whole();
            region.ppLines = nullptr;
            return Char(region);
        }, 1);
        // StartGray has already selected the gray recogniser, so this call asks for one that was
        // loaded and is now gone.
        add("KernalRecogChar gray, after freeing", [this] {
            StartGray();
            KernalFree(KERNAL_GRAY, 7);
            return Char(Gray(13, 9).Whole());
        }, 1);
        add("KernalRecogChar gray, after freeing everything", [this] {
            StartGray();
            KernalFreeALL();
            return Char(Gray(13, 9).Whole());
        }, 1);
        // SVM recognition uses negative codes by cause: -2 here for no directory, -3 for a sub
        // type without a model, -4 for sub type 3, and -1 for a region it cannot use.
        add("KernalRecogChar SVM, no directory", [] {
            KernalInit(KERNAL_SVM, 1, nullptr);
            KernalSetParameter(KERNAL_SVM, 1, -1, -1);
            return Char(Gray(20, 20).Whole());
        }, -2);
        // Loads and selects sub type 1 on each call. The region passed in may come from a
        // temporary image, which stays alive until the whole call has finished.
        auto svm = [dir](OCR_REGION region) {
            KernalInit(KERNAL_SVM, 1, dir.c_str());
            KernalSetParameter(KERNAL_SVM, 1, -1, -1);
            return Char(region);
        };
        add("KernalRecogChar SVM, no model for the sub type", [dir] {
            KernalInit(KERNAL_SVM, 2, dir.c_str());
            KernalSetParameter(KERNAL_SVM, 2, -1, -1);
            return Char(Gray(20, 20).Whole());
        }, -3);
        add("KernalRecogChar SVM, sub type 3", [dir] {
            KernalInit(KERNAL_SVM, 3, dir.c_str());
            KernalSetParameter(KERNAL_SVM, 3, -1, -1);
            return Char(Gray(20, 20).Whole());
        }, -4);
        add("KernalRecogChar SVM, exact rows of a 13x9 image", [svm] { return svm(Gray(13, 9).Whole()); }, 0, 2);
        add("KernalRecogChar SVM, one-pixel character in the last corner",
            [svm] { return svm(Gray(13, 9).Region(12, 8, 13, 9)); }, 0);
        // Right and bottom are 21 in a picture of 20, one pixel too far on both sides.
        add("KernalRecogChar SVM, rectangle past the image", [svm] { return svm(Gray(20, 20).Region(10, 10, 21, 21)); },
            -1);
        add("KernalRecogChar SVM, extreme rectangle",
            [svm] { return svm(Gray(20, 20).Region(INT_MIN, INT_MIN, INT_MAX, INT_MAX)); }, -1);
        add("KernalRecogChar SVM, null row table", [svm] {
            Image img = Gray(20, 20);
            OCR_REGION region = img.Whole();
            region.ppLines = nullptr;
            return svm(region);
        }, -1);
        add("KernalRecogChar SVM, image height -20", [svm] {
            Image img = Gray(20, 20);
            OCR_REGION region = img.Region(0, 0, 5, 5);
            region.nHeight = -20;
            return svm(region);
        }, -1);
        // The 60-byte lines fit 20 pixels of three bytes exactly, so the record is consistent and
        // the depth alone is refused.
        add("KernalRecogChar SVM, 24-bit region", [svm] {
            Image img(20, 20, 24, 60);
            return svm(img.Whole());
        }, -1);
        // Text lines.
        add("KernalRecogRegion(null)", [] { return KernalRecogRegion(nullptr); }, 1);
        // The line recogniser is selected but not loaded, which answers 1. The deep recogniser in
        // the same position answers 2 below.
        add("KernalRecogRegion line, before loading", [] {
            KernalSetParameter(KERNAL_LINE, 1, -1, -1);
            Image img = Gray(20, 8);
            OCR_REGION region = img.Whole();
            return KernalRecogRegion(&region);
        }, 1);
        add("KernalRecogRegion line, exact rows", [this] {
            StartLine();
            Image img = Gray(21, 7);
            OCR_REGION region = img.Whole();
            return KernalRecogRegion(&region);
        }, 0, 2);
        add("KernalRecogRegion line, rectangle past the image", [this] {
            StartLine();
            Image img = Gray(21, 7);
            OCR_REGION region = img.Region(0, 0, 21, 8);
            return KernalRecogRegion(&region);
        }, 1);
        // Left and right are both 5, so the rectangle is 0 wide and 4 high although it lies inside
        // the picture.
        add("KernalRecogRegion line, empty rectangle", [this] {
            StartLine();
            Image img = Gray(21, 7);
            OCR_REGION region = img.Region(5, 3, 5, 7);
            return KernalRecogRegion(&region);
        }, 1);
        // 21 pixels of two bytes are 42, padded to 44, so the memory matches the claim. The depth
        // has its own code here, 2, not the 1 given for a bad rectangle.
        add("KernalRecogRegion line, bit count 16", [this] {
            StartLine();
            Image img(21, 7, 16, 44);
            OCR_REGION region = img.Whole();
            return KernalRecogRegion(&region);
        }, 2);
        add("KernalRecogRegion line, after freeing", [this] {
            StartLine();
            KernalFree(KERNAL_LINE, 1);
            // Selects the recogniser again after freeing it, so the answer 1 reflects the freed
            // recogniser and does not depend on whether freeing keeps the selection.
            KernalSetParameter(KERNAL_LINE, 1, -1, -1);
            Image img = Gray(21, 7);
            OCR_REGION region = img.Whole();
            return KernalRecogRegion(&region);
        }, 1);
        add("KernalRecogRegion deep, before loading", [] {
            DLKernalSetParameter(KERNAL_DL, 0, 3, 1, 0, 0, 0, -1, 0);
            Image img = Gray(20, 8);
            OCR_REGION region = img.Whole();
            return KernalRecogRegion(&region);
        }, 2);
        add("KernalRecogRegion deep, after freeing", [this] {
            StartDeep();
            KernalFreeALL();
            Image img = Gray(20, 8);
            OCR_REGION region = img.Whole();
            return KernalRecogRegion(&region);
        }, 2);
        // Contiguous pixels of exactly height x stride bytes, unpadded too.
        for (int stride : {7, 8, 12})
            add("KernalRecogRegion deep, 8-bit 7x5 with stride " + std::to_string(stride), [this, stride] {
                StartDeep();
                Image img(7, 5, 8, stride);
                OCR_REGION region = img.Whole();
                return KernalRecogRegion(&region);
            }, 0);
        // 7 pixels of three bytes are exactly 21, so the block is 105 bytes with no padding.
        add("KernalRecogRegion deep, 24-bit 7x5 with stride 21", [this] {
            StartDeep();
            Image img(7, 5, 24, 21);
            OCR_REGION region = img.Whole();
            return KernalRecogRegion(&region);
        }, 0);
        // The image is built with a stride of 8 and the record changed afterwards, since memory
        // cannot be sized from a negative stride. 6 is one byte under the width of 7.
        for (int stride : {6, 0, -7})
            add("KernalRecogRegion deep, 8-bit stride " + std::to_string(stride) + " under the width",
                [this, stride] {
                    StartDeep();
                    Image img(7, 5, 8, 8);
                    OCR_REGION region = img.Whole();
                    region.nBytesPerLine = stride;
                    return KernalRecogRegion(&region);
                }, 1);
        // A 24-bit row needs 21 bytes, so 20 is one short although it is well above the width of
        // 7.
        add("KernalRecogRegion deep, 24-bit stride 20 under three times the width", [this] {
            StartDeep();
            Image img(7, 5, 24, 24);
            OCR_REGION region = img.Whole();
            region.nBytesPerLine = 20;
            return KernalRecogRegion(&region);
        }, 1);
        // The row table is still valid, but the deep recogniser refuses without the contiguous
        // block. For the gray and SVM recognisers it is a null row table that is refused.
        add("KernalRecogRegion deep, null pixels", [this] {
            StartDeep();
            Image img(7, 5, 24, 24);
            OCR_REGION region = img.Whole();
            region.pBits = nullptr;
            return KernalRecogRegion(&region);
        }, 1);
        add("KernalRecogRegion deep, height 0", [this] {
            StartDeep();
            Image img(7, 5, 24, 24);
            OCR_REGION region = img.Whole();
            region.nHeight = 0;
            return KernalRecogRegion(&region);
        }, 1);
        add("KernalRecogRegion deep, bit count 1", [this] {
            StartDeep();
            Image img(7, 5, 1, 4);
            OCR_REGION region = img.Whole();
            return KernalRecogRegion(&region);
        }, 1);

        // Results: the count alone, a null count, a short buffer.
        add("KernalGetRegionResult(null, null)", [] { return KernalGetRegionResult(nullptr, nullptr); }, 0, 2);
        // The count goes in as -3 with no room for results and must come back as 1. A caller can
        // therefore learn the number from the count, and the empty vector leaves nowhere for a
        // result to be written.
        add("KernalGetRegionResult negative count", [this] {
            StartLine();
            Image img = Gray(21, 7);
            OCR_REGION region = img.Whole();
            KernalRecogRegion(&region);
            std::vector<OCR_RESULT> none;
            int count = -3;
            const int answer = KernalGetRegionResult(none.data(), &count);
            return count == 1 ? answer : 9999;
        }, 0);
        add("KernalGetRegionResult into exactly the count", [this] {
            StartLine();
            Image img = Gray(21, 7);
            OCR_REGION region = img.Whole();
            KernalRecogRegion(&region);
            int count = 0;
            // Asks for the count with a null buffer, then sizes the vector from it and fetches the
            // results in a second call.
            KernalGetRegionResult(nullptr, &count);
            std::vector<OCR_RESULT> results(static_cast<size_t>(count));
            const int answer = KernalGetRegionResult(results.data(), &count);
            // The count is tested first so that an empty vector is not indexed. The character is
            // the A from the double's answer file.
            return count == 1 && results[0].wCode[0] == 'A' ? answer : 9999;
        }, 0, 2);

        // Samples: exactly height x width pixel bytes.
        add("SavePntFile before loading", [samples] {
            const std::vector<unsigned char> px(15, 1);
            return SavePntFile(7, samples.c_str(), px.data(), 'A', 3, 5);
        }, 1);
        // 15 bytes are exactly height 3 times width 5, in the order the arguments take them. Both
        // runs use the same file, with no removal in between.
        add("SavePntFile exact 3x5 pixels, twice", [this, samples] {
            StartGray();
            const std::vector<unsigned char> px(15, 1);
            return SavePntFile(7, samples.c_str(), px.data(), 'A', 3, 5);
        }, 0, 2);
        add("SavePntFile null path", [this] {
            StartGray();
            const std::vector<unsigned char> px(15, 1);
            return SavePntFile(7, nullptr, px.data(), 'A', 3, 5);
        }, 1);
        add("SavePntFile null pixels", [this, samples] {
            StartGray();
            return SavePntFile(7, samples.c_str(), nullptr, 'A', 3, 5);
        }, 1);
        // The pixel buffer is real, so the sizes alone are wrong. INT_MIN times INT_MIN does not
        // fit an int, which makes a check on the product unreliable where a check on each size
        // works.
        for (const auto& hw : std::vector<std::pair<int, int>>{{-1, 5}, {3, -5}, {INT_MIN, INT_MIN}})
            add("SavePntFile height " + std::to_string(hw.first) + " width " + std::to_string(hw.second),
                [this, samples, hw] {
                    StartGray();
                    const std::vector<unsigned char> px(15, 1);
                    const int answer = SavePntFile(7, samples.c_str(), px.data(), 'A', hw.first, hw.second);
                    // Nothing written for a refused sample.
                    return pxtest::ReadFileBytes(samples).empty() ? answer : 9999;
                }, 1);
        // The sample is well formed and the path usable; saving also depends on the kernel being
        // loaded, so it answers 1 once everything is freed.
        add("SavePntFile after freeing", [this, samples] {
            StartGray();
            KernalFreeALL();
            const std::vector<unsigned char> px(15, 1);
            return SavePntFile(7, samples.c_str(), px.data(), 'A', 3, 5);
        }, 1);
        return t;
    }

    pxtest::TempDir tmp_;
    std::string dir_;
};

TEST_F(HostileKernalCallers, EveryExportAnswersItsCode) {
    const std::string samples = File("samples.pnt");
    hostile::RunTable(Table(), [&samples] {
        KernalResetState();
        // Earlier rows write this file, and the rows for refused samples expect it to be empty or
        // absent. Removing it before each row keeps them independent; the result is ignored
        // because often there is no file.
        std::remove(samples.c_str());
    });
}

}  // namespace
