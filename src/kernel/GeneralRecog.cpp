/*
 * Maps a numeric sub type to a recogniser, creates it from its data file on request and sends
 * single characters to it. A table supplies the file name and the factory, while the sub type
 * minus the first one indexes both the recogniser and its status. A character is accepted only
 * after its slot was initialised successfully, and freeing puts the slot back to unloaded. Sub
 * type 8 is handled by a separate member instead of a slot's recogniser.
 */
#include "kernel/GeneralRecog.h"

#include <cstring>
#include <string>

#include "kernel/RegionRect.h"

namespace {

const int kGrayIDSubType = 8;

struct SubTypeEntry {
    int subType;
    const char* file;
    CGrayChar* (*create)(const char* path);
};

// Gives each recogniser class a factory of the same signature, so that the table can hold plain
// function pointers. The caller owns the new object.
template <typename T>
CGrayChar* Create(const char* path) {
    return new T(path);
}

// 8 and 20 have no row: GeneralRecogInit handles 8 before the lookup, and for 20 Find returns
// null, which makes it answer 1.
const SubTypeEntry kSubTypes[] = {
    {6, "ZEMLO_pspt.lib", Create<CGrayPassport>},
    {7, "pntPXGEN.lib", Create<CGrayGeneral>},
    {9, "zemlo_Driver_License.lib", Create<CGrayDP>},
    {10, "ZEMLO_LP.lib", Create<CGrayLP>},
    {11, "ZEMLO_Num_Char.lib", Create<CGrayNumChar>},
    {12, "pntPXGENBC.lib", Create<CGrayGeneralBC>},
    {13, "velmoraxingkai.lib", Create<CGrayXingkai>},
    {14, "zemlo_vl_province.lib", Create<CGrayVLProvince>},
    {15, "zemlo_vl_digit_capitals.lib", Create<CGrayVLDigitCapitals>},
    {16, "BizCardFirm.lib", Create<CGrayBCCompany>},
    {17, "zemlo_vl_all.lib", Create<CGrayVL>},
    {18, "zemlo_sid.lib", Create<CGraySID>},
    {19, "zemlo_bank_all.lib", Create<CGrayBankNumChar>},
    {21, "zemlo_JPN_BIG.lib", Create<CGrayJpnBig>},
    {22, "zemlo_abt.lib", Create<CGrayABT>},
    {23, "ZEMLO_ocrb.lib", Create<CGrayOCRB>},
    {24, "Gray24.lib", Create<CGrayTW>},
    {25, "zemlo_KRN.lib", Create<CGrayKRN>},
};

const SubTypeEntry* Find(int subType) {
    for (const SubTypeEntry& e : kSubTypes)
        if (e.subType == subType) return &e;
    return nullptr;
}

// Every value listed lies within 6 to 25. SavePntFiles depends on this, as it computes the slot
// index without a range check of its own.
bool SavesSamples(int subType) {
    switch (subType) {
    case 6: case 7: case 8: case 9: case 10: case 18: case 24: case 25: return true;
    default: return false;
    }
}

}  // namespace

CGeneralRecog::CGeneralRecog() : m_nFreeResult(0), m_nRecogResult(0) {
    for (int& s : m_status) s = -1;
}

CGeneralRecog::~CGeneralRecog() {
    // Inside the class kSubTypes means the number of slots, 25 - 6 + 1 = 20, and hides the table
    // of the same name above.
    for (int i = 0; i < kSubTypes; ++i) {
        if (m_recog[i]) m_recog[i]->Free();
        m_recog[i].reset();
        m_status[i] = -1;
    }
}

int CGeneralRecog::GeneralRecogInit(int subType, const char* dir) {
    if (subType < kFirstSubType || subType > kLastSubType) return 1;
    const int i = subType - kFirstSubType;
    if (subType == kGrayIDSubType) return m_status[i] = m_grayID.GrayIDInit(dir);
    const SubTypeEntry* entry = Find(subType);
    if (!entry) return 1;
    if (m_status[i] == 0) return 0;
    // The object outlives a failed Init, so a retry reads the same path again and does not look at
    // dir.
    if (!m_recog[i]) {
        if (!dir) return 1;
        // Any length of directory: the path is a string, not a fixed buffer.
        const std::string path = std::string(dir) + entry->file;
        m_recog[i].reset(entry->create(path.c_str()));
    }
    return m_status[i] = m_recog[i]->Init();
}

// Returns the outcome of the latest real release. For a sub type out of range or not loaded, the
// earlier value, 0 at the start, comes back unchanged.
int CGeneralRecog::GeneralRecogFree(int subType) {
    if (subType == kGrayIDSubType) return m_nFreeResult = m_grayID.GrayIDFree();
    if (subType < kFirstSubType || subType > kLastSubType) return m_nFreeResult;
    const int i = subType - kFirstSubType;
    if (m_status[i] == 0 && m_recog[i]) {
        m_nFreeResult = m_recog[i]->Free();
        m_status[i] = -1;
        m_recog[i].reset();
    }
    return m_nFreeResult;
}

int CGeneralRecog::GeneralRecogChar(int subType, int filterType, int /*fillingMethod*/, const OCR_REGION& region,
                                    OCR_RESULT& result) {
    std::memset(&result, 0, sizeof(result));
    // Set to failure first, so that the early returns below leave the member equal to the 1 they
    // return.
    m_nRecogResult = 1;
    if (subType < kFirstSubType || subType > kLastSubType) return 1;
    const int i = subType - kFirstSubType;
    if (m_status[i] != 0 || !m_recog[i]) return 1;
    // The recogniser reads one byte per pixel from the rectangle: it must lie
    // inside the image, and the image must be 8-bit.
    const tagRECT& rc = region.rc;
    if (!region.ppLines || region.nBitCount != 8 || !RectInsideImage(rc, region.nWidth, region.nHeight) ||
        !RectHasArea(rc))
        return 1;
    m_nRecogResult = m_recog[i]->RecogChar(region.ppLines, rc, result.wCode, result.wScore, filterType);
    return m_nRecogResult;
}

int CGeneralRecog::GeneralRecogRegion(int, int, int, const OCR_REGION&) { return 1; }

// Copies rectangles and codes but not scores, then empties the source. The answer is 1 whether or
// not there was anything to copy.
int CGeneralRecog::GeneralRecogGetResult(std::vector<OCR_RESULT>& results) {
    results.resize(m_lineResults.size());
    for (size_t i = 0; i < m_lineResults.size(); ++i) {
        results[i].rc = m_lineResults[i].rc;
        std::memcpy(results[i].wCode, m_lineResults[i].wCode, sizeof(results[i].wCode));
    }
    m_lineResults.clear();
    return 1;
}

int CGeneralRecog::SavePntFiles(int subType, const char* path, const unsigned char* pixels, short code, int height,
                                int width) {
    if (!SavesSamples(subType)) return 1;
    const int i = subType - kFirstSubType;
    if (m_status[i] != 0) return 1;
    // The final true makes SavePnt write one byte per pixel instead of packed bits.
    return CGrayChar::SavePnt(path, code, height, width, pixels, true);
}
