// Vehicle identification numbers, dates and plates on character lines
// built from bytes.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "CharLineFuzzInput.h"
#include "postproc/address/AddressTesting.h"
#include "postproc/vehicle/PlateNo.h"
#include "postproc/vehicle/VINProcessor.h"

using namespace libPelvarodinex;

namespace {

// Wraps a character line as a field with a single unit. The rectangles are listed beside the
// characters in the same order and number, so one index serves both lists.
COutPutResult FieldOf(const std::vector<OCR_RESULT>& chars, int index) {
    COutPutResult field;
    field.nIndex = index;
    CRecogUnit unit;
    unit.recogInfo.vecResult = chars;
    for (const OCR_RESULT& c : chars) unit.recogInfo.locateInfo.vecLocateRect.push_back(c.rc);
    field.vecRecogUnit.push_back(unit);
    return field;
}

// Plate and address characters now and then in place of the line's codes.
void Sprinkle(FuzzedDataProvider& in, std::vector<OCR_RESULT>& chars) {
    static const wchar_t kExtra[] = L"京粤桂挂警学号\xDDDD";
    for (OCR_RESULT& c : chars) {
        const uint8_t pick = in.ConsumeIntegral<uint8_t>();
        if (pick < 40) c.wCode[pick % 5] = static_cast<uint16_t>(kExtra[pick % 8]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int op = in.ConsumeIntegralInRange<int>(0, 2);
    const int kind = in.ConsumeIntegralInRange<int>(0, 7);
    std::vector<OCR_RESULT> chars = pxfuzz::FuzzLine(in, 24);
    CIDCardTemplate tmpl;
    tmpl.nMainDocumentID = kind;
    tmpl.nSubID = in.ConsumeIntegralInRange<int>(0, 1);
    switch (op) {
        case 0: {
            // A braced list is evaluated from left to right, so the two further lines take their
            // bytes from the input in a fixed order and a saved input replays the same way.
            std::vector<COutPutResult> fields = {FieldOf(chars, 6), FieldOf(pxfuzz::FuzzLine(in, 24), 5),
                                                 FieldOf(pxfuzz::FuzzLine(in, 24), 7)};
            const int r = CVINProcessor().ProcessVIN(tmpl, fields, 0);
            if (r != 0 && r != 1) __builtin_trap();
            // Works on the same fields after the first call, so it meets whatever ProcessVIN
            // changed in them.
            CVINProcessor().ProcessEngineNo(tmpl, fields, 2);
            break;
        }
        case 1: {
            std::vector<COutPutResult> fields = {FieldOf(chars, 3)};
            const size_t before = chars.size();
            const int r = CVINProcessor().ProcessDate(tmpl, fields, 0);
            const size_t after = fields[0].vecRecogUnit[0].recogInfo.vecResult.size();
            // A result of 0 must leave the number of characters as it was. Otherwise the line
            // either keeps its count or ends with exactly 8 characters: a line of 11 may stay at
            // 11 or become 8, but not 10.
            if (r == 0 && after != before) __builtin_trap();
            if (after != before && after != 8) __builtin_trap();
            break;
        }
        default: {
            Sprinkle(in, chars);
            // The address tables are static and outlive a run. Clearing them first makes the
            // outcome depend on this input alone, and keeps the group pushed below from piling up
            // call after call.
            ResetAddressTablesForTesting();
            // Half of the runs check the plate against small tables with one province and city,
            // the other half with the tables as the reset leaves them.
            if (in.ConsumeBool()) {
                CAddress::m_vecDriveMatchAddress = {L'广', L'东', L'省', L'深', L'圳', L'市'};
                CDriveAddress group;
                group.name = {L'粤'};
                group.vecEntry = {{L'广', L'东'}};
                CAddress::m_vecDriveAddressRead.push_back(group);
            }
            std::vector<COutPutResult> fields = {FieldOf(chars, 2)};
            CPlateNo().CheckPlateNumber(fields, 0);
            // Cleared again so that the entries added here do not stay behind for later runs.
            ResetAddressTablesForTesting();
            break;
        }
    }
    return 0;
}
