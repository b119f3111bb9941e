/*
 * Turns the recognised characters of a field into a licence plate, repairing them where they do
 * not yet form one. A plate with a suffix character is tried first, then the ordinary pattern;
 * only if both fail does CheckPlateNo fix the province, split wide glyphs, fall back on the
 * owner's address and read doubtful characters again. The pattern tests shorten the character list
 * when they succeed and leave it alone when they fail, so they can be repeated after each repair.
 * Characters and boxes are separate lists matched by index, which the repairs have to keep in
 * step.
 */
#include "postproc/vehicle/PlateNo.h"

#include <algorithm>
#include <cwchar>

#include "image/components/ImageTool.h"
#include "locate/LocateChar.h"
#include "postproc/CharText.h"
#include "postproc/address/Address.h"

namespace libPelvarodinex {

namespace {

const wchar_t kProvinces[] = L"京浙津皖沪闽渝赣港鲁澳豫蒙鄂新湘宁粤藏琼桂川冀贵晋云辽陕吉甘黑青苏台使";
const wchar_t kPlateChars[] = L"0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
const wchar_t kPlateLetters[] = L"ABCDEFGHJKLMNPQRSTUVWXYZ";
const wchar_t kSuffixes[] = L"挂桂警学";

// wcschr also finds the ending zero of the set, so code 0 has to be excluded first.
bool In(const wchar_t* set, uint16_t c) { return c != 0 && std::wcschr(set, c) != nullptr; }
bool IsLatin(uint16_t c) { return c < 0xFF; }
bool IsDigit(uint16_t c) { return c >= L'0' && c <= L'9'; }

template <typename T>
void EraseFront(std::vector<T>& v, size_t count) {
    v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(count, v.size())));
}

bool HasCandidate(const OCR_RESULT& c, wchar_t code) {
    // Looks at the five leading candidates, the same depth CheckFirstChar uses.
    for (int k = 0; k < 5; ++k)
        if (c.wCode[k] == code) return true;
    return false;
}

tagRECT Shifted(const tagRECT& r, const tagRECT& origin) {
    // Moves a box from the field's coordinates to those of the origin, with sums that stop at the
    // range limits instead of wrapping.
    return {SaturatedSum(r.left, origin.left), SaturatedSum(r.top, origin.top), SaturatedSum(r.right, origin.left),
            SaturatedSum(r.bottom, origin.top)};
}

}  // namespace

int CPlateNo::CheckFirstChar(OCR_RESULT& c) {
    for (int k = 0; k < 5; ++k)
        if (In(kProvinces, c.wCode[k])) {
            // The first candidate found in the set overwrites the top code; scores stay where they
            // are. Without a match nothing changes.
            c.wCode[0] = c.wCode[k];
            return 0;
        }
    return -1;
}

bool CPlateNo::IsPlateGua(std::vector<OCR_RESULT>& chars) {
    const size_t n = chars.size();
    if (n <= 6) return false;
    // A plate here needs a province, five plate characters and at least one more, so a start with
    // fewer than seven characters left is not tried. The bound also keeps the next loop inside the
    // list.
    for (size_t i = 0; i + 7 <= n; ++i) {
        if (!In(kProvinces, chars[i].wCode[0])) continue;
        std::vector<OCR_RESULT> plate{chars[i]};
        size_t j = i + 1;
        // For "京A1234挂" this takes A, 1, 2, 3 and 4 and stops at index 6, where the suffix is then
        // found.
        for (; j < i + 6 && In(kPlateChars, chars[j].wCode[0]); ++j) plate.push_back(chars[j]);
        if (j < i + 6) continue;
        bool ended = false;
        for (; j < n; ++j) {
            const uint16_t c = chars[j].wCode[0];
            if (In(kSuffixes, c)) {
                plate.push_back(chars[j]);
                ended = true;
                break;
            }
            if (In(kPlateChars, c)) {
                plate.push_back(chars[j]);
                continue;
            }
            // At a character that fits neither set, the last character of the whole list may still
            // serve as the suffix, so noise between the two is skipped.
            if (In(kSuffixes, chars[n - 1].wCode[0])) {
                plate.push_back(chars[n - 1]);
                ended = true;
            }
            break;
        }
        if (!ended) continue;
        // At the end of a plate 桂 is taken as a misread 挂, which looks alike. The list is replaced
        // only after this, on success.
        if (plate.back().wCode[0] == L'桂') plate.back().wCode[0] = L'挂';
        chars = plate;
        return true;
    }
    return false;
}

bool CPlateNo::IsHavePlate(std::vector<OCR_RESULT>& chars) {
    const size_t n = chars.size();
    if (n <= 6) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!In(kProvinces, chars[i].wCode[0])) continue;
        // Later starts would have even fewer characters, so the search can end; it also makes
        // index i + 1 valid.
        if (n - i < 7) return false;
        if (!In(kPlateLetters, chars[i + 1].wCode[0])) continue;
        std::vector<OCR_RESULT> plate{chars[i], chars[i + 1]};
        // Collects up to eight characters; seven make a plate, and the eighth has to be justified
        // below.
        for (size_t j = i + 2; j < n && plate.size() < 8 && In(kPlateChars, chars[j].wCode[0]); ++j)
            plate.push_back(chars[j]);
        if (plate.size() < 7) continue;
        if (plate.size() == 8) {
            auto code = [&](size_t k) { return plate[k - 1].wCode[0]; };  // counted from 1
            auto digits = [&](size_t from, size_t to) {
                for (size_t k = from; k <= to; ++k)
                    if (!IsDigit(code(k))) return false;
                return true;
            };
            // Eight characters stay if D or F is third with digits from the fifth on, or eighth
            // after five digits. "京AD12345" keeps all eight, while "京A123456" fits neither and is
            // cut to "京A12345".
            const bool newEnergy = ((code(3) == L'D' || code(3) == L'F') && digits(5, 8)) ||
                                   ((code(8) == L'D' || code(8) == L'F') && digits(3, 7));
            if (!newEnergy) plate.resize(7);
        }
        chars = plate;
        return true;
    }
    return false;
}

bool CPlateNo::IsHaveGuaOrJing(std::vector<COutPutResult>& fields, int n) {
    if (n < 0 || static_cast<size_t>(n) >= fields.size()) return false;
    COutPutResult& field = fields[static_cast<size_t>(n)];
    if (field.vecRecogUnit.empty()) return false;
    // Only the first unit of the field is tested, and on success its characters are replaced by
    // the plate.
    return IsPlateGua(field.vecRecogUnit.front().recogInfo.vecResult);
}

int CPlateNo::CheckPlateNumber(std::vector<COutPutResult>& fields, int n) {
    if (n < 0 || static_cast<size_t>(n) >= fields.size()) return 0;
    // Goes first because a suffix is not a plate character: "京A1234挂" would count as only six
    // characters in the ordinary test and be repaired needlessly.
    if (IsHaveGuaOrJing(fields, n)) return 0;
    return CheckPlateNo(fields[static_cast<size_t>(n)]);
}

void CPlateNo::SplitCcW(CRawImage& image, std::vector<tagRECT>& boxes, int k) {
    if (boxes.empty() || k < 0 || static_cast<size_t>(k) >= boxes.size()) return;
    if (image.m_nBitCount != 1 || !image.HasPixels()) return;
    tagRECT r = boxes[static_cast<size_t>(k)];
    // Clamped into the image (also at the low ends: the projection reads there).
    r.right = std::min(r.right, image.m_nWidth);
    r.bottom = std::min(r.bottom, image.m_nHeight);
    r.left = std::max(0, std::min(r.left, r.right));
    r.top = std::max(0, std::min(r.top, r.bottom));
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    const int w = r.right - r.left;
    // The cut is sought in the middle three sevenths, away from the glyph's own edges: for a width
    // of 70, columns 20 to 49. A box too narrow for such a range is not split.
    const int from = w * 2 / 7, to = w * 5 / 7;
    if (from >= to) return;
    std::vector<PROJINFO> proj(static_cast<size_t>(w));
    CImageTool tool;
    tool.VGetProjInfo(image.m_lpRows, image.m_nWidth, image.m_nHeight, proj.data(), &r);
    int best = from;
    for (int c = from + 1; c < to; ++c) {
        const PROJINFO& p = proj[static_cast<size_t>(c)];
        const PROJINFO& q = proj[static_cast<size_t>(best)];
        const int64_t span = static_cast<int64_t>(p.nEnd) - p.nStart, bestSpan = static_cast<int64_t>(q.nEnd) - q.nStart;
        // Prefers the column whose ink spans the least height, then the one with fewer black
        // pixels; on a full tie the leftmost stays.
        if (span < bestSpan || (span == bestSpan && p.nCount < q.nCount)) best = c;
    }
    tagRECT left = r, right = r;
    // The maximum keeps the left half from getting a negative width when the cut is at column 0.
    left.right = std::max(r.left, r.left + best - 1);
    right.left = r.left + best;
    for (tagRECT* half : {&left, &right}) {
        const int h = half->bottom - half->top;
        if (h <= 0 || half->right <= half->left) continue;
        std::vector<PROJINFO> rows(static_cast<size_t>(h));
        tool.HGetProjInfo(image, rows.data(), half);
        // Each half is trimmed of blank rows separately, since the two may differ in height. A
        // half without ink keeps its full height.
        int top = 0, bottom = h;
        while (top < bottom && rows[static_cast<size_t>(top)].nCount == 0) ++top;
        while (bottom > top && rows[static_cast<size_t>(bottom - 1)].nCount == 0) --bottom;
        if (top < bottom) {
            // The lower edge is set first because both offsets count from the old top: top 10 with
            // ink in rows 2 to 17 gives bottom 28, then top 12.
            half->bottom = half->top + bottom;
            half->top += top;
        }
    }
    boxes[static_cast<size_t>(k)] = left;
    // The right half is inserted after the left, so later boxes move up by one index.
    boxes.insert(boxes.begin() + k + 1, right);
}

int CPlateNo::NeedSplit(CRecogInfo& settings, int k, std::vector<tagRECT>& boxes) {
    if (k < 0 || static_cast<size_t>(k) >= boxes.size()) return 0;
    // Works on a one-element copy, so the caller's boxes stay as they are unless both halves prove
    // usable.
    std::vector<tagRECT> split{boxes[static_cast<size_t>(k)]};
    SplitCcW(settings.locateInfo.imgWork, split, 0);
    const int minWidth = std::max(settings.locateInfo.nMinWidth, 1);
    std::vector<tagRECT> halves;
    for (const tagRECT& h : split)
        if (RectWidth(h) >= minWidth) halves.push_back(h);
    if (halves.size() < 2) return 0;
    // The settings are overwritten to describe just the halves, because GetCharKernal is given an
    // index into them. The caller therefore passes a copy of its record.
    settings.locateInfo.vecLocateRect = halves;
    settings.vecKernalIndex.assign(halves.size(), KERNALINDEX());
    settings.vecResult.assign(halves.size(), OCR_RESULT{});
    CLocateChar locate;
    for (size_t i = 0; i < halves.size(); ++i) {
        OCR_RESULT& result = settings.vecResult[i];
        locate.GetCharKernal(settings, static_cast<int>(i), settings.vecKernalIndex[i], result);
        if (IsLatin(result.wCode[0])) continue;
        // Halves are expected to be letters or digits, so the first Latin candidate among the next
        // four is swapped to the top together with its score.
        for (int c = 1; c <= 4; ++c)
            if (IsLatin(result.wCode[c])) {
                std::swap(result.wCode[0], result.wCode[c]);
                std::swap(result.wScore[0], result.wScore[c]);
                break;
            }
    }
    // The list now holds the two halves alone, not the original boxes with one replaced.
    boxes = halves;
    return 1;
}

int CPlateNo::FindProvinceBox(std::vector<OCR_RESULT>& chars, std::vector<tagRECT>& boxes, wchar_t code,
                              bool charRects) {
    // At least seven boxes have to remain, the length of an ordinary plate.
    for (size_t i = 0; i + 1 < boxes.size() && boxes.size() - i >= 7;) {
        const tagRECT a = boxes[i];
        const int64_t h = static_cast<int64_t>(a.bottom) - a.top, w = static_cast<int64_t>(a.right) - a.left;
        // A flat box is refused before the division, and one wider than 129 percent of its height
        // is too wide for a single glyph.
        if (h <= 0 || w * 100 / h > 129) {
            ++i;
            continue;
        }
        // A nearly square box, 76 to 129 percent, is accepted. A 20 by 50 box gives 40 and is
        // instead tried together with its neighbour.
        if (w * 100 / h >= 76) return static_cast<int>(i);
        const tagRECT b = boxes[i + 1];
        // The joined box's lower edge is the smaller of the two.
        const tagRECT j = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                           std::min(a.bottom, b.bottom)};
        const int64_t jh = static_cast<int64_t>(j.bottom) - j.top, jw = static_cast<int64_t>(j.right) - j.left;
        const int64_t gap = static_cast<int64_t>(std::max(a.left, b.left)) - std::min(a.right, b.right);
        const int64_t widest = std::max(w, static_cast<int64_t>(b.right) - b.left);
        // The pair is joined if the result is not too wide and the gap is smaller than the wider
        // part. Widths 20 and 22 with a gap of 2 give 44 by 50, or 88 percent; overlapping boxes
        // have a negative gap.
        if (jh > 0 && jw * 100 / jh <= 129 && gap < widest) {
            // Removes everything before the second part, whose place the joined box then takes.
            // The characters lose the same number to keep the indexes matched.
            EraseFront(boxes, i + 1);
            EraseFront(chars, i + 1);
            boxes.front() = j;
            if (!chars.empty()) {
                // Needed when the boxes were copied from the characters' own rectangles, so that
                // the joined box reaches the caller.
                if (charRects) chars.front().rc = j;
                if (code != 0) chars.front().wCode[0] = static_cast<uint16_t>(code);
            }
            continue;
        }
        ++i;
    }
    return -1;
}

int CPlateNo::CheckPlateNo(COutPutResult& field) {
    for (CRecogUnit& unit : field.vecRecogUnit) {
        CRecogInfo& record = unit.recogInfo;
        std::vector<OCR_RESULT>& chars = record.vecResult;
        std::vector<tagRECT>& boxes = record.locateInfo.vecLocateRect;
        // 1.
        if (chars.empty() || IsHavePlate(chars)) return 0;
        // 2. The province start.
        size_t p = 0;
        while (p < chars.size() && !IsCJKChar(chars[p])) ++p;
        // With no Chinese character at all, the first position is tried as the province.
        if (p == chars.size()) p = 0;
        bool firstOk = CheckFirstChar(chars[p]) == 0;
        size_t start = p;
        // Of two adjacent province characters the second becomes the start, since a plate has one.
        // The test also moves a province candidate to the top of that character.
        if (firstOk && p + 1 < chars.size() && IsCJKChar(chars[p + 1]) && CheckFirstChar(chars[p + 1]) == 0)
            start = p + 1;
        // Leading characters are dropped only if at least seven remain; otherwise the list is left
        // whole for the later steps.
        if (start > 0 && chars.size() - start > 6) {
            EraseFront(chars, start);
            EraseFront(boxes, start);
        }
        // 3. Suffix marks, and wide glyphs split in two.
        for (size_t i = chars.size(); i-- > 1;) {
            // The walk goes from the end, so a half inserted at i + 1 does not move the positions
            // still to be visited. The province position 0 is left out.
            OCR_RESULT& c = chars[i];
            if (IsLatin(c.wCode[0])) continue;
            if (HasCandidate(c, L'警')) {
                c.wCode[0] = L'警';
                continue;
            }
            if (HasCandidate(c, L'学')) {
                c.wCode[0] = L'学';
                continue;
            }
            // There may be fewer boxes than characters, and without a box there is nothing to
            // split.
            if (i >= boxes.size()) continue;
            const tagRECT box = boxes[i];
            const int64_t h = static_cast<int64_t>(box.bottom) - box.top;
            const int64_t w = static_cast<int64_t>(box.right) - box.left;
            // Splitting is tried from 80 percent of the height: 40 by 50 qualifies, 39 by 50 gives
            // 78 and does not.
            if (!(h < 1 || w * 100 / h >= 80)) continue;
            // Copied because NeedSplit replaces the boxes and results of the settings it is given.
            CRecogInfo settings = record;
            std::vector<tagRECT> halves = boxes;
            if (!NeedSplit(settings, static_cast<int>(i), halves)) continue;
            boxes[i] = halves[0];
            chars[i] = settings.vecResult[0];
            // The halves are in the field's coordinates, while the character rectangles include
            // the field's position.
            chars[i].rc = Shifted(halves[0], record.rcPosition);
            OCR_RESULT second = settings.vecResult[1];
            second.rc = Shifted(halves[1], record.rcPosition);
            chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(i) + 1, second);
            boxes.insert(boxes.begin() + static_cast<std::ptrdiff_t>(i) + 1, halves[1]);
            // The kernel choices may be a shorter list, so they follow the split only where they
            // reach this index.
            if (i < record.vecKernalIndex.size()) {
                record.vecKernalIndex[i] = settings.vecKernalIndex[0];
                record.vecKernalIndex.insert(record.vecKernalIndex.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                             settings.vecKernalIndex[1]);
            }
            // Each split may complete the pattern, and stopping then avoids splitting glyphs that
            // are already right.
            if (IsHavePlate(chars)) return 0;
        }
        // 4. The province from the owner's address.
        if (!firstOk) {
            wchar_t c = 0;
            const bool haveC = CAddress().CheckDriveAddress(c) == 0 && c != 0;
            if (!haveC) {
                bool replaced = false;
                if (chars.size() >= 7) {
                    // Code 0 and false mean that only the boxes are joined; no province is known
                    // yet to write into the characters.
                    const int found = FindProvinceBox(chars, boxes, 0, false);
                    if (found >= 0) {
                        EraseFront(chars, static_cast<size_t>(found));
                        EraseFront(boxes, static_cast<size_t>(found));
                        OCR_RESULT again{};
                        KERNALINDEX choice;
                        // Recognition uses box 0, so the boxes before the province have to be gone
                        // by now. The new reading counts only if it contains a province.
                        if (!chars.empty() && CLocateChar().GetCharKernal(record, 0, choice, again) == 0 &&
                            CheckFirstChar(again) == 0) {
                            // The fresh result starts zeroed, so the known rectangle is carried
                            // over before it replaces the character.
                            again.rc = chars.front().rc;
                            chars.front() = again;
                            replaced = true;
                        }
                    }
                }
                // A star marks the province as unread. A Latin first character is left, as it may
                // belong to the plate itself.
                if (!replaced && !chars.empty() && !IsLatin(chars.front().wCode[0])) chars.front().wCode[0] = L'*';
            } else if (chars.size() == 7) {
                // Seven characters are the full length, so the first one must be the misread
                // province and is overwritten.
                chars.front().wCode[0] = static_cast<uint16_t>(c);
            } else if (chars.size() > 7) {
                std::vector<tagRECT> rects;
                // The search runs on a copy of the character rectangles; joins are written back to
                // the characters, while the record's boxes stay untouched.
                for (const OCR_RESULT& r : chars) rects.push_back(r.rc);
                const int found = FindProvinceBox(chars, rects, c, true);
                if (found >= 0) {
                    EraseFront(chars, static_cast<size_t>(found));
                    if (!chars.empty()) chars.front().wCode[0] = static_cast<uint16_t>(c);
                }
            } else {
                // With fewer than seven, a Latin start means the province is absent: the first
                // character is doubled and the copy overwritten, so "A12345" becomes "京A12345". A
                // Chinese start is simply replaced.
                if (IsLatin(chars.front().wCode[0])) chars.insert(chars.begin(), chars.front());
                chars.front().wCode[0] = static_cast<uint16_t>(c);
            }
        }
        // 5. A split glyph read as 0xDDDD then '1'.
        if (chars.size() > 7 && chars[0].wCode[0] == 0xDDDD && chars[1].wCode[0] == L'1') {
            // The joined rectangle needs the right edge of the second character, so it is read
            // before that character is erased.
            chars[0].rc.right = chars[1].rc.right;
            chars.erase(chars.begin() + 1);
        }
        // 6. - 7.
        if (IsHavePlate(chars)) return 0;
        while (chars.size() > 8) chars.pop_back();
        // 8. Letters and digits read again with the Latin kernels only.
        if (chars.size() < 2) continue;
        // A copy, so that narrowing the kernels affects these second readings and not the record
        // itself.
        CRecogInfo latin = record;
        latin.vecKernal.clear();
        for (const CKernalInfo& k : record.vecKernal)
            if (k.kernalMainType == 1 && (k.nKernalSubType == 15 || (k.nKernalSubType == 17 && k.nFilterType == 0x100)))
                latin.vecKernal.push_back(k);
        // Without a suitable kernel no second reading is possible, and the characters stay as they
        // are.
        if (latin.vecKernal.empty()) return 0;
        // Starts at 1 because the province is not a letter or digit.
        for (size_t i = 1; i < chars.size(); ++i) {
            if (IsLatin(chars[i].wCode[0])) continue;
            OCR_RESULT again{};
            KERNALINDEX choice;
            if (i < latin.locateInfo.vecLocateRect.size() &&
                CLocateChar().GetCharKernal(latin, static_cast<int>(i), choice, again) == 0 && IsLatin(again.wCode[0])) {
                again.rc = chars[i].rc;
                chars[i] = again;
            } else {
                // A star keeps the position, so the characters after it do not shift.
                chars[i].wCode[0] = L'*';
            }
        }
    }
    return 0;
}

}  // namespace libPelvarodinex
