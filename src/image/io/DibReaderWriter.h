#pragma once
// Reading and writing of image files and byte streams into a CDib. All
// operations answer 1 on success and 0 on failure.
#include <cstdio>
#include <wchar.h>

class CDib;

class CDibReaderWriter {
public:
    virtual ~CDibReaderWriter() {}
    virtual int LoadPage(CDib* target, const wchar_t* path, int page) = 0;
    // format 0 JPEG, 1 BMP, 2 PNG, 3 WebP; the extension may override it.
    virtual int Load(CDib* target, const wchar_t* path, unsigned long format) = 0;
    // type 0 JPEG, 1 BMP, 2 JPEG-2000.
    virtual int Load(CDib* target, const unsigned char* data, int length, int type) = 0;
    // format 0 JPEG, 2 PNG.
    virtual int Save(CDib* source, const wchar_t* path, unsigned long format) = 0;
    virtual int ReadImageInfo(const wchar_t* path, int& width, int& height, int& bitCount,
                              int& xDpi, int& yDpi, int& pageCount) = 0;
    virtual int LoadThumbnail(CDib* target, const wchar_t* path, int width, int height);
    virtual int GetPageCount(const wchar_t* path);
};

class CDibRWGeneral : public CDibReaderWriter {
public:
    int LoadPage(CDib* target, const wchar_t* path, int page) override;
    int Load(CDib* target, const wchar_t* path, unsigned long format) override;
    int Load(CDib* target, const unsigned char* data, int length, int type) override;
    int Save(CDib* source, const wchar_t* path, unsigned long format) override;
    int ReadImageInfo(const wchar_t* path, int& width, int& height, int& bitCount,
                      int& xDpi, int& yDpi, int& pageCount) override;
    int LoadThumbnail(CDib* target, const wchar_t* path, int width, int height) override;
    int GetPageCount(const wchar_t* path) override;
};

// PNG from an open file: 0 on success, 1 on failure; always closes the file.
int read_png_file(CDib* target, FILE* file);
// The same by UTF-8 path (3 when it cannot be opened); palette indices become
// gray levels instead of being expanded.
int read_png_file2(CDib* target, const char* path);
// 0 on success (file closed), 2 on failure (file left open for the caller).
int save_pnt_file(CDib* source, FILE* file);
// 1 on success, 0 on failure.
int read_webp_file(CDib* target, const wchar_t* path);
