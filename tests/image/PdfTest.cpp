/*
 * Converts small generated PDFs to JPEG files or in-memory images, through CPdfParse and through
 * the process-wide engine m_EnginePdf2Img behind it. The fixture resets that shared state, copies
 * a plug-in into a temporary folder and points the parser at it. Pdf2ImagePath loads the plug-in
 * by itself, while tests that call TransPDF2Img directly run ParseInit first. The parser's folder
 * and the engine both outlive a test, so whatever a test leaves set there would change the next
 * one.
 */
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "image/io/EnginePdf2Img.h"
#include "image/core/ImageTesting.h"
#include "image/io/PdfParse.h"
#include "image/core/RawImage.h"
#include "support/ImageFilesPdf.h"
#include "support/TestSupport.h"

namespace {

// Widens byte by byte without decoding, so only ASCII paths come through unchanged.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string PluginPath() { return std::string(PX_TEST_BUILD_DIR) + "/../platform/pdfium/libpdfium.so"; }

// Sizes are in points and the converter draws four pixels per point, so Page(50, 40) comes out as
// 200 x 160 pixels.
pxtest::PdfPage Page(double w, double h, int rotate = 0) {
    pxtest::PdfPage p;
    p.width = w;
    p.height = h;
    p.rotate = rotate;
    return p;
}

// Averages the three bytes of a pixel, so the image must be 24-bit; the coordinates are not
// checked against its size.
int Gray(const CDib& img, int x, int y) {
    const unsigned char* p = img.m_lpRows[y] + 3 * x;
    return (p[0] + p[1] + p[2]) / 3;
}

}  // namespace

// Each test gets a kernel folder holding the stand-in plug-in and a fresh
// engine.
class Pdf : public ::testing::Test {
protected:
    pxtest::TempDir kernel;
    pxtest::TempDir out;
    CPdfParse parse;

    // The reset has to come first: once a plug-in is loaded, SetEngineDirectory no longer has an
    // effect, and the test would go on with an earlier folder.
    void SetUp() override {
        ResetPdfInput();
        const std::string plugin = pxtest::ReadFileBytes(PluginPath());
        ASSERT_FALSE(plugin.empty()) << "stand-in plug-in not built: " << PluginPath();
        ASSERT_TRUE(pxtest::WriteFileBytes(kernel.file("libpdfium.so"), plugin));
        parse.SetEngineDirectory(Wide(kernel.path()).c_str());
    }
    void TearDown() override { ResetPdfInput(); }

    // A failed write is recorded but the test goes on, because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    std::string WritePdf(const std::string& name, const std::vector<pxtest::PdfPage>& pages) {
        const std::string path = out.file(name);
        EXPECT_TRUE(pxtest::WriteFileBytes(path, pxtest::PdfBytes(pages)));
        return path;
    }
    // Ends in a slash so that expected file names can be built by appending to it.
    std::wstring Folder() const { return Wide(out.path() + "/"); }
};

TEST_F(Pdf, PagesBecomeNumberedJpegFilesInOrder) {
    const std::string pdf = WritePdf("scan.pdf", {Page(50, 40), Page(60, 30), Page(20, 20)});
    std::vector<CStdStringW> paths;
    ASSERT_EQ(0, parse.Pdf2ImagePath(Wide(pdf).c_str(), Folder().c_str(), paths));
    ASSERT_EQ(3u, paths.size());
    const int sizes[3][2] = {{200, 160}, {240, 120}, {80, 80}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Folder() + L"scan_" + std::to_wstring(i + 1) + L".jpg", std::wstring(paths[i]));
        CRawImage img;
        ASSERT_EQ(0, img.Load(paths[i].c_str())) << i;
        EXPECT_EQ(24, img.m_nBitCount);
        EXPECT_EQ(sizes[i][0], img.m_nWidth);
        EXPECT_EQ(sizes[i][1], img.m_nHeight);
        // JPEG is lossy, so white is tested as a range and not as exactly 255.
        EXPECT_GT(Gray(img, 5, 5), 245);  // white page
    }
    EXPECT_EQ(0, parse.DeletePdfImage(paths));
    for (const CStdStringW& p : paths) {
        CRawImage img;
        // Load answers 0 on success, so 1 shows that the file is gone.
        EXPECT_EQ(1, img.Load(p.c_str()));
    }
    EXPECT_EQ(0, parse.DeletePdfImage(paths));  // already gone: ignored
}

TEST_F(Pdf, LetterPageAtFourPixelsPerPoint) {
    pxtest::PdfPage letter = Page(612, 792);
    letter.w = 153;  // a black quarter-wide block at the bottom left
    letter.h = 198;
    const std::string pdf = WritePdf("letter.pdf", {letter});
    std::vector<CStdStringW> paths;
    ASSERT_EQ(0, parse.Pdf2ImagePath(Wide(pdf).c_str(), Folder().c_str(), paths));
    ASSERT_EQ(1u, paths.size());
    CRawImage img;
    ASSERT_EQ(0, img.Load(paths[0].c_str()));
    EXPECT_EQ(2448, img.m_nWidth);
    EXPECT_EQ(3168, img.m_nHeight);
    // The block is 612 x 792 pixels. PDF measures from the bottom, so it fills columns 0 to 611 of
    // rows 2376 to 3167: (20, 3150) lies inside it and (700, 3150) to its right.
    EXPECT_LT(Gray(img, 20, 3150), 10);
    EXPECT_GT(Gray(img, 2400, 20), 245);
    EXPECT_GT(Gray(img, 700, 3150), 245);
}

TEST_F(Pdf, PageRotationIsAppliedOnce) {
    pxtest::PdfPage page = Page(200, 100, 90);
    page.w = 50;  // bottom-left block: top-left once turned clockwise
    page.h = 25;
    const std::string pdf = WritePdf("turned.pdf", {page});
    std::vector<CStdStringW> paths;
    ASSERT_EQ(0, parse.Pdf2ImagePath(Wide(pdf).c_str(), Folder().c_str(), paths));
    ASSERT_EQ(1u, paths.size());
    CRawImage img;
    ASSERT_EQ(0, img.Load(paths[0].c_str()));
    // The quarter turn swaps the sides, so 200 x 100 points become 400 x 800 pixels and the block
    // becomes 100 x 200 pixels. A second turn would give 800 x 400 and fail here.
    EXPECT_EQ(400, img.m_nWidth);
    EXPECT_EQ(800, img.m_nHeight);
    EXPECT_LT(Gray(img, 20, 20), 10);
    EXPECT_GT(Gray(img, 20, 780), 245);
    EXPECT_GT(Gray(img, 380, 20), 245);
}

TEST_F(Pdf, MissingOrBrokenPluginAnswersOne) {
    pxtest::TempDir empty;
    // SetUp has already named a good folder; the reset lets the empty one take its place.
    ResetPdfInput();
    parse.SetEngineDirectory(Wide(empty.path()).c_str());
    const std::string pdf = WritePdf("a.pdf", {Page(20, 20)});
    // The old entry shows that the list is emptied even when the plug-in cannot be loaded.
    std::vector<CStdStringW> paths = {L"stale"};
    EXPECT_EQ(1, parse.ParseInit());
    EXPECT_EQ(1, parse.Pdf2ImagePath(Wide(pdf).c_str(), Folder().c_str(), paths));
    EXPECT_TRUE(paths.empty());

    // Now the file exists but is no library, which must end like a missing one and leave the
    // loaded flag at 0.
    ASSERT_TRUE(pxtest::WriteFileBytes(empty.file("libpdfium.so"), "not a library"));
    EXPECT_EQ(1, parse.ParseInit());
    EXPECT_EQ(0, m_EnginePdf2Img.m_bLoaded);
}

TEST_F(Pdf, LaterFoldersAreIgnoredOnceLoaded) {
    EXPECT_EQ(0, parse.ParseInit());
    pxtest::TempDir empty;
    // This folder holds no plug-in, so the conversion below can succeed only with the one already
    // loaded.
    parse.SetEngineDirectory(Wide(empty.path()).c_str());
    const std::string pdf = WritePdf("b.pdf", {Page(20, 20)});
    std::vector<CStdStringW> paths;
    EXPECT_EQ(0, parse.Pdf2ImagePath(Wide(pdf).c_str(), Folder().c_str(), paths));
    EXPECT_EQ(1u, paths.size());
}

TEST_F(Pdf, UnreadablePdf) {
    const std::string junk = out.file("junk.pdf");
    ASSERT_TRUE(pxtest::WriteFileBytes(junk, "this is no pdf"));
    ASSERT_EQ(0, parse.ParseInit());
    // Starting from 7 shows that the failing call itself sets the count to 0.
    int pages = 7;
    EXPECT_EQ(1, m_EnginePdf2Img.TransPDF2Img(Wide(junk).c_str(), pages, Folder().c_str(), 0));
    EXPECT_EQ(0, pages);
    EXPECT_EQ(1, m_EnginePdf2Img.TransPDF2Img(nullptr, pages, Folder().c_str(), 0));
    std::vector<CStdStringW> paths = {L"stale"};
    // Pdf2ImagePath answers 0 even when the document cannot be read. The empty list is the sign of
    // failure, so callers must look at it as well as at the result.
    EXPECT_EQ(0, parse.Pdf2ImagePath(Wide(junk).c_str(), Folder().c_str(), paths));
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(0, parse.Pdf2ImagePath(Wide(out.file("missing.pdf")).c_str(), Folder().c_str(), paths));
    EXPECT_TRUE(paths.empty());
}

// The second page is too large for any bitmap: the first stays listed, and
// nothing of the document is left open (the sanitizer build checks leaks).
TEST_F(Pdf, FailingPageEndsTheConversion) {
    // At four pixels per point the second page would be 800000 pixels a side. The third is small
    // again, so its absence below shows that conversion stops at the failure instead of skipping
    // the page.
    const std::string pdf = WritePdf("huge.pdf", {Page(30, 30), Page(200000, 200000), Page(30, 30)});
    ASSERT_EQ(0, parse.ParseInit());
    int pages = 0;
    EXPECT_EQ(1, m_EnginePdf2Img.TransPDF2Img(Wide(pdf).c_str(), pages, Folder().c_str(), 0));
    std::vector<CStdStringW> paths;
    m_EnginePdf2Img.GetImagePath(paths);
    ASSERT_EQ(1u, paths.size());
    EXPECT_EQ(Folder() + L"huge_1.jpg", std::wstring(paths[0]));
    EXPECT_EQ(0, parse.Pdf2ImagePath(Wide(pdf).c_str(), Folder().c_str(), paths));
    EXPECT_EQ(1u, paths.size());

    std::vector<CRawImage> images;
    // The form that fills images answers 3 for the page where the file form answers 1, so the
    // codes of the two forms are not interchangeable.
    EXPECT_EQ(3, m_EnginePdf2Img.TransPDF2Img(Wide(pdf).c_str(), pages, images, 0));
    EXPECT_EQ(1u, images.size());
}

TEST_F(Pdf, PagesAsImages) {
    const std::string pdf = WritePdf("img.pdf", {Page(10, 20), Page(30, 5)});
    ASSERT_EQ(0, parse.ParseInit());
    std::vector<CRawImage> images;
    int pages = 0;
    ASSERT_EQ(0, m_EnginePdf2Img.TransPDF2Img(Wide(pdf).c_str(), pages, images, 0));
    EXPECT_EQ(2, pages);
    ASSERT_EQ(2u, images.size());
    EXPECT_EQ(40, images[0].m_nWidth);
    EXPECT_EQ(80, images[0].m_nHeight);
    EXPECT_EQ(24, images[1].m_nBitCount);
    EXPECT_EQ(300, images[1].m_nXDpi);
    // Byte 7 is the middle channel of pixel 2 (3 * 2 + 1).
    EXPECT_EQ(255, images[1].m_lpRows[3][7]);
    EXPECT_EQ(1, m_EnginePdf2Img.TransPDF2Img(Wide(out.file("none.pdf")).c_str(), pages, images, 0));
}

TEST_F(Pdf, TemporaryFolderByDefault) {
    // /tmp is shared, so the name borrows the part of the temporary folder's path after its last
    // hyphen to keep clear of other files.
    const std::string name = "pxtest_pdf_" + out.path().substr(out.path().rfind('-') + 1);
    const std::string pdf = WritePdf(name + ".pdf", {Page(10, 10)});
    std::vector<CStdStringW> paths;
    ASSERT_EQ(0, parse.Pdf2ImagePath(Wide(pdf).c_str(), nullptr, paths));
    ASSERT_EQ(1u, paths.size());
    EXPECT_EQ(L"/tmp/" + Wide(name) + L"_1.jpg", std::wstring(paths[0]));
    EXPECT_EQ(L"/tmp/", std::wstring(parse.GetSystemTempPath()));
    parse.DeletePdfImage(paths);
    CRawImage img;
    EXPECT_EQ(1, img.Load(paths[0].c_str()));
}

TEST_F(Pdf, WriteBmpNamesAndRefusals) {
    // Two rows of 12 bytes, four bytes for each of three pixels.
    std::vector<unsigned char> pixels(4 * 3 * 2, 200);
    const unsigned char* px = pixels.data();
    // The name is what follows the last slash or backslash, less its last extension: a.b.pdf gives
    // a.b, and the dot in in.dir is left alone. A folder gets a slash only if it ends in neither
    // separator. On Linux a backslash is an ordinary character, so the last case makes a file
    // called sub\plain_1.jpg and needs no folder sub.
    struct Case { std::wstring pdf, folder, want; } cases[] = {
        {L"/data/in/scan.pdf", Wide(out.path()), Wide(out.path()) + L"/scan_1.jpg"},
        {L"/data/in/scan.pdf", Wide(out.path() + "/"), Wide(out.path()) + L"/scan_1.jpg"},
        {L"/data/in.dir/scan", Wide(out.path() + "/"), Wide(out.path()) + L"/scan_1.jpg"},
        {L"C:\\in\\a.b.pdf", Wide(out.path() + "/"), Wide(out.path()) + L"/a.b_1.jpg"},
        {L"plain", Wide(out.path() + "/sub\\"), Wide(out.path()) + L"/sub\\plain_1.jpg"},
    };
    for (const Case& c : cases) {
        // WriteBmp appends to a list in the shared engine, so each case starts by emptying it.
        m_EnginePdf2Img.m_vecImagePath.clear();
        m_EnginePdf2Img.WriteBmp(c.pdf, c.folder.c_str(), 1, px, 12, 3, 2, 0);
        ASSERT_EQ(1u, m_EnginePdf2Img.m_vecImagePath.size());
        EXPECT_EQ(c.want, std::wstring(m_EnginePdf2Img.m_vecImagePath[0]));
        CRawImage img;
        EXPECT_EQ(0, img.Load(c.want.c_str()));
    }
    // An empty folder is the working directory; a page whose save fails
    // (width 0) is listed all the same.
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    // The working directory belongs to the whole process. The loads use relative names and so come
    // before the change back; their results are checked only after it, so a failed check cannot
    // leave later tests in this folder.
    ASSERT_EQ(0, chdir(out.path().c_str()));
    m_EnginePdf2Img.m_vecImagePath.clear();
    m_EnginePdf2Img.WriteBmp(L"/x/nofile.pdf", L"", 2, px, 12, 0, 2, 0);
    m_EnginePdf2Img.WriteBmp(L"/x/file.pdf", L"", 3, px, 12, 3, 2, 0);
    CRawImage none, some;
    const int noneLoaded = none.Load(L"nofile_2.jpg");
    const int someLoaded = some.Load(L"file_3.jpg");
    ASSERT_EQ(0, chdir(cwd));
    ASSERT_EQ(2u, m_EnginePdf2Img.m_vecImagePath.size());
    EXPECT_EQ(L"nofile_2.jpg", std::wstring(m_EnginePdf2Img.m_vecImagePath[0]));
    EXPECT_EQ(L"file_3.jpg", std::wstring(m_EnginePdf2Img.m_vecImagePath[1]));
    EXPECT_EQ(1, noneLoaded);
    EXPECT_EQ(0, someLoaded);

    // The buffer has only 24 bytes, so these must be refused before pixels are read. A stride of
    // 11 is one byte short of three four-byte pixels. Unlike the page of width 0 above, a refused
    // page is not listed.
    struct Bad { int stride, width, height; } bad[] = {{11, 3, 2}, {-4, 3, 2}, {12, -1, 2}, {12, 3, -2},
                                                       {400000000, 1, 2}, {4, 1000000, 3000}};
    m_EnginePdf2Img.m_vecImagePath.clear();
    for (const Bad& b : bad) m_EnginePdf2Img.WriteBmp(L"/a.pdf", Wide(out.path()).c_str(), 1, px, b.stride, b.width, b.height, 0);
    m_EnginePdf2Img.WriteBmp(L"/a.pdf", Wide(out.path()).c_str(), 1, nullptr, 12, 3, 2, 0);
    EXPECT_TRUE(m_EnginePdf2Img.m_vecImagePath.empty());

    CRawImage target;
    m_EnginePdf2Img.WriteToRawimage(target, 1, px, 12, 3, 2, 0);
    EXPECT_EQ(3, target.m_nWidth);
    EXPECT_EQ(200, target.m_lpRows[1][8]);
    CRawImage untouched;
    m_EnginePdf2Img.WriteToRawimage(untouched, 1, px, 8, 3, 2, 0);
    EXPECT_TRUE(untouched.IsEmpty());
}

// m_strDirectory is static, so the test resets it at the end. A separator is added only where the
// text does not end in one, hence an empty folder turns into the root.
TEST(PdfParse, SetEngineDirectory) {
    CPdfParse parse;
    parse.SetEngineDirectory(L"/kernel");
    EXPECT_STREQ(L"/kernel/", CPdfParse::m_strDirectory);
    parse.SetEngineDirectory(L"C:\\kernel\\");
    EXPECT_STREQ(L"C:\\kernel\\", CPdfParse::m_strDirectory);
    parse.SetEngineDirectory(L"");
    EXPECT_STREQ(L"/", CPdfParse::m_strDirectory);
    // Long folders stay inside the buffer, and cannot open the plug-in.
    for (size_t n : {298u, 299u, 400u}) {
        const std::wstring folder(n, L'k');
        // At most 299 characters are kept: 298 plus the slash just fit, 299 and 400 do not. The
        // call answers 0 even for a shortened path, so the trouble shows only in ParseInit.
        EXPECT_EQ(0, parse.SetEngineDirectory(folder.c_str()));
        const size_t len = std::wcslen(CPdfParse::m_strDirectory);
        EXPECT_LE(len, 299u);
        EXPECT_EQ(1, parse.ParseInit());
    }
    EXPECT_EQ(299u, std::wcslen(CPdfParse::m_strDirectory));
    ResetPdfInput();
    EXPECT_EQ(0, CPdfParse::m_strDirectory[0]);
}
