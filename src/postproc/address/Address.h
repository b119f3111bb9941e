#pragma once
// The Chinese address checker: line pruning, split of two digits read as one
// glyph, replacement pairs, dictionary correction of the beginning, single
// character and bracket repairs; the administrative split of any address and
// the drive-address group of the last corrected one.
#include <vector>

#include "postproc/CharFrequency.h"
#include "postproc/address/AddressTree.h"
#include "stdstr/StdStr.h"
#include "template/records/OutPutResult.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CAddress : public CCharFrequency {
public:
    // 0 processed; 1 a dictionary is missing or no character is left.
    int CheckAddress(COutPutResult& field, CStdStr<wchar_t> provinceFile, CStdStr<wchar_t> specialFile);
    // 0 written; 1 when the result needs capacity characters or more.
    int SplitAddrChn(const wchar_t* address, wchar_t* out, int capacity);
    // -1 before any corrected address, else 0 (out set when a group was found).
    int CheckDriveAddress(wchar_t& out);

    // 0 loaded (or already), 1 file missing.
    static int LoadProvinceFile(const CStdStr<wchar_t>& path);
    static int LoadSpecialAddressFile(const CStdStr<wchar_t>& path);
    static int cacuRecogConf(const std::vector<OCR_RESULT>& chars);
    int CheckAlphanumericChar(COutPutResult& field);
    int NeedSplit(CRecogInfo& record, int index, std::vector<tagRECT>& pieces);
    void MatchSpecialChars(std::vector<OCR_RESULT>& chars);
    int MatchAddress(std::vector<OCR_RESULT>& chars);
    static int FindMainAddress(std::vector<OCR_RESULT>& chars, std::vector<wchar_t>& main, bool& cityMark);
    void RepairBracket(std::vector<OCR_RESULT>& chars);
    void FindDriveMainAddress(const std::vector<wchar_t>& address, std::vector<wchar_t>& province,
                              std::vector<wchar_t>& city);
    // -1 no groups, 0 found, 1 none.
    int MatchDriveAddress(const std::vector<wchar_t>& part, int mode, wchar_t& out);
    bool CheckCharIsSecondChinese(wchar_t c);

    static std::vector<CGroupAddress> m_vecAddressRead;
    static std::vector<AddressName> m_vecSpecialSrc;
    static std::vector<AddressName> m_vecSpecialDes;
    static std::vector<CDriveAddress> m_vecDriveAddressRead;
    static std::vector<wchar_t> m_vecDriveMatchAddress;
    static bool bLoadProvinceFile;
    static bool bLoadSpecialFile;
};

}  // namespace libPelvarodinex
