// The post-processing driver on cards built from bytes: output fields of
// any type with flags and formats, units of recognised characters (codes,
// distances, boxes), derived fields; then credibility and every query.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "CharLineFuzzInput.h"
#include "postproc/PostProcess.h"

using namespace libPelvarodinex;

namespace {

// Turns one input into a card and pushes it through the whole post-processing chain. Output fields
// come first, then recognition units in a single region and line, then derived units.
// RecogResultProcess rewrites the card in place, and the credibility check and the queries read
// that same card, so they have to come after it. A result outside the expected codes or ranges
// traps, which the fuzzer reports as a crash.
const int kKinds[] = {1, 9, 10, 11, 12, 13, 2006, 15};
const wchar_t* const kFormats[][2] = {
    {L"", L""}, {L"YYYYMMDD", L"YYYY-MM-DD"}, {L"DDMMYY", L"YYYY-MM-DD"}, {L"CCCC", L"S"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // The range 0 to 7 must match the eight entries of kKinds, so an added kind is drawn only when
    // this bound grows too.
    const int kind = kKinds[in.ConsumeIntegralInRange<int>(0, 7)];
    CPostProcess post;
    post.m_nTemplateSet = in.ConsumeIntegralInRange<int>(0, 7);
    post.m_nLanguage = in.ConsumeBool() ? 1 : 0;

    CIDCardTemplate card;
    card.nMainDocumentID = kind;
    const int nFields = in.ConsumeIntegralInRange<int>(0, 6);
    for (int f = 0; f < nFields; ++f) {
        COutPutResult field;
        // Fields, units and derived units all draw indexes from 0 to 7, so matching, missing and
        // duplicate indexes all occur.
        field.nIndex = in.ConsumeIntegralInRange<int>(0, 7);
        field.cellRecogType = in.ConsumeIntegralInRange<int>(0, 45);
        const uint8_t flags = in.ConsumeIntegral<uint8_t>();
        // One byte drives four switches: a value of 5 turns on bMainField and bFormatResult and
        // leaves the other two off.
        field.bMainField = flags & 1;
        field.bCheckMRZ = flags & 2;
        field.bFormatResult = flags & 4;
        field.bCountryCode = flags & 8;
        field.nRejectThresh = in.ConsumeIntegralInRange<int>(0, 100);
        // One index picks both formats, so the input and output patterns stay a pair; row 0 leaves
        // both empty.
        const int format = in.ConsumeIntegralInRange<int>(0, 3);
        field.formatInfo.strInFormat = kFormats[format][0];
        field.formatInfo.strOutFormat = kFormats[format][1];
        card.vecOutPutResult.push_back(field);
    }
    card.vecRegion.resize(1);
    card.vecRegion[0].vecLine.resize(1);
    const int nUnits = in.ConsumeIntegralInRange<int>(0, 6);
    for (int u = 0; u < nUnits; ++u) {
        CRecogUnit unit;
        unit.nIndex = in.ConsumeIntegralInRange<int>(0, 7);
        unit.recogInfo.locateInfo.nMinElementNum = in.ConsumeIntegralInRange<int>(0, 50);
        unit.recogInfo.bMatchRegExp = in.ConsumeBool();
        unit.recogInfo.vecResult = pxfuzz::FuzzLine(in, 50);
        // front and back are undefined on an empty vector, so a unit without characters keeps its
        // default box.
        if (!unit.recogInfo.vecResult.empty()) {
            const OCR_RESULT& a = unit.recogInfo.vecResult.front();
            const OCR_RESULT& b = unit.recogInfo.vecResult.back();
            // The box joins the first character's left and top to the last one's right and bottom,
            // so a taller character between them does not widen it.
            unit.rcUnit = {a.rc.left, a.rc.top, b.rc.right, b.rc.bottom};
        }
        card.vecRegion[0].vecLine[0].vecRecogUnit.push_back(unit);
    }
    const int nDerived = in.ConsumeIntegralInRange<int>(0, 3);
    for (int d = 0; d < nDerived; ++d) {
        CDeriveUnit derived;
        derived.nIndex = in.ConsumeIntegralInRange<int>(0, 7);
        derived.nSrcRecogUnitIndex = in.ConsumeIntegralInRange<int>(0, 7);
        derived.nType = in.ConsumeIntegralInRange<int>(0, 2);
        // Start and end are drawn independently, so the start may lie behind the end, and either
        // may be -1.
        derived.nStartCharIndex = in.ConsumeIntegralInRange<int>(-1, 20);
        derived.nEndCharIndex = in.ConsumeIntegralInRange<int>(-1, 20);
        card.vecDeriveUnit.push_back(derived);
    }

    if (post.RecogResultProcess(card, L"/nonexistent/", 0) != 1) __builtin_trap();
    std::vector<COutPutResult>& fields = card.vecOutPutResult;
    // Ties pass: is_sorted rejects only a neighbour that orders before the one ahead of it.
    if (!std::is_sorted(fields.begin(), fields.end(), CPostProcess::CompareResultOrder)) __builtin_trap();
    for (const COutPutResult& field : fields) {
        if (field.nConfidence < 0 || field.nConfidence > 100) __builtin_trap();
        // The sex field is mapped after empty texts lose their confidence.
        if (field.strResult.empty() && field.nConfidence != 0 && field.cellRecogType != 1) __builtin_trap();
    }
    const int credible = post.CheckRecogResult(card, L"/nonexistent/", kind);
    if (credible > 0 || credible < -4) __builtin_trap();

    wchar_t buffer[64];
    for (int i = -1; i <= 8; ++i) {
        // 63 leaves one of the buffer's 64 characters spare; the length is set again before the
        // next call in case this one changed it.
        int length = 63;
        const int r = post.GetRecogResult(fields, i, buffer, length);
        if (r != 0 && r != 1 && r != 3) __builtin_trap();
        length = 63;
        const int n = post.GetFieldName(fields, i, i & 1, buffer, length);
        if (n != 0 && n != 1 && n != 3) __builtin_trap();
        post.GetFieldAttribute(fields, i);
        const int conf = post.GetFieldConf(fields, i);
        if (conf < 0 || conf > 100) __builtin_trap();
        int l = 0, t = 0, rr = 0, b = 0;
        const int pos = post.GetRecogFieldPos(fields, i, l, t, rr, b);
        if (pos < 0 || pos > 4) __builtin_trap();
        std::vector<OCR_RESULT> chars;
        const int o = post.GetOcrResult(fields, i, chars);
        // Code 3 must leave the list empty, while code 0 may come with or without characters.
        if (o != 0 && (o != 3 || !chars.empty())) __builtin_trap();
    }
    int length = 63;
    const int name = post.GetIDCardName(card, post.m_nLanguage, buffer, length);
    if (name != 0 && name != 1) __builtin_trap();
    post.FreeDicData();
    return 0;
}
