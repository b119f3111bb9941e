// Text checks of machine-readable zones: the passport and visa second
// lines, and whole MRZ texts by document kind.
#include <stdint.h>

#include <string>
#include <vector>

#include "engine/Process.h"
#include "postproc/MRZ.h"
#include "util/Commanfunc.h"

namespace libPelvarodinex {

namespace {

// A zero-based piece of the MRZ text with its lines joined without separators: in an 88-character
// text, {44, 10} is the first ten characters of the second line.
struct Stretch {
    int start;
    int length;
};

// The checks of one document kind: entry 0 is handed back, entries 1 on
// are checked (start -1 skipped); the composite, when there is one, joins
// its stretches.
struct VerifyKind {
    // Both IDs are compared after NormaliseKind has folded the caller's kind, so the negative sub
    // IDs here are internal values set by that function.
    int mainID;
    int subID;
    std::vector<Stretch> pairs;
    std::vector<Stretch> composite;
};

// Built on the first call and shared afterwards. A checked stretch carries its own check digit as
// its last character: {57, 7} is a six-digit date and its digit.
const std::vector<VerifyKind>& VerifyKinds() {
    static const std::vector<VerifyKind> kinds = {
        {13, 0, {{44, 44}, {44, 10}, {57, 7}, {65, 7}, {72, 15}}, {{44, 10}, {57, 7}, {65, 7}, {72, 16}}},
        {12, -2, {{0, 0}, {36, 10}, {49, 7}, {57, 7}}, {}},
        {12, -3, {{0, 0}, {44, 10}, {57, 7}, {65, 7}}, {}},
        {22, 0, {{2, 28}, {2, 10}, {21, 7}, {13, 7}, {-1, -1}}, {}},
        {26, 0, {{-1, -1}, {2, 10}, {23, 7}, {15, 7}, {-1, -1}}, {}},
        {15, 1, {{30, 60}, {45, 12}, {30, 7}, {38, 7}, {-1, -1}}, {{0, 30}}},
        {15, 2, {{0, 60}, {2, 10}, {23, 7}, {15, 7}, {49, 9}}, {{2, 20}, {23, 7}, {49, 11}}},
        {2009, 0, {{0, 60}, {5, 10}, {30, 7}, {38, 7}, {48, 11}}, {{5, 32}, {38, 7}, {48, 12}}},
    };
    return kinds;
}

// The lengths are whole line sets: 88 is two lines of 44, 72 two of 36, 90 three of 30, and 30 a
// single line. This tests the length the caller states; CutStretch tests the real one.
bool LengthAccepted(int mainID, int length) {
    switch (mainID) {
        case 13: return length == 88;
        case 12: return length == 72 || length == 88;
        case 22:
        case 15: return length == 30 || length == 90;
        case 26:
        case 2009: return length == 90;
        default: return false;
    }
}

bool MrzCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '<';
}

// A stretch that does not lie wholly inside the text cannot pass.
bool CutStretch(const std::string& text, Stretch s, std::string& out) {
    // The sum is taken in 64 bits, so a large start and length cannot wrap round and pass the
    // bounds test. On failure `out` keeps its old value.
    if (s.start < 0 || s.length < 0) return false;
    if (static_cast<int64_t>(s.start) + s.length > static_cast<int64_t>(text.size())) return false;
    out = text.substr(static_cast<size_t>(s.start), static_cast<size_t>(s.length));
    return true;
}

bool StretchPasses(const std::string& text, Stretch s) {
    std::string field;
    return CutStretch(text, s, field) && CMRZCheck().CheckSingleField(field) == 1;
}

// The pieces are joined in table order and checked as one field, so the last character of the last
// piece is the composite digit. For kind 13 that is 10 + 7 + 7 + 16 = 40 characters, ending at
// index 87. One piece outside the text fails the whole.
bool CompositePasses(const std::string& text, const std::vector<Stretch>& stretches) {
    std::string joined;
    for (const Stretch& s : stretches) {
        std::string field;
        if (!CutStretch(text, s, field)) return false;
        joined += field;
    }
    return CMRZCheck().CheckSingleField(joined) == 1;
}

// Folds kinds that share a layout into one table row. Kind 12 is told apart by length, 72 or 88;
// with another length its sub ID stays, and LengthAccepted then refuses it.
void NormaliseKind(int& mainID, int& subID, int length) {
    switch (mainID) {
        case 9: case 10: case 11: case 13: case 17: case 23: case 36:
            mainID = 13;
            subID = 0;
            break;
        case 12:
            if (length == 88) subID = -3;
            else if (length == 72) subID = -2;
            break;
        case 26:
            subID = 0;
            break;
        case 2006: case 2028:
            mainID = 12;
            subID = -1;
            break;
        case 22: case 29:
            mainID = 22;
            subID = 0;
            break;
        default:
            break;
    }
}

CStdStr<wchar_t> BestText(const std::vector<OCR_RESULT>& line) {
    CStdStr<wchar_t> text;
    CMRZ().OcrResult2Str(line, text);
    return text;
}

}  // namespace

// The first failing check gives the answer: -1 for a null or wrongly sized line, then the code of
// the head check, 4 for the optional data, 5 for the composite digit at index 43, and 0 when all
// pass.
int CProcess::CheckMRZ(const wchar_t* line) {
    if (line == nullptr) return -1;
    const CStdStr<wchar_t> text(line);
    if (text.GetLength() != 44) return -1;
    const std::vector<int> values = CMRZ::CheckValues(text);
    const int head = CMRZ::CheckTD3Head(text, values);
    if (head != 0) return head;
    if (!CMRZ::TD3OptionalPasses(values)) return 4;
    return text.GetAt(43) == CMRZ::TD3CompositeDigit(values) ? 0 : 5;
}

int CProcess::CheckMRZ2(const std::vector<OCR_RESULT>& line) {
    // The position-43 rewrite of a failed composite stays in the copy.
    std::vector<OCR_RESULT> copy(line);
    const CStdStr<wchar_t> text = BestText(copy);
    const std::vector<int> values = CMRZ::CheckValues(text);
    const int head = CMRZ::CheckTD3Head(text, values);
    if (head != 0) return head;
    const int n = text.GetLength();
    if (n == 44) return CMRZ().CheckPPMRZ2(copy);
    if (n == 36 && values[35] != CMRZ::StretchSum(values, 28, 34) % 10) return 4;
    return 7;
}

int CProcess::CheckMRZ2Visa(const std::vector<OCR_RESULT>& line) {
    // The last check digit of the head stands at index 27, so a shorter line cannot be tested.
    // Only the head is checked here, because visas have no composite digit.
    if (line.size() < 28) return 7;
    const CStdStr<wchar_t> text = BestText(line);
    return CMRZ::CheckTD3Head(text, CMRZ::CheckValues(text));
}

int CProcess::MrzVerify(int mainID, int subID, const wchar_t* text, int length, int& bits, int* pairs, int) {
    // A null text becomes an empty one, in which no stretch fits, so every check of a known kind
    // fails.
    const std::string narrow = CCommanfuncIDCard::ws2s(text ? std::wstring(text) : std::wstring());
    int result = -1;
    // This -2 reaches the caller only when no check set applies; a known kind with an accepted
    // length starts again from 0 below.
    for (char c : narrow)
        if (!MrzCharacter(c)) result = -2;

    NormaliseKind(mainID, subID, length);
    const VerifyKind* kind = nullptr;
    for (const VerifyKind& k : VerifyKinds())
        if (k.mainID == mainID && k.subID == subID) kind = &k;

    // Without a matching kind, five zero pairs are handed back, so `pairs` needs room for ten
    // integers whatever the kind.
    std::vector<Stretch> handed(5, Stretch{0, 0});
    if (kind != nullptr && LengthAccepted(mainID, length)) {
        result = 0;
        // Bit 0 stands for the composite and bit i for entry i, set meaning not passed. If only
        // entry 2 of kind 13 fails and the composite passes, bits goes 1, 5, 4 and the result is
        // 1. A kind without a composite keeps bit 0 set even when the result is 0.
        bits = 1;
        for (size_t i = 1; i < kind->pairs.size(); ++i) {
            if (kind->pairs[i].start == -1) continue;
            if (StretchPasses(narrow, kind->pairs[i])) {
                bits &= ~(1 << i);
            } else {
                bits |= 1 << i;
                result = 1;
            }
        }
        if (!kind->composite.empty() && mainID != 12) {
            if (CompositePasses(narrow, kind->composite)) {
                bits &= ~1;
            } else {
                bits |= 1;
                result = 1;
            }
        }
        handed = kind->pairs;
    } else {
        bits = 1;
    }
    if (pairs != nullptr) {
        // Start and length alternate: entry i fills pairs[2i] and pairs[2i + 1]. Skipped entries
        // are handed back too, as -1 and -1.
        for (size_t i = 0; i < handed.size(); ++i) {
            pairs[2 * i] = handed[i].start;
            pairs[2 * i + 1] = handed[i].length;
        }
    }
    return result;
}

}  // namespace libPelvarodinex
