#pragma once
// Scores recognised text lines against line patterns: each line slides over
// its pattern and every character is credited by the rank of its first
// candidate that fits; a pattern list is aligned with a line list by dynamic
// programming.
#include <cstdint>
#include <string>
#include <vector>

#include "util/Types.h"

class CRegexProcessor {
public:
    // One way an element accepts a character.
    struct RegexElem {
        int32_t nType = 0;               // 0 explicit set, 1 digit, 2 upper, 3 lower,
                                         // 4 simplified, 5 traditional Chinese, 6 any supported
        std::vector<wchar_t> vecCharset;  // the explicit set (type 0)
        int32_t bUsed = 0;
    };
    struct MatchResultElem {
        int32_t nIndex = -1;  // matched line, -1 when none
        double dScore = 0;
    };
    enum { ELEM_KINDS = 7 };

    // Repeat counts saturate here (never at 0), and a pattern stops growing
    // at kMaxElements elements or once its copies of explicit sets would hold
    // more than kMaxSetEntries characters.
    static constexpr int kMaxRepeat = 65535;
    static constexpr size_t kMaxElements = 65536;
    static constexpr size_t kMaxSetEntries = size_t(1) << 20;

    CRegexProcessor();
    virtual ~CRegexProcessor() {}

    void SetMatchingType(int type) { m_nMatchingType = type; }

    // Similarity of the pattern list to the line list, 0 to 1000 per
    // pattern. Line j has counts[j] characters at lines[j].
    double Match(const std::vector<std::wstring>& patterns, const std::vector<OCR_RESULT*>& lines,
                 const std::vector<int>& counts, int& matched, std::vector<MatchResultElem>& results);
    // Score of one line against one pattern, 0 to 1000.
    int MatchOcrResult(const wchar_t* pattern, int length, const OCR_RESULT* characters, int count);

    void PrepareMatch(const wchar_t* pattern, int length, const OCR_RESULT* characters, int count);
    int AnalyzePattern(std::vector<std::vector<RegexElem>>& elements);
    int MatchPattern(std::vector<std::vector<RegexElem>>& elements);

    int BuildElem();
    int BuildCharset();
    int BuildBackref();
    int BuildRepeat();

    int MatchElem(std::vector<RegexElem>& element, const OCR_RESULT& character);

    int IsDigital(unsigned short c);
    int IsUpperLetters(unsigned short c);
    int IsLowerLetters(unsigned short c);
    int IsSimplifiedChinese(unsigned short c);
    int IsTraditinalChinese(unsigned short c);
    int InSupportCharset(unsigned short c);
    int IsSpcifiedCharset(unsigned short c, const std::vector<wchar_t>& set);

private:
    bool AtEnd() const { return m_nCursor >= m_nPatternLen; }
    void Use(int kind) { m_vecElem[kind].bUsed = 1; m_nRepeat = 1; }
    int Accepts(const RegexElem& entry, unsigned short c);

    uint32_t m_nPatternLen = 0;
    uint32_t m_nCursor = 0;
    int32_t m_nCharCount = 0;
    int32_t m_nRepeat = 0;
    int32_t m_nMatchingType = 1;
    const wchar_t* m_pPattern = nullptr;
    const OCR_RESULT* m_pChars = nullptr;
    std::vector<RegexElem> m_vecElem;
};
