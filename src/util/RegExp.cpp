/*
 * Compiles a field pattern into a Thompson NFA and runs recognised text through it, using the
 * first candidate code of each character. Compilation rewrites the pattern in stages (escapes to
 * codes, sets to groups, counts to copies, an explicit '@' for joining), then goes to postfix, and
 * the automaton is built from a stack of fragments. MatchRegExpress carries a set of states from
 * character to character and, on failure, leaves the position and states that GetNFANoMatchInfo
 * turns into fitting symbols. A second path derives a transition table from the same NFA for
 * TransitDFA. Each compilation replaces the NFA, while the alphabet keeps the symbols of earlier
 * patterns.
 */
#include "util/RegExp.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// Code of a character escaped by a backslash; 0 for an ordinary escape.
wchar_t EscapeCode(wchar_t c) {
    switch (c) {
        case L'(': return CRegExp::CODE_LPAREN;
        case L')': return CRegExp::CODE_RPAREN;
        case L'[': return CRegExp::CODE_LBRACKET;
        case L']': return CRegExp::CODE_RBRACKET;
        case L'{': return CRegExp::CODE_LBRACE;
        case L'}': return CRegExp::CODE_RBRACE;
        case L'*': return CRegExp::CODE_STAR;
        case L'+': return CRegExp::CODE_PLUS;
        case L'?': return CRegExp::CODE_QUESTION;
        case L'|': return CRegExp::CODE_BAR;
        case L'D': return CRegExp::CODE_DIGIT;
        case L'C': return CRegExp::CODE_UPPER;
        case L'L': return CRegExp::CODE_LOWER;
        case L'S': return CRegExp::CODE_HAN_S;
        case L'T': return CRegExp::CODE_HAN_T;
        default: return 0;
    }
}

// Recognised operator characters travel through the automaton as the codes
// their escaped forms compile to; a bare operator in a pattern never matches.
wchar_t OperatorCode(unsigned short c) {
    const wchar_t code = EscapeCode(static_cast<wchar_t>(c));
    // The class codes lie above CODE_BAR, so a recognised '(' becomes CODE_LPAREN, while a
    // recognised 'D' stays 'D' and is not taken for the digit class.
    return code != 0 && code <= CRegExp::CODE_BAR ? code : static_cast<wchar_t>(c);
}

bool IsDigit(unsigned c) { return c >= L'0' && c <= L'9'; }
bool IsUpper(unsigned c) { return c >= L'A' && c <= L'Z'; }
bool IsLower(unsigned c) { return c >= L'a' && c <= L'z'; }
bool IsHan(unsigned c) { return c >= 0x4E00 && c <= 0x9FA5; }

bool IsRepeatOp(wchar_t c) { return c == L'*' || c == L'+' || c == L'?'; }

bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Decimal digits into a count that stops just above the cap.
int64_t AddDigit(int64_t value, wchar_t digit) {
    // The value is pinned at 65536 once it passes the cap, so a digit string of any length cannot
    // overflow and the caller still sees a count above kMaxRepeat.
    value = value * 10 + (digit - L'0');
    return std::min<int64_t>(value, CRegExp::kMaxRepeat + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// CAdjacentTable

int CAdjacentTable::AddVertex() {
    m_vecVertex.emplace_back();
    return 1;
}

// An edge that exists already keeps its first label and still counts as success. Ends out of range
// are refused, which is what lets Closure and Move index by nTarget without a check of their own.
int CAdjacentTable::AddEdge(int from, int to, wchar_t label) {
    const int n = GetVertexCount();
    if (from < 0 || from >= n || to < 0 || to >= n) return 0;
    std::vector<CEdge>& edges = m_vecVertex[from].vecEdge;
    for (const CEdge& e : edges)
        if (e.nTarget == to) return 1;
    CEdge e;
    e.nTarget = to;
    e.wLabel = label;
    edges.push_back(e);
    return 1;
}

// A worklist search: the input states are queued first, and each state newly reached by an empty
// move joins both the queue and the output. The seen flags end the search on the loops that '*'
// and '+' create and drop duplicate input states.
int CAdjacentTable::Closure(const std::vector<int>& states, std::vector<int>& result) const {
    const int n = GetVertexCount();
    std::vector<char> seen(static_cast<size_t>(n), 0);
    std::vector<int> work(states);
    std::vector<int> out;
    for (size_t w = 0; w < work.size(); ++w) {
        const int s = work[w];
        if (s < 0 || s >= n) continue;
        if (!seen[s]) {
            seen[s] = 1;
            out.push_back(s);
        }
        for (const CEdge& e : m_vecVertex[s].vecEdge) {
            if (e.wLabel != 0 || seen[e.nTarget]) continue;
            seen[e.nTarget] = 1;
            out.push_back(e.nTarget);
            work.push_back(e.nTarget);
        }
    }
    // The output is built aside and swapped in last, so result may be the same vector as states.
    result.swap(out);
    return 1;
}

// The targets already in result are marked first, so several calls with different labels can
// gather into one list without duplicates. TransitNFA relies on this when a character fits both
// its own label and a class.
int CAdjacentTable::Move(const std::vector<int>& states, wchar_t label, std::vector<int>& result) const {
    const int n = GetVertexCount();
    std::vector<char> present(static_cast<size_t>(n), 0);
    for (int s : result)
        if (s >= 0 && s < n) present[s] = 1;
    for (int s : states) {
        if (s < 0 || s >= n) continue;
        for (const CEdge& e : m_vecVertex[s].vecEdge) {
            if (e.wLabel != label || present[e.nTarget]) continue;
            present[e.nTarget] = 1;
            result.push_back(e.nTarget);
        }
    }
    return 1;
}

wchar_t CAdjacentTable::GetEdgeChar(int from, int to) const {
    const int n = GetVertexCount();
    if (from < 0 || from >= n || to < 0 || to >= n) return 125;
    for (const CEdge& e : m_vecVertex[from].vecEdge)
        if (e.nTarget == to) return e.wLabel;
    return 125;
}

// ---------------------------------------------------------------------------
// CRegExp: matching

CRegExp::CRegExp() : m_nFailIndex(-1) {}

// The states in current are those reached so far, without their empty moves; TransitNFA adds the
// closure at each step. A null list or a negative count is treated as empty text, which matches
// only if the pattern accepts nothing at all.
int CRegExp::MatchRegExpress(const wchar_t* pattern, const OCR_RESULT* characters, int count, int mode) {
    if (!pattern || pattern[0] == 0) return 0;
    m_nFailIndex = -1;
    m_vecKeptStates.clear();
    if (mode != 0) return 0;
    if (!ConvertRegExpToNFA(pattern)) return 0;
    if (!characters || count < 0) count = 0;

    std::vector<int> current(1, 0);
    std::vector<int> next;
    for (int i = 0; i < count; ++i) {
        if (!TransitNFA(current, characters[i].wCode[0], next)) {
            // TransitNFA has emptied next, but current still holds the states before the failing
            // character. Their closure is kept, so every symbol that could have followed can be
            // listed.
            m_NFA.Closure(current, m_vecKeptStates);
            m_nFailIndex = i;
            return 0;
        }
        current.swap(next);
    }
    std::vector<int> closure;
    m_NFA.Closure(current, closure);
    // The accepting state is the vertex with the highest number, because ThompsonConstruction
    // creates the exit of the last fragment last. For "ab" the vertices are 0 to 4 and 4 accepts.
    if (Contains(closure, m_NFA.GetVertexCount() - 1)) return 1;
    // The text ran out too early, so the index is that of its last character, or -1 for empty
    // text. Only the last state of the closure is kept: for "ab" after 'a' the closure is 2, 3,
    // and state 3 carries the edge labelled 'b'.
    m_nFailIndex = count - 1;
    if (!closure.empty()) m_vecKeptStates.assign(1, closure.back());
    return 0;
}

// The symbols come out as edge labels, so an escaped '(' appears as CODE_LPAREN and a digit class
// as CODE_DIGIT, not as readable characters.
int CRegExp::GetNFANoMatchInfo(std::vector<wchar_t>& characters, std::vector<int>& states, int& index) {
    states = m_vecKeptStates;
    index = m_nFailIndex;
    characters.clear();
    for (int s : m_vecKeptStates) {
        if (s < 0 || s >= m_NFA.GetVertexCount()) continue;
        for (const CEdge& e : m_NFA.m_vecVertex[s].vecEdge) {
            // A state built by ThompsonConstruction has either one labelled edge or only empty
            // ones, so a first empty edge means there is nothing to collect here.
            if (e.wLabel == 0) break;
            if (std::find(characters.begin(), characters.end(), e.wLabel) == characters.end())
                characters.push_back(e.wLabel);
        }
    }
    return 1;
}

// The character is tried under its own label and then under each class it belongs to, so '7'
// follows both edges labelled '7' and edges labelled CODE_DIGIT. The two Han codes accept the same
// range.
int CRegExp::TransitNFA(std::vector<int> states, unsigned short c, std::vector<int>& next) {
    next.clear();
    std::vector<int> closure;
    m_NFA.Closure(states, closure);
    m_NFA.Move(closure, OperatorCode(c), next);
    if (IsDigit(c)) m_NFA.Move(closure, CODE_DIGIT, next);
    if (IsUpper(c)) m_NFA.Move(closure, CODE_UPPER, next);
    if (IsLower(c)) m_NFA.Move(closure, CODE_LOWER, next);
    if (IsHan(c)) {
        m_NFA.Move(closure, CODE_HAN_S, next);
        m_NFA.Move(closure, CODE_HAN_T, next);
    }
    return next.empty() ? 0 : 1;
}

// ---------------------------------------------------------------------------
// CRegExp: compilation

int CRegExp::ConvertRegExpToNFA(const wchar_t* pattern) {
    // Cleared before the first step that can fail, so a refused pattern leaves no vertices and
    // SubsetConstruction can recognise that case.
    m_NFA.m_vecVertex.clear();
    m_vecPostfix.clear();
    CStdStr<wchar_t> text(pattern);
    // The order matters. Escapes go first so that an escaped bracket or brace is already a code
    // when the next steps look for bare ones; sets go before counts so that "[AB]{2}" is
    // "(A|B){2}" by then and the whole group is repeated.
    if (text.Find(L'\\') >= 0) ConvertESC(text);
    if (text.Find(L'[') >= 0) ConvertChooseChar(text);
    if (text.Find(L'{') >= 0 && !ConvertMatchNum(text)) return 0;
    // ConvertMatchNum checks the length only when it expands a count, so patterns without braces
    // are held to the cap here.
    if (text.GetLength() > kMaxPatternLength) return 0;
    InsertCatNode(text);
    RegExpToPost(text);
    GetEdgeChar();
    if (!ThompsonConstruction()) {
        m_NFA.m_vecVertex.clear();
        return 0;
    }
    return 1;
}

// Replaces each known two-character escape by its single code. With an unknown escape, or a
// backslash at the very end, the backslash stays in the text as an ordinary character.
int CRegExp::ConvertESC(CStdStr<wchar_t>& pattern) {
    CStdStr<wchar_t> out;
    const size_t n = pattern.size();
    for (size_t i = 0; i < n; ++i) {
        if (pattern[i] == L'\\' && i + 1 < n) {
            const wchar_t code = EscapeCode(pattern[i + 1]);
            if (code != 0) {
                out += code;
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    pattern = out;
    return 1;
}

// Rewrites "[abc]" as "(a|b|c)". There are no ranges: the dash in "[a-c]" is one more alternative,
// giving "(a|-|c)". A set that is never closed gets no ')'.
int CRegExp::ConvertChooseChar(CStdStr<wchar_t>& pattern) {
    CStdStr<wchar_t> out;
    const size_t n = pattern.size();
    size_t i = 0;
    while (i < n) {
        if (pattern[i] != L'[') {
            out += pattern[i++];
            continue;
        }
        out += L'(';
        ++i;
        for (bool first = true; i < n && pattern[i] != L']'; ++i, first = false) {
            if (!first) out += L'|';
            out += pattern[i];
        }
        if (i < n) {
            out += L')';
            ++i;
        }
    }
    pattern = out;
    return 1;
}

// Expands counts into copies of the atom before the brace, working left to right so that an outer
// group copies inner counts already expanded. The original atom stays in place and counts as the
// first copy: "a{3}" becomes "aaa", "a{2,4}" becomes "aaa?a?" and "a{2,-}" becomes "aa+".
int CRegExp::ConvertMatchNum(CStdStr<wchar_t>& pattern) {
    size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] != L'{') {
            ++i;
            continue;
        }
        const size_t close = pattern.find(L'}', i + 1);
        if (close == CStdStr<wchar_t>::npos) break;

        // The atom: the character before the brace, or the group it closes.
        std::wstring atom;
        if (i > 0 && pattern[i - 1] != L')') {
            atom.assign(1, pattern[i - 1]);
        } else if (i > 0) {
            // Walks back from the ')' to its own '(', counting nested groups on the way. Without a
            // matching '(' the atom stays empty and the braces are removed with nothing put in
            // their place.
            int depth = 0;
            for (size_t k = i; k-- > 0;) {
                if (pattern[k] == L')') {
                    ++depth;
                } else if (pattern[k] == L'(' && --depth == 0) {
                    atom = pattern.substr(k, i - k);
                    break;
                }
            }
        }

        int64_t m = 0, n = 0;
        bool comma = false, unbounded = false;
        for (size_t k = i + 1; k < close; ++k) {
            const wchar_t c = pattern[k];
            if (!comma) {
                if (IsDigit(c)) m = AddDigit(m, c);
                else if (c == L',') comma = true;
            } else {
                if (IsDigit(c)) n = AddDigit(n, c);
                else if (c == L'-') { unbounded = true; break; }
            }
        }
        if (m > kMaxRepeat || n > kMaxRepeat) return 0;
        // A missing or zero upper count falls back to the lower one, so "{3,}" means exactly three
        // and an open end needs the '-'. An upper count below the lower one adds no optional
        // copies.
        if (!comma || n == 0) n = m;
        if (m == 0) m = 1;
        const int64_t optional = unbounded ? 0 : std::max<int64_t>(n - m, 0);

        // The new length is worked out before any text is built, so a huge count is refused
        // without allocating it. It needs 64 bits: an atom of 60000 characters with a count of
        // 65535 exceeds 32. For "a{2,4}" it is 6 - 5 + 3 + 2 = 6, the last 2 being the question
        // marks.
        const int64_t grown = static_cast<int64_t>(pattern.size()) - static_cast<int64_t>(close - i + 1) +
                              static_cast<int64_t>(atom.size()) * (m - 1 + optional) +
                              (atom.empty() ? 0 : (unbounded ? 1 : optional));
        if (grown > kMaxPatternLength) return 0;

        std::wstring insert;
        if (!atom.empty()) {
            for (int64_t k = 1; k < m; ++k) insert += atom;
            if (unbounded) {
                insert += L'+';
            } else {
                for (int64_t k = 0; k < optional; ++k) {
                    insert += atom;
                    insert += L'?';
                }
            }
        }
        pattern.replace(i, close - i + 1, insert);
        // Continues after the inserted text, so the copies are not scanned again.
        i += insert.size();
    }
    return 1;
}

// Makes joining explicit, because the postfix step needs an operator between any two operands:
// "ab*c" becomes "a@b*@c". None is put after '(' or '|', nor before ')', '|' or a repeat sign,
// where no new operand starts.
int CRegExp::InsertCatNode(CStdStr<wchar_t>& pattern) {
    CStdStr<wchar_t> out;
    const size_t n = pattern.size();
    for (size_t i = 0; i < n; ++i) {
        const wchar_t a = pattern[i];
        out += a;
        if (i + 1 == n) break;
        const wchar_t b = pattern[i + 1];
        if (a == L'(' || a == L'@' || a == L'|') continue;
        if (b == L')' || b == L'@' || b == L'|' || IsRepeatOp(b)) continue;
        out += L'@';
    }
    pattern = out;
    return 1;
}

// Operator-precedence conversion with a stack: "a@b*@c" becomes "ab*@c@". Parentheses only steer
// the stack and do not reach the output.
int CRegExp::RegExpToPost(const wchar_t* pattern) {
    m_vecPostfix.clear();
    std::vector<wchar_t> stack(1, L'#');  // the marker stays at the bottom
    for (const wchar_t* p = pattern; p && *p; ++p) {
        const wchar_t c = *p;
        if (c == L'(') {
            stack.push_back(c);
        } else if (c == L')') {
            // The size test protects the bottom marker when a ')' has no '('; such a ')' flushes
            // the pending operators and is dropped.
            while (stack.size() > 1 && stack.back() != L'(') {
                m_vecPostfix.push_back(stack.back());
                stack.pop_back();
            }
            if (stack.size() > 1) stack.pop_back();
        } else if (c == L'*' || c == L'@' || c == L'|') {
            // Popping on equal precedence groups joins and alternatives from the left. A '(' ranks
            // 0, so operators outside a group wait until it closes.
            while (stack.size() > 1 && Precedence(stack.back()) >= Precedence(c)) {
                m_vecPostfix.push_back(stack.back());
                stack.pop_back();
            }
            stack.push_back(c);
        } else {
            // Operands go straight out, and so do '+' and '?', which already stand right behind
            // their operand as postfix wants.
            m_vecPostfix.push_back(c);
        }
    }
    // An unclosed '(' stops this loop and holds back the operators below it. "x(a" yields "xa"
    // without its '@', and ThompsonConstruction then refuses the two fragments left over.
    while (stack.size() > 1 && (stack.back() == L'*' || stack.back() == L'@' || stack.back() == L'|')) {
        m_vecPostfix.push_back(stack.back());
        stack.pop_back();
    }
    return 1;
}

// Collects the distinct symbols in order of first use; a symbol's position is its column in the
// deterministic table. A '+' or '?' gets a column too, but no edge carries it, so its entries stay
// -1.
int CRegExp::GetEdgeChar() {
    for (wchar_t c : m_vecPostfix) {
        if (c == L'*' || c == L'@' || c == L'|') continue;
        if (std::find(m_vecAlphabet.begin(), m_vecAlphabet.end(), c) == m_vecAlphabet.end())
            m_vecAlphabet.push_back(c);
    }
    return 1;
}

// Evaluates the postfix with a stack of fragments, each a pair of entry and exit state. Vertex 0
// is reserved as the start and is linked to the finished fragment at the end. The exit of the top
// fragment is always the newest vertex, which MatchRegExpress and SubsetConstruction use to find
// the accepting state.
int CRegExp::ThompsonConstruction() {
    CAdjacentTable& g = m_NFA;
    g.m_vecVertex.clear();
    g.AddVertex();
    std::vector<std::pair<int, int>> fragments;
    for (wchar_t c : m_vecPostfix) {
        if (c == L'@') {
            if (fragments.size() < 2) return 0;
            // The right operand was pushed last, so it comes off first; swapping the two would
            // join them in reverse.
            const std::pair<int, int> f2 = fragments.back();
            fragments.pop_back();
            const std::pair<int, int> f1 = fragments.back();
            fragments.pop_back();
            g.AddEdge(f1.second, f2.first, 0);
            fragments.emplace_back(f1.first, f2.second);
        } else if (c == L'|') {
            if (fragments.size() < 2) return 0;
            const std::pair<int, int> f2 = fragments.back();
            fragments.pop_back();
            const std::pair<int, int> f1 = fragments.back();
            fragments.pop_back();
            const int r = g.GetVertexCount();
            g.AddVertex();
            g.AddVertex();
            g.AddEdge(r, f1.first, 0);
            g.AddEdge(r, f2.first, 0);
            g.AddEdge(f1.second, r + 1, 0);
            g.AddEdge(f2.second, r + 1, 0);
            fragments.emplace_back(r, r + 1);
        } else if (IsRepeatOp(c)) {
            if (fragments.empty()) return 0;
            const int s = fragments.back().first;
            const int e = fragments.back().second;
            fragments.pop_back();
            const int r = g.GetVertexCount();
            g.AddVertex();
            g.AddVertex();
            if (c != L'+') g.AddEdge(r, r + 1, 0);   // may be skipped
            if (c != L'?') g.AddEdge(e, s, 0);       // may repeat
            g.AddEdge(r, s, 0);
            g.AddEdge(e, r + 1, 0);
            fragments.emplace_back(r, r + 1);
        } else {
            const int r = g.GetVertexCount();
            g.AddVertex();
            g.AddVertex();
            g.AddEdge(r, r + 1, c);
            fragments.emplace_back(r, r + 1);
        }
    }
    if (fragments.empty()) return 0;
    g.AddEdge(0, fragments.back().first, 0);
    fragments.pop_back();
    // Exactly one fragment must have been left; more means that operands were never joined.
    return fragments.empty() ? 1 : 0;
}

int CRegExp::Precedence(wchar_t c) {
    if (IsRepeatOp(c)) return 3;
    if (c == L'@') return 2;
    if (c == L'|') return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// CRegExp: deterministic path

int CRegExp::ConvertRegExpToDFA(const wchar_t* pattern) {
    // The tables of an earlier pattern are dropped on failure, so TransitDFA answers -1 instead of
    // running on stale rows.
    if (!ConvertRegExpToNFA(pattern)) {
        m_vecDFAStates.clear();
        m_vecDFATrans.clear();
        m_vecDFAAccept.clear();
        return 0;
    }
    if (!SubsetConstruction()) return 0;
    MinimizeDFAStates();
    return 1;
}

// Each deterministic state is the closure of a set of NFA states, and state 0 is the start. The
// list grows while the loop walks it, and the loop ends when no row produces a new set. Class
// codes are symbols like any other here; TransitDFA gives them their meaning.
int CRegExp::SubsetConstruction() {
    m_vecDFAStates.clear();
    m_vecDFATrans.clear();
    m_vecDFAAccept.clear();
    if (m_NFA.GetVertexCount() == 0) return 0;
    const int accepting = m_NFA.GetVertexCount() - 1;

    std::vector<int> start;
    m_NFA.Closure(std::vector<int>(1, 0), start);
    m_vecDFAStates.push_back(start);
    for (size_t d = 0; d < m_vecDFAStates.size(); ++d) {
        // A copy is needed, because the push_back below may move the list's storage while this
        // state is still in use.
        const std::vector<int> state = m_vecDFAStates[d];
        std::vector<int> row(m_vecAlphabet.size(), -1);
        for (size_t k = 0; k < m_vecAlphabet.size(); ++k) {
            std::vector<int> moved, target;
            m_NFA.Move(state, m_vecAlphabet[k], moved);
            if (moved.empty()) continue;
            m_NFA.Closure(moved, target);
            // Sets are compared as ordered lists, so the same states in another order become a
            // separate entry, which MinimizeDFAStates can merge when the rows agree.
            auto it = std::find(m_vecDFAStates.begin(), m_vecDFAStates.end(), target);
            if (it == m_vecDFAStates.end()) {
                if (m_vecDFAStates.size() >= static_cast<size_t>(kMaxDFAStates)) {
                    m_vecDFAStates.clear();
                    m_vecDFATrans.clear();
                    m_vecDFAAccept.clear();
                    return 0;
                }
                m_vecDFAStates.push_back(target);
                it = m_vecDFAStates.end() - 1;
            }
            row[k] = static_cast<int>(it - m_vecDFAStates.begin());
        }
        m_vecDFATrans.push_back(row);
        m_vecDFAAccept.push_back(Contains(state, accepting) ? 1 : 0);
    }
    return 1;
}

// Each pass that merges removes at least one state, so the loop ends. Two states that each loop
// only to themselves have different rows and stay apart, so the table need not be the smallest
// possible.
int CRegExp::MinimizeDFAStates() {
    // States with equal acceptance and equal rows merge into the first of
    // them; merging can make further rows equal, so repeat until none do.
    for (;;) {
        const size_t n = m_vecDFATrans.size();
        std::map<std::pair<int, std::vector<int>>, int> first;
        std::vector<int> keep(n);
        bool merged = false;
        for (size_t s = 0; s < n; ++s) {
            auto res = first.emplace(std::make_pair(m_vecDFAAccept[s], m_vecDFATrans[s]), static_cast<int>(s));
            keep[s] = res.first->second;
            if (!res.second) merged = true;
        }
        if (!merged) return 1;

        std::vector<int> number(n, -1);
        int next = 0;
        // The survivors are numbered without gaps. With states 1 and 2 of four equal, keep is 0,
        // 1, 1, 3 and number is 0, 1, -1, 2, so a target of 2 becomes 1 and a target of 3 becomes
        // 2. State 0 is the first of its group and remains the start.
        for (size_t s = 0; s < n; ++s)
            if (keep[s] == static_cast<int>(s)) number[s] = next++;
        std::vector<std::vector<int>> states, trans;
        std::vector<int> accept;
        for (size_t s = 0; s < n; ++s) {
            if (keep[s] != static_cast<int>(s)) continue;
            states.push_back(m_vecDFAStates[s]);
            accept.push_back(m_vecDFAAccept[s]);
            std::vector<int> row = m_vecDFATrans[s];
            for (int& t : row)
                if (t >= 0) t = number[keep[t]];
            trans.push_back(row);
        }
        m_vecDFAStates.swap(states);
        m_vecDFATrans.swap(trans);
        m_vecDFAAccept.swap(accept);
    }
}

// One step from state on c, starting from state 0. A dead end gives -1, and -1 passed back in
// gives -1 again, so a caller may check once at the end.
int CRegExp::TransitDFA(int state, unsigned short c) {
    if (state < 0 || static_cast<size_t>(state) >= m_vecDFATrans.size()) return -1;
    // Later compilations may have grown the alphabet past this table's rows.
    const size_t columns = std::min(m_vecAlphabet.size(), m_vecDFATrans[state].size());
    for (size_t k = 0; k < columns; ++k) {
        const wchar_t sym = m_vecAlphabet[k];
        bool fits;
        switch (sym) {
            case CODE_DIGIT: fits = IsDigit(c); break;
            case CODE_UPPER: fits = IsUpper(c); break;
            case CODE_LOWER: fits = IsLower(c); break;
            case CODE_HAN_S:
            case CODE_HAN_T: fits = IsHan(c); break;
            default: fits = sym == static_cast<wchar_t>(c); break;
        }
        // The first fitting column in alphabet order decides; later ones are not tried.
        if (fits) return m_vecDFATrans[state][k];
    }
    return -1;
}
