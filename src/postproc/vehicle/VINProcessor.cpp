/*
 * Checks and repairs three kinds of recognised vehicle data in place: the 17-character
 * identification number, the engine number and the date. The identification number is accepted by
 * check digit or listed prefix, after trying shorter windows and single substitutions, and is
 * otherwise looked for in fields 5 and 7. Engine number trimming reads field 6 as it stands at
 * that moment, so repairs there count only if they ran earlier. Dates are rebuilt as eight digits
 * from box positions and calendar limits.
 */
#include "postproc/vehicle/VINProcessor.h"

#include <algorithm>
#include <cstdint>

#include "postproc/CharText.h"

namespace libPelvarodinex {

namespace {

// Position weights of the check digit rule; index 8 has weight 0 because the check digit sits
// there and must not count towards its own sum.
const int kWeights[17] = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};

bool IsKind6Sub1(const CIDCardTemplate& tmpl) { return tmpl.nMainDocumentID == 6 && tmpl.nSubID == 1; }

// Points into the field itself, so callers edit the characters in place; null when the field has
// no unit.
std::vector<OCR_RESULT>* FirstUnitChars(COutPutResult& field) {
    return field.vecRecogUnit.empty() ? nullptr : &field.vecRecogUnit.front().recogInfo.vecResult;
}

COutPutResult* FieldByIndex(std::vector<COutPutResult>& fields, int index) {
    for (COutPutResult& f : fields)
        if (f.nIndex == index) return &f;
    return nullptr;
}

bool IsDigitCode(uint16_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

CVINProcessor::CVINProcessor() {
    for (wchar_t c = L'0'; c <= L'9'; ++c) m_mapValue[c] = c - L'0';
    // I, O and Q are absent because the numbering standard bars them; both lists run in parallel,
    // so S takes 2.
    const wchar_t* letters = L"ABCDEFGHJKLMNPRSTUVWXYZ";
    const int values[] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 7, 9, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; letters[i]; ++i) m_mapValue[letters[i]] = values[i];
    m_vecPrefix.push_back(L"YV1");
}

// Compares the weighted sum modulo 11 with the ninth character, where remainder 10 is written as
// X. Seventeen ones sum to 89, and 89 % 11 = 1 matches the ninth 1. Nothing is changed, so callers
// can test altered copies.
int CVINProcessor::CheckRule(std::vector<OCR_RESULT>& chars) {
    if (chars.size() != 17) return 0;
    const uint16_t check = chars[8].wCode[0];
    if (check != L'X' && !IsDigitCode(check)) return 0;
    int sum = 0;
    for (size_t i = 0; i < 17; ++i) {
        const uint16_t c = chars[i].wCode[0];
        if (c == L'I' || c == L'O' || c == L'o' || c == L'Q') return 0;
        const auto v = m_mapValue.find(static_cast<wchar_t>(c));
        if (v == m_mapValue.end()) return 0;
        sum += kWeights[i] * v->second;
    }
    const int r = sum % 11;
    return check == (r == 10 ? L'X' : static_cast<uint16_t>(L'0' + r)) ? 1 : 0;
}

// Slides a 17-character window from the left and cuts the text to the first one that passes; 19
// characters give three windows. Without a hit the text stays untouched for the next method to
// try.
int CVINProcessor::processMoreThen17(std::vector<OCR_RESULT>& chars) {
    if (chars.size() < 17) return 0;
    for (size_t start = 0; start + 17 <= chars.size(); ++start) {
        std::vector<OCR_RESULT> window(chars.begin() + static_cast<std::ptrdiff_t>(start),
                                       chars.begin() + static_cast<std::ptrdiff_t>(start + 17));
        if (CheckRule(window)) {
            chars = window;
            return 1;
        }
    }
    return 0;
}

// Tries three ways in turn: L as first character, a listed prefix, then one swapped character.
// Longer text must first go through processMoreThen17.
int CVINProcessor::processSpecialLetters(std::vector<OCR_RESULT>& chars) {
    if (chars.size() != 17) return 0;
    if (chars[0].wCode[0] != L'L') {
        std::vector<OCR_RESULT> copy = chars;
        copy[0].wCode[0] = L'L';
        if (CheckRule(copy)) {
            chars = copy;
            return 1;
        }
    }
    CStdStr<wchar_t> head;
    for (size_t i = 0; i < 3; ++i) head += static_cast<wchar_t>(chars[i].wCode[0]);
    // A listed prefix is accepted with the characters unchanged, whatever the check digit says.
    for (const CStdStr<wchar_t>& prefix : m_vecPrefix)
        if (head == prefix) return 1;

    const CStdStr<wchar_t> doubtful = L"0125EFNZ";
    bool kept = false;
    float keptScore = 0.0f;
    std::vector<OCR_RESULT> best;
    for (size_t i = 0; i < 17; ++i) {
        if (doubtful.find(static_cast<wchar_t>(chars[i].wCode[0])) == CStdStr<wchar_t>::npos) continue;
        for (int k = 1; k <= 2; ++k) {
            std::vector<OCR_RESULT> copy = chars;
            copy[i].wCode[0] = chars[i].wCode[k];
            if (!CheckRule(copy)) continue;
            // Scores are distances, so smaller is better. With d0 = 10, a candidate at 20 scores
            // 10 / 30 = 0.33 and passes the limit below, while one at 25 scores 15 / 35 = 0.43 and
            // fails.
            const float d = chars[i].wScore[k], d0 = chars[i].wScore[0];
            // Equal zero distances: the candidates are as good as each other.
            const float score = (d + d0) == 0.0f ? 0.0f : (d - d0) / (d + d0);
            if (!kept || score < keptScore) {
                kept = true;
                keptScore = score;
                best = copy;
            }
        }
    }
    if (kept && keptScore < 0.4f) {
        chars = best;
        return 1;
    }
    return 0;
}

// Takes the number from field 5 when it was read there. The source is repaired before the copy, so
// field 5 also ends up holding the 17 characters.
int CVINProcessor::CheckModel(std::vector<COutPutResult>& fields, COutPutResult& target) {
    COutPutResult* model = FieldByIndex(fields, 5);
    std::vector<OCR_RESULT>* chars = model ? FirstUnitChars(*model) : nullptr;
    std::vector<OCR_RESULT>* into = FirstUnitChars(target);
    if (!chars || !into || chars->size() <= 16) return 0;
    if (!processMoreThen17(*chars) && !processSpecialLetters(*chars)) return 0;
    *into = *chars;
    target.rcPosition = model->rcPosition;
    target.nConfidence = model->nConfidence;
    return 1;
}

int CVINProcessor::CheckEngineNumber(std::vector<COutPutResult>& fields, COutPutResult& target) {
    COutPutResult* engine = FieldByIndex(fields, 7);
    std::vector<OCR_RESULT>* chars = engine ? FirstUnitChars(*engine) : nullptr;
    std::vector<OCR_RESULT>* into = FirstUnitChars(target);
    if (!chars || !into || chars->size() <= 16) return 0;
    if (!processMoreThen17(*chars) && !processSpecialLetters(*chars)) return 0;
    if (engine == &target) return 1;
    // Swapped rather than copied: the target's old text becomes the engine number, together with
    // its position and confidence.
    std::swap(*into, *chars);
    std::swap(target.rcPosition, engine->rcPosition);
    std::swap(target.nConfidence, engine->nConfidence);
    return 1;
}

int CVINProcessor::ProcessVIN(CIDCardTemplate& tmpl, std::vector<COutPutResult>& fields, int n) {
    if (n < 0 || static_cast<size_t>(n) >= fields.size()) return 0;
    COutPutResult& field = fields[static_cast<size_t>(n)];
    std::vector<OCR_RESULT>* chars = FirstUnitChars(field);
    if (chars && (processMoreThen17(*chars) || processSpecialLetters(*chars))) return 1;
    if (IsKind6Sub1(tmpl)) return 1;
    if (CheckModel(fields, field)) return 1;
    return CheckEngineNumber(fields, field);
}

int CVINProcessor::CheckEngineNoStart(std::vector<COutPutResult>& fields, std::vector<OCR_RESULT>& chars) {
    COutPutResult* vinField = FieldByIndex(fields, 6);
    std::vector<OCR_RESULT>* vin = vinField ? FirstUnitChars(*vinField) : nullptr;
    // CheckRule also guarantees 17 characters, which the fixed loop and divisors below rely on.
    if (!vin || !CheckRule(*vin)) return 0;
    int64_t widths = 0, steps = 0;
    for (size_t i = 0; i < 17; ++i) {
        widths += static_cast<int64_t>((*vin)[i].rc.right) - (*vin)[i].rc.left;
        if (i > 0) steps += static_cast<int64_t>((*vin)[i].rc.left) - (*vin)[i - 1].rc.left;
    }
    const int64_t w = widths / 17, a = steps / 16;
    if (w == 1 || a == -1) return 0;
    // With the number starting at 400, mean width 20 and mean step 30, the limit is 400 - 2 * 50 =
    // 300. Leading characters that start left of it are dropped, which can empty the text.
    const int64_t limit = std::max<int64_t>(0, (*vin)[0].rc.left - 2 * (w + a));
    while (!chars.empty() && chars.front().rc.left < limit) chars.erase(chars.begin());
    return 1;
}

int CVINProcessor::ProcessEngineNo(CIDCardTemplate& tmpl, std::vector<COutPutResult>& fields, int n) {
    if (IsKind6Sub1(tmpl)) return 1;
    if (n < 0 || static_cast<size_t>(n) >= fields.size()) return 0;
    std::vector<OCR_RESULT>* chars = FirstUnitChars(fields[static_cast<size_t>(n)]);
    if (!chars || chars->empty()) return 0;
    // Trimming is optional: without a valid number in field 6 the text stays as it is and the
    // result is still 1.
    CheckEngineNoStart(fields, *chars);
    return 1;
}

namespace {

struct DigitBox {
    OCR_RESULT c;
    int64_t left, right, width;
    bool narrowOne;  // a '1' narrower than a quarter of its height
};

struct DateSlot {
    int digit = -1;  // index into the digits, -1 for 'X'
    OCR_RESULT c{};
};

// First of candidates 2..4 that passes, or 0.
template <typename Pred>
uint16_t FirstCandidate(const OCR_RESULT& c, Pred ok) {
    for (int k = 1; k <= 3; ++k)
        if (IsDigitCode(c.wCode[k]) && ok(c.wCode[k])) return c.wCode[k];
    return 0;
}

}  // namespace

// Lays eight slots over the digit boxes from each possible last digit, keeps the fullest layouts,
// repairs them by calendar limits and takes the one with fewest repairs. Returns 1 also when the
// field is left unchanged for want of a complete date.
int CVINProcessor::ProcessDate(CIDCardTemplate& tmpl, std::vector<COutPutResult>& fields, int n) {
    if (IsKind6Sub1(tmpl)) return 1;
    if (n < 0 || static_cast<size_t>(n) >= fields.size()) return 0;
    std::vector<OCR_RESULT>* chars = FirstUnitChars(fields[static_cast<size_t>(n)]);
    if (!chars || chars->size() < 6) return 0;

    std::vector<DigitBox> digits;
    int64_t sumW = 0, sumH = 0;
    for (const OCR_RESULT& c : *chars) {
        if (!IsDigitCode(c.wCode[0])) continue;
        DigitBox d{c, c.rc.left, c.rc.right, static_cast<int64_t>(c.rc.right) - c.rc.left, false};
        const int64_t h = static_cast<int64_t>(c.rc.bottom) - c.rc.top;
        d.narrowOne = c.wCode[0] == L'1' && d.width < h / 4;
        // A narrow 1 counts double so that it does not pull the mean digit width down.
        sumW += d.narrowOne ? 2 * d.width : d.width;
        sumH += h;
        digits.push_back(d);
    }
    if (digits.size() < 6) return 0;
    const int64_t count = static_cast<int64_t>(digits.size());
    int64_t W = sumW / count;
    const int64_t H = sumH / count;
    if (W == 1 || H == 1) return 1;

    int64_t gapSum = 0, gapCount = 0;
    for (size_t i = 0; i + 1 < digits.size(); ++i) {
        const int64_t gap = digits[i + 1].left - digits[i].right;
        // Overlaps and spaces as wide as a digit are left out, so wide separators do not inflate
        // the mean gap.
        if (gap < W && gap > 0) {
            gapSum += gap;
            ++gapCount;
        }
    }
    int64_t G = gapCount ? gapSum / gapCount : 0;
    // The cap uses the measured width, so it must come before W is raised to half the height.
    G = std::min(G, W / 2);
    if (W < H / 2) W = H / 2;

    // Candidates: eight slots filled from right to left by position.
    std::vector<std::vector<DateSlot>> candidates;
    int bestScore = -1;
    for (int e = static_cast<int>(count) - 1; e >= 5; --e) {
        std::vector<DateSlot> slots(8);
        for (DateSlot& s : slots) s.c.wCode[0] = L'X';
        slots[7].digit = e;
        slots[7].c = digits[static_cast<size_t>(e)].c;
        int score = 10, nextDigit = e - 1;
        int64_t spanLeft = 0;
        for (int slot = 6; slot >= 0; --slot) {
            int64_t R;
            const DateSlot& right = slots[static_cast<size_t>(slot + 1)];
            if (right.digit >= 0) {
                const DigitBox& d = digits[static_cast<size_t>(right.digit)];
                // R is the expected right edge of this slot. With W = 20, G = 4 and the right-hand
                // digit at 200 to 220, R is 196 and the slot spans 176 to 196.
                R = std::max(d.left, d.right - W) - G;
                if (d.c.wCode[0] == L'1' && d.width < W / 2) R -= G / 2;
            } else {
                R = spanLeft - G;
            }
            // Slots 5 and 3 end the month and the year, so room for a separator is skipped; in the
            // example above R drops by a further 28.
            if (slot == 5 || slot == 3) R -= W + 2 * G;
            spanLeft = R - W;
            int j = nextDigit;
            while (j >= 0 && digits[static_cast<size_t>(j)].left > R - W / 2) --j;
            if (j < 0) continue;
            const DigitBox& d = digits[static_cast<size_t>(j)];
            const int64_t overlap = std::min(d.right, R) - std::max(d.left, spanLeft);
            // The box must reach the middle of the slot and have more than half of its width
            // inside it.
            bool take = d.right >= spanLeft + W / 2 && 2 * overlap > d.width;
            if (slot == 6 && (d.c.wCode[0] < L'0' || d.c.wCode[0] > L'3')) take = false;
            if (!take) continue;
            slots[static_cast<size_t>(slot)].digit = j;
            slots[static_cast<size_t>(slot)].c = d.c;
            nextDigit = j - 1;
            score += 10;
        }
        if (score > bestScore) {
            bestScore = score;
            candidates.clear();
        }
        if (score == bestScore) candidates.push_back(slots);
    }

    int bestRepairs = -1;
    std::vector<OCR_RESULT> winner;
    bool winnerKnown = false;
    for (std::vector<DateSlot>& slots : candidates) {
        int repairs = 0, unknowns = 0;
        auto code = [&](int s) -> uint16_t& { return slots[static_cast<size_t>(s)].c.wCode[0]; };
        auto isX = [&](int s) { return code(s) == L'X'; };
        auto set = [&](int s, uint16_t v) {
            if (v == 0) return;
            code(s) = v;
            ++repairs;
        };
        // Slot 0: the century's first digit.
        if (isX(0)) set(0, code(1) == L'9' ? L'1' : L'2');
        else if (code(0) != L'1' && code(0) != L'2') set(0, code(1) == L'0' ? L'2' : code(1) == L'9' ? L'1' : 0);
        if (isX(1)) set(1, code(0) == L'1' ? L'9' : L'0');
        else if (code(1) != L'0' && code(1) != L'9') set(1, code(0) == L'2' ? L'0' : code(0) == L'1' ? L'9' : 0);
        // A year in the 1900s defaults to the nineties. Otherwise its last digit decides: 20X8
        // becomes 2008 and 20X5 becomes 2015.
        if (isX(2)) {
            if (code(0) == L'1' && code(1) == L'9') set(2, L'9');
            else set(2, IsDigitCode(code(3)) && code(3) > L'6' ? L'0' : L'1');
        } else if (CStdStr<wchar_t>(L"012389").find(static_cast<wchar_t>(code(2))) == CStdStr<wchar_t>::npos) {
            set(2, FirstCandidate(slots[2].c, [](uint16_t v) { return v <= L'1' || v >= L'8'; }));
        }
        if (isX(3)) ++unknowns;
        // A month's last digit above 2 leaves only 0 before it, while 1 could mean 01 or 11, so
        // that slot stays unknown.
        if (isX(4)) {
            if (IsDigitCode(code(5)) && code(5) > L'2') set(4, L'0');
            else ++unknowns;
        } else if (code(4) > L'1') {
            set(4, FirstCandidate(slots[4].c, [](uint16_t v) { return v < L'2'; }));
        }
        if (isX(5)) ++unknowns;
        else if (code(4) == L'0' && code(5) == L'0')
            set(5, FirstCandidate(slots[5].c, [](uint16_t v) { return v != L'0'; }));
        else if (code(4) == L'1' && code(5) > L'2')
            set(5, FirstCandidate(slots[5].c, [](uint16_t v) { return v <= L'2'; }));
        if (isX(6)) ++unknowns;
        else if (code(6) > L'3') set(6, FirstCandidate(slots[6].c, [](uint16_t v) { return v <= L'3'; }));
        if (isX(7)) ++unknowns;
        else if (code(6) == L'3' && code(7) > L'1')
            set(7, FirstCandidate(slots[7].c, [](uint16_t v) { return v < L'2'; }));
        repairs = std::min(repairs, 7);
        // Strictly fewer, so the layout ending furthest right wins ties. Unknown slots do not
        // affect the choice; they only decide afterwards whether the winner is written.
        if (bestRepairs < 0 || repairs < bestRepairs) {
            bestRepairs = repairs;
            winnerKnown = unknowns == 0;
            winner.clear();
            for (const DateSlot& s : slots) winner.push_back(s.c);
        }
    }
    if (bestRepairs >= 0 && winnerKnown) *chars = winner;
    return 1;
}

}  // namespace libPelvarodinex
