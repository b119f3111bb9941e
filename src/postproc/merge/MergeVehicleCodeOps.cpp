// Merge operations of vehicle documents (misplaced identification numbers,
// vehicle types) and of Chinese commercial codes.
#include "postproc/merge/OutputOptimization.h"

namespace libPelvarodinex {

// Repairs texts of vehicle papers and of names written in commercial codes, by exchanging two
// fields or by consulting a table. The exchange relies only on IsFind and the lengths, while the
// other operations first load their table from the data directory and answer 0, with the card
// untouched, when that fails. CVehicle and CChineseCommercialCode are members, so what they load
// is shared between rules.
int COutputOptimizationProcess::OperateExchangeResult(const CMergeUnit& rule) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    const int lenS = src.text->GetLength();
    const int lenD = dst.text->GetLength();
    // The destination stays when it already shows a manufacturer prefix or has 17 or more
    // characters, the full length of a vehicle identification number.
    if (IsFind(*dst.text) == 1 || lenS == 0 || lenD == 0 || lenD > 16) return 1;
    // A prefix in the source is enough for the exchange. Without one, the source must be longer
    // than both 10 characters and the destination: 17 against 8 is exchanged, 9 against 8 is not.
    if ((lenD >= lenS || lenS <= 10) && IsFind(*src.text) == 0) return 1;
    src.text->swap(*dst.text);
    return 1;
}

int COutputOptimizationProcess::SelectMaxMatchVehicleType(const CMergeUnit& rule, CStdStr<wchar_t>& dataDirectory) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    if (!m_vehicle.LoadVehicleType(dataDirectory + L"VehicleType.txt")) return 0;
    // With nothing to choose the destination stays.
    const int chosen = m_vehicle.GetMaxMatchVehicleTypeIndex(*src.text, rule.nProcessPos);
    if (chosen >= 0) *dst.text = CVehicle::m_vecRightType[static_cast<size_t>(chosen)];
    return 1;
}

int COutputOptimizationProcess::transChineseCommercialCode(const CMergeUnit& rule, CStdStr<wchar_t>& dataDirectory) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    const CStdStr<wchar_t> path = dataDirectory + L"chinese_commercial_code.txt";
    if (!m_commercialCode.loadData(path.c_str())) return 0;
    std::wstring codes = *src.text;
    std::wstring out;
    m_commercialCode.mapCode(codes, 1, out);
    *src.text = codes;
    // An empty mapping does not erase the destination, although the source is written back in
    // either case.
    if (!out.empty()) *dst.text = out;
    return 1;
}

int COutputOptimizationProcess::correctChineseByCommercialCode(const CMergeUnit& rule,
                                                              CStdStr<wchar_t>& dataDirectory) {
    const Ref src = Src(rule);
    const Ref dst = Dest(rule);
    if (!src.text || !dst.text) return 0;
    const CStdStr<wchar_t> path = dataDirectory + L"chinese_commercial_code.txt";
    if (!m_commercialCode.loadData(path.c_str())) return 0;
    // Each mapping gets its own copy of the codes, so the first call cannot alter the input of the
    // second.
    std::wstring codes0 = *src.text;
    std::wstring codes1 = *src.text;
    std::wstring c0;
    std::wstring c1;
    m_commercialCode.mapCode(codes0, 0, c0);
    m_commercialCode.mapCode(codes1, 1, c1);
    CStdStr<wchar_t>& d = *dst.text;
    if (c0.size() == d.size() && c1.size() == d.size()) {
        // A character is corrected only if it agrees with neither mapping and the second one
        // offers something other than a blank. One that equals c0[i] is kept even where c1[i]
        // differs.
        for (size_t i = 0; i < d.size(); ++i)
            if (d[i] != c0[i] && d[i] != c1[i] && c1[i] != L' ') d[i] = c1[i];
    } else if (d.size() <= c1.size() && c1.find(L' ') != std::wstring::npos && !c1.empty()) {
        d = c1;
    }
    return 1;
}

}  // namespace libPelvarodinex
