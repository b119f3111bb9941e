#include "postproc/PostProcess.h"

#include <algorithm>

#include "postproc/PostProcessCheckers.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

CPostProcess::CPostProcess() : m_checkers(new Checkers) {
    // Both tables as the templates' travel-document kinds expect them; the
    // strict patterns feed the similarity scorer, the relaxed ones the
    // field pattern repair.
    const std::pair<std::pair<int, int>, std::vector<std::wstring>> strict[] = {
        {{13, 256}, {LR"(P<CHN[\U<]{36}\U{3})", LR"(X\D{9}CHN\D{7}[FM]\D{7}[\D\U<]{16})"}},
        {{13, 257}, {LR"(PLCHN[\U<]{39})", LR"(R\D{9}CHN\D{7}[FM]\D{7}[\D\U<]{16})"}},
        {{13, 259}, {LR"(P[O0]CHN[\U<]{39})", LR"(G\D{9}CHN\D{7}[FM]\D{7}[\D\U<]{16})"}},
        {{13, 260}, {LR"(P[O0]CHN[\U<]{39})", LR"(E\D\U]D{8}CHN\D{7}[FM]\D{7}[\D\U<]{16})"}},
        {{13, 273}, {LR"(P[PS]CHN[\U<]{39})", LR"([PS]E\D{8}CHN\D{7}[FM]\D{7}[\D\U<]{16})"}},
        {{13, 274}, {LR"(P<TWN[\U<]{39})", LR"(\D{10}TWN\D{7}[FM]\D{7}[\D\U<]{16})"}},
        {{15, 20}, {LR"(CRH\D{19}[FM]\D{7})", LR"([\C<]{19}[\C\D][\C\D<]{10})"}},
        {{15, 21}, {LR"(CRM\D{19}[FM]\D{7})", LR"([\C<]{19}[\C\D][\C\D<]{10})"}},
    };
    struct Relaxed { std::vector<std::pair<int, int>> keys; std::vector<std::wstring> pair; };
    const Relaxed relaxed[] = {
        {{{13, 256}}, {LR"(P[<\C]\C[\C<]{2}[\C<]{39})", LR"([\D\C<]{9}\D\C[\C<]{2}\D{2}[\D<]{4}\D{1}[MF<]\D{7}[\D<]{13}[\D<]{3})"}},
        {{{13, 257}}, {LR"(P[<\C]\C[\C<]{2}[\C<]{39})", LR"([\D\C<]{9}\D\C[\C<]{2}\D{2}[\D<]{4}\D{1}[MF<]\D{7}[\D\C<]{13}[\D<]{3})"}},
        {{{13, 259}, {13, 260}, {13, 273}}, {LR"(P[<\C]\C[\C<]{2}[\C<]{39})", LR"([\D\C<]{9}\D\C[\C<]{2}\D{2}[\D<]{4}\D{1}[MF<]\D{7}[\C<]{13}[\D<]{3})"}},
        {{{13, 274}}, {LR"(P[<\C]\C[\C<]{2}[\C<]{39})", LR"([\D\C<]{9}\D\C[\C<]{2}\D{2}[\D<]{4}\D{1}[MF<]\D{7}[\D\C<]{14}[\D<]\D)"}},
        {{{15, 20}}, {LR"(CRH\D{19}[FM]\D{7})", LR"([\C<]{19}[\C][\C\D<]{10})"}},
        {{{15, 21}}, {LR"(CRM\D{19}[FM]\D{7})", LR"([\C<]{19}[\D][\C\D<]{10})"}},
    };
    for (const auto& entry : strict) m_mapStrictPattern[entry.first] = entry.second;
    for (const Relaxed& r : relaxed)
        for (const auto& key : r.keys) m_mapRelaxedPattern[m_mapStrictPattern[key]] = r.pair;
}

CPostProcess::~CPostProcess() {}

bool CPostProcess::EnglishOutput() const { return m_nTemplateSet == 4 || m_nTemplateSet == 6 || m_nLanguage == 1; }

bool CPostProcess::CompareResultOrder(const COutPutResult& a, const COutPutResult& b) { return a.nIndex < b.nIndex; }

bool CPostProcess::ComparePatternScore(const MRZPatternScore& a, const MRZPatternScore& b) {
    return a.second > b.second;
}

int CPostProcess::RecogResultProcess(CIDCardTemplate& tmpl, CStdStr<wchar_t> dataDirectory, int) {
    CStaticTime scope("CPostProcess::RecogResultProcess");
    m_strDataDirectory = dataDirectory;
    std::vector<COutPutResult>& fields = tmpl.vecOutPutResult;
    for (COutPutResult& field : fields) {
        field.vecRecogUnit.clear();
        field.strResult.clear();
    }
    tmpl.vecRecogUnit.clear();
    for (CRegion& region : tmpl.vecRegion)
        for (CLine& line : region.vecLine)
            for (CRecogUnit& unit : line.vecRecogUnit) {
                unit.GetRecogString();
                tmpl.vecRecogUnit.push_back(unit);
            }
    for (const CRecogUnit& unit : tmpl.vecRecogUnit) {
        for (COutPutResult& field : fields) {
            if (field.nIndex != unit.nIndex) continue;
            field.vecRecogUnit.push_back(unit);
            break;
        }
    }
    GetRecogUnitRect(fields);
    SpecialFieldProcess(tmpl, fields);
    calcFieldConfidence(fields);
    for (COutPutResult& field : fields) {
        for (CRecogUnit& unit : field.vecRecogUnit) {
            unit.GetRecogString();
            field.strResult += unit.strRecogResult;
        }
    }
    GetDeriveUnitContent(tmpl);
    DeriveUnit2OutputUnit(tmpl);
    SortOutPutResult(fields);
    FormatOutputUnit(fields);
    m_checkers->mergeRules.MergeProcess(tmpl, m_strDataDirectory);
    for (COutPutResult& field : fields)
        if (field.strResult.empty()) field.nConfidence = 0;
    SexPostProcess(fields);
    return 1;
}

int CPostProcess::GetRecogUnitRect(std::vector<COutPutResult>& fields) {
    for (COutPutResult& field : fields) {
        if (field.vecRecogUnit.empty()) continue;
        tagRECT box = field.vecRecogUnit.front().rcUnit;
        for (const CRecogUnit& unit : field.vecRecogUnit) {
            box.left = std::min(box.left, unit.rcUnit.left);
            box.top = std::min(box.top, unit.rcUnit.top);
            box.right = std::max(box.right, unit.rcUnit.right);
            box.bottom = std::max(box.bottom, unit.rcUnit.bottom);
        }
        field.rcPosition = box;
    }
    return 1;
}

int CPostProcess::calcFieldConfidence(std::vector<COutPutResult>& fields) {
    for (COutPutResult& field : fields) {
        field.nConfidence = 0;
        uint32_t counter[128] = {};
        bool counted = false;
        for (const CRecogUnit& unit : field.vecRecogUnit) {
            for (const OCR_RESULT& r : unit.recogInfo.vecResult) {
                const uint16_t d0 = r.wScore[0], d1 = r.wScore[1];
                int h = 0;
                if (d1 != 0 && d0 < d1) h = static_cast<int>((1.0 - static_cast<double>(d0) / d1) * 100.0);
                ++counter[h];
                counted = true;
            }
        }
        if (!counted) continue;
        // A run of occupied neighbouring scores ends on its highest score
        // with the count of the score before it, as the stored results do.
        for (int k = 0; k < 127; ++k) {
            if (counter[k] > 0 && counter[k + 1] > 0) {
                counter[k + 1] = counter[k];
                counter[k] = 0;
            }
        }
        uint32_t weighted = 0, total = 0;
        for (uint32_t k = 0; k < 128; ++k) {
            weighted += k * counter[k];
            total += counter[k];
        }
        field.nConfidence = static_cast<int32_t>(weighted / total);
    }
    return 1;
}

int CPostProcess::GetDeriveUnitContent(CIDCardTemplate& tmpl) {
    for (CDeriveUnit& derived : tmpl.vecDeriveUnit) {
        for (const COutPutResult& field : tmpl.vecOutPutResult) {
            if (field.nIndex != derived.nSrcRecogUnitIndex) continue;
            derived.GetContent(field.strResult);
            derived.rcPosition = field.rcPosition;
            derived.nConfidence = field.nConfidence;
            break;
        }
    }
    return 1;
}

int CPostProcess::DeriveUnit2OutputUnit(CIDCardTemplate& tmpl) {
    for (COutPutResult& field : tmpl.vecOutPutResult) {
        for (const CDeriveUnit& derived : tmpl.vecDeriveUnit) {
            if (derived.nIndex != field.nIndex) continue;
            if (derived.nType == 1) {
                if (field.strResult.GetLength() > 3) {
                    field.nContentType = 1;
                } else {
                    CNameCH().ProcessNameInfo(L"CCCC", derived.strResult, L"S", field.strResult, 0);
                    field.rcPosition = derived.rcPosition;
                    field.nConfidence = derived.nConfidence;
                }
                break;
            }
            field.strResult = derived.strResult;
            field.rcPosition = derived.rcPosition;
            field.nConfidence = derived.nConfidence;
        }
    }
    return 1;
}

int CPostProcess::SortOutPutResult(std::vector<COutPutResult>& fields) {
    std::sort(fields.begin(), fields.end(), CompareResultOrder);
    return 1;
}

int CPostProcess::FormatOutputUnit(std::vector<COutPutResult>& fields) {
    for (COutPutResult& field : fields) {
        if (!field.bFormatResult) continue;
        const CStdStr<wchar_t> text = field.strResult;
        field.formatInfo.FormatChars(text, field.strResult, field.cellRecogType);
    }
    return 1;
}

void CPostProcess::SexPostProcess(std::vector<COutPutResult>& fields) {
    static const wchar_t kLocal[] = L"\u7537\u5973";
    static const wchar_t kEnglish[] = L"MF";
    const bool english = EnglishOutput();
    for (COutPutResult& field : fields) {
        if (field.cellRecogType != 1 || field.strResult.empty()) continue;
        const wchar_t first = field.strResult.GetAt(0);
        const int b = first == kLocal[0] ? 0 : first == kLocal[1] ? 1 : -1;
        const int c = first == kEnglish[0] ? 0 : first == kEnglish[1] ? 1 : -1;
        if (english) {
            if (c >= 0) continue;
            if (b >= 0) {
                field.strResult = CStdStr<wchar_t>(1, kEnglish[b]);
                continue;
            }
        } else {
            if (b >= 0) continue;
            if (c >= 0) {
                field.strResult = CStdStr<wchar_t>(1, kLocal[c]);
                continue;
            }
        }
        field.strResult.clear();
    }
}

}  // namespace libPelvarodinex
