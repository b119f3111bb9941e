/*
 * Inserts the characters of strInsert into a recognised sequence, either at a fixed position or
 * into gaps between neighbouring boxes. InSertCharEx looks at the kernel of the first character
 * and passes the results on to the full rule or to the position-only one. The gap limits are
 * compared with box coordinates, so Convert has to bring them to the image scale before InSertChar
 * uses them.
 */
#include "template/InsertChar.h"

#include <cstddef>

#include "template/RecogInfo.h"
#include "template/TemplateValues.h"

namespace libPelvarodinex {

const CStdStringW CInsertChar::mark_CInsertChar = L"CInsertChar";
const CStdStringW CInsertChar::mark_vecCInsertChar = L"vecCInsertChar";
const CStdStringW CInsertChar::attrN_nInsertType = L"nInsertType";
const CStdStringW CInsertChar::attrN_nMinSpace = L"nMinSpace";
// The spelling is part of the file format; a corrected one would no longer match the attribute.
const CStdStringW CInsertChar::attrN_nMaxSpce = L"nMaxSpce";
const CStdStringW CInsertChar::attrN_nCharPos = L"nCharPos";
const CStdStringW CInsertChar::attrN_strInsert = L"strInsert";

bool CInsertChar::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CInsertChar)) return false;
    nInsertType = AttribInt(xml, attrN_nInsertType);
    nMinSpace = AttribInt(xml, attrN_nMinSpace);
    nMaxSpce = AttribInt(xml, attrN_nMaxSpce);
    nCharPos = AttribInt(xml, attrN_nCharPos);
    strInsert = xml.GetAttrib(attrN_strInsert);
    return true;
}

int CInsertChar::Save(CMarkup&) { return 1; }

bool CInsertChar::ReadAllInfo(CMarkup& xml, std::vector<CInsertChar>& rules) {
    ReadRecordList(xml, mark_vecCInsertChar, *this, rules, true);
    return true;
}

int CInsertChar::SaveAllInfo(CMarkup&, std::vector<CInsertChar>&) { return 1; }

// Scales the stored values in place, so a second call would scale them again. The second argument
// is not used, as gaps are horizontal.
int CInsertChar::Convert(int x, int) {
    nMinSpace = ScaleByFactor(nMinSpace, x);
    // With a minimum of 1, characters that touch (gap 0) or overlap (negative gap) do not count as
    // separated.
    if (nMinSpace <= 0) nMinSpace = 1;
    nMaxSpce = ScaleByFactor(nMaxSpce, x);
    return 1;
}

namespace {

// m copies of `model`, the k-th carrying the k-th character to insert.
std::vector<OCR_RESULT> Copies(const OCR_RESULT& model, const CStdStringW& text) {
    // An empty text gives no copies, and the insertions then change nothing.
    std::vector<OCR_RESULT> copies(text.size(), model);
    for (size_t k = 0; k < text.size(); ++k) copies[k].wCode[0] = static_cast<uint16_t>(text[k]);
    return copies;
}

}  // namespace

// Needs a non-empty sequence, which the callers check. With 5 results, 0 inserts before the first,
// 4 before the last, -1 appends, -2 gives place 4 and -6 gives place 0; 5 and above or -7 and
// below insert nothing.
int CInsertChar::InsertAtPosition(std::vector<OCR_RESULT>& results) {
    const int64_t c = static_cast<int64_t>(results.size());
    if (nCharPos == -1) {
        const std::vector<OCR_RESULT> copies = Copies(results.back(), strInsert);
        results.insert(results.end(), copies.begin(), copies.end());
    } else if (nCharPos < -1) {
        // Counted from the end; a position before the first result inserts
        // nothing.
        const int64_t at = c + nCharPos + 1;
        if (at >= 0) {
            const std::vector<OCR_RESULT> copies = Copies(results.front(), strInsert);
            results.insert(results.begin() + static_cast<ptrdiff_t>(at), copies.begin(), copies.end());
        }
    } else if (nCharPos < c) {
        const std::vector<OCR_RESULT> copies = Copies(results[static_cast<size_t>(nCharPos)], strInsert);
        results.insert(results.begin() + nCharPos, copies.begin(), copies.end());
    }
    return 1;
}

int CInsertChar::InSertChar(std::vector<OCR_RESULT>& results) {
    if (results.empty()) return 0;
    if (nInsertType == 2) return InsertAtPosition(results);
    // Type 3 acts only when the sequence is longer than nCharPos, and then fills the first fitting
    // gap as type 1 does.
    if (nInsertType == 3 && static_cast<int64_t>(nCharPos) >= static_cast<int64_t>(results.size())) return 1;
    const bool once = nInsertType == 1 || nInsertType == 3;
    for (size_t i = 1; i < results.size(); ++i) {
        // Subtracted in 64 bits, so extreme coordinates cannot overflow. Both limits are
        // inclusive.
        const int64_t gap = static_cast<int64_t>(results[i].rc.left) - results[i - 1].rc.right;
        if (gap < nMinSpace || gap > nMaxSpce) continue;
        // The box is stretched over the gap: between a right edge of 100 and a left edge of 130
        // the inserted characters all get 100 to 130. The other values come from the right
        // neighbour.
        OCR_RESULT model = results[i];
        model.rc.left = results[i - 1].rc.right;
        model.rc.right = results[i].rc.left;
        const std::vector<OCR_RESULT> copies = Copies(model, strInsert);
        results.insert(results.begin() + static_cast<ptrdiff_t>(i), copies.begin(), copies.end());
        if (once) break;
        // Go on behind the inserted results.
        i += copies.size();
    }
    return 1;
}

int CInsertChar::InSertCharForTESSERACT(std::vector<OCR_RESULT>& results) {
    if (results.empty()) return 0;
    // Gap rules are skipped for such sequences, and 1 is still returned.
    if (nInsertType != 2) return 1;
    return InsertAtPosition(results);
}

int CInsertChar::InSertCharEx(CRecogInfo& info) {
    if (info.vecResult.empty()) return 0;
    // A first character without a known kernel is treated as one of the
    // classic kernels.
    bool lineKernel = false;
    if (!info.vecKernalIndex.empty()) {
        const int32_t k = info.vecKernalIndex.front().nKernalIndex;
        // The index is checked on both sides before use, so a negative or too large one falls back
        // to InSertChar.
        if (k >= 0 && static_cast<size_t>(k) < info.vecKernal.size())
            lineKernel = info.vecKernal[static_cast<size_t>(k)].kernalMainType == 4;
    }
    return lineKernel ? InSertCharForTESSERACT(info.vecResult) : InSertChar(info.vecResult);
}

}  // namespace libPelvarodinex
