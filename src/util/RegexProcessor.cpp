/*
 * Scores recognised lines against field patterns, tolerating wrong characters instead of demanding
 * an exact match. For each pattern and line, MatchOcrResult stores the inputs in members, expands
 * the pattern into one element per expected character and slides the elements along the text for
 * the best total. Match uses these scores to align a list of patterns with a list of lines, both
 * in order, by dynamic programming. The parsing methods share one cursor and one scratch element,
 * so PrepareMatch must run before them and an object can handle only one match at a time.
 */
#include "util/RegexProcessor.h"

#include <algorithm>
#include <cmath>

namespace {

// The values double as slots in m_vecElem, so their order must agree with the nType that the
// constructor and BuildElem assign.
enum { KIND_SET = 0, KIND_DIGIT, KIND_UPPER, KIND_LOWER, KIND_SIMPLIFIED, KIND_TRADITIONAL, KIND_ANY };

// Credit of a character by the rank of its first fitting candidate.
const int kRankScore[5] = {100, 80, 60, 40, 20};

}  // namespace

CRegexProcessor::CRegexProcessor() : m_vecElem(ELEM_KINDS) {
    for (int i = 0; i < ELEM_KINDS; ++i) m_vecElem[i].nType = i;
}

// ---------------------------------------------------------------------------
// Pattern list against line list

double CRegexProcessor::Match(const std::vector<std::wstring>& patterns, const std::vector<OCR_RESULT*>& lines,
                              const std::vector<int>& counts, int& matched, std::vector<MatchResultElem>& results) {
    const int P = static_cast<int>(patterns.size());
    const int L = static_cast<int>(lines.size());
    // Returns before matched and results are touched, so they keep what the caller had in them.
    if (P < 1 || L < 1) return 0;

    results.assign(static_cast<size_t>(P), MatchResultElem());
    const size_t cols = static_cast<size_t>(L) + 1;
    // S[i, j] is the best total for patterns from i on against lines from j on, and N counts its
    // pairs and skipped patterns. The extra row and column of zeros stand for a list that is used
    // up, which is why both loops run backwards.
    std::vector<double> S((static_cast<size_t>(P) + 1) * cols, 0.0);
    std::vector<int> N(S.size(), 0);
    auto at = [cols](int i, int j) { return static_cast<size_t>(i) * cols + static_cast<size_t>(j); };

    double best = 0;
    int si = 0, sj = 0;
    int bestCount = std::max(L, P);
    for (int i = P - 1; i >= 0; --i) {
        for (int j = L - 1; j >= 0; --j) {
            // A line without an entry in counts is taken as empty and scores 0.
            const int count = static_cast<size_t>(j) < counts.size() ? counts[j] : 0;
            const int m = MatchOcrResult(patterns[i].c_str(), static_cast<int>(patterns[i].size()), lines[j], count);
            const double d = m + S[at(i + 1, j + 1)];
            const double r = S[at(i, j + 1)];
            const double u = S[at(i + 1, j)];
            // Pairing has to beat both ways of skipping, so a pair that scores 0 is never taken:
            // its total cannot exceed what skipping already gives.
            if (d > r && d > u) {
                S[at(i, j)] = d;
                N[at(i, j)] = N[at(i + 1, j + 1)] + 1;
            } else if (r < u) {
                S[at(i, j)] = u;
                N[at(i, j)] = N[at(i + 1, j)] + 1;
            } else {
                S[at(i, j)] = r;
                N[at(i, j)] = N[at(i, j + 1)];
            }
            // Of equal scores the alignment with fewer steps starts.
            const double s = S[at(i, j)];
            if (s > best || (std::fabs(s - best) <= 1e-6 && N[at(i, j)] < bestCount)) {
                best = s;
                si = i;
                sj = j;
                bestCount = N[at(i, j)];
            }
        }
    }

    matched = 0;
    // The average over the whole pattern list, so unmatched patterns pull it down: three patterns
    // with pairs of 1000 and 800 give 600.
    const double similarity = S[at(si, sj)] / P;
    int i = si, j = sj;
    // Walks forward from the chosen start and reads the pairs back out of S. N is 0 where no pair
    // remains, so the walk can stop there; patterns not reached keep their default result.
    while (i < P && j < L && N[at(i, j)] != 0) {
        const double s = S[at(i, j)];
        // A total above both neighbours can only have come from pairing i with j, and the
        // difference to the diagonal cell is the score of that pair.
        if (s > S[at(i, j + 1)] && s > S[at(i + 1, j)]) {
            results[i].nIndex = j;
            results[i].dScore = s - S[at(i + 1, j + 1)];
            ++matched;
            ++i;
            ++j;
        } else if (S[at(i, j + 1)] > S[at(i + 1, j)]) {
            ++j;
        } else {
            ++i;
        }
    }
    return similarity;
}

// ---------------------------------------------------------------------------
// One line against one pattern

int CRegexProcessor::MatchOcrResult(const wchar_t* pattern, int length, const OCR_RESULT* characters, int count) {
    if (!characters || !pattern || count < 1 || length < 1) return 0;
    PrepareMatch(pattern, length, characters, count);
    std::vector<std::vector<RegexElem>> elements;
    AnalyzePattern(elements);
    return MatchPattern(elements);
}

// Only the pointers are stored, so pattern and characters must stay valid until MatchPattern has
// finished. Resetting the cursor makes parsing start at the front again.
void CRegexProcessor::PrepareMatch(const wchar_t* pattern, int length, const OCR_RESULT* characters, int count) {
    m_pPattern = pattern;
    m_nPatternLen = pattern && length > 0 ? static_cast<uint32_t>(length) : 0;
    m_pChars = characters;
    m_nCharCount = characters && count > 0 ? count : 0;
    m_nCursor = 0;
}

// Turns the pattern into one entry per expected character, so "[AB]{3}" gives three equal
// elements. Parsing stops early once a cap is reached, and the rest of the pattern is then left
// out.
int CRegexProcessor::AnalyzePattern(std::vector<std::vector<RegexElem>>& elements) {
    elements.clear();
    size_t setEntries = 0;
    while (!AtEnd() && BuildElem()) {
        // Each copy carries its own set, so long sets allow fewer copies.
        const size_t setSize = m_vecElem[KIND_SET].vecCharset.size();
        size_t room = kMaxElements - elements.size();
        // Since copies never exceeds this room, setEntries stays within kMaxSetEntries and the
        // unsigned subtraction cannot wrap.
        if (setSize > 0) room = std::min(room, (kMaxSetEntries - setEntries) / setSize);
        const size_t wanted = static_cast<size_t>(std::max(m_nRepeat, 0));
        const size_t copies = std::min(wanted, room);
        elements.insert(elements.end(), copies, m_vecElem);
        setEntries += copies * setSize;
        if (elements.size() >= kMaxElements || copies < wanted) break;
    }
    return 1;
}

// Slides the shorter of elements and characters along the longer and keeps the best total, with up
// to 100 points per pair. Nothing is inserted or skipped inside a line; only the offset varies.
int CRegexProcessor::MatchPattern(std::vector<std::vector<RegexElem>>& elements) {
    const int64_t P = static_cast<int64_t>(elements.size());
    const int64_t R = m_pChars ? m_nCharCount : 0;
    const int64_t n = std::min(P, R);
    const int64_t spread = P > R ? P - R : R - P;

    int64_t b = 0;
    // The extra three places let the shorter side hang over either end. With 3 elements and 5
    // characters the offset runs from -3 to 5, and offset 2 lines the elements up with the last
    // three characters.
    for (int64_t o = -3; o <= spread + 3; ++o) {
        int64_t total = 0;
        for (int64_t k = 0; k < n; ++k) {
            const int64_t idx = k + o;
            if (P < R) {
                if (idx >= 0 && idx < R) total += MatchElem(elements[k], m_pChars[idx]);
            } else {
                if (idx >= 0 && idx < P) total += MatchElem(elements[idx], m_pChars[k]);
            }
        }
        b = std::max(b, total);
        // With n pairs at 100 points each no later offset can do better.
        if (b >= 100 * n) break;
    }

    // This form averages the share of the elements and the share of the characters covered, so
    // surplus text costs points. Four elements fully matched within five characters have b = 400
    // and give 900, where the form below gives 1000.
    if (m_nMatchingType != 0) {
        const float fb = static_cast<float>(b);
        const float fp = static_cast<float>(P);
        const float fr = static_cast<float>(R);
        const float num = fb * 1000.0f * (100.0f * fr + 100.0f * fp);
        const float den = 2.0f * 100.0f * fp * 100.0f * fr;
        if (!(den > 1e-6f)) return 0;
        return static_cast<int>(num / den);
    }
    if (P == 0) return 0;
    // Relative to the pattern length alone: four elements with three first-rank hits and one
    // second-rank hit give 380 * 1000 / 400 = 950.
    return static_cast<int>(b * 1000 / (100 * P));
}

// ---------------------------------------------------------------------------
// Pattern parsing

int CRegexProcessor::BuildElem() {
    if (AtEnd()) return 0;
    for (int i = 0; i < ELEM_KINDS; ++i) {
        m_vecElem[i].nType = i;
        m_vecElem[i].vecCharset.clear();
        m_vecElem[i].bUsed = 0;
    }
    // Only a count above 0 finishes an element. "AB{2}" therefore gives two elements that each
    // accept A or B, and whatever follows the last count adds none.
    m_nRepeat = 0;
    // A count of 0 keeps filling the same element with what follows.
    while (m_nRepeat == 0 && !AtEnd()) {
        const wchar_t c = m_pPattern[m_nCursor];
        if (c == L'[') {
            BuildCharset();
            BuildRepeat();
        } else if (c == L'\\') {
            BuildBackref();
            BuildRepeat();
        } else if (c == L'.') {
            Use(KIND_ANY);
            ++m_nCursor;
            BuildRepeat();
        } else if (c == L'{') {
            BuildRepeat();
        } else {
            m_vecElem[KIND_SET].vecCharset.push_back(c);
            Use(KIND_SET);
            ++m_nCursor;
            BuildRepeat();
        }
    }
    return 1;
}

// Characters and classes in brackets go into the same element, so "[\D\U]" accepts a digit or a
// capital. Only the backslash and ']' are special here; a dash or a dot stands for itself.
int CRegexProcessor::BuildCharset() {
    ++m_nCursor;
    while (!AtEnd() && m_pPattern[m_nCursor] != L']') {
        const wchar_t c = m_pPattern[m_nCursor];
        if (c == L'\\') {
            BuildBackref();
        } else {
            m_vecElem[KIND_SET].vecCharset.push_back(c);
            Use(KIND_SET);
            ++m_nCursor;
        }
    }
    // Past the ']', or left at the end of an unclosed set.
    if (!AtEnd()) ++m_nCursor;
    return 1;
}

// Leaves the cursor behind the escape when it is known. Otherwise only the backslash is consumed
// and the caller's loop reads the character itself, so parsing still moves forward.
int CRegexProcessor::BuildBackref() {
    ++m_nCursor;
    if (AtEnd()) return 0;
    const wchar_t c = m_pPattern[m_nCursor];
    switch (c) {
        case L'*': case L'+': case L'.': case L'?': case L'[':
        case L'\\': case L']': case L'{': case L'}':
            m_vecElem[KIND_SET].vecCharset.push_back(c);
            Use(KIND_SET);
            break;
        case L'D': Use(KIND_DIGIT); break;
        case L'U': Use(KIND_UPPER); break;
        case L'L': Use(KIND_LOWER); break;
        case L'S': Use(KIND_SIMPLIFIED); break;
        case L'T': Use(KIND_TRADITIONAL); break;
        default: return 0;  // read again as an ordinary character
    }
    ++m_nCursor;
    return 1;
}

// Leaves m_nRepeat at 0 when no '{' follows, which tells BuildElem to go on filling the element.
// An unclosed brace reads to the end of the pattern.
int CRegexProcessor::BuildRepeat() {
    if (AtEnd() || m_pPattern[m_nCursor] != L'{') return 0;
    ++m_nCursor;
    // Every digit up to the '}' joins one number ("1,3" counts 13); it
    // saturates, and once above 0 it stays above 0.
    int64_t value = 0;
    for (; !AtEnd() && m_pPattern[m_nCursor] != L'}'; ++m_nCursor) {
        const wchar_t c = m_pPattern[m_nCursor];
        if (c >= L'0' && c <= L'9') value = std::min<int64_t>(value * 10 + (c - L'0'), kMaxRepeat);
    }
    if (!AtEnd()) ++m_nCursor;
    m_nRepeat = static_cast<int32_t>(value);
    return 1;
}

// ---------------------------------------------------------------------------
// Character tests

int CRegexProcessor::MatchElem(std::vector<RegexElem>& element, const OCR_RESULT& character) {
    // Rank is the outer loop, so the best placed candidate that fits any active kind sets the
    // credit. A digit element facing the candidates 'O' and '0' earns 80.
    for (int k = 0; k < 5; ++k) {
        const unsigned short code = character.wCode[k];
        for (const RegexElem& entry : element)
            if (entry.bUsed && Accepts(entry, code)) return kRankScore[k];
    }
    return 0;
}

int CRegexProcessor::Accepts(const RegexElem& entry, unsigned short c) {
    switch (entry.nType) {
        case KIND_SET: return IsSpcifiedCharset(c, entry.vecCharset);
        case KIND_DIGIT: return IsDigital(c);
        case KIND_UPPER: return IsUpperLetters(c);
        case KIND_LOWER: return IsLowerLetters(c);
        case KIND_SIMPLIFIED: return IsSimplifiedChinese(c);
        case KIND_TRADITIONAL: return IsTraditinalChinese(c);
        case KIND_ANY: return InSupportCharset(c);
        default: return 0;
    }
}

int CRegexProcessor::IsDigital(unsigned short c) { return c >= '0' && c <= '9'; }
int CRegexProcessor::IsUpperLetters(unsigned short c) { return c >= 'A' && c <= 'Z'; }
int CRegexProcessor::IsLowerLetters(unsigned short c) { return c >= 'a' && c <= 'z'; }
// Both Han tests cover the same range, so "\S" and "\T" accept the same characters.
int CRegexProcessor::IsSimplifiedChinese(unsigned short c) { return c >= 0x4E00 && c <= 0x9FA5; }
int CRegexProcessor::IsTraditinalChinese(unsigned short c) { return c >= 0x4E00 && c <= 0x9FA5; }

// What '.' accepts: digits, Latin letters and Han characters, so punctuation and blanks earn
// nothing from it.
int CRegexProcessor::InSupportCharset(unsigned short c) {
    return IsDigital(c) || IsUpperLetters(c) || IsLowerLetters(c) || IsSimplifiedChinese(c);
}

int CRegexProcessor::IsSpcifiedCharset(unsigned short c, const std::vector<wchar_t>& set) {
    return std::find(set.begin(), set.end(), static_cast<wchar_t>(c)) != set.end() ? 1 : 0;
}
