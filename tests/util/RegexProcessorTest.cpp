#include "util/RegexProcessor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::vector<CRegexProcessor::RegexElem>> Elements;

// One character whose candidates are given best first.
OCR_RESULT Char(std::initializer_list<wchar_t> candidates) {
    OCR_RESULT r{};
    int k = 0;
    for (wchar_t c : candidates) r.wCode[k++] = static_cast<uint16_t>(c);
    return r;
}

// A line whose characters each have one candidate.
std::vector<OCR_RESULT> Line(const std::wstring& text) {
    std::vector<OCR_RESULT> line;
    for (wchar_t c : text) line.push_back(Char({c}));
    return line;
}

int Score(CRegexProcessor& rp, const std::wstring& pattern, const std::vector<OCR_RESULT>& line) {
    return rp.MatchOcrResult(pattern.c_str(), static_cast<int>(pattern.size()), line.data(),
                             static_cast<int>(line.size()));
}

Elements Parse(CRegexProcessor& rp, const std::wstring& pattern) {
    const OCR_RESULT dummy{};
    rp.PrepareMatch(pattern.c_str(), static_cast<int>(pattern.size()), &dummy, 1);
    Elements e;
    EXPECT_EQ(rp.AnalyzePattern(e), 1);
    return e;
}

}  // namespace

TEST(RegexProcessor, DigitRunScoresByCandidateRank) {
    CRegexProcessor rp;
    EXPECT_EQ(Score(rp, L"\\D{3}", Line(L"123")), 1000);
    const std::vector<OCR_RESULT> ranked = {Char({L'1'}), Char({L'Z', L'z', L'2'}), Char({L'3'})};
    EXPECT_EQ(Score(rp, L"\\D{3}", ranked), 866);  // total 260

    // A longer line costs through the length mean (type 1), not with type 0.
    EXPECT_EQ(Score(rp, L"\\D{3}", Line(L"1234")), 875);
    rp.SetMatchingType(0);
    EXPECT_EQ(Score(rp, L"\\D{3}", Line(L"1234")), 1000);
    EXPECT_EQ(Score(rp, L"\\D{3}", ranked), 866);
    EXPECT_EQ(Score(rp, L"{0}", Line(L"1")), 0);  // no element at all
}

TEST(RegexProcessor, CandidateRanksCreditOneHundredDownToTwenty) {
    CRegexProcessor rp;
    std::vector<CRegexProcessor::RegexElem> elem(CRegexProcessor::ELEM_KINDS);
    for (int i = 0; i < CRegexProcessor::ELEM_KINDS; ++i) elem[i].nType = i;
    elem[1].bUsed = 1;  // digits
    const int expected[] = {100, 80, 60, 40, 20, 0};
    for (int rank = 0; rank < 6; ++rank) {
        OCR_RESULT c{};
        for (int k = 0; k < 10; ++k) c.wCode[k] = L'x';
        c.wCode[rank] = L'7';
        EXPECT_EQ(rp.MatchElem(elem, c), expected[rank]) << "rank " << rank;
    }
    elem[1].bUsed = 0;  // nothing in use accepts nothing
    EXPECT_EQ(rp.MatchElem(elem, Char({L'7'})), 0);
}

TEST(RegexProcessor, ElementsAcceptTheirClasses) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* text;
        int score;
    };
    const Case cases[] = {
        {L".A", L"5A", 1000},
        {L".A", L"\u4E2DA", 1000},
        {L".A", L"zA", 1000},
        {L".A", L"-A", 500},
        {L"\\x", L"x", 1000},  // unknown escape: the character itself
        {L"\\U\\L", L"Qq", 1000},
        {L"\\U", L"q", 0},
        {L"\\S\\T", L"\u4E00\u9FA5", 1000},
        {L"\\S", L"\u9FA6", 0},
        {L"\\.", L"5", 0},      // an escaped '.' is the dot
        {L"\\.", L".", 1000},
        {L"\\*\\{\\}\\\\", L"*{}\\", 1000},
        {L"\\C", L"C", 1000},   // no capital class here
        {L"\\C", L"Q", 0},
        {L"[AB\\D]", L"7", 1000},
        {L"[AB\\D]", L"B", 1000},
        {L"[AB\\D]", L"C", 0},
        {L"[AB", L"B", 1000},   // unclosed set ends at the pattern's end
        {L"*+?]}", L"*+?]}", 1000},
        {L"A{0}B", L"B", 1000},  // one element for A or B
        {L"\\", L"\\", 0},
    };
    CRegexProcessor rp;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.pattern) + L" ~ " + c.text);
        EXPECT_EQ(Score(rp, c.pattern, Line(c.text)), c.score);
    }
}

TEST(RegexProcessor, RepeatCountsJoinDigitsAndSaturate) {
    CRegexProcessor rp;
    EXPECT_EQ(Parse(rp, L"A{1,3}").size(), 13u);  // every digit joins one number
    EXPECT_EQ(Parse(rp, L"A{3").size(), 3u);
    EXPECT_EQ(Parse(rp, L"A{0}B").size(), 1u);
    EXPECT_EQ(Parse(rp, L"A{}B{2}").size(), 2u);
    EXPECT_EQ(Parse(rp, L"A{000}").size(), 0u);

    // A bare '{' repeats an element that accepts nothing.
    const Elements empty = Parse(rp, L"{3}");
    ASSERT_EQ(empty.size(), 3u);
    for (const auto& entry : empty[0]) EXPECT_EQ(entry.bUsed, 0);
    EXPECT_EQ(Score(rp, L"{2}1", Line(L"551")), 333);

    // Counts past int saturate at the cap and never become 0.
    EXPECT_EQ(Parse(rp, L"A{99999999999999999999}").size(), size_t(CRegexProcessor::kMaxRepeat));
    EXPECT_EQ(Parse(rp, L"A{10000000000000000000000}").size(), size_t(CRegexProcessor::kMaxRepeat));
    // The element list stops growing at its cap.
    EXPECT_EQ(Parse(rp, L"A{65535}B{65535}C").size(), CRegexProcessor::kMaxElements);

    // Every copy holds its own set: a long set repeated many times is held
    // to the cap on stored set characters.
    const std::wstring set = L"[" + std::wstring(1000, L'A') + L"]";
    const Elements big = Parse(rp, set + L"{65535}" + set + L"{65535}");
    EXPECT_EQ(big.size(), CRegexProcessor::kMaxSetEntries / 1000);
    EXPECT_EQ(Parse(rp, L"[AB]{3}" + set + L"{2}C").size(), 6u);
}

TEST(RegexProcessor, SlidingReachesThreeElementsEitherWay) {
    CRegexProcessor rp;
    // Three leading pattern elements missing from the line: offset -3.
    EXPECT_EQ(Score(rp, L"XYZ12", Line(L"12QQQQ")), 366);
    // Four are out of reach.
    EXPECT_EQ(Score(rp, L"WXYZ12", Line(L"12QQQQQ")), 0);
    // A longer pattern covers its line wherever the line sits.
    EXPECT_EQ(Score(rp, L"XYZ123", Line(L"123")), 750);
    // Three leading extra characters in the line.
    EXPECT_EQ(Score(rp, L"123", Line(L"QQQ123")), 750);
}

TEST(RegexProcessor, RejectsMissingInput) {
    CRegexProcessor rp;
    const std::vector<OCR_RESULT> line = Line(L"1");
    EXPECT_EQ(rp.MatchOcrResult(nullptr, 2, line.data(), 1), 0);
    EXPECT_EQ(rp.MatchOcrResult(L"\\D", 2, nullptr, 1), 0);
    EXPECT_EQ(rp.MatchOcrResult(L"\\D", 0, line.data(), 1), 0);
    EXPECT_EQ(rp.MatchOcrResult(L"\\D", 2, line.data(), 0), 0);
    EXPECT_EQ(rp.MatchOcrResult(L"\\D", 2, line.data(), -5), 0);
    EXPECT_EQ(rp.MatchOcrResult(L"\\D", 2, line.data(), 1), 1000);
}

TEST(RegexProcessor, PatternListAlignsWithLineList) {
    std::vector<OCR_RESULT> digits = Line(L"123"), upper = Line(L"AB"), lower = Line(L"zz");
    auto run = [](const std::vector<std::wstring>& patterns, const std::vector<std::vector<OCR_RESULT>*>& lines,
                  int& matched, std::vector<CRegexProcessor::MatchResultElem>& results) {
        std::vector<OCR_RESULT*> ptrs;
        std::vector<int> counts;
        for (auto* l : lines) {
            ptrs.push_back(l->data());
            counts.push_back(static_cast<int>(l->size()));
        }
        CRegexProcessor rp;
        return rp.Match(patterns, ptrs, counts, matched, results);
    };
    typedef std::vector<std::pair<int, double>> Res;
    auto records = [](const std::vector<CRegexProcessor::MatchResultElem>& r) {
        Res out;
        for (const auto& e : r) out.emplace_back(e.nIndex, e.dScore);
        return out;
    };
    int matched = -1;
    std::vector<CRegexProcessor::MatchResultElem> results;

    EXPECT_DOUBLE_EQ(run({L"\\D{3}", L"\\U{2}"}, {&digits, &lower, &upper}, matched, results), 1000.0);
    EXPECT_EQ(matched, 2);
    EXPECT_EQ(records(results), (Res{{0, 1000.0}, {2, 1000.0}}));

    // A pattern left without a line keeps index -1.
    EXPECT_NEAR(run({L"\\D{3}", L"\\U{2}", L"\\L{2}"}, {&digits, &upper}, matched, results), 2000.0 / 3, 1e-9);
    EXPECT_EQ(matched, 2);
    EXPECT_EQ(records(results), (Res{{0, 1000.0}, {1, 1000.0}, {-1, 0.0}}));

    // Crossed order: only one pair can be kept.
    EXPECT_DOUBLE_EQ(run({L"\\D{3}", L"\\U{2}"}, {&upper, &digits}, matched, results), 500.0);
    EXPECT_EQ(matched, 1);
    EXPECT_EQ(records(results), (Res{{-1, 0.0}, {0, 1000.0}}));

    // No pattern or no line: nothing is touched.
    matched = 42;
    results.assign(1, CRegexProcessor::MatchResultElem());
    results[0].nIndex = 7;
    EXPECT_EQ(run({}, {&digits}, matched, results), 0.0);
    EXPECT_EQ(run({L"\\D"}, {}, matched, results), 0.0);
    EXPECT_EQ(matched, 42);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].nIndex, 7);

    // A count list shorter than the line list reads the missing lines as empty.
    CRegexProcessor rp;
    std::vector<OCR_RESULT*> ptrs = {digits.data(), upper.data()};
    EXPECT_DOUBLE_EQ(rp.Match({L"\\D{3}", L"\\U{2}"}, ptrs, {3}, matched, results), 500.0);
    EXPECT_EQ(matched, 1);
}

TEST(RegexProcessor, CharacterClassBounds) {
    CRegexProcessor rp;
    EXPECT_TRUE(rp.IsDigital(L'0') && rp.IsDigital(L'9'));
    EXPECT_FALSE(rp.IsDigital(L'/') || rp.IsDigital(L':'));
    EXPECT_TRUE(rp.IsUpperLetters(L'A') && rp.IsUpperLetters(L'Z'));
    EXPECT_FALSE(rp.IsUpperLetters(L'@') || rp.IsUpperLetters(L'['));
    EXPECT_TRUE(rp.IsLowerLetters(L'a') && rp.IsLowerLetters(L'z'));
    EXPECT_FALSE(rp.IsLowerLetters(L'`') || rp.IsLowerLetters(L'{'));
    for (unsigned short c : {0x4E00, 0x9FA5}) {
        EXPECT_TRUE(rp.IsSimplifiedChinese(c) && rp.IsTraditinalChinese(c) && rp.InSupportCharset(c));
    }
    for (unsigned short c : {0x4DFF, 0x9FA6}) {
        EXPECT_FALSE(rp.IsSimplifiedChinese(c) || rp.IsTraditinalChinese(c) || rp.InSupportCharset(c));
    }
    EXPECT_FALSE(rp.InSupportCharset(L'-'));
    EXPECT_TRUE(rp.IsSpcifiedCharset(L'B', {L'A', L'B'}));
    EXPECT_FALSE(rp.IsSpcifiedCharset(L'C', {L'A', L'B'}));
}
