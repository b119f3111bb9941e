// Word-list ranking and name repair, single-threaded: one pass of
// CIssueAuthority::FindMaxMatchIssueAuthority for a 10-character text over
// a generated 3,000-entry list against the same 3,000 alignments through
// CTextMatch::MatchChars alone (target at most 1.5x); a plain
// longest-common-subsequence table on the same pairs and CheckName on a
// four-character name are reported only.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BenchMedian.h"
#include "PlainLcs.h"
#include "postproc/NameCH.h"
#include "postproc/WordListMatchers.h"
#include "util/Match.h"

using namespace libPelvarodinex;

namespace {

// Characters that occur more than once in the literal stay repeated in the pool and are drawn more
// often: 州 stands in it four times, so it is four times as likely as one listed once.
const std::vector<wchar_t>& Pool() {
    static const std::vector<wchar_t> pool = [] {
        const wchar_t* chars = L"北京上海广州深圳天津重庆南京杭州成都武汉西安长沙郑州沈阳大连青岛济南福州厦门"
                               L"东西南北中新城朝阳海淀河山江湖市县区旗分";
        return std::vector<wchar_t>(chars, chars + std::char_traits<wchar_t>::length(chars));
    }();
    return pool;
}

// Filled on the first call and shared afterwards. The fixed seed and the direct use of rng() with
// a remainder give the same entries in each run, so all three list benchmarks align identical
// pairs.
const WordList& List() {
    static WordList list;
    if (!list.empty()) return list;
    std::mt19937 rng(47);
    const std::vector<wchar_t>& pool = Pool();
    const std::vector<wchar_t> tail = {L'公', L'安', L'局'};
    for (int e = 0; e < 3000; ++e) {
        std::vector<wchar_t> entry;
        // Draws 2 to 9 characters; with the three of the tail an entry has 5 to 12. The shared
        // ending gives each entry something to match in the text.
        const int n = 2 + static_cast<int>(rng() % 8);
        for (int i = 0; i < n; ++i) entry.push_back(pool[rng() % pool.size()]);
        entry.insert(entry.end(), tail.begin(), tail.end());
        list.push_back(entry);
    }
    return list;
}

// Wraps the text as recognition results with one candidate each; r{} leaves the other fields zero.
// The loop count has to equal the length of the literal, which is ten.
std::vector<OCR_RESULT> Text() {
    const wchar_t* text = L"广州市天河区分公安局";
    std::vector<OCR_RESULT> chars;
    for (int i = 0; i < 10; ++i) {
        OCR_RESULT r{};
        r.wCode[0] = static_cast<uint16_t>(text[i]);
        chars.push_back(r);
    }
    return chars;
}

// The list and the text are ready before timing starts, and candidates is reused across passes.
void BM_FindMaxAuthority_Ours(benchmark::State& state) {
    const WordList& list = List();
    const std::vector<OCR_RESULT> chars = Text();
    CIssueAuthority authority;
    std::vector<int> candidates;
    for (auto _ : pxbench::Timed(state, "BM_FindMaxAuthority_Ours")) {
        benchmark::DoNotOptimize(authority.FindMaxMatchIssueAuthority(chars, list, candidates));
    }
}
BENCHMARK(BM_FindMaxAuthority_Ours)->Repetitions(5);

// Baseline for the ratio: the same text and entries through the alignment alone, without the
// ranking. The sum is handed to DoNotOptimize so the calls cannot be dropped as unused.
void BM_FindMaxAuthority_Primitive(benchmark::State& state) {
    const WordList& list = List();
    std::vector<wchar_t> text;
    for (const OCR_RESULT& c : Text()) text.push_back(static_cast<wchar_t>(c.wCode[0]));
    CTextMatch match;
    std::vector<CMatch> out;
    for (auto _ : pxbench::Timed(state, "BM_FindMaxAuthority_Primitive")) {
        int total = 0;
        for (const std::vector<wchar_t>& entry : list) total += match.MatchChars(text, 0, entry, out);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_FindMaxAuthority_Primitive)->Repetitions(5);

// Same pairs through the plain table; row is its work buffer, kept between calls to save
// allocations.
void BM_FindMaxAuthority_Lcs(benchmark::State& state) {
    const WordList& list = List();
    std::vector<wchar_t> text;
    for (const OCR_RESULT& c : Text()) text.push_back(static_cast<wchar_t>(c.wCode[0]));
    std::vector<int> row;
    for (auto _ : pxbench::Timed(state, "BM_FindMaxAuthority_Lcs")) {
        int total = 0;
        for (const std::vector<wchar_t>& entry : list) total += pxbench::Lcs(text, entry, row);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_FindMaxAuthority_Lcs)->Repetitions(5);

void BM_CheckName(benchmark::State& state) {
    COutPutResult field;
    CRecogUnit unit;
    const wchar_t* name = L"主明华国";
    for (int i = 0; i < 4; ++i) {
        OCR_RESULT r{};
        // Boxes are 30 wide at a step of 34, which leaves gaps of 4: 0 to 30, 34 to 64, 68 to 98
        // and 102 to 132.
        r.rc = {i * 34, 10, i * 34 + 30, 40};
        r.wCode[0] = static_cast<uint16_t>(name[i]);
        // Every character gets the same second candidate, scored 105 against 100, so the repair
        // has a choice at each place.
        r.wCode[1] = L'王';
        r.wScore[0] = 100;
        r.wScore[1] = 105;
        unit.recogInfo.vecResult.push_back(r);
        // One located box per result, in the same order, keeps the two lists in step.
        unit.recogInfo.locateInfo.vecLocateRect.push_back(r.rc);
    }
    field.vecRecogUnit.push_back(unit);
    CNameCH checker;
    for (auto _ : pxbench::Timed(state, "BM_CheckName")) {
        // CheckName may change the field it is given, so each pass works on a copy; the copying is
        // inside the measured time.
        COutPutResult work = field;
        benchmark::DoNotOptimize(checker.CheckName(work, true));
    }
}
BENCHMARK(BM_CheckName)->Repetitions(5);

}  // namespace

// The ratios come from the medians of the five repetitions, so one disturbed run does not move
// them. The time for CheckName is printed alone because it has no reference.
int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter&) {
        pxbench::PrintMedianTable(
            "ours / reference",
            {{"FindMaxMatchIssueAuthority / MatchChars (target <= 1.5)", "BM_FindMaxAuthority_Ours",
              "BM_FindMaxAuthority_Primitive", false},
             {"FindMaxMatchIssueAuthority / plain LCS (reported)", "BM_FindMaxAuthority_Ours",
              "BM_FindMaxAuthority_Lcs", false}},
            56);
        std::printf("  CheckName, four characters: %.4f ms\n",
                    pxbench::MedianTimes::Get().Median("BM_CheckName"));
    });
}
