/*
 * Reads an Arabic address again from the line image stored in the template and replaces the
 * field's characters with the new results. The old characters are split into runs of Arabic-Indic
 * digits and runs of everything else; digits go one by one through the character recogniser, other
 * runs go as one strip through the region recogniser. Results gather in a separate list that is
 * assigned at the end, so an early return leaves the field as it was.
 */
#include "postproc/address/AraAddress.h"

#include <cstdlib>
#include <vector>

#include "image/core/RawImage.h"
#include "kernel/Kernal.h"
#include "postproc/CharText.h"
#include "util/Commanfunc.h"

namespace libPelvarodinex {

namespace {

bool IsArabicDigit(uint16_t c) { return c >= 0x0660 && c <= 0x0669; }

tagRECT Moved(const tagRECT& r, int dx, int dy) {
    return {SaturatedSum(r.left, dx), SaturatedSum(r.top, dy), SaturatedSum(r.right, dx), SaturatedSum(r.bottom, dy)};
}

// The whole image, right and bottom exclusive.
OCR_REGION WholeRegion(CRawImage& image) {
    // The region borrows the row and pixel pointers of the image, which must outlive every use of
    // it.
    OCR_REGION region{};
    region.rc = {0, 0, image.m_nWidth, image.m_nHeight};
    region.ppLines = image.m_lpRows;
    region.nBitCount = image.m_nBitCount;
    region.nWidth = image.m_nWidth;
    region.nHeight = image.m_nHeight;
    region.nBytesPerLine = image.m_nLineBytes;
    region.pBits = image.m_lpBits;
    return region;
}

// Set by a handler registered at the first load, which runs before the
// kernel's own objects are destroyed at exit: a checker destroyed after that
// (the engine's) must not call into them.
bool g_exiting = false;
// Stays false when atexit fails, so a later check tries to register again; once true, the handler
// is not registered twice.
bool g_exitHookSet = false;

void MarkExiting() { g_exiting = true; }

}  // namespace

CAraAddress::~CAraAddress() {
    if (m_bLoaded && !g_exiting) KernalFreeALL();
}

void CAraAddress::CheckAraAddress(CIDCardTemplate& tmpl, COutPutResult& field, CStdStr<wchar_t> directory) {
    char dir[1024] = {0};
    CCommanfuncIDCard::WCharToUTF8Char(dir, directory.c_str(), static_cast<int>(sizeof dir) - 1);
    // The pair 4, 2 is the one set before the region reading below, and 10, 1 the one set before
    // the character reading.
    if (KernalInit(4, 2, dir) != 0 || KernalInit(10, 1, dir) != 0) return;
    m_bLoaded = true;
    if (!g_exitHookSet) g_exitHookSet = std::atexit(MarkExiting) == 0;

    // The line image of the field's unit; the last match wins.
    const CRawImage* lineImage = nullptr;
    // Origin of the line image: subtracted from character rectangles before a crop and added back
    // to the rectangles the region reading returns.
    int L = 0, T = 0;
    for (CRegion& region : tmpl.vecRegion)
        for (CLine& line : region.vecLine)
            for (const CRecogUnit& unit : line.vecRecogUnit) {
                if (unit.nIndex != field.nIndex) continue;
                for (const CRegionRecogInfo& info : line.vecRegionRecogInfo)
                    if (info.imgGray.HasPixels()) {
                        lineImage = &info.imgGray;
                        L = info.rcPosition.left;
                        T = info.rcPosition.top;
                        break;
                    }
            }
    if (lineImage == nullptr || field.vecRecogUnit.empty()) return;
    CRawImage image(*lineImage);
    CRecogUnit& unit = field.vecRecogUnit.front();
    const std::vector<OCR_RESULT>& chars = unit.recogInfo.vecResult;
    const int top = unit.rcUnit.top, bottom = unit.rcUnit.bottom;

    std::vector<OCR_RESULT> rebuilt;
    for (size_t start = 0; start < chars.size();) {
        const bool digits = IsArabicDigit(chars[start].wCode[0]);
        size_t end = start;
        while (end < chars.size() && IsArabicDigit(chars[end].wCode[0]) == digits) ++end;
        if (digits) {
            // Digits are appended from the last to the first, so a run stored as 3, 4, 5 comes out
            // as 5, 4, 3.
            for (size_t i = end; i-- > start;) {
                CRawImage crop;
                OCR_RESULT result = chars[i];
                image.Crop(&crop, Moved(chars[i].rc, -L, -T));
                if (crop.HasPixels()) {
                    KernalSetParameter(10, 1, 0, 0);
                    OCR_REGION region = WholeRegion(crop);
                    OCR_RESULT read{};
                    // A failed read keeps the character as it was.
                    if (KernalRecogChar(&region, &read) == 0) {
                        // The old rectangle is kept, since the recogniser saw only the crop and
                        // not its place in the line.
                        read.rc = chars[i].rc;
                        // Moves ASCII digits to the Arabic-Indic block: 0x37 + 0x630 = 0x667.
                        read.wCode[0] = static_cast<uint16_t>(read.wCode[0] + 0x630);
                        result = read;
                    }
                }
                rebuilt.push_back(result);
            }
        } else {
            // The run reads right to left, so its last character gives the left edge and its first
            // the right edge; the height is the unit's.
            const tagRECT span = {chars[end - 1].rc.left, top, chars[start].rc.right, bottom};
            CRawImage crop;
            image.Crop(&crop, Moved(span, -L, -T));
            if (!crop.HasPixels()) return;
            DLKernalSetParameter(4, 2, 0, 0, 0, 0, 0, 0, 0);
            OCR_REGION region = WholeRegion(crop);
            KernalRecogRegion(&region);
            int count = 0;
            // The first call, without a buffer, only asks for the count; the second fills the list
            // sized from it.
            KernalGetRegionResult(nullptr, &count);
            if (count > 0) {
                std::vector<OCR_RESULT> results(static_cast<size_t>(count));
                KernalGetRegionResult(results.data(), &count);
                for (OCR_RESULT& r : results) {
                    r.rc = Moved(r.rc, L, T);
                    rebuilt.push_back(r);
                }
            }
        }
        start = end;
    }
    if (!rebuilt.empty()) unit.recogInfo.vecResult = rebuilt;
}

}  // namespace libPelvarodinex
