// The field checkers by type code, the passport, visa and travel-document
// line repairs, and the passport authority cut.
#include <algorithm>

#include "engine/classify/ClassifierFilters.h"
#include "locate/Recog.h"
#include "postproc/PostProcess.h"
#include "postproc/PostProcessCheckers.h"

namespace libPelvarodinex {

// Runs in two stages: the loop hands each field to the checker for its type code, while the
// machine-readable lines are only noted by position, because their repair needs both lines of a
// pair and can start only once the whole list has been seen.
void CPostProcess::SpecialFieldProcess(CIDCardTemplate& tmpl, std::vector<COutPutResult>& fields) {
    if (fields.empty()) return;
    const CStdStr<wchar_t>& dir = m_strDataDirectory;
    const CStdStr<wchar_t> provName = dir + L"ProvName.txt";
    const CStdStr<wchar_t> special = dir + L"Special.txt";
    const CStdStr<wchar_t> sidAuthority = dir + L"SidIssueAuthority.txt";
    const CStdStr<wchar_t> itsAuthority = dir + L"ITSIssueAuthority.txt";
    const CStdStr<wchar_t> itsAuthoritySmall = dir + L"ITSIssueAuthoritySmall.txt";
    const CStdStr<wchar_t> issueAndBirth = dir + L"IssueAndBirth.txt";
    const CStdStr<wchar_t> brandModel = dir + L"BrandModel.txt";
    const CStdStr<wchar_t> nation = dir + L"Nation.txt";
    const CStdStr<wchar_t> japan = dir + L"AddressOfJapan.txt";
    Checkers& c = *m_checkers;

    // -1 means not seen. A later field with the same code replaces the earlier position, so the
    // last one found is used.
    int passport1 = -1, passport2 = -1, visa1 = -1, visa2 = -1, travel1 = -1, travel2 = -1;
    // The last line-1 field decides for both repairs.
    bool stopAt41 = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        COutPutResult& field = fields[i];
        // A noted line therefore had a first unit when it was noted, which the front() calls after
        // the loop rely on.
        if (field.vecRecogUnit.empty()) continue;
        const int n = static_cast<int>(i);
        switch (field.cellRecogType) {
            case 0: c.nameCH.CheckName(field, true); break;
            case 2: c.nation.CheckNation(nation, field); break;
            case 6: c.address.CheckAddress(field, provName, special); break;
            case 7: c.idNumber.CheckIDNumber(field); break;
            // Codes 8 and 10 fill the same slot and differ only in stopAt41.
            case 8: passport1 = n; stopAt41 = false; break;
            case 9: passport2 = n; break;
            case 10: passport1 = n; stopAt41 = true; break;
            case 12:
            case 13: c.birthIssuePlace.CheckPlace(field, issueAndBirth); break;
            case 14: c.brandModel.CheckModel(field, brandModel); break;
            case 15: c.plateNo.CheckPlateNumber(fields, n); break;
            case 16: c.issueAuthority.CheckIssueAuthority(field, sidAuthority); break;
            case 17: c.nameCH.CheckNameEx(field); break;
            case 18: CVINProcessor().ProcessVIN(tmpl, fields, n); break;
            case 19: CVINProcessor().ProcessEngineNo(tmpl, fields, n); break;
            case 21:
            case 41: CVINProcessor().ProcessDate(tmpl, fields, n); break;
            case 23: CDrivingLicenseProcessor().ProcessName(tmpl, fields, n); break;
            case 24: PostprocessCHNPassportAuthority(field); break;
            case 25: visa1 = n; stopAt41 = false; break;
            case 26: visa2 = n; break;
            case 27: CDrivingLicenseProcessor().ProcessClass(tmpl, fields, n); break;
            case 28: c.hkIDNumber.process(field); break;
            case 29: c.idNumber.CheckIDNumber(field); break;
            case 30: c.issueAuthority.GetMaxMatchAuthority4ITS(field, itsAuthority); break;
            case 31: CSIDIssueExpiryDate().CheckSIDIssueExpiryDate(field); break;
            case 34: c.addressOfJapan.CheckAddressOfJap(field, japan); break;
            case 39: c.issueAuthority.GetMaxMatchAuthority4ITS(field, itsAuthoritySmall); break;
            // A travel-document line also takes the passport slot, so the pair can get the
            // passport repair after its pattern scoring.
            case 42: travel1 = n; passport1 = n; stopAt41 = false; break;
            case 43: travel2 = n; passport2 = n; break;
            case 44: c.araAddress.CheckAraAddress(tmpl, field, dir); break;
            default: break;
        }
    }

    // Must come before ModifyPPMRZ, since it may replace the second line's characters that the
    // repair then reads. passport2 is valid here, because code 43 sets it together with travel2.
    if (travel1 >= 0 && travel2 >= 0) ScoreTravelLines(fields, travel1, travel2, passport2);
    if (passport1 >= 0 && passport2 >= 0 && fields[static_cast<size_t>(passport1)].bCheckMRZ &&
        fields[static_cast<size_t>(passport2)].bCheckMRZ) {
        c.mrz.ModifyPPMRZ(fields[static_cast<size_t>(passport1)].vecRecogUnit.front().recogInfo.vecResult,
                          fields[static_cast<size_t>(passport2)].vecRecogUnit.front().recogInfo.vecResult, stopAt41);
    }
    if (visa1 >= 0 && visa2 >= 0) {
        c.mrz.ModifyVSMRZ(fields[static_cast<size_t>(visa1)].vecRecogUnit.front().recogInfo.vecResult,
                          fields[static_cast<size_t>(visa2)].vecRecogUnit.front().recogInfo.vecResult, stopAt41);
    }
}

// Finds the strict two-line pattern that best resembles both lines, then reruns ProcessRecogResult
// on the second line under the relaxed counterpart of that pattern.
void CPostProcess::ScoreTravelLines(std::vector<COutPutResult>& fields, int line1, int line2, int passportLine2) {
    m_vecCandidate.clear();
    std::vector<std::vector<OCR_RESULT>> kept;
    std::vector<int> lengths;
    std::wstring text;
    for (int f : {line1, line2}) {
        const std::vector<OCR_RESULT>& chars = fields[static_cast<size_t>(f)].vecRecogUnit.front().recogInfo.vecResult;
        // An empty line adds neither text nor a length, so text can begin with the second line.
        if (chars.empty()) continue;
        kept.push_back(chars);
        lengths.push_back(static_cast<int>(chars.size()));
        for (const OCR_RESULT& r : chars) text += static_cast<wchar_t>(r.wCode[0]);
        text += L"\r\n";
    }
    // The scorer gets writable pointers, so they lead to the copies in kept and not to the field's
    // own characters.
    std::vector<OCR_RESULT*> lines;
    for (std::vector<OCR_RESULT>& chars : kept) lines.push_back(chars.data());

    // Only patterns sharing the text's first character are scored: a text starting with P passes
    // over a pattern whose first line starts with V. The -1 stands until the score is computed.
    for (const auto& entry : m_mapStrictPattern) {
        const std::vector<std::wstring>& patterns = entry.second;
        if (!text.empty() && !patterns.empty() && !patterns[0].empty() && patterns[0][0] == text[0])
            m_vecCandidate.push_back(MRZPatternScore(patterns, -1));
    }
    m_vecCandidate.erase(std::remove_if(m_vecCandidate.begin(), m_vecCandidate.end(),
                                        [](const MRZPatternScore& p) { return p.first.size() != 2; }),
                         m_vecCandidate.end());
    for (MRZPatternScore& candidate : m_vecCandidate)
        candidate.second = CTextClassifier().CalcSimilarity(candidate, lines, lengths);
    std::sort(m_vecCandidate.begin(), m_vecCandidate.end(), ComparePatternScore);

    CRecogUnit& unit = fields[static_cast<size_t>(passportLine2)].vecRecogUnit.front();
    // Works on a copy, so that an early return or a failed rerun leaves the field as it was.
    CRecogInfo record = unit.recogInfo;
    if (static_cast<int64_t>(record.vecResult.size()) < record.locateInfo.nMinElementNum) return;
    // Without a candidate or a two-line relaxed entry, the line is rerun with the order it already
    // has.
    if (!m_vecCandidate.empty()) {
        const auto relaxed = m_mapRelaxedPattern.find(m_vecCandidate.front().first);
        if (relaxed != m_mapRelaxedPattern.end() && relaxed->second.size() == 2)
            record.charOrder = relaxed->second[1];
    }
    if (CRecog().ProcessRecogResult(record) != 0) {
        // Just the two result lists go back; the relaxed charOrder stays with the copy.
        unit.recogInfo.vecResult = record.vecResult;
        unit.recogInfo.vecResultBeforeRepair = record.vecResultBeforeRepair;
    }
}

// Cuts each unit at its first wide gap and keeps what stands before it.
int CPostProcess::PostprocessCHNPassportAuthority(COutPutResult& field) {
    for (CRecogUnit& unit : field.vecRecogUnit) {
        std::vector<OCR_RESULT>& chars = unit.recogInfo.vecResult;
        for (size_t j = 0; j + 1 < chars.size(); ++j) {
            const tagRECT& box = chars[j].rc;
            // The longer side is taken, so a narrow character does not shrink the allowed gap. For
            // a box of 10 by 24 the size is 24 and a gap of 12 still passes, while 13 cuts.
            const int64_t size = std::max<int64_t>(static_cast<int64_t>(box.right) - box.left,
                                                   static_cast<int64_t>(box.bottom) - box.top);
            const int64_t gap = static_cast<int64_t>(chars[j + 1].rc.left) - box.right;
            if (gap > size / 2) {
                chars.resize(j + 1);
                break;
            }
        }
        unit.GetRecogString();
    }
    return 1;
}

}  // namespace libPelvarodinex
