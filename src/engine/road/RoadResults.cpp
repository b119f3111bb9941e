// Result queries of the last recognition: fields, positions mapped back
// to the source image, the head image, recognition units, the per-card
// records of the multi-card recognition and the card descriptions.
#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/Process.h"
#include "template/steps/GeometrySteps.h"
#include "util/Commanfunc.h"

namespace libPelvarodinex {

namespace {

// Answers questions about finished recognitions and changes little itself. Queries without a main
// ID read the fields and units in m_CurTemplate, while those with one search per-card record lists
// by kind. Positions are led back towards the source image by MapToSource or, for the head image,
// by the template steps kept from the run. Return codes differ from method to method, and several
// report success without writing their outputs, so callers should preset them.
int Saturate(int64_t v) {
    return static_cast<int>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// Truncation towards zero, clamped to the int range (and 0 for NaN).
int64_t TruncFloat(float v) {
    // NaN is the one value that differs from itself.
    if (!(v == v)) return 0;
    // Tested before the cast, because converting a float outside the target's range is undefined.
    // The bound is 2 to the power 31, since a float cannot hold INT32_MAX exactly.
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int64_t>(v);
}

// The n-th unit (from 0) among those with the field index; null when none.
template <typename Units>
auto NthUnit(Units& units, int field, int n) -> decltype(&units.front()) {
    if (n < 0) return nullptr;
    // Counts matching units alone: with indexes 5, 7, 5, field 5 and n 1, the third unit is
    // returned.
    int seen = 0;
    for (auto& unit : units)
        if (unit.nIndex == field) {
            if (seen == n) return &unit;
            ++seen;
        }
    return nullptr;
}

// The buffer needs room for the text plus a closing zero, as no size is passed in to check
// against. A null buffer is skipped.
void CopyText(const CStdStringW& text, wchar_t* buffer) {
    if (!buffer) return;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
}

// Copies when the capacity is larger than the text's length.
int CopyIfRoom(const CStdStringW& text, wchar_t* buffer, int& length) {
    // The capacity is saved because length is overwritten with the text's length, also on failure,
    // so the caller can learn the size and ask again. Five characters need a capacity of at least
    // 6.
    const int capacity = length;
    length = static_cast<int>(text.size());
    if (!buffer || static_cast<int64_t>(capacity) <= static_cast<int64_t>(text.size())) return 1;
    CopyText(text, buffer);
    return 0;
}

// The position of the field index among the indexes, looked for from
// min(count - 1, field) down to max(field - 1, 0); -1 when absent.
template <typename Index>
int64_t FindFieldNear(int64_t count, int field, Index indexAt) {
    // At most two places are tried. With 10 entries and field 4 these are positions 4 and 3; with
    // 3 entries and field 8 the range is empty and the answer is -1.
    const int64_t from = std::min<int64_t>(count - 1, field);
    const int64_t to = std::max<int64_t>(int64_t{field} - 1, 0);
    for (int64_t i = from; i >= to; --i)
        if (indexAt(i) == field) return i;
    return -1;
}

}  // namespace

// Like the four queries after it, hands the current template's fields to the post-processor, so it
// reflects the last template RecogActual worked on.
int CProcess::GetRecogResult(int field, wchar_t* buffer, int& length) {
    return m_PostProcess.GetRecogResult(m_CurTemplate.vecOutPutResult, field, buffer, length);
}

int CProcess::GetFieldName(int field, wchar_t* buffer, int& length) {
    return m_PostProcess.GetFieldName(m_CurTemplate.vecOutPutResult, field, m_nLanguage, buffer, length);
}

int CProcess::GetFieldConf(int field) { return m_PostProcess.GetFieldConf(m_CurTemplate.vecOutPutResult, field); }

int CProcess::GetFieldAttribute(int field) {
    return m_PostProcess.GetFieldAttribute(m_CurTemplate.vecOutPutResult, field);
}

int CProcess::GetRecogFieldPos(int field, int& left, int& top, int& right, int& bottom) {
    return m_PostProcess.GetRecogFieldPos(m_CurTemplate.vecOutPutResult, field, left, top, right, bottom);
}

int CProcess::GetIDCardName(wchar_t* buffer, int& length) {
    return m_PostProcess.GetIDCardName(m_CurTemplate, m_nLanguage, buffer, length);
}

int CProcess::GetRecogResultPos(int, int, int&, int&, int&, int&) { return 1; }

// Rotates the rectangle about its own centre by minus half the reported angle, then shifts it by
// the area's corner. The output order is left top, right bottom, left bottom, right top, as x and
// y pairs.
void CProcess::MapToSource(const tagRECT& rect, int* corners) {
    tagRECT area = {0, 0, 0, 0};
    CEraseBlackBorderEx().GetArea(area);
    double angle = 0;
    CTiltCorrection().GetPosAngle(angle);
    const float a = -(static_cast<float>(angle) / 2.0f);
    // The sum is formed in 64 bits, as two large int coordinates could overflow.
    const float cx = static_cast<float>(int64_t{rect.left} + rect.right) / 2.0f;
    const float cy = static_cast<float>(int64_t{rect.top} + rect.bottom) / 2.0f;
    const float c = std::cos(a), s = std::sin(a);
    const int32_t points[4][2] = {
        {rect.left, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}, {rect.right, rect.top}};
    const int64_t dy = int64_t{area.top} - m_nVerticalOffset;
    for (int i = 0; i < 4; ++i) {
        const float x = static_cast<float>(points[i][0]) - cx;
        const float y = static_cast<float>(points[i][1]) - cy;
        // With angle 0, area left 5 and top 8, and no vertical offset, the rectangle 10, 20, 50,
        // 40 gives 15, 28 for the first corner and 55, 48 for the second. The sum is clamped after
        // the shift, so it cannot wrap.
        corners[2 * i] = Saturate(TruncFloat(x * c - y * s + cx) + area.left);
        corners[2 * i + 1] = Saturate(TruncFloat(x * s + y * c + cy) + dy);
    }
}

int CProcess::GetSrcRecogFieldPos(int field, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4,
                                  int& y4) {
    tagRECT rect = {0, 0, 0, 0};
    const int result = m_PostProcess.GetRecogFieldPos(m_CurTemplate.vecOutPutResult, field, rect.left, rect.top,
                                                      rect.right, rect.bottom);
    int corners[8];
    // The corners are written whatever the result, so the caller must look at the code before
    // using them.
    MapToSource(rect, corners);
    x1 = corners[0], y1 = corners[1], x2 = corners[2], y2 = corners[3];
    x3 = corners[4], y3 = corners[5], x4 = corners[6], y4 = corners[7];
    return result;
}

int CProcess::GetSrcRecogResultPos(int field, int character, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3,
                                   int& x4, int& y4) {
    std::vector<std::vector<tagRECT>> rects;
    std::vector<int> indexes;
    if (m_pFullImage) {
        m_pFullImage->GetAllRecogResultPos(m_CurTemplate, rects, indexes);
    } else {
        CFullImage driver;
        driver.GetAllRecogResultPos(m_CurTemplate, rects, indexes);
    }
    // The two lists belong together by position; the shorter length keeps the lookup inside both.
    const int64_t count = static_cast<int64_t>(std::min(rects.size(), indexes.size()));
    const int64_t at = FindFieldNear(count, field, [&](int64_t i) { return indexes[static_cast<size_t>(i)]; });
    tagRECT rect = {0, 0, 0, 0};
    // A field that is not found leaves the zero rectangle, which is still mapped and reported with
    // 0. A character out of range returns 3 and leaves the outputs alone.
    if (at >= 0) {
        const std::vector<tagRECT>& chars = rects[static_cast<size_t>(at)];
        // A negative index is as far out of range as one past the end.
        if (character < 0 || static_cast<size_t>(character) >= chars.size()) return 3;
        rect = chars[static_cast<size_t>(character)];
    }
    int corners[8];
    MapToSource(rect, corners);
    x1 = corners[0], y1 = corners[1], x2 = corners[2], y2 = corners[3];
    x3 = corners[4], y3 = corners[5], x4 = corners[6], y4 = corners[7];
    return 0;
}

int CProcess::GetHeadImage(CRawImage& image) {
    if (!m_imgHead.HasPixels()) return 1;
    image = m_imgHead;
    return 0;
}

int CProcess::SetHeadImage(CRawImage& image) {
    m_imgHead = image;
    return 0;
}

// Can be called twice: the first call reports the size with code 2, the second brings a buffer and
// those same values and gets the pixels with 0. Code 1 means there is no head image.
int CProcess::GetHeadImageData(unsigned char* buffer, int& width, int& height, int& bitCount, int& lineBytes) {
    if (!m_imgHead.HasPixels()) return 1;
    const CRawImage& head = m_imgHead;
    // Decided before the next lines overwrite the caller's limits with the real dimensions.
    const bool fits = buffer && width >= head.m_nWidth && height >= head.m_nHeight && bitCount >= head.m_nBitCount &&
                      lineBytes >= head.m_nLineBytes;
    width = head.m_nWidth;
    height = head.m_nHeight;
    bitCount = head.m_nBitCount;
    lineBytes = head.m_nLineBytes;
    if (!fits) return 2;
    // Rows are laid out with the head image's own line length, not a larger one the caller may
    // have passed in.
    for (int y = 0; y < head.m_nHeight; ++y)
        std::memcpy(buffer + static_cast<int64_t>(y) * head.m_nLineBytes, head.m_lpRows[y],
                    static_cast<size_t>(head.m_nLineBytes));
    return 0;
}

int CProcess::GetHeadImagePos(int& left, int& top, int& right, int& bottom) {
    // Here 0 means no head image and 1 means success, the reverse of GetHeadImage.
    if (!m_imgHead.HasPixels()) return 0;
    tagPOINT lt = {m_rcHead.left, m_rcHead.top}, rt = {m_rcHead.right, m_rcHead.top};
    tagPOINT lb = {m_rcHead.left, m_rcHead.bottom}, rb = {m_rcHead.right, m_rcHead.bottom};
    for (CProcessImage& step : m_vecTemplateProcessImage)
        for (tagPOINT* p : {&lt, &rt, &lb, &rb}) step.InverseMappingPoint(m_vecImages, *p);
    // Mapping can move the corners unevenly, so the outer value of each pair is taken: left
    // corners at 12 and 8 give 8.
    left = std::min(lt.x, lb.x);
    right = std::max(rt.x, rb.x);
    top = std::min(lt.y, rt.y);
    bottom = std::max(lb.y, rb.y);
    return 1;
}

int CProcess::GetFieldRecogUnitsNum(int field) {
    const std::vector<CRecogUnit>& units = m_CurTemplate.vecRecogUnit;
    // -1 tells that the template has no units at all, while 0 tells that none belongs to this
    // field.
    if (units.empty()) return -1;
    return static_cast<int>(
        std::count_if(units.begin(), units.end(), [field](const CRecogUnit& u) { return u.nIndex == field; }));
}

int CProcess::GetFieldRecogUnitPos(int field, int unit, int& left, int& top, int& right, int& bottom) {
    if (m_CurTemplate.vecRecogUnit.empty()) return -1;
    // A missing unit still returns 0 and leaves the four values as the caller set them.
    if (const CRecogUnit* u = NthUnit(m_CurTemplate.vecRecogUnit, field, unit)) {
        left = u->rcUnit.left, top = u->rcUnit.top, right = u->rcUnit.right, bottom = u->rcUnit.bottom;
    }
    return 0;
}

int CProcess::GetFieldRecogUnitResult(int field, int unit, wchar_t* buffer) {
    if (m_CurTemplate.vecRecogUnit.empty()) return -1;
    if (const CRecogUnit* u = NthUnit(m_CurTemplate.vecRecogUnit, field, unit)) CopyText(u->strRecogResult, buffer);
    return 0;
}

namespace {

int CharRect(const CRecogUnit* unit, int character, int& left, int& top, int& right, int& bottom) {
    // Handles a null unit too, so callers can pass a failed lookup straight in and get -3.
    if (!unit || character < 0 || static_cast<size_t>(character) >= unit->recogInfo.vecResult.size()) return -3;
    const tagRECT& rc = unit->recogInfo.vecResult[static_cast<size_t>(character)].rc;
    left = rc.left, top = rc.top, right = rc.right, bottom = rc.bottom;
    return 0;
}

// The units of every per-card record of the kind, in record order.
std::vector<const CRecogUnit*> UnitsOfKind(const std::vector<RECOGUNIT>& records, int mainID) {
    std::vector<const CRecogUnit*> units;
    for (const RECOGUNIT& record : records)
        if (record.nMainID == mainID)
            for (const CRecogUnit& unit : record.vecRecogUnit) units.push_back(&unit);
    return units;
}

const CRecogUnit* NthUnitOfKind(const std::vector<RECOGUNIT>& records, int mainID, int field, int n) {
    if (n < 0) return nullptr;
    // The count runs on across records of the same kind: if the first holds two matching units, n
    // 2 is the first match in the next record.
    int seen = 0;
    for (const CRecogUnit* unit : UnitsOfKind(records, mainID))
        if (unit->nIndex == field) {
            if (seen == n) return unit;
            ++seen;
        }
    return nullptr;
}

}  // namespace

int CProcess::GetFieldRecogUnitCharsPos(int field, int unit, int character, int& left, int& top, int& right,
                                        int& bottom) {
    if (m_CurTemplate.vecRecogUnit.empty()) return -1;
    return CharRect(NthUnit(m_CurTemplate.vecRecogUnit, field, unit), character, left, top, right, bottom);
}

int CProcess::GetIDCardRecogResult(int mainID, int field, wchar_t* buffer, int& length) {
    if (m_vecRecogResult.empty()) return -1;
    for (const RECOGRESULT& record : m_vecRecogResult) {
        if (record.nMainID != mainID) continue;
        // The field is a position in the list here, not an index number to search for. The first
        // record of the kind decides, and later ones are not looked at.
        if (field < 0 || static_cast<size_t>(field) >= record.vecResult.size()) return 3;
        return CopyIfRoom(record.vecResult[static_cast<size_t>(field)], buffer, length);
    }
    return 3;
}

int CProcess::GetIDCardRecogFieldName(int mainID, int field, wchar_t* buffer, int& length) {
    if (m_vecRecogResult.empty()) return -1;
    for (const RECOGRESULT& record : m_vecRecogResult) {
        if (record.nMainID != mainID) continue;
        // Names have their own range check because they are held in a separate list from the
        // results.
        if (field < 0 || static_cast<size_t>(field) >= record.vecFieldName.size()) return 3;
        return CopyIfRoom(record.vecFieldName[static_cast<size_t>(field)], buffer, length);
    }
    return 3;
}

int CProcess::GetIDcardFieldRecogUnitsNum(int mainID, int field) {
    // An absent kind or field gives 0 here; unlike GetFieldRecogUnitsNum there is no -1.
    int count = 0;
    for (const CRecogUnit* unit : UnitsOfKind(m_vecRecogUnit, mainID))
        if (unit->nIndex == field) ++count;
    return count;
}

int CProcess::GetIDcardFieldRecogUnitResult(int mainID, int field, int unit, wchar_t* buffer) {
    if (const CRecogUnit* u = NthUnitOfKind(m_vecRecogUnit, mainID, field, unit)) CopyText(u->strRecogResult, buffer);
    return 0;
}

int CProcess::GetIDcardFieldRecogUnitCharsPos(int mainID, int field, int unit, int character, int& left, int& top,
                                              int& right, int& bottom) {
    return CharRect(NthUnitOfKind(m_vecRecogUnit, mainID, field, unit), character, left, top, right, bottom);
}

int CProcess::RegionPos4Cloud(int mainID, int field, int& left, int& top, int& right, int& bottom) {
    for (const REGIONPOS& record : m_vecRegionPos) {
        if (record.nMainID != mainID) continue;
        const std::vector<COutPutResult>& fields = record.vecOutPutResult;
        const int64_t at = FindFieldNear(static_cast<int64_t>(fields.size()), field,
                                         [&](int64_t i) { return fields[static_cast<size_t>(i)].nIndex; });
        // A record of the right kind without the field does not end the search; a later record of
        // that kind may have it.
        if (at < 0) continue;
        const COutPutResult& found = fields[static_cast<size_t>(at)];
        // Fields of other content types are refused with 1 before the outputs are touched.
        if (found.nContentType != 1 && found.nContentType != 3) return 1;
        left = found.rcPosition.left, top = found.rcPosition.top;
        right = found.rcPosition.right, bottom = found.rcPosition.bottom;
        // Code 2 marks a rectangle without width or height; its values have been written all the
        // same.
        return left == right || top == bottom ? 2 : 0;
    }
    return 3;
}

void CProcess::GetCardInfo(int index, wchar_t* cardName, wchar_t* regionName, int& mainID, int& regionCode,
                           bool& autoClassify, int& sizeType) {
    // An index out of range leaves every output as it was, and so does a card without a
    // description, so the caller should preset them.
    if (index < 0 || static_cast<size_t>(index) >= m_vecTemplatePath.size()) return;
    const CStdStringW& path = m_vecTemplatePath[static_cast<size_t>(index)];
    const size_t slash = path.rfind(L'/');
    const size_t start = slash == CStdStringW::npos ? 0 : slash + 1;
    const size_t dot = path.rfind(L'.');
    // The file name without its extension is the main ID. A dot before the last slash belongs to a
    // folder and is ignored: "cards.v2/13" gives 13.
    const size_t end = dot == CStdStringW::npos || dot < start ? path.size() : dot;
    const int id = CCommanfuncIDCard::Wtoi(path.substr(start, end - start).c_str());
    for (const CCardDescripInfo& card : m_vecCardDescripInfo) {
        if (card.mainId != id) continue;
        mainID = card.mainId;
        regionCode = card.regionCode;
        autoClassify = card.autoClass;
        sizeType = card.sizeType;
        // Language 1 selects the English names and the other values the Chinese ones; a null
        // buffer is allowed for either name.
        CopyText(m_nLanguage == 1 ? card.engName : card.chnName, cardName);
        // Without a matching region the name stays unwritten, although regionCode has already been
        // set.
        for (const CCountryRegionInfo& region : m_vecCountryRegionInfo)
            if (region.code == card.regionCode) {
                CopyText(m_nLanguage == 1 ? region.engName : region.chnName, regionName);
                break;
            }
        return;
    }
}

}  // namespace libPelvarodinex
