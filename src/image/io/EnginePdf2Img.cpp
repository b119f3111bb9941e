/*
 * Loads PDFium at run time and turns PDF pages into JPEG files or in-memory images. LoadLibrary
 * has to succeed first, because it resolves the function pointers that rendering calls through.
 * RenderPages then opens the document, draws page after page and lends the pixels to a sink,
 * keeping the lifetimes of library, document, page and bitmap in one place. The two TransPDF2Img
 * overloads differ in their sink and in the code they return for a failed page. The file variant
 * also collects its output paths in m_vecImagePath, which GetImagePath hands out.
 */
#include "image/io/EnginePdf2Img.h"

#include <dlfcn.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "image/core/ImageText.h"
#include "util/Commanfunc.h"

CEnginePdf2Img m_EnginePdf2Img;

namespace {

const char kPluginName[] = "libpdfium.so";

// Pixels per point of a rendered page.
const int kScale = 4;

// Looks up one exported symbol and stores it as a typed pointer; fn becomes null when the plug-in
// lacks that name.
template <typename T>
bool Resolve(void* module, const char* name, T& fn) {
    fn = reinterpret_cast<T>(dlsym(module, name));
    return fn != nullptr;
}

// Geometry that the page copy can trust: rows of at least 4 x width bytes,
// and a buffer the size arithmetic keeps below the JPEG save's limits.
bool AcceptedGeometry(const unsigned char* pixels, int stride, int width, int height) {
    if (!pixels || stride < 0 || width < 0 || height < 0) return false;
    // Dividing instead of multiplying finds a width * height beyond INT_MAX without overflowing;
    // the height > 0 test avoids a division by zero.
    if (height > 0 && INT_MAX / height < width) return false;
    // Multiplied in 64 bits so that the product cannot wrap before it is compared. A page of 2380
    // x 3364 pixels with a stride of 9520 gives 32025280 and passes.
    if (static_cast<int64_t>(stride) * height > 715827882) return false;
    return static_cast<int64_t>(stride) >= 4 * static_cast<int64_t>(width);
}

// The first three bytes (blue, green, red) of every 4-byte pixel.
bool PageToImage(CRawImage& image, const unsigned char* pixels, int stride, int width, int height) {
    if (!image.Init(width, height, 24, 300)) return false;
    for (int y = 0; y < height; ++y) {
        // Source rows are stepped by stride, which may exceed 4 * width; the size_t casts keep the
        // offset out of int arithmetic.
        const unsigned char* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        unsigned char* dst = image.m_lpRows[y];
        for (int x = 0; x < width; ++x) {
            dst[3 * x] = src[4 * x];
            dst[3 * x + 1] = src[4 * x + 1];
            dst[3 * x + 2] = src[4 * x + 2];
        }
    }
    return true;
}

// Page size in points to pixels, or -1 when it cannot be a bitmap size.
int PixelsFor(double points) {
    const double t = std::trunc(points);
    // The negated comparison also catches NaN, which fails every ordered comparison. The upper
    // limit keeps the multiplication below within int: 595.28 points become 595 and then 2380
    // pixels, while anything above 536870911 gives -1. A size of 0 passes and is left to the
    // bitmap creation.
    if (!(t >= 0) || t > INT_MAX / kScale) return -1;
    return static_cast<int>(t) * kScale;
}

}  // namespace

CEnginePdf2Img::CEnginePdf2Img()
    : m_hModule(nullptr),
      m_pInitLibrary(nullptr),
      m_pDestroyLibrary(nullptr),
      m_pGetDocPermissions(nullptr),
      m_pGetPageCount(nullptr),
      m_pLoadPage(nullptr),
      m_pClosePage(nullptr),
      m_pCloseDocument(nullptr),
      m_pLoadDocument(nullptr),
      m_pGetLastError(nullptr),
      m_pGetPageWidth(nullptr),
      m_pGetPageHeight(nullptr),
      m_pBitmapCreate(nullptr),
      m_pBitmapFillRect(nullptr),
      m_pRenderPageBitmap(nullptr),
      m_pBitmapGetStride(nullptr),
      m_pBitmapGetBuffer(nullptr),
      m_pBitmapDestroy(nullptr),
      m_bLoaded(0) {}

CEnginePdf2Img::~CEnginePdf2Img() { FreeLibrary(); }

// The plug-in name is appended to the folder as it stands, so the folder must bring its own
// trailing separator. A null or empty folder leaves the bare name, which dlopen looks up in the
// system's library search path.
int CEnginePdf2Img::LoadLibrary(const wchar_t* folder) {
    if (m_bLoaded) return 1;
    char path[260];
    std::memset(path, 0, sizeof(path));
    const int need = CCommanfuncIDCard::WCharToUTF8Char(nullptr, folder ? folder : L"", 0);
    // The name adds 12 bytes, so a need of up to 247 is accepted and the terminator still fits
    // into the 260-byte buffer.
    if (need + static_cast<int>(sizeof(kPluginName)) - 1 > 259) return 0;
    CCommanfuncIDCard::WCharToUTF8Char(path, folder ? folder : L"", 260);
    std::strcat(path, kPluginName);
    if (m_hModule) dlclose(m_hModule);
    m_hModule = dlopen(path, RTLD_LAZY);
    if (!m_hModule) return 0;
    // The single & does not short-circuit: every lookup runs and every pointer is assigned, even
    // after one has failed.
    const bool all = Resolve(m_hModule, "FPDF_InitLibrary", m_pInitLibrary) &
                     Resolve(m_hModule, "FPDF_DestroyLibrary", m_pDestroyLibrary) &
                     Resolve(m_hModule, "FPDF_GetDocPermissions", m_pGetDocPermissions) &
                     Resolve(m_hModule, "FPDF_GetPageCount", m_pGetPageCount) &
                     Resolve(m_hModule, "FPDF_LoadPage", m_pLoadPage) &
                     Resolve(m_hModule, "FPDF_ClosePage", m_pClosePage) &
                     Resolve(m_hModule, "FPDF_CloseDocument", m_pCloseDocument) &
                     Resolve(m_hModule, "FPDF_LoadDocument", m_pLoadDocument) &
                     Resolve(m_hModule, "FPDF_GetLastError", m_pGetLastError) &
                     Resolve(m_hModule, "FPDF_GetPageWidth", m_pGetPageWidth) &
                     Resolve(m_hModule, "FPDF_GetPageHeight", m_pGetPageHeight) &
                     Resolve(m_hModule, "FPDFBitmap_Create", m_pBitmapCreate) &
                     Resolve(m_hModule, "FPDFBitmap_FillRect", m_pBitmapFillRect) &
                     Resolve(m_hModule, "FPDF_RenderPageBitmap", m_pRenderPageBitmap) &
                     Resolve(m_hModule, "FPDFBitmap_GetStride", m_pBitmapGetStride) &
                     Resolve(m_hModule, "FPDFBitmap_GetBuffer", m_pBitmapGetBuffer) &
                     Resolve(m_hModule, "FPDFBitmap_Destroy", m_pBitmapDestroy);
    if (!all) {
        FreeLibrary();
        return 0;
    }
    m_bLoaded = 1;
    return 1;
}

// The flag is cleared together with the handle because the resolved pointers lead into code that
// dlclose may unmap; RenderPages tests the flag before calling any of them.
void CEnginePdf2Img::FreeLibrary() {
    if (m_hModule) dlclose(m_hModule);
    m_hModule = nullptr;
    m_bLoaded = 0;
}

// Every exit after m_pInitLibrary calls m_pDestroyLibrary, and an added early return must do the
// same. pageCount is written only once all pages are through; after a failure it keeps the
// caller's value, although the sink may already have received earlier pages.
int CEnginePdf2Img::RenderPages(const wchar_t* pdfPath, int& pageCount, int pageFailure, const PageSink& sink) {
    if (!pdfPath || !m_bLoaded) return 1;
    char utf8[1024];
    if (!pximage::PathToUtf8(pdfPath, utf8, sizeof(utf8))) return 1;
    m_pInitLibrary();
    FPDF_DOCUMENT doc = m_pLoadDocument(utf8, nullptr);
    if (!doc) {
        m_pDestroyLibrary();
        return 1;
    }
    m_pGetDocPermissions(doc);
    const int n = m_pGetPageCount(doc);
    for (int i = 0; i < n; ++i) {
        FPDF_PAGE page = m_pLoadPage(doc, i);
        if (!page) m_pGetLastError();
        const int width = page ? PixelsFor(m_pGetPageWidth(page)) : -1;
        const int height = page ? PixelsFor(m_pGetPageHeight(page)) : -1;
        // A page that did not load has both sizes at -1, so this one test covers a failed load and
        // an unusable size.
        FPDF_BITMAP bitmap = width >= 0 && height >= 0 ? m_pBitmapCreate(width, height, 0) : nullptr;
        // A page that does not load or gets no bitmap (zero-size or huge)
        // ends the conversion; everything opened is closed.
        if (!bitmap) {
            if (page) m_pClosePage(page);
            m_pCloseDocument(doc);
            m_pDestroyLibrary();
            return pageFailure;
        }
        // The bitmap is filled with opaque white first, because a PDF page usually paints no
        // background of its own.
        m_pBitmapFillRect(bitmap, 0, 0, width, height, 0xFFFFFFFFul);
        m_pRenderPageBitmap(bitmap, page, 0, 0, width, height, 0, 0);
        const int stride = m_pBitmapGetStride(bitmap);
        const unsigned char* buffer = static_cast<const unsigned char*>(m_pBitmapGetBuffer(bitmap));
        // Page numbers start at 1. The buffer belongs to the bitmap destroyed on the next line, so
        // a sink must copy the pixels and not keep the pointer.
        sink(i + 1, buffer, stride, width, height);
        m_pBitmapDestroy(bitmap);
        m_pClosePage(page);
    }
    m_pCloseDocument(doc);
    m_pDestroyLibrary();
    pageCount = n;
    return 0;
}

// A null path returns before the list is cleared, so the paths of the previous conversion survive
// it.
int CEnginePdf2Img::TransPDF2Img(const wchar_t* pdfPath, int& pageCount, const wchar_t* outputFolder, int format) {
    if (!pdfPath) return 1;
    m_vecImagePath.clear();
    pageCount = 0;
    const CStdStringW path(pdfPath);
    return RenderPages(pdfPath, pageCount, 1,
                       [&](int pageNumber, const unsigned char* pixels, int stride, int width, int height) {
                           WriteBmp(path, outputFolder, pageNumber, pixels, stride, width, height, format);
                       });
}

int CEnginePdf2Img::TransPDF2Img(const wchar_t* pdfPath, int& pageCount, std::vector<CRawImage>& images,
                                 int unused) {
    if (!pdfPath) return 1;
    pageCount = 0;
    return RenderPages(pdfPath, pageCount, 3,
                       [&](int pageNumber, const unsigned char* pixels, int stride, int width, int height) {
                           // The image is added before the geometry is checked, so a refused page
                           // still takes up an entry and later pages keep their positions. Images
                           // already in the vector stay in front.
                           images.emplace_back();
                           WriteToRawimage(images.back(), pageNumber, pixels, stride, width, height, unused);
                       });
}

void CEnginePdf2Img::WriteBmp(CStdStringW pdfPath, const wchar_t* outputFolder, int pageNumber,
                              const unsigned char* pixels, int stride, int width, int height, int format) {
    if (!AcceptedGeometry(pixels, stride, width, height)) return;
    // Folder and file name are joined with '/', which Android and Linux read
    // as a separator; a folder that already ends in one keeps it.
    CStdStringW folder(outputFolder);
    if (!folder.IsEmpty()) {
        const wchar_t last = folder.GetAt(folder.GetLength() - 1);
        if (last != L'\\' && last != L'/') folder += L'/';
    }
    // A backslash counts as a separator only when the path has no slash. With neither, slash is -1
    // and Mid(0) takes the whole path. Only the last extension is cut: "/docs/a.b.pdf", page 2,
    // folder "/out" gives "/out/a.b_2.jpg".
    int slash = pdfPath.ReverseFind(L'/');
    if (slash < 0) slash = pdfPath.ReverseFind(L'\\');
    CStdStringW base = pdfPath.Mid(slash + 1);
    const int dot = base.ReverseFind(L'.');
    if (dot >= 0) base = base.Left(dot);
    wchar_t number[16];
    std::swprintf(number, 16, L"%d", pageNumber);
    const CStdStringW full = folder + base + L"_" + number + L".jpg";
    m_vecImagePath.push_back(full);

    CRawImage image;
    if (PageToImage(image, pixels, stride, width, height)) image.Save(full.c_str(), format);
}

void CEnginePdf2Img::WriteToRawimage(CRawImage& image, int, const unsigned char* pixels, int stride, int width,
                                     int height, int) {
    if (!AcceptedGeometry(pixels, stride, width, height)) return;
    // Built in a local image first, so the caller's image stays as it was when the pixels cannot
    // be copied.
    CRawImage page;
    if (PageToImage(page, pixels, stride, width, height)) image = page;
}

// Hands out a copy of the list; the overload that fills images neither clears nor extends it.
int CEnginePdf2Img::GetImagePath(std::vector<CStdStringW>& paths) {
    paths = m_vecImagePath;
    return 0;
}

int CEnginePdf2Img::DecodeCharUTF16(const uint16_t*& cursor, const uint16_t* end) {
    return CCommanfuncIDCard::DecodeCharUTF16(cursor, end);
}

void CEnginePdf2Img::EncodeCharUTF8(int codePoint, char* out, int& index) {
    CCommanfuncIDCard::EncodeCharUTF8(codePoint, out, index);
}

int CEnginePdf2Img::UTF16To8(char* out, const uint16_t* in, int capacity) {
    return CCommanfuncIDCard::UTF16To8(out, in, capacity);
}

int CEnginePdf2Img::WCharToUTF8Char(char* out, const wchar_t* in, int capacity) {
    return CCommanfuncIDCard::WCharToUTF8Char(out, in, capacity);
}
