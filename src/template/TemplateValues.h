#pragma once
// How template readers turn attribute texts into values, and template units
// into pixels. Every record reader goes through these, so a rule is written
// once.
#include <stdint.h>

#include <vector>

#include "markup/Markup.h"

namespace libPelvarodinex {

// Integer attribute: the leading decimal number, 0 for missing or other text.
int AttribInt(const CMarkup& xml, const CStdStringW& name);

// The five flag rules.
// Non-zero rule: true when the number is not 0 ("2" and "-1" are true).
bool FlagNonZero(const CStdStringW& text);
// Equal-one rule: true only when the number is 1.
bool FlagEqualOne(const CStdStringW& text);
// First-character rule: a non-empty text sets the flag to (first == '1');
// an empty one leaves it.
void FlagFirstCharOne(const CStdStringW& text, bool& flag);
// Switch-off rule: a non-empty text starting with '0' clears the flag.
void FlagSwitchOff(const CStdStringW& text, bool& flag);
// Exact-text rule: true when the text is "1" exactly.
bool FlagExactOne(const CStdStringW& text);

// Guard "taken only when greater than 0": otherwise the value stays.
void TakeIfPositive(const CStdStringW& text, int32_t& value);

// value x factor / divisor, truncating toward zero, computed in 64 bits and
// clamped to the int32 range (a damaged template must not overflow). Every
// product that fits in 32 bits gives the plain 32-bit result. A divisor of
// 0 gives 0.
int32_t ScaleByFactor(int32_t value, int32_t factor, int32_t divisor = 10000);

// "vecImageLightType": when found, the list becomes the numbers of its
// "LIGHTTYPE" children; when absent it is left as it was.
bool ReadLightTypes(CMarkup& xml, const CStdStringW& listName, const CStdStringW& itemName,
                    std::vector<int32_t>& types);

// The list protocol: optionally clear first, find the list element (false
// when absent), clear, then step in and append a copy of the working record
// for every element it reads.
template <class Record>
bool ReadRecordList(CMarkup& xml, const CStdStringW& listName, Record& working, std::vector<Record>& out,
                    bool clearFirst) {
    if (clearFirst) out.clear();
    if (!xml.FindElem(listName)) return false;
    out.clear();
    xml.IntoElem();
    while (working.Read(xml)) out.push_back(working);
    xml.OutOfElem();
    return true;
}

}  // namespace libPelvarodinex
