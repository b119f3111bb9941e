#pragma once
// Owner of the gray recognisers: loads a sub type's recogniser on request,
// frees it and routes single characters to it.
#include <memory>
#include <vector>

#include "kernel/GrayChar.h"
#include "kernel/KernelTypes.h"
#include "util/Types.h"

class CGeneralRecog {
public:
    CGeneralRecog();
    virtual ~CGeneralRecog();
    CGeneralRecog(const CGeneralRecog&) = delete;
    CGeneralRecog& operator=(const CGeneralRecog&) = delete;

    // dir: the kernel directory, ending with '/'. 0 loaded, 1 not.
    int GeneralRecogInit(int subType, const char* dir);
    int GeneralRecogFree(int subType);
    // 0 recognised, 1 otherwise; the whole result is zeroed first.
    int GeneralRecogChar(int subType, int filterType, int fillingMethod, const OCR_REGION& region,
                         OCR_RESULT& result);
    // The gray recognisers do not read lines: always 1.
    int GeneralRecogRegion(int subType, int filterType, int fillingMethod, const OCR_REGION& region);
    int GeneralRecogGetResult(std::vector<OCR_RESULT>& results);
    int SavePntFiles(int subType, const char* path, const unsigned char* pixels, short code, int height,
                     int width);

private:
    static constexpr int kFirstSubType = 6;
    static constexpr int kLastSubType = 25;
    static constexpr int kSubTypes = kLastSubType - kFirstSubType + 1;

    // -1 not loaded, 0 loaded, 1 the last load failed.
    int m_status[kSubTypes];
    std::unique_ptr<CGrayChar> m_recog[kSubTypes];
    CGrayID m_grayID;
    int m_nFreeResult;
    int m_nRecogResult;
    std::vector<OCR_RESULT> m_lineResults;
};
