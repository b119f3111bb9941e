/*
 * Drives the engine's global loaders, savers and reset function against the one shared MainProcess
 * object, then reads its fields to see what arrived. Files, byte streams, raw rows and camera
 * frames end up in m_vecImages; file and RGBA loads also fill m_imgKeptSource, which a stream load
 * must leave alone. The fixture tears the engine down and starts it on a newly written kernel
 * folder before each of its tests, because crop, tilt, rotation and template settings live in
 * MainProcess and steer the next load. Within a test the order of calls therefore matters. The
 * colour tests at the end need no engine state and compare static conversion functions.
 */
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/CardRecog.h"
#include "engine/EngineTestSupport.h"
#include "engine/Process.h"
#include "image/core/ImageTesting.h"
#include "support/ImageFiles.h"
#include "support/ImageFilesPdf.h"
#include "support/KernelDirWriter.h"
#include "template/steps/PerspectiveSteps.h"

namespace {

using libPelvarodinex::CProcess;
using libPelvarodinex::CRawImagePlus;
using libPelvarodinex::MainProcess;
using pxtest::Wide;

// Builds a 24-bit BMP whose rows are padded to a multiple of four bytes: 30 pixels take 90 bytes
// and are stored as 92. Every byte of a row has the same value, 40 plus the row number modulo 50.
std::string BmpOf(int width, int height) {
    std::vector<std::string> rows;
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    for (int y = 0; y < height; ++y) rows.push_back(std::string(rowBytes, static_cast<char>(40 + y % 50)));
    return pxtest::BmpBytes(width, height, rows, pxtest::BmpOptions());
}

// Gives the light types in stored order, so one comparison covers the number of images, their
// kinds and the place a replaced image ends up in.
std::vector<int> Lights() {
    std::vector<int> lights;
    for (const CRawImagePlus& p : MainProcess.m_vecImages) lights.push_back(p.nLightType);
    return lights;
}

// An 8-bit w x h image filled with `value`, as padded rows.
std::vector<unsigned char> GrayRows(int w, int h, unsigned char value) {
    // Rows are padded to four bytes here too: a width of 30 gives 32 bytes a row. A caller that
    // indexes these rows must use the padded length.
    return std::vector<unsigned char>(static_cast<size_t>((w + 3) / 4 * 4) * h, value);
}

// NV21 frame whose luminance is 100 and whose chroma pairs all differ.
std::vector<unsigned char> DistinctChromaFrame(int w, int h) {
    // The chroma part is half the luminance part, rounded down. A 5 x 3 frame has 15 + 7 = 22
    // bytes, which leaves its last chroma row incomplete.
    const size_t luma = static_cast<size_t>(w) * h;
    std::vector<unsigned char> frame(luma + luma / 2, 100);
    // Chroma bytes stay between 60 and 189, so after 128 is taken off they run from -68 to 61 and
    // both signs are exercised.
    for (size_t i = luma; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(60 + (i - luma) % 130);
    return frame;
}

// Works for 24-bit images only, since it steps three bytes a pixel. The bytes come back in stored
// order, blue first.
std::vector<unsigned char> PixelOf(const CRawImage& image, int x, int y) {
    const unsigned char* p = image.m_lpRows[y] + 3 * x;
    return {p[0], p[1], p[2]};
}

// Takes u and v already centred on zero, which is why callers subtract 128 from the frame bytes.
// The result is turned round to blue, green, red so that it compares directly with PixelOf.
std::vector<unsigned char> Expected(int y, int u, int v) {
    unsigned char r, g, b;
    CProcess::ConvertYUVtoRGB(y, u, v, r, g, b);
    return {b, g, r};
}

// Holds the kernel folder and a scratch folder for one test, and leaves the engine started with
// neutral settings. Tests that change a MainProcess setting do so just before the load that should
// feel it.
class EngineImageInput : public ::testing::Test {
protected:
    pxtest::KernelDirWriter kernel{1};
    pxtest::TempDir out;

    // Frees first, so an engine left running by another test cannot lend its images or models to
    // this one. The folder name is a local non-const string because InitIDCard is handed a pointer
    // to its characters.
    void SetUp() override {
        FreeIDCard();
        std::wstring folder = Wide(kernel.Write());
        ASSERT_EQ(InitIDCard(nullptr, 1, &folder[0]), 0);
        // These settings are process-wide and the tests below change them. They are put back by
        // hand here, so a test that stopped at a failed assertion cannot crop, tilt or turn the
        // images of the next one.
        MainProcess.m_rcCrop = {0, 0, 0, 0};
        MainProcess.m_fTiltAngle = 0;
        MainProcess.m_nRotateType = 0;
        MainProcess.m_bCardBorderPadding = false;
        MainProcess.m_vecRequestedKinds.clear();
    }
    // One test points m_pPerspectiveStep at an object on its own stack, which is gone by the time
    // this runs. The pointer is cleared before the engine is freed so that nothing can follow it.
    void TearDown() override {
        MainProcess.m_bPerspectiveBlock = false;
        MainProcess.m_pPerspectiveStep = nullptr;
        FreeIDCard();
    }
    // Uses EXPECT because the fatal ASSERT macros need a function returning void. A failed write
    // is still reported, and the load that follows then fails as well.
    std::wstring File(const std::string& name, const std::string& bytes) {
        const std::string path = out.file(name);
        EXPECT_TRUE(pxtest::WriteFileBytes(path, bytes));
        return Wide(path);
    }
    // Returns the loader's own code for the caller to assert. The row buffer dies on return, so
    // tests that look at the stored pixels afterwards depend on the loader having copied them.
    int AddGray(int w, int h, int light, unsigned char value = 90) {
        std::vector<unsigned char> rows = GrayRows(w, h, value);
        return LoadImageData(rows.data(), w, h, 8, light, 300, 300, 0);
    }
};

// A requested light type of 3 is stored as 0 in both the list entry and its source image, while 4
// stays 4. The second load leaves one entry, so a file load replaces what was there instead of
// adding to it.
TEST_F(EngineImageInput, FileLoaderMapsLightTypesAndRefusesSmallImages) {
    std::wstring bmp = File("card.bmp", BmpOf(30, 24));
    ASSERT_EQ(LoadImageToMemory(&bmp[0], 3), 0);
    ASSERT_EQ(Lights(), std::vector<int>{0});
    EXPECT_EQ(MainProcess.m_vecImages[0].imgSource.m_nLightType, 0);
    EXPECT_EQ(MainProcess.m_imgKeptSource.m_nWidth, 30);
    ASSERT_EQ(LoadImageToMemory(&bmp[0], 4), 0);
    EXPECT_EQ(Lights(), std::vector<int>{4});

    // Nineteen columns are too few however tall the image is. The refusal code is 5, and the image
    // loaded before is dropped as well.
    std::wstring narrow = File("narrow.bmp", BmpOf(19, 400));
    EXPECT_EQ(LoadImageToMemory(&narrow[0], 1), 5);
    EXPECT_TRUE(MainProcess.m_vecImages.empty());
    // A file that cannot be opened answers 3, which callers can tell from the 5 for a small image.
    std::wstring missing = Wide(out.file("none.jpg"));
    EXPECT_EQ(LoadImageToMemory(&missing[0], 1), 3);

    ASSERT_EQ(LoadImageToMemory(&bmp[0], 1), 0);
    FreeIDCard();
    // One empty entry is planted after the tear-down. It must still be there after the call, which
    // shows that a load without a started engine answers 1 before it reaches the point where the
    // list is cleared.
    MainProcess.m_vecImages.resize(1);
    EXPECT_EQ(LoadImageToMemory(&bmp[0], 1), 1);
    EXPECT_EQ(MainProcess.m_vecImages.size(), 1u);
}

// The PDF library is copied into the kernel folder before the first PDF is loaded. The file name
// ends in upper case, so the choice of the PDF route must not depend on the case of the extension.
TEST_F(EngineImageInput, PdfFirstPageIsUsedAndItsPageFilesRemoved) {
    ResetPdfInput();
    ASSERT_TRUE(pxtest::WriteFileBytes(kernel.folder() + "libpdfium.so",
                                       pxtest::ReadFileBytes(std::string(PX_TEST_BUILD_DIR) +
                                                             "/../platform/pdfium/libpdfium.so")));
    // The two pages differ in shape, 300 x 200 and 200 x 300, so comparing width with height is
    // enough to tell which of them was taken, whatever the rendering scale.
    pxtest::PdfPage wide;
    wide.width = 300;
    wide.height = 200;
    pxtest::PdfPage tall;
    tall.width = 200;
    tall.height = 300;
    std::wstring pdf = File("x.PDF", pxtest::PdfBytes({wide, tall}));
    ASSERT_EQ(LoadImageToMemory(&pdf[0], 1), 0);
    const CRawImage& page = MainProcess.m_vecImages.at(0).imgSource;
    EXPECT_GT(page.m_nWidth, page.m_nHeight);
    // The pages were rendered to /tmp/x_<page>.jpg.
    EXPECT_TRUE(pxtest::ReadFileBytes("/tmp/x_1.jpg").empty());
    // The second page is checked too: it is not used as the image, but its file must go as well.
    // ReadFileBytes giving nothing stands for an absent file.
    EXPECT_TRUE(pxtest::ReadFileBytes("/tmp/x_2.jpg").empty());

    // A PDF without pages gives 3, the same answer as a file that is not there.
    std::wstring empty = File("empty.pdf", pxtest::PdfBytes({}));
    EXPECT_EQ(LoadImageToMemory(&empty[0], 1), 3);
    ResetPdfInput();
}

// The stream loader goes by the leading bytes, as it has no file name. An unaccepted signature
// gives 6, an accepted one whose data cannot be decoded gives 3, and a decoded image that is too
// small gives 5.
TEST_F(EngineImageInput, ByteStreamSignatures) {
    std::wstring bmp = File("kept.bmp", BmpOf(40, 30));
    ASSERT_EQ(LoadImageToMemory(&bmp[0], 1), 0);
    // Taken before any stream load, as the reference for the byte comparison below: streams fill
    // the image list but must not touch the kept source left by the last file load.
    const CRawImage kept = MainProcess.m_imgKeptSource;

    // Light type 3 stays 3 on this route, whereas the file loader stores it as 0.
    std::string bytes = BmpOf(25, 21);
    ASSERT_EQ(LoadFileStream(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<int>(bytes.size()), 3), 0);
    EXPECT_EQ(Lights(), std::vector<int>{3});
    EXPECT_EQ(MainProcess.m_imgKeptSource.m_nWidth, kept.m_nWidth);
    EXPECT_EQ(std::memcmp(MainProcess.m_imgKeptSource.m_lpBits, kept.m_lpBits,
                          static_cast<size_t>(kept.m_nLineBytes) * kept.m_nHeight),
              0);

    // Twenty rows are just enough here, and the 19 rows of the next image are one too few.
    std::string jpeg = pxtest::JpegBytes(pxtest::PatternPicture(32, 20, 3));
    EXPECT_EQ(LoadFileStream(reinterpret_cast<unsigned char*>(&jpeg[0]), static_cast<int>(jpeg.size()), 1), 0);
    std::string small = BmpOf(25, 19);
    EXPECT_EQ(LoadFileStream(reinterpret_cast<unsigned char*>(&small[0]), static_cast<int>(small.size()), 1), 5);
    // The PNG is well formed and large enough, so its 6 comes from the format alone. The broken
    // text after it starts with BM, passes the signature test and fails later, in decoding, with
    // 3.
    std::string png = pxtest::PngBytes(30, 30, std::vector<uint8_t>(900, 7), pxtest::PngOptions());
    EXPECT_EQ(LoadFileStream(reinterpret_cast<unsigned char*>(&png[0]), static_cast<int>(png.size()), 1), 6);
    std::string broken = "BMnot an image";
    EXPECT_EQ(LoadFileStream(reinterpret_cast<unsigned char*>(&broken[0]), static_cast<int>(broken.size()), 1), 3);
    // Too short for a signature: refused without reading past the bytes.
    unsigned char one[1] = {'B'};
    EXPECT_EQ(LoadFileStream(one, 1, 1), 6);
    EXPECT_EQ(LoadFileStream(nullptr, 100, 1), 6);
    // The JPEG above did load, so an empty list here shows that refused streams also drop the
    // image before them.
    EXPECT_TRUE(MainProcess.m_vecImages.empty());
}

// Raw rows are added to the list, except that a new visible image takes out the old one and goes
// to the end. Loading types 1, 2, 1 therefore leaves 2, 1, and the value 30 proves that the last
// visible image survived.
TEST_F(EngineImageInput, RawRowsReplaceTheVisibleImageOnly) {
    ASSERT_EQ(AddGray(30, 20, 1, 10), 0);
    ASSERT_EQ(AddGray(30, 20, 2, 20), 0);
    ASSERT_EQ(AddGray(30, 20, 1, 30), 0);
    ASSERT_EQ(Lights(), (std::vector<int>{2, 1}));
    EXPECT_EQ(MainProcess.m_vecImages[1].imgSource.m_lpRows[5][5], 30);
    EXPECT_EQ(MainProcess.m_vecImages[1].nResolutionY, 300);

    // An image that cannot be made adds nothing.
    std::vector<unsigned char> rows(4000, 1);
    // Sixteen bits, a null buffer and a zero width each give 3. Both earlier images stay, unlike
    // with the file and stream loaders, where a failed load empties the list.
    EXPECT_EQ(LoadImageData(rows.data(), 30, 20, 16, 4, 300, 300, 0), 3);
    EXPECT_EQ(LoadImageData(nullptr, 30, 20, 8, 4, 300, 300, 0), 3);
    EXPECT_EQ(LoadImageData(rows.data(), 0, 20, 8, 4, 300, 300, 0), 3);
    EXPECT_EQ(Lights(), (std::vector<int>{2, 1}));
}

// The 1000 source rows end up below 400 added black rows, 1400 in all: row 399 is still 0, row 400
// is the first source row and row 1399 the last. m_nVerticalOffset records the shift of 400.
TEST_F(EngineImageInput, CardBorderPaddingPutsTheRowsAtTheBottom) {
    MainProcess.m_bCardBorderPadding = true;
    ASSERT_EQ(AddGray(2000, 1000, 1, 77), 0);
    const CRawImage& padded = MainProcess.m_vecImages.back().imgSource;
    ASSERT_EQ(padded.m_nHeight, 1400);
    EXPECT_EQ(MainProcess.m_nVerticalOffset, 400);
    EXPECT_EQ(padded.m_lpRows[399][1000], 0);
    EXPECT_EQ(padded.m_lpRows[400][0], 77);
    EXPECT_EQ(padded.m_lpRows[1399][1999], 77);

    // At 1800 columns the same height is left as it is even with the setting on. The offset must
    // return to 0, or the 400 of the load before would be applied to an image that was not
    // shifted.
    ASSERT_EQ(AddGray(1800, 1000, 1), 0);
    EXPECT_EQ(MainProcess.m_vecImages.back().imgSource.m_nHeight, 1000);
    EXPECT_EQ(MainProcess.m_nVerticalOffset, 0);
}

// Luminance 0 gives black and 255 gives white whatever the chroma. Other values follow the usual
// factors, cut down to whole numbers and clamped to 0..255: for 100, 50, -50 red is 100 - 70.1 =
// 29.9, stored as 29, and for 250, 100, 100 blue would be 427 and becomes 255.
TEST(EngineColour, ConvertYUVtoRGB) {
    struct Case {
        int y, u, v, r, g, b;
    } cases[] = {
        {128, 0, 0, 128, 128, 128}, {0, 90, -90, 0, 0, 0},       {255, -100, 100, 255, 255, 255},
        {100, 50, -50, 29, 118, 188}, {250, 100, 100, 255, 144, 255}, {10, -100, -100, 0, 115, 0},
    };
    for (const Case& c : cases) {
        // The outputs start at 1, a value none of the cases expects, so a channel that is left
        // unwritten shows up.
        unsigned char r = 1, g = 1, b = 1;
        EXPECT_EQ(CProcess::ConvertYUVtoRGB(c.y, c.u, c.v, r, g, b), 0);
        EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({c.r, c.g, c.b})) << c.y << " " << c.u << " " << c.v;
    }
}

// The stride must be four bytes a pixel, 20 for a width of 5. A stride of 21 is refused with -2,
// and the image loaded before goes with it.
TEST_F(EngineImageInput, RgbaFramesNeedTheirStride) {
    ASSERT_EQ(AddGray(30, 20, 1), 0);
    // Three spare bytes make 63, exactly three rows of 21. The buffer is thus long enough for the
    // wrong stride, and the refusal can only come from the stride itself.
    std::vector<unsigned char> frame(5 * 3 * 4 + 3, 0);
    EXPECT_EQ(LoadBufferImageAndroidEx(frame.data(), 5, 3, 21), -2);
    EXPECT_TRUE(MainProcess.m_vecImages.empty());
    EXPECT_EQ(LoadBufferImageAndroidEx(nullptr, 5, 3, 20), -2);
    // The bound stops after the 15th pixel, at bytes 56 to 59, and leaves the three spare bytes at
    // zero.
    for (size_t i = 0; i + 3 < frame.size(); i += 4) {
        frame[i] = 10;
        frame[i + 1] = 20;
        frame[i + 2] = 30;
        frame[i + 3] = 255;
    }
    ASSERT_EQ(LoadBufferImageAndroidEx(frame.data(), 5, 3, 20), 0);
    // Red 10, green 20, blue 30 come out as 30, 20, 10, because the stored image has blue first
    // and drops the alpha byte.
    EXPECT_EQ(PixelOf(MainProcess.m_vecImages.at(0).imgSource, 4, 2), (std::vector<unsigned char>{30, 20, 10}));
    EXPECT_EQ(MainProcess.m_imgKeptSource.m_nWidth, 5);
    FreeIDCard();
    // Without a started engine the answer is -1, so it cannot be mistaken for a refused frame.
    EXPECT_EQ(LoadBufferImageAndroidEx(frame.data(), 5, 3, 20), -1);
}

// The crop starts at the odd point 1, 1, so its first column and row each share a chroma pair with
// pixels outside the region. Pairs must be looked up by the frame position, not by the position
// within the crop.
TEST_F(EngineImageInput, NV21RegionTakesVThenUOfItsPair) {
    const int w = 8, h = 6;
    std::vector<unsigned char> frame = DistinctChromaFrame(w, h);
    MainProcess.m_rcCrop = {1, 1, 7, 5};
    ASSERT_EQ(LoadBufferImage(frame.data(), w, h, 24, 0), 0);
    const CRawImage& image = MainProcess.m_vecImages.at(0).imgSource;
    ASSERT_EQ(image.m_nWidth, 6);
    ASSERT_EQ(image.m_nHeight, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 6; ++j) {
            const int row = 1 + i, column = 1 + j;
            // Output pixel 0, 0 is frame pixel 1, 1 and uses the pair at 48; its right neighbour
            // is in column 2 and uses 50; the row below moves to 56. V comes first in the pair and
            // U second, hence pair + 1 for the u argument.
            const size_t pair = w * h + w * (row / 2) + (column / 2) * 2;
            EXPECT_EQ(PixelOf(image, j, i), Expected(100, frame[pair + 1] - 128, frame[pair] - 128)) << i << "," << j;
        }
    // Eight bits copy the luminance.
    frame[w * 2 + 3] = 201;
    ASSERT_EQ(LoadBufferImage(frame.data(), w, h, 8, 0), 0);
    // Frame pixel 3, 2 less the crop origin 1, 1 is column 2 of row 1.
    EXPECT_EQ(MainProcess.m_vecImages.at(0).imgSource.m_lpRows[1][2], 201);
}

TEST_F(EngineImageInput, NV21OddSizesStayInsideTheFrame) {
    // 5 x 3: the last row's pairs would start at 15 + 5 = 20 of 22 bytes,
    // its last column at 24.
    const int w = 5, h = 3;
    std::vector<unsigned char> frame = DistinctChromaFrame(w, h);
    ASSERT_EQ(frame.size(), 22u);
    MainProcess.m_rcCrop = {0, 0, w, h};
    ASSERT_EQ(LoadBufferImage(frame.data(), w, h, 24, 0), 0);
    const CRawImage& image = MainProcess.m_vecImages.at(0).imgSource;
    // Row 2 has one whole pair left, at bytes 20 and 21, and column 0 uses it. Column 4 would want
    // byte 24, past the end, and must fall back to that same last pair.
    EXPECT_EQ(PixelOf(image, 0, 2), Expected(100, frame[21] - 128, frame[20] - 128));
    EXPECT_EQ(PixelOf(image, 4, 2), Expected(100, frame[21] - 128, frame[20] - 128));
    // In row 0 the pair of column 4 starts at 15 + 4 = 19. With an odd width its second byte, 20,
    // is also the first byte of the next chroma row.
    EXPECT_EQ(PixelOf(image, 4, 0), Expected(100, frame[20] - 128, frame[19] - 128));
}

// On a 12 x 10 frame the rectangle -5, 4, 40, 30 is cut to 0, 4, 12, 10, which leaves 12 x 6.
// Luminance frames and packed colour rows must agree on this.
TEST_F(EngineImageInput, BufferCropRectangleIsClampedToTheFrame) {
    std::vector<unsigned char> frame(12 * 10 * 3 / 2, 50);
    MainProcess.m_rcCrop = {-5, 4, 40, 30};
    ASSERT_EQ(LoadBufferImage(frame.data(), 12, 10, 8, 0), 0);
    EXPECT_EQ(MainProcess.m_vecImages.at(0).imgSource.m_nWidth, 12);
    EXPECT_EQ(MainProcess.m_vecImages.at(0).imgSource.m_nHeight, 6);
    std::vector<unsigned char> rows(12 * 10 * 3, 9);
    ASSERT_EQ(LoadBufferImage(rows.data(), 12, 10, 24, 1), 0);
    EXPECT_EQ(MainProcess.m_vecImages.at(0).imgSource.m_nWidth, 12);
    EXPECT_EQ(MainProcess.m_vecImages.at(0).imgSource.m_nHeight, 6);

    // The rectangle now starts at column 20 of a frame 12 wide, so nothing of it is left. The NV21
    // route answers -2 and keeps no image.
    MainProcess.m_rcCrop = {20, 0, 40, 10};
    EXPECT_EQ(LoadBufferImage(frame.data(), 12, 10, 8, 0), -2);
    EXPECT_TRUE(MainProcess.m_vecImages.empty());
    // Packed rows are cut as the crop operator cuts: nothing left to cut
    // keeps the rows whole.
    EXPECT_EQ(LoadBufferImage(rows.data(), 12, 10, 24, 1), 0);
    EXPECT_EQ(MainProcess.m_vecImages.at(0).imgSource.m_nWidth, 12);
    // No frame, or rows that cannot be made: nothing is kept.
    EXPECT_EQ(LoadBufferImage(nullptr, 12, 10, 8, 0), -2);
    // The crop is still the one outside the frame, so these refusals come from the 16 bits per
    // pixel, which neither loader accepts.
    EXPECT_EQ(LoadBufferImage(rows.data(), 12, 10, 16, 1), -2);
    EXPECT_EQ(LoadBufferImageMRZIOS(rows.data(), 12, 10, 16), -2);
    EXPECT_TRUE(MainProcess.m_vecImages.empty());
    ASSERT_EQ(LoadBufferImageMRZIOS(rows.data(), 12, 10, 24), 0);
    // Byte 35 of row 9 is the last byte of the last pixel, 12 * 3 - 1. Reading it shows that the
    // whole frame was taken although the crop rectangle is still set.
    EXPECT_EQ(MainProcess.m_vecImages.at(0).imgSource.m_lpRows[9][35], 9);
}

TEST_F(EngineImageInput, SmallTiltsTurnTheFrameImage) {
    // A bright band on the left of a dark frame: a turn moves its edge.
    const int w = 200, h = 100;
    std::vector<unsigned char> frame(w * h * 3 / 2, 20);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 100; ++x) frame[y * w + x] = 220;
    MainProcess.m_rcCrop = {0, 0, w, h};
    ASSERT_EQ(LoadBufferImage(frame.data(), w, h, 8, 0), 0);
    // The reference is loaded with the tilt of 0 that the fixture sets, and copied because the
    // list entry is replaced by every load in the loop below.
    const CRawImage straight = MainProcess.m_vecImages.at(0).imgSource;
    struct Case {
        float angle;
        bool turned;
    } cases[] = {{0.0069f, false}, {0.0699f, false}, {-0.0699f, false}, {0.007f, true}, {0.0071f, true},
                 {0.03f, true},    {-0.03f, true}};
    // The turn begins between 0.0069 and 0.007, and 0.03 turns the image with either sign. At
    // 0.0699 the image is expected to stay as it is, so the range of angles that are acted on has
    // an upper end too.
    for (const Case& c : cases) {
        MainProcess.m_fTiltAngle = c.angle;
        ASSERT_EQ(LoadBufferImage(frame.data(), w, h, 8, 0), 0);
        const CRawImage& image = MainProcess.m_vecImages.at(0).imgSource;
        // The sizes are compared first, so the byte comparison is skipped when a turn has changed
        // the dimensions and the two buffers no longer have the same length.
        const bool same = image.m_nWidth == straight.m_nWidth && image.m_nHeight == straight.m_nHeight &&
                          std::memcmp(image.m_lpBits, straight.m_lpBits,
                                      static_cast<size_t>(straight.m_nLineBytes) * straight.m_nHeight) == 0;
        EXPECT_EQ(!same, c.turned) << c.angle;
    }
}

// The bright pixel at the frame's top left is followed through each rotation code, then the flags
// that record a successful hand-over are checked. A width of 0 is refused with -2 before any of
// this.
TEST_F(EngineImageInput, KeptFrameIsTurnedAndHandedToTheFacade) {
    const int w = 6, h = 4;
    std::vector<unsigned char> frame = DistinctChromaFrame(w, h);
    frame[0] = 250;  // top-left luminance
    EXPECT_EQ(LoadBufferImageEx(frame.data(), 0, h, 8, 0), -2);
    // The 6 x 4 frame becomes 4 x 6 for codes 1 and 3. Code 1 is a quarter turn clockwise and
    // sends the corner to the top right, x 3, y 0; code 2 is a half turn and sends it to 5, 3;
    // code 3 is the opposite quarter turn, to 0, 5.
    const int turnedCorner[][3] = {{1, 3, 0}, {2, 5, 3}, {3, 0, 5}};  // code, x, y of the old top-left
    for (const auto& t : turnedCorner) {
        MainProcess.m_nRotateType = t[0];
        ASSERT_EQ(LoadBufferImageEx(frame.data(), w, h, 8, 0), 0);
        const CRawImage& image = MainProcess.m_vecImages.at(0).imgSource;
        EXPECT_EQ(image.m_lpRows[t[2]][t[1]], 250) << t[0];
        EXPECT_TRUE(MainProcess.m_bFacadeLoaded);
    }
    MainProcess.m_nRotateType = 0;
    // An empty image is refused by the facade.
    EXPECT_EQ(LoadBufferImageEx(frame.data(), w, h, 8, 2), -3);
    // The flag was true after the loop above, so a refused image has to clear it, not just fail to
    // set it.
    EXPECT_FALSE(MainProcess.m_bFacadeLoaded);

    // With a requested kind on the list, a colour load must still give a 24-bit image, and it must
    // also record that the frame was kept and with how many bits.
    MainProcess.m_vecRequestedKinds.emplace_back(2010, nullptr, 0);
    ASSERT_EQ(LoadBufferImageEx(frame.data(), w, h, 24, 0), 0);
    const CRawImage& colour = MainProcess.m_vecImages.at(0).imgSource;
    ASSERT_EQ(colour.m_nBitCount, 24);
    // Pixel 1, 3 is in chroma row 1 and pair 0: 24 luminance bytes plus one chroma row of 6 puts V
    // at 30 and U at 31.
    EXPECT_EQ(PixelOf(colour, 1, 3), Expected(100, frame[w * h + w + 1] - 128, frame[w * h + w] - 128));
    EXPECT_TRUE(MainProcess.m_bFrameKept);
    EXPECT_EQ(MainProcess.m_nFrameBitCount, 24);
}

// NV21toRGBProcess works on the frame kept by the last LoadBufferImageEx call. The crop is set
// after that load, so it can only take effect in the conversion.
TEST_F(EngineImageInput, FrameConversionCropsOrWarpsOnce) {
    const int w = 40, h = 30;
    std::vector<unsigned char> frame = DistinctChromaFrame(w, h);
    ASSERT_EQ(LoadBufferImageEx(frame.data(), w, h, 24, 0), 0);
    MainProcess.m_rcCrop = {4, 2, 24, 12};
    ASSERT_EQ(MainProcess.NV21toRGBProcess(), 0);
    const CRawImagePlus& first = MainProcess.m_vecImages.at(0);
    EXPECT_EQ(first.imgSource.m_nWidth, 20);
    EXPECT_EQ(first.imgSource.m_nHeight, 10);
    EXPECT_EQ(first.imgWork.m_nWidth, 20);
    // The crop origin 4, 2 lies in chroma row 1: 1200 + 40 + 4 puts V at 1244 and U at 1245.
    EXPECT_EQ(PixelOf(first.imgSource, 0, 0),
              Expected(100, frame[w * h + w + 5] - 128, frame[w * h + w + 4] - 128));
    // A second call succeeds but leaves the 20-pixel image alone, even with a new crop. A frame is
    // converted once, which is why the frame is loaded again before each of the cases below.
    MainProcess.m_rcCrop = {0, 0, 5, 5};
    ASSERT_EQ(MainProcess.NV21toRGBProcess(), 0);
    EXPECT_EQ(MainProcess.m_vecImages.at(0).imgSource.m_nWidth, 20);

    ASSERT_EQ(LoadBufferImageEx(frame.data(), w, h, 24, 0), 0);
    // The corners run top left, top right, bottom left, bottom right, not round the outline. With
    // no perspective step set, the 40 x 30 frame is warped to 896 x 569.
    const int corners[8] = {0, 0, 39, 0, 0, 29, 39, 29};
    std::memcpy(MainProcess.m_nConfirmedCorners, corners, sizeof corners);
    MainProcess.m_bPerspectiveBlock = true;
    ASSERT_EQ(MainProcess.NV21toRGBProcess(), 0);
    EXPECT_EQ(MainProcess.m_vecImages.at(0).imgSource.m_nWidth, 896);
    EXPECT_EQ(MainProcess.m_vecImages.at(0).imgSource.m_nHeight, 569);

    // A step brings its own output size and target corners, in the same order as the source
    // corners, and replaces the default size. It lives on this test's stack while MainProcess
    // points at it.
    libPelvarodinex::PerspectiveTransformIDCard step;
    step.nWidth = 100;
    step.nHeight = 60;
    const int32_t dst[8] = {0, 0, 99, 0, 0, 59, 99, 59};
    std::memcpy(step.nDst, dst, sizeof dst);
    MainProcess.m_pPerspectiveStep = &step;
    ASSERT_EQ(LoadBufferImageEx(frame.data(), w, h, 24, 0), 0);
    // A recorded half turn must not change the outcome's shape: the working image is still 100
    // wide and 60 high.
    MainProcess.m_nLastRotate = 2;
    ASSERT_EQ(MainProcess.NV21toRGBProcess(), 0);
    EXPECT_EQ(MainProcess.m_vecImages.at(0).imgWork.m_nWidth, 100);
    EXPECT_EQ(MainProcess.m_vecImages.at(0).imgWork.m_nHeight, 60);
}

// With argument 1 the answer is the sum of the light types not yet loaded, from visible 1,
// infrared 2 and ultraviolet 4. After a visible image it is 6, after infrared 4, and 0 once all
// three are there. With argument 3 just the visible image counts.
TEST_F(EngineImageInput, RequiredImageTypes) {
    EXPECT_EQ(GetRequiredImageType(3), 1);
    EXPECT_EQ(GetRequiredImageType(2), 0);
    ASSERT_EQ(AddGray(30, 20, 1), 0);
    EXPECT_EQ(GetRequiredImageType(1), 6);
    EXPECT_EQ(GetRequiredImageType(3), 0);
    ASSERT_EQ(AddGray(30, 20, 2), 0);
    EXPECT_EQ(GetRequiredImageType(1), 4);
    ASSERT_EQ(AddGray(30, 20, 4), 0);
    EXPECT_EQ(GetRequiredImageType(1), 0);
    EXPECT_EQ(GetRequiredImageType(9), 0);

    // Regions of selected types needing infrared (twice) and ultraviolet;
    // one of an unselected type needing visible light.
    MainProcess.m_vecImages.erase(MainProcess.m_vecImages.begin() + 1, MainProcess.m_vecImages.end());
    MainProcess.m_CurTemplate.nMainDocumentID = 2;
    MainProcess.m_vecRegionTypes = {0, 1, 4, 6, 5};
    const int regions[][3] = {{1, 2, 1}, {4, 2, 1}, {6, 4, 2}, {9, 1, 1}};
    for (const auto& r : regions) {
        libPelvarodinex::CRegion region;
        region.nRegionType = r[0];
        region.vecImageLightType = {r[1], r[2]};
        MainProcess.m_CurTemplate.vecRegion.push_back(region);
    }
    // The visible image is loaded, so the 1 in the regions is already met. Infrared is wanted by
    // two regions but counts once: 2 and 4 give 6, where plain adding would give 8.
    EXPECT_EQ(GetRequiredImageType(2), 6);
}

TEST_F(EngineImageInput, ResetKeepsOrDropsTheTemplate) {
    // Puts the same leftovers in place before each kind of reset, so both calls start from equal
    // state and differ only in their argument.
    auto fill = [] {
        libPelvarodinex::CIDCardTemplate& t = MainProcess.m_CurTemplate;
        t.nMainDocumentID = 2;
        t.nSubID = 1;
        t.vecOutPutResult.resize(2);
        t.vecRegion.resize(3);
        t.vecAnchor.resize(1);
        MainProcess.m_nLastRotate = 2;
        MainProcess.m_imgHead.Init(4, 4, 8, 300);
    };
    fill();
    ASSERT_EQ(AddGray(30, 20, 1), 0);
    // With 1 the document number and the output results survive, while images, regions, the head
    // image and the last rotation go. The result can thus still be read after the images are
    // dropped.
    EXPECT_EQ(MainProcess.ResetImageData(1), 0);
    EXPECT_TRUE(MainProcess.m_vecImages.empty());
    EXPECT_EQ(MainProcess.m_CurTemplate.nMainDocumentID, 2);
    EXPECT_EQ(MainProcess.m_CurTemplate.vecOutPutResult.size(), 2u);
    EXPECT_TRUE(MainProcess.m_CurTemplate.vecRegion.empty());
    EXPECT_EQ(MainProcess.m_nLastRotate, 0);
    EXPECT_TRUE(MainProcess.m_imgHead.IsEmpty());
    EXPECT_EQ(MainProcess.m_nLastMainID, -1);
    EXPECT_EQ(MainProcess.m_vecRegionTypes, (std::vector<int>{0, 1, 4, 6, 5}));

    fill();
    EXPECT_EQ(MainProcess.ResetImageData(0), 0);
    EXPECT_EQ(MainProcess.m_CurTemplate.nMainDocumentID, -1);
    EXPECT_EQ(MainProcess.m_CurTemplate.nSubID, -1);
    EXPECT_TRUE(MainProcess.m_CurTemplate.vecOutPutResult.empty());
    EXPECT_TRUE(MainProcess.m_CurTemplate.vecAnchor.empty());

    // The global function goes further than the method: it also empties the region type list,
    // which the method was seen to leave filled after the first reset.
    EXPECT_EQ(ResetImageData(0), 0);
    EXPECT_TRUE(MainProcess.m_vecRegionTypes.empty());
}

// Adds helpers for checking written files to the loading fixture, so each saver test starts from
// the same engine state.
class EngineImageOutput : public EngineImageInput {
protected:
    // An empty file counts as absent, so a saver that creates a file but writes nothing to it is
    // caught.
    bool Exists(const std::string& name) { return !pxtest::ReadFileBytes(out.file(name)).empty(); }
    std::wstring Path(const std::string& name) { return Wide(out.file(name)); }
};

// A lone image gets the plain name even when it is infrared. With several, the visible one keeps
// that name, and IR or UV goes in front of the extension of the others.
TEST_F(EngineImageOutput, SaversNameInfraredAndUltravioletImages) {
    ASSERT_EQ(AddGray(30, 20, 2), 0);
    std::wstring one = Path("one.jpg");
    ASSERT_EQ(SaveImage(&one[0]), 0);
    EXPECT_TRUE(Exists("one.jpg"));
    EXPECT_FALSE(Exists("oneIR.jpg"));

    ASSERT_EQ(AddGray(30, 20, 1), 0);
    ASSERT_EQ(AddGray(30, 20, 4), 0);
    std::wstring a = Path("a.jpg");
    ASSERT_EQ(SaveImage(&a[0]), 0);
    EXPECT_TRUE(Exists("a.jpg"));
    EXPECT_TRUE(Exists("aIR.jpg"));
    EXPECT_TRUE(Exists("aUV.jpg"));

    // Working images are empty until a recognition fills them.
    std::wstring r = Path("r.jpg");
    EXPECT_EQ(SaveRecogImage(&r[0]), 0);
    EXPECT_FALSE(Exists("r.jpg"));
    // Entry 0 is the infrared image, as it was loaded first, so its working image is saved as
    // rIR.jpg. The ratio of 2 halves the 40 columns to the 20 read back.
    MainProcess.m_vecImages[0].imgWork.Init(40, 20, 8, 300);
    MainProcess.m_nGlobalStepRatio = 2;
    EXPECT_EQ(SaveRecogImage(&r[0]), 0);
    CRawImage saved;
    ASSERT_EQ(saved.Load(Path("rIR.jpg").c_str()), 0);
    EXPECT_EQ(saved.m_nWidth, 20);
    MainProcess.m_nGlobalStepRatio = 0;

    // With no images at all the recognition savers answer 1. That differs from empty working
    // images, for which they answer 0 and write nothing.
    ResetImageData(0);
    EXPECT_EQ(SaveRecogImage(&r[0]), 1);
    EXPECT_EQ(SaveRecogGrayImage(&r[0]), 1);
}

// SaveGrayImage converts the stored source itself, so its 24 bits are gone afterwards.
// SaveRecogGrayImage must write 8 bits too but leave the working image in colour.
TEST_F(EngineImageOutput, GraySaverLeavesTheSourceGray) {
    std::string bytes = pxtest::JpegBytes(pxtest::PatternPicture(32, 24, 3));
    ASSERT_EQ(LoadFileStream(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<int>(bytes.size()), 1), 0);
    ASSERT_EQ(MainProcess.m_vecImages[0].imgSource.m_nBitCount, 24);
    std::wstring g = Path("g.jpg");
    ASSERT_EQ(SaveGrayImage(&g[0]), 0);
    EXPECT_EQ(MainProcess.m_vecImages[0].imgSource.m_nBitCount, 8);
    EXPECT_TRUE(Exists("g.jpg"));

    MainProcess.m_vecImages[0].imgWork.Init(10, 10, 24, 300);
    std::wstring rg = Path("rg.jpg");
    ASSERT_EQ(SaveRecogGrayImage(&rg[0]), 0);
    CRawImage saved;
    ASSERT_EQ(saved.Load(rg.c_str()), 0);
    EXPECT_EQ(saved.m_nBitCount, 8);
    EXPECT_EQ(MainProcess.m_vecImages[0].imgWork.m_nBitCount, 24);

    std::wstring head = Path("head.jpg");
    // The head saver answers 2 when there is no head image, 0 when it was written and 1 when the
    // path cannot be written.
    EXPECT_EQ(SaveHeadImage(&head[0]), 2);
    MainProcess.m_imgHead.Init(12, 16, 8, 300);
    EXPECT_EQ(SaveHeadImage(&head[0]), 0);
    EXPECT_TRUE(Exists("head.jpg"));
    std::wstring unwritable = Wide(out.file("no-such-folder/head.jpg"));
    EXPECT_EQ(SaveHeadImage(&unwritable[0]), 1);
}

TEST_F(EngineImageOutput, SaversBeforeStartUpAndWithoutImages) {
    std::wstring p = Path("x.jpg");
    // The null device answers while nothing is loaded.
    EXPECT_EQ(SaveImage(&p[0]), 0);
    EXPECT_EQ(SaveGrayImage(&p[0]), 0);
    // Once the engine is freed the same calls answer 1 instead of 0. Neither state writes a file.
    FreeIDCard();
    EXPECT_EQ(SaveImage(&p[0]), 1);
    EXPECT_EQ(SaveGrayImage(&p[0]), 1);
    EXPECT_FALSE(Exists("x.jpg"));
}

TEST_F(EngineImageOutput, CloudSaverUsesTheLastRecordOfTheKind) {
    std::wstring c = Path("c.jpg");
    EXPECT_EQ(SaveRecImg4Cloud(5, &c[0]), 1);
    libPelvarodinex::REGIONPOS record;
    record.nMainID = 5;
    record.vecImages.resize(2);
    record.vecImages[0].nLightType = 1;
    record.vecImages[0].imgWork.Init(10, 10, 8, 300);
    record.vecImages[1].nLightType = 2;
    // The list receives a copy, so the infrared working image filled in next belongs to the second
    // record alone. cIR.jpg can then only come from the last record of kind 5.
    MainProcess.m_vecRegionPos.push_back(record);
    record.vecImages[1].imgWork.Init(12, 10, 8, 300);
    MainProcess.m_vecRegionPos.push_back(record);
    EXPECT_EQ(SaveRecImg4Cloud(5, &c[0]), 0);
    EXPECT_TRUE(Exists("c.jpg"));
    EXPECT_TRUE(Exists("cIR.jpg"));
    EXPECT_EQ(SaveRecImg4Cloud(6, &c[0]), 1);
    MainProcess.m_vecRegionPos.clear();
}

}  // namespace

namespace {

// Compares the fast region conversion with the plain one on noise. The sizes cover odd widths and
// heights, crops that start inside a chroma pair, and a width of 101, which leaves 5 pixels after
// three blocks of 32.
TEST(EngineColour, FrameConversionAgreesWithThePixelRule) {
    struct Case {
        int w, h;
        tagRECT rect;
    } cases[] = {{64, 48, {0, 0, 64, 48}}, {33, 17, {0, 0, 33, 17}}, {33, 17, {5, 3, 30, 16}}, {7, 5, {1, 1, 7, 5}},
                 // Odd left and an odd frame width: a pixel before and a
                 // tail after the blocks of 32.
                 {101, 9, {3, 1, 100, 9}}, {101, 9, {0, 0, 101, 9}}};
    // The seed is fixed and carried from case to case, so a failure repeats exactly. The top byte
    // of the state is used because the low bits of such a generator repeat after short periods.
    uint32_t seed = 12345;
    for (const Case& c : cases) {
        const size_t luma = static_cast<size_t>(c.w) * c.h;
        std::vector<unsigned char> frame(luma + luma / 2);
        for (unsigned char& b : frame) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<unsigned char>(seed >> 24);
        }
        // Every luminance including the two special ones.
        for (size_t i = 0; i < 256 && i < luma; ++i) frame[i] = static_cast<unsigned char>(i);
        CRawImage fast, plain;
        CProcess::NV21RegionToRGB(frame.data(), c.w, c.h, static_cast<int64_t>(frame.size()), c.rect, fast);
        CProcess::NV21RegionToRGBPlain(frame.data(), c.w, c.h, static_cast<int64_t>(frame.size()), c.rect, plain);
        ASSERT_EQ(fast.m_nWidth, plain.m_nWidth);
        ASSERT_EQ(fast.m_nHeight, plain.m_nHeight);
        // Compares width * 3 bytes a row and leaves out the row padding, whose content the two
        // routines need not agree on.
        for (int y = 0; y < fast.m_nHeight; ++y)
            ASSERT_EQ(std::memcmp(fast.m_lpRows[y], plain.m_lpRows[y], static_cast<size_t>(fast.m_nWidth) * 3), 0)
                << c.w << "x" << c.h << " row " << y;
    }
}

}  // namespace

namespace {

// Every luminance with every V, U pair: frames of 256 x 256 pairs, each
// pair's four pixels taking four luminances, 64 frames for all 256.
TEST(EngineColour, FrameConversionAgreesOnEveryColour) {
    // 512 x 512 pixels hold exactly 256 x 256 chroma pairs, so the chroma row can serve as V and
    // the pair's place in the row as U. The chroma is filled once and kept for all 64 frames.
    const int w = 512, h = 512;
    std::vector<unsigned char> frame(w * h * 3 / 2);
    for (int r = 0; r < 256; ++r)
        for (int p = 0; p < 256; ++p) {
            frame[w * h + r * w + 2 * p] = static_cast<unsigned char>(r);
            frame[w * h + r * w + 2 * p + 1] = static_cast<unsigned char>(p);
        }
    CRawImage fast, plain;
    for (int k = 0; k < 64; ++k) {
        // A pair's four pixels get 4k, 4k + 1, 4k + 2 and 4k + 3. The last frame, with k = 63,
        // ends at 255, so no luminance is left out.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) frame[y * w + x] = static_cast<unsigned char>(4 * k + 2 * (y % 2) + x % 2);
        CProcess::NV21RegionToRGB(frame.data(), w, h, static_cast<int64_t>(frame.size()), {0, 0, w, h}, fast);
        CProcess::NV21RegionToRGBPlain(frame.data(), w, h, static_cast<int64_t>(frame.size()), {0, 0, w, h}, plain);
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(fast.m_lpRows[y], plain.m_lpRows[y], static_cast<size_t>(w) * 3), 0) << k << " " << y;
    }
}

}  // namespace
