#pragma once
// Field patterns checked against recognised text: the pattern is compiled to
// a Thompson NFA and the best candidate of each character is fed through it.
// On a mismatch the failing position and the states reached before it are
// kept, so that the caller can ask which characters would have fitted there.
#include <cstdint>
#include <vector>

#include "stdstr/StdStr.h"
#include "util/Types.h"

// One move of the automaton; label 0 is an empty move.
struct CEdge {
    int32_t nTarget = -1;
    wchar_t wLabel = 0;
};

// One state: its outgoing moves.
struct CVertex {
    std::vector<CEdge> vecEdge;
};

// The automaton; a state is its index in the list.
class CAdjacentTable {
public:
    int AddVertex();
    // Adds nothing when any edge from -> to exists already.
    int AddEdge(int from, int to, wchar_t label);
    // Each input state followed by the states first reached from it by empty
    // moves, breadth first.
    int Closure(const std::vector<int>& states, std::vector<int>& result) const;
    // Appends (without clearing) the targets of the moves labelled label.
    int Move(const std::vector<int>& states, wchar_t label, std::vector<int>& result) const;
    // Label of the edge from -> to, 125 when there is none.
    wchar_t GetEdgeChar(int from, int to) const;

    int GetVertexCount() const { return static_cast<int>(m_vecVertex.size()); }

    std::vector<CVertex> m_vecVertex;
};

class CRegExp {
public:
    // Codes of the escaped characters and classes after escape conversion.
    enum {
        CODE_LPAREN = 1, CODE_RPAREN = 2, CODE_LBRACKET = 3, CODE_RBRACKET = 4,
        CODE_LBRACE = 5, CODE_RBRACE = 6, CODE_STAR = 7, CODE_PLUS = 8,
        CODE_QUESTION = 9, CODE_BAR = 10,
        CODE_DIGIT = 22, CODE_UPPER = 23, CODE_LOWER = 24, CODE_HAN_S = 25, CODE_HAN_T = 26
    };
    // Repeat counts above this, and patterns that would grow past
    // kMaxPatternLength characters, are refused.
    static constexpr int kMaxRepeat = 65535;
    static constexpr int kMaxPatternLength = 65536;

    CRegExp();
    virtual ~CRegExp() {}

    // 1 when the best candidates of characters[0..count) match pattern. An
    // empty pattern answers 0 and keeps the previous failure. Only mode 0 is
    // known. A pattern that does not compile answers 0 with failing index -1
    // and no kept states.
    int MatchRegExpress(const wchar_t* pattern, const OCR_RESULT* characters, int count, int mode);
    // Kept states, failing index, and the labels leaving the kept states.
    int GetNFANoMatchInfo(std::vector<wchar_t>& characters, std::vector<int>& states, int& index);
    // One step from states on character c; 1 when next is not empty.
    int TransitNFA(std::vector<int> states, unsigned short c, std::vector<int>& next);

    // Answers 0 when the pattern cannot be compiled.
    int ConvertRegExpToNFA(const wchar_t* pattern);
    int ConvertESC(CStdStr<wchar_t>& pattern);
    int ConvertChooseChar(CStdStr<wchar_t>& pattern);
    // Answers 0 when a count or the expanded pattern is over its cap.
    int ConvertMatchNum(CStdStr<wchar_t>& pattern);
    int InsertCatNode(CStdStr<wchar_t>& pattern);
    int RegExpToPost(const wchar_t* pattern);
    int GetEdgeChar();
    // Answers 0 when an operator lacks operands or fragments are left over.
    int ThompsonConstruction();
    int Precedence(wchar_t c);

    // Deterministic form of the same automaton.
    int ConvertRegExpToDFA(const wchar_t* pattern);
    int SubsetConstruction();
    int MinimizeDFAStates();
    int TransitDFA(int state, unsigned short c);

    // The subset construction gives up past this many deterministic states.
    static constexpr int kMaxDFAStates = 4096;

protected:
    std::vector<wchar_t> m_vecPostfix;
    std::vector<wchar_t> m_vecAlphabet;
    std::vector<std::vector<int>> m_vecDFAStates;
    std::vector<std::vector<int>> m_vecDFATrans;
    std::vector<int> m_vecDFAAccept;
    std::vector<int> m_vecKeptStates;
    int32_t m_nFailIndex;
    CAdjacentTable m_NFA;
};
