/*
 * Turns attribute texts into numbers and flags and scales template units. The readers that take a
 * reference can leave the caller's value alone, so a default set beforehand survives missing text.
 */
#include "template/TemplateValues.h"

#include <climits>

#include "util/Commanfunc.h"

namespace libPelvarodinex {

int AttribInt(const CMarkup& xml, const CStdStringW& name) {
    return CCommanfuncIDCard::Wtoi(xml.GetAttrib(name).c_str());
}

bool FlagNonZero(const CStdStringW& text) { return CCommanfuncIDCard::Wtoi(text.c_str()) != 0; }

bool FlagEqualOne(const CStdStringW& text) { return CCommanfuncIDCard::Wtoi(text.c_str()) == 1; }

void FlagFirstCharOne(const CStdStringW& text, bool& flag) {
    if (!text.empty()) flag = text.GetAt(0) == L'1';
}

void FlagSwitchOff(const CStdStringW& text, bool& flag) {
    // Can only clear: "1" or empty text leaves a false flag false.
    if (!text.empty() && text.GetAt(0) == L'0') flag = false;
}

bool FlagExactOne(const CStdStringW& text) { return text == L"1"; }

void TakeIfPositive(const CStdStringW& text, int32_t& value) {
    const int v = CCommanfuncIDCard::Wtoi(text.c_str());
    if (v > 0) value = v;
}

int32_t ScaleByFactor(int32_t value, int32_t factor, int32_t divisor) {
    if (divisor == 0) return 0;
    // Widened before multiplying: 300000 x 10000 / 10000 gives 300000, though the product exceeds
    // 32 bits.
    const int64_t scaled = static_cast<int64_t>(value) * factor / divisor;
    if (scaled > INT32_MAX) return INT32_MAX;
    if (scaled < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

bool ReadLightTypes(CMarkup& xml, const CStdStringW& listName, const CStdStringW& itemName,
                    std::vector<int32_t>& types) {
    if (!xml.FindElem(listName)) return false;
    // Cleared only after the list is found; an empty list therefore yields no types.
    types.clear();
    xml.IntoElem();
    while (xml.FindElem(itemName)) types.push_back(CCommanfuncIDCard::Wtoi(xml.GetData().c_str()));
    xml.OutOfElem();
    return true;
}

}  // namespace libPelvarodinex
