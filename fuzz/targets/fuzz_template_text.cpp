// The field text operations on fuzzed texts and rules: formatting with
// replace rules, derived-field cuts and searches, character insertion.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "FuzzSupport.h"
#include "template/DeriveUnit.h"
#include "template/InsertChar.h"
#include "template/OutPutResult.h"
#include "template/RecogInfo.h"

namespace {

using namespace libPelvarodinex;

// Short texts over a small alphabet, so that patterns meet the text.
CStdStringW Text(FuzzedDataProvider& in, size_t most) {
    // Twelve characters plus the ending zero make 13 elements. The pick below stops at 13 - 2 =
    // 11, the final space, so the terminator is not drawn from here.
    static const wchar_t alphabet[] = L"O0.1AB<\\CD9 ";
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, most);
    CStdStringW s;
    // Each position chooses on its own between the alphabet and any 16-bit unit. The second kind
    // can be a zero or half of a surrogate pair, so a text may hold a zero before its end.
    for (size_t i = 0; i < n; ++i) {
        if (in.ConsumeBool())
            s += alphabet[in.ConsumeIntegralInRange<size_t>(0, sizeof(alphabet) / sizeof(wchar_t) - 2)];
        else
            s += static_cast<wchar_t>(in.ConsumeIntegral<uint16_t>());
    }
    return s;
}

// Half of the values lie close to the ends of the short texts, on either side, and half span the
// full 32 bits, which puts index sums near overflow.
int32_t Number(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-20, 40) : in.ConsumeIntegral<int32_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    CFormatInfo format;
    format.strInFormat = Text(in, 6);
    format.strOutFormat = Text(in, 12);
    format.strDefault = Text(in, 4);
    const size_t rules = in.ConsumeIntegralInRange<size_t>(0, 4);
    for (size_t i = 0; i < rules; ++i) {
        CReplaceChar rule;
        rule.oldChar = Text(in, 6);
        rule.newChar = Text(in, 6);
        format.vecReplaceChar.push_back(rule);
    }
    const CStdStringW text = Text(in, 24);
    // The output text starts with up to three characters, so formatting also meets a target that
    // is not empty.
    CStdStringW out = Text(in, 3);
    format.FormatChars(text, out, in.ConsumeIntegralInRange<int>(-1, 46));

    CDeriveUnit derive;
    derive.nStartCharIndex = Number(in);
    derive.nEndCharIndex = Number(in);
    derive.nType = in.ConsumeIntegralInRange<int32_t>(0, 3);
    const size_t flags = in.ConsumeIntegralInRange<size_t>(0, 4);
    for (size_t i = 0; i < flags; ++i) {
        CFlagFind rule;
        rule.nFindType = in.ConsumeIntegralInRange<int32_t>(-1, 4);
        rule.strFlag = Text(in, 3);
        rule.bStart = in.ConsumeBool();
        rule.nStartIndex = Number(in);
        rule.nNum = Number(in);
        rule.nPosType = in.ConsumeIntegralInRange<int32_t>(0, 1);
        rule.nIndexPlus = Number(in);
        derive.vecFlagFind.push_back(rule);
        // Each rule is searched for on its own here, before GetContent gets the whole list.
        derive.FindIndex(text, rule);
    }
    derive.GetContent(text);
    // The same call on the same object and text again, so that whatever the first one leaves in
    // derive meets the second.
    derive.GetContent(text);

    CRecogInfo info;
    const size_t chars = in.ConsumeIntegralInRange<size_t>(0, 12);
    for (size_t i = 0; i < chars; ++i) {
        // Zeroed first because only the left and right edges and the first code are filled; top,
        // bottom and the other codes stay zero.
        OCR_RESULT r = {};
        r.rc.left = Number(in);
        r.rc.right = Number(in);
        r.wCode[0] = in.ConsumeIntegral<uint16_t>();
        info.vecResult.push_back(r);
    }
    info.vecKernal.resize(in.ConsumeIntegralInRange<size_t>(0, 2));
    for (CKernalInfo& k : info.vecKernal) k.kernalMainType = in.ConsumeIntegralInRange<int32_t>(0, 5);
    // The index comes from Number, so it can be negative or lie past the at most two entries of
    // vecKernal.
    if (in.ConsumeBool()) {
        KERNALINDEX k;
        k.nKernalIndex = Number(in);
        info.vecKernalIndex.push_back(k);
    }
    CInsertChar insert;
    insert.nInsertType = in.ConsumeIntegralInRange<int32_t>(-1, 4);
    insert.nMinSpace = Number(in);
    insert.nMaxSpce = Number(in);
    insert.nCharPos = Number(in);
    insert.strInsert = Text(in, 4);
    insert.Convert(Number(in), Number(in));
    // The first two insertions each get a fresh copy of the same line, so neither sees what the
    // other inserted. The last one is handed info itself and therefore has to come after both
    // copies.
    std::vector<OCR_RESULT> copy = info.vecResult;
    insert.InSertChar(copy);
    copy = info.vecResult;
    insert.InSertCharForTESSERACT(copy);
    insert.InSertCharEx(info);
    return 0;
}
