#include "image/io/PdfParse.h"

#include <cstdio>
#include <cwchar>

#include "image/io/EnginePdf2Img.h"
#include "image/core/ImageTesting.h"
#include "image/core/ImageText.h"

wchar_t CPdfParse::m_strDirectory[300] = {0};

int CPdfParse::SetEngineDirectory(const wchar_t* folder) {
    // At most 299 characters; the '/' is appended only when there is room
    // for it (a folder that long cannot hold the plug-in's path anyway).
    size_t n = folder ? std::wcslen(folder) : 0;
    if (n > 299) n = 299;
    if (n) std::wmemcpy(m_strDirectory, folder, n);
    m_strDirectory[n] = 0;
    const bool ends = n > 0 && (m_strDirectory[n - 1] == L'/' || m_strDirectory[n - 1] == L'\\');
    if (!ends && n < 299) {
        m_strDirectory[n] = L'/';
        m_strDirectory[n + 1] = 0;
    }
    return 0;
}

int CPdfParse::ParseInit() { return m_EnginePdf2Img.LoadLibrary(m_strDirectory) ? 0 : 1; }

int CPdfParse::Pdf2ImagePath(const wchar_t* pdfPath, const wchar_t* outputFolder, std::vector<CStdStringW>& paths) {
    const CStdStringW folder = outputFolder ? CStdStringW(outputFolder) : GetSystemTempPath();
    if (ParseInit() != 0) {
        paths.clear();
        return 1;
    }
    int pages = 0;
    m_EnginePdf2Img.TransPDF2Img(pdfPath, pages, folder.c_str(), 0);
    m_EnginePdf2Img.GetImagePath(paths);
    return 0;
}

int CPdfParse::DeletePdfImage(std::vector<CStdStringW>& paths) {
    for (const CStdStringW& p : paths) {
        char utf8[260];
        // A path that does not fit is skipped, never cut and removed.
        if (pximage::PathToUtf8(p.c_str(), utf8, sizeof(utf8))) std::remove(utf8);
    }
    return 0;
}

CStdStringW CPdfParse::GetSystemTempPath() { return CStdStringW(L"/tmp/"); }

void ResetPdfInput() {
    m_EnginePdf2Img.FreeLibrary();
    m_EnginePdf2Img.m_vecImagePath.clear();
    CPdfParse::m_strDirectory[0] = 0;
}
