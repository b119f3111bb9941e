#pragma once
// Loader of the Arabic-script region recogniser plug-in libvorarabic.so,
// opened from the kernel directory. The plug-in reports through callbacks,
// which collect the results in process-wide statics.
#include <string>
#include <vector>

#include "kernel/KernelTypes.h"
#include "kernel/PluginTypes.h"
#include "util/Types.h"

class CGrayAra {
public:
    CGrayAra();
    virtual ~CGrayAra();
    CGrayAra(const CGrayAra&) = delete;
    CGrayAra& operator=(const CGrayAra&) = delete;

    // 0 started (also when this sub type already was), 1 library not
    // loadable (or its path too long), 2 the plug-in refused to start.
    int GrayAraInit(const char* dir, int subType);
    // 0; 1 sub type not the started one, unusable rectangle or recognition
    // failed (what was collected is still handed over); 2 bit count not 1.
    // nID 1 exchanges the result rectangles end for end.
    int AraRecogOneRegion(const OCR_REGION& region, int subType, int nID, std::vector<OCR_RESULT>& results);
    // The same on a rectangle of a bare 1-bit row table; nothing in the
    // library calls it.
    int AraRecogOneRegionEx(unsigned char** rows, int width, int height, tagRECT rect, int subType,
                            std::vector<OCR_RESULT>& results);
    // Ends the plug-in and closes it; 0.
    int GrayAraFree();

    bool IsLoaded() const { return m_bLoaded; }
    int StartedSubType() const { return m_nSubType; }

    // Callbacks handed to the plug-in; each answers 1.
    static int WaitBarForRecog(unsigned int progress, long total, void* user);
    static int OutputLineForRecog(int left, int top, int right, int bottom, void* user);
    static int OutputSpaceForRecog(int width, void* user);
    static int OutputCharForRecog(unsigned short code, tagRECT box, SIMILARWORD* candidates, unsigned char* reserved1,
                                  unsigned char confidence, unsigned char reserved2, void* user,
                                  unsigned long reserved3);
    static int OutputRejectInfoForRecog(REJECTINFO* info, int count, void* user);

    static bool srot_reslutchar(const RESULT_CHAR& a, const RESULT_CHAR& b);
    static bool srot_OcrResult(const OCR_RESULT& a, const OCR_RESULT& b);

    static std::vector<OCR_RESULT> m_vecOCRResult;
    static int m_nRecog;

private:
    bool Load(const char* dir);
    int Recognise(ARA_REGION& record, PFN_RecogOneRegion entry, int nID, std::vector<OCR_RESULT>& results);

    void* m_hLib;
    PFN_RecogStart m_pfnRecogStart;
    PFN_RecogOneRegion m_pfnRecogOneRegion;
    PFN_RecogOneRegionEx m_pfnRecogOneRegionEx;
    PFN_RecogEnd m_pfnRecogEnd;
    int m_nSubType;
    bool m_bLoaded;
};
