// Stand-in for PDFium's libpdfium.so: the functions the PDF page input calls,
// rendering through poppler-cpp. Bitmaps are BGRx, 4 bytes per pixel, top
// row first, rows `stride` bytes apart; pages are drawn with their own
// rotation applied once, plus the caller's.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include "pdfium/PdfiumApi.h"

// C linkage keeps the names unmangled, and default visibility exports them even in a build that
// hides symbols, so they can be looked up by name.
#define PDFIUM_EXPORT extern "C" __attribute__((visibility("default")))

// Owns the poppler document; FPDF_CloseDocument deletes both.
struct fpdf_document_t__ {
    poppler::document* doc;
};

struct fpdf_page_t__ {
    poppler::page* page;
};

// Owns its pixels, allocated with new[]. Rows have no padding: stride is 4 * width, so 100 pixels
// take 400 bytes.
struct fpdf_bitmap_t__ {
    int width;
    int height;
    int stride;
    unsigned char* buffer;
};

namespace {

// One value for the whole process, not one per thread, so a later failure replaces an earlier one.
unsigned long g_lastError = FPDF_ERR_SUCCESS;

// Swallows poppler's diagnostic messages, which would otherwise go to its default output.
void Quiet(const std::string&, void*) {}

// Page size in points as shown: the crop box turned by the page's rotation.
void ShownSize(poppler::page* page, double& width, double& height) {
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    width = box.width();
    height = box.height();
    const poppler::page::orientation_enum o = page->orientation();
    // Landscape and seascape are the quarter turns, which exchange the sides: a 595 x 842 box is
    // shown as 842 x 595. An upside-down page keeps its sides.
    if (o == poppler::page::landscape || o == poppler::page::seascape) {
        const double t = width;
        width = height;
        height = t;
    }
}

}  // namespace

PDFIUM_EXPORT void FPDF_InitLibrary(void) {
    poppler::set_debug_error_function(Quiet, nullptr);
    g_lastError = FPDF_ERR_SUCCESS;
}

// Nothing to release here: documents, pages and bitmaps are each freed by their own close or
// destroy call.
PDFIUM_EXPORT void FPDF_DestroyLibrary(void) {}

PDFIUM_EXPORT unsigned long FPDF_GetLastError(void) { return g_lastError; }

PDFIUM_EXPORT FPDF_DOCUMENT FPDF_LoadDocument(FPDF_STRING file_path, FPDF_BYTESTRING password) {
    if (!file_path) {
        g_lastError = FPDF_ERR_FILE;
        return nullptr;
    }
    // Poppler returns null for a missing file and a broken one alike, so opening the file first is
    // what separates the FILE error from the FORMAT error.
    FILE* probe = std::fopen(file_path, "rb");
    if (!probe) {
        g_lastError = FPDF_ERR_FILE;
        return nullptr;
    }
    std::fclose(probe);
    // The one password is tried both as owner and as user password; null counts as empty.
    const std::string pw = password ? password : "";
    poppler::document* doc = poppler::document::load_from_file(file_path, pw, pw);
    if (!doc) {
        g_lastError = FPDF_ERR_FORMAT;
        return nullptr;
    }
    // A wrong or missing password still yields a document object, only locked, so it has to be
    // deleted here before reporting the error.
    if (doc->is_locked()) {
        delete doc;
        g_lastError = FPDF_ERR_PASSWORD;
        return nullptr;
    }
    fpdf_document_t__* handle = new (std::nothrow) fpdf_document_t__{doc};
    if (!handle) {
        delete doc;
        g_lastError = FPDF_ERR_UNKNOWN;
        return nullptr;
    }
    g_lastError = FPDF_ERR_SUCCESS;
    return handle;
}

PDFIUM_EXPORT void FPDF_CloseDocument(FPDF_DOCUMENT document) {
    if (!document) return;
    delete document->doc;
    delete document;
}

PDFIUM_EXPORT unsigned long FPDF_GetDocPermissions(FPDF_DOCUMENT document) {
    // Unencrypted documents permit everything.
    return document ? 0xFFFFFFFFul : 0;
}

PDFIUM_EXPORT int FPDF_GetPageCount(FPDF_DOCUMENT document) { return document ? document->doc->pages() : 0; }

PDFIUM_EXPORT FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index) {
    // Indexes start at 0, so a document of 3 pages accepts 0 to 2.
    if (!document || page_index < 0 || page_index >= document->doc->pages()) {
        g_lastError = FPDF_ERR_PAGE;
        return nullptr;
    }
    poppler::page* page = document->doc->create_page(page_index);
    if (!page) {
        g_lastError = FPDF_ERR_PAGE;
        return nullptr;
    }
    fpdf_page_t__* handle = new (std::nothrow) fpdf_page_t__{page};
    // Without a handle nobody else could free the page.
    if (!handle) delete page;
    return handle;
}

PDFIUM_EXPORT void FPDF_ClosePage(FPDF_PAGE page) {
    if (!page) return;
    delete page->page;
    delete page;
}

PDFIUM_EXPORT double FPDF_GetPageWidth(FPDF_PAGE page) {
    if (!page) return 0;
    double w, h;
    ShownSize(page->page, w, h);
    return w;
}

PDFIUM_EXPORT double FPDF_GetPageHeight(FPDF_PAGE page) {
    if (!page) return 0;
    double w, h;
    ShownSize(page->page, w, h);
    return h;
}

PDFIUM_EXPORT FPDF_BITMAP FPDFBitmap_Create(int width, int height, int) {
    // The width limit keeps width * 4 within int for the stride, and the next check limits the
    // whole buffer. A 30000 x 20000 bitmap would need 2,400,000,000 bytes, more than INT_MAX, and
    // is refused with null.
    if (width <= 0 || height <= 0 || width > INT_MAX / 4) return nullptr;
    const long long bytes = static_cast<long long>(width) * 4 * height;
    if (bytes > INT_MAX) return nullptr;
    unsigned char* buffer = new (std::nothrow) unsigned char[static_cast<size_t>(bytes)];
    if (!buffer) return nullptr;
    // Pixels start as zero bytes in all four channels until a fill or a render writes them.
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    fpdf_bitmap_t__* bitmap = new (std::nothrow) fpdf_bitmap_t__{width, height, width * 4, buffer};
    if (!bitmap) delete[] buffer;
    return bitmap;
}

PDFIUM_EXPORT void FPDFBitmap_Destroy(FPDF_BITMAP bitmap) {
    if (!bitmap) return;
    delete[] bitmap->buffer;
    delete bitmap;
}

PDFIUM_EXPORT int FPDFBitmap_GetStride(FPDF_BITMAP bitmap) { return bitmap ? bitmap->stride : 0; }

PDFIUM_EXPORT void* FPDFBitmap_GetBuffer(FPDF_BITMAP bitmap) { return bitmap ? bitmap->buffer : nullptr; }

// color is 0xAARRGGBB; stored blue, green, red, alpha.
PDFIUM_EXPORT FPDF_BOOL FPDFBitmap_FillRect(FPDF_BITMAP bitmap, int left, int top, int width, int height,
                                            FPDF_DWORD color) {
    if (!bitmap) return 0;
    // Clips the rectangle to the bitmap, in 64 bits so that left + width cannot overflow. Left -5
    // with width 10 fills columns 0 to 4; a rectangle wholly outside fills nothing and still
    // returns 1.
    long long x0 = left < 0 ? 0 : left, y0 = top < 0 ? 0 : top;
    long long x1 = static_cast<long long>(left) + width, y1 = static_cast<long long>(top) + height;
    if (x1 > bitmap->width) x1 = bitmap->width;
    if (y1 > bitmap->height) y1 = bitmap->height;
    // 0xFF112233 is stored as the bytes 33 22 11 FF.
    const unsigned char px[4] = {static_cast<unsigned char>(color & 0xFF), static_cast<unsigned char>((color >> 8) & 0xFF),
                                 static_cast<unsigned char>((color >> 16) & 0xFF),
                                 static_cast<unsigned char>((color >> 24) & 0xFF)};
    for (long long y = y0; y < y1; ++y) {
        unsigned char* row = bitmap->buffer + y * bitmap->stride;
        for (long long x = x0; x < x1; ++x) std::memcpy(row + 4 * x, px, 4);
    }
    return 1;
}

PDFIUM_EXPORT void FPDF_RenderPageBitmap(FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x,
                                         int size_y, int rotate, int) {
    if (!bitmap || !page || size_x <= 0 || size_y <= 0) return;
    double w, h;
    ShownSize(page->page, w, h);
    // Keeps the quarter turns in 0 to 3: 5 becomes 1 and -1 becomes 3.
    rotate &= 3;
    // An odd number of quarter turns exchanges the sides, so that w and h match the directions of
    // size_x and size_y below.
    if (rotate & 1) {
        const double t = w;
        w = h;
        h = t;
    }
    // Written as a negation so that NaN is refused too, before the divisions below.
    if (!(w > 0) || !(h > 0)) return;
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_paper_color(0xFFFFFFFFu);
    renderer.set_image_format(poppler::image::format_argb32);
    // Poppler adds the page's own rotation to the one asked for here.
    const poppler::rotation_enum rotation = static_cast<poppler::rotation_enum>(rotate);
    // A point is 1/72 inch, so a page 595 points wide drawn 1190 pixels wide needs 72 * 1190 / 595
    // = 144 dpi. The two directions are scaled separately, so the page is stretched to the
    // requested size.
    const poppler::image img = renderer.render_page(page->page, 72.0 * size_x / w, 72.0 * size_y / h, -1, -1, -1, -1,
                                                    rotation);
    // If rendering fails, the bitmap keeps what it held.
    if (!img.is_valid() || img.format() != poppler::image::format_argb32) return;
    // Rounding can make the image slightly larger or smaller than asked; the smaller size stays
    // inside both the image and the requested area.
    const int iw = img.width() < size_x ? img.width() : size_x;
    const int ih = img.height() < size_y ? img.height() : size_y;
    const char* data = img.const_data();
    for (int y = 0; y < ih; ++y) {
        // The target position may be negative or past the edge; such rows, and such columns below,
        // are skipped.
        const long long ty = static_cast<long long>(start_y) + y;
        if (ty < 0 || ty >= bitmap->height) continue;
        const char* src = data + static_cast<size_t>(y) * static_cast<size_t>(img.bytes_per_row());
        unsigned char* dst = bitmap->buffer + ty * bitmap->stride;
        for (int x = 0; x < iw; ++x) {
            const long long tx = static_cast<long long>(start_x) + x;
            if (tx < 0 || tx >= bitmap->width) continue;
            uint32_t argb;
            // Reading the pixel as a whole 32-bit value lets the shifts pick the channels whatever
            // the byte order, and memcpy needs no alignment.
            std::memcpy(&argb, src + 4 * x, 4);
            dst[4 * tx] = static_cast<unsigned char>(argb & 0xFF);
            dst[4 * tx + 1] = static_cast<unsigned char>((argb >> 8) & 0xFF);
            dst[4 * tx + 2] = static_cast<unsigned char>((argb >> 16) & 0xFF);
            // The page replaces what was there without blending, and its pixels are always opaque.
            dst[4 * tx + 3] = 0xFF;
        }
    }
}
