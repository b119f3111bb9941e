#pragma once
// The loader and caller of the PDF renderer plug-in (PDFium's libpdfium.so,
// opened from the kernel directory): renders every page of a PDF at 4 pixels
// per point into JPEG files or images.
#include <stdint.h>

#include <functional>
#include <vector>

#include "image/core/RawImage.h"
#include "pdfium/PdfiumApi.h"
#include "stdstr/StdStr.h"

class CEnginePdf2Img {
public:
    CEnginePdf2Img();
    ~CEnginePdf2Img();
    CEnginePdf2Img(const CEnginePdf2Img&) = delete;
    CEnginePdf2Img& operator=(const CEnginePdf2Img&) = delete;

    // 1 when the plug-in is usable. Once it is, later folders are not looked at.
    int LoadLibrary(const wchar_t* folder);
    void FreeLibrary();

    // Pages into folder + base name + "_" + page number + ".jpg"; the files
    // written are listed. 0 on success, 1 for a null path, a document that
    // does not open or a page that fails.
    int TransPDF2Img(const wchar_t* pdfPath, int& pageCount, const wchar_t* outputFolder, int format);
    // Pages appended to images as 24-bit 300-dpi images: 0, 1 (null path or
    // document not opened) or 3 (a page failed).
    int TransPDF2Img(const wchar_t* pdfPath, int& pageCount, std::vector<CRawImage>& images, int unused);

    // One rendered page (4 bytes per pixel, blue, green, red first) into a
    // JPEG file whose path is listed; refused geometry writes and lists nothing.
    void WriteBmp(CStdStringW pdfPath, const wchar_t* outputFolder, int pageNumber, const unsigned char* pixels,
                  int stride, int width, int height, int format);
    void WriteToRawimage(CRawImage& image, int pageNumber, const unsigned char* pixels, int stride, int width,
                         int height, int unused);

    int GetImagePath(std::vector<CStdStringW>& paths);

    static int DecodeCharUTF16(const uint16_t*& cursor, const uint16_t* end);
    static void EncodeCharUTF8(int codePoint, char* out, int& index);
    static int UTF16To8(char* out, const uint16_t* in, int capacity);
    static int WCharToUTF8Char(char* out, const wchar_t* in, int capacity);

    void* m_hModule;
    PFN_FPDF_InitLibrary m_pInitLibrary;
    PFN_FPDF_DestroyLibrary m_pDestroyLibrary;
    PFN_FPDF_GetDocPermissions m_pGetDocPermissions;
    PFN_FPDF_GetPageCount m_pGetPageCount;
    PFN_FPDF_LoadPage m_pLoadPage;
    PFN_FPDF_ClosePage m_pClosePage;
    PFN_FPDF_CloseDocument m_pCloseDocument;
    PFN_FPDF_LoadDocument m_pLoadDocument;
    PFN_FPDF_GetLastError m_pGetLastError;
    PFN_FPDF_GetPageWidth m_pGetPageWidth;
    PFN_FPDF_GetPageHeight m_pGetPageHeight;
    PFN_FPDFBitmap_Create m_pBitmapCreate;
    PFN_FPDFBitmap_FillRect m_pBitmapFillRect;
    PFN_FPDF_RenderPageBitmap m_pRenderPageBitmap;
    PFN_FPDFBitmap_GetStride m_pBitmapGetStride;
    PFN_FPDFBitmap_GetBuffer m_pBitmapGetBuffer;
    PFN_FPDFBitmap_Destroy m_pBitmapDestroy;
    std::vector<CStdStringW> m_vecImagePath;
    uint8_t m_bLoaded;

private:
    typedef std::function<void(int pageNumber, const unsigned char* pixels, int stride, int width, int height)>
        PageSink;
    // Renders every page into sink; pageFailure is the answer for a failed page.
    int RenderPages(const wchar_t* pdfPath, int& pageCount, int pageFailure, const PageSink& sink);
};

// The one engine of the process.
extern CEnginePdf2Img m_EnginePdf2Img;
