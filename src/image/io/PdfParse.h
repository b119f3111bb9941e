#pragma once
// PDF input for the card-recognition engine: pages rendered into JPEG files
// by the plug-in of the kernel directory.
#include <vector>

#include "stdstr/StdStr.h"

class CPdfParse {
public:
    CPdfParse() {}
    ~CPdfParse() {}

    // The plug-in folder, ending in '/' or '\' once set; 0.
    int SetEngineDirectory(const wchar_t* folder);
    // 0 when the plug-in is usable, 1 otherwise.
    int ParseInit();
    // 1 when the plug-in is not usable; otherwise 0 with the page files
    // written (outputFolder null: the temporary folder).
    int Pdf2ImagePath(const wchar_t* pdfPath, const wchar_t* outputFolder, std::vector<CStdStringW>& paths);
    // Removes each file; failures are ignored; 0.
    int DeletePdfImage(std::vector<CStdStringW>& paths);
    CStdStringW GetSystemTempPath();

    static wchar_t m_strDirectory[300];
};
