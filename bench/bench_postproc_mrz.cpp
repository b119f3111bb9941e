// MRZ line checks and date formatting against plain references on the same
// input, single-threaded: CMRZ::CheckPPMRZ2 over 10,000 generated passport
// lines (and CPostProcess::CheckMRZ2 on their text) against a plain 7-3-1
// check, and CDateProcess::ProcessDateInfo from YYYYMMDD to YYYY-MM-DD
// against strptime plus strftime.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchMedian.h"
#include "postproc/DateProcess.h"
#include "postproc/MRZ.h"
#include "postproc/PostProcess.h"

using namespace libPelvarodinex;

namespace {

// Character values of the 7-3-1 scheme: digits count as themselves, A to Z as 10 to 35, and
// anything else, such as the filler <, as 0.
int Value(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 0; }

// Weights 7, 3, 1 repeat over the text, and the sum modulo 10 is the check digit. "AB2134<<<"
// gives 70 + 33 + 2 + 7 + 9 + 4 = 125, so the digit is 5.
char Digit(const std::string& s) {
    static const int w[3] = {7, 3, 1};
    int sum = 0;
    for (size_t i = 0; i < s.size(); ++i) sum += Value(s[i]) * w[i % 3];
    return static_cast<char>('0' + sum % 10);
}

// 10,000 passport second lines; one in four has one wrong digit.
const std::vector<std::vector<OCR_RESULT>>& Lines() {
    static std::vector<std::vector<OCR_RESULT>> lines;
    if (!lines.empty()) return lines;
    // Fixed seed, so both sides and all runs see the same 10,000 lines.
    std::mt19937 rng(43);
    const char alnum[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int n = 0; n < 10000; ++n) {
        std::string number, birth, expiry, optional;
        for (int i = 0; i < 9; ++i) number += alnum[rng() % 36];
        // Six random digits and not a real date, so nothing that depends on a valid calendar day
        // may be expected of these lines.
        for (int i = 0; i < 6; ++i) birth += static_cast<char>('0' + rng() % 10);
        for (int i = 0; i < 6; ++i) expiry += static_cast<char>('0' + rng() % 10);
        // Nine random characters followed by five fillers, which gives the field its full length
        // of 14.
        for (int i = 0; i < 14; ++i) optional += i < 9 ? alnum[rng() % 36] : '<';
        const std::string a = number + Digit(number), b = birth + Digit(birth), c = expiry + Digit(expiry),
                          d = optional + Digit(optional);
        // The parts add up to 10 + 3 + 7 + 1 + 7 + 15 + 1 = 44 characters. The last digit covers
        // the four fields with their own check digits, but neither the three letters after the
        // number nor the sex mark.
        std::string line = a + "UTO" + b + "F" + c + d + Digit(a + b + c + d);
        if (n % 4 == 3) {
            // These are the positions of the four field check digits. Raising one by 1, with 9
            // going to 0, makes that field fail for certain.
            const size_t at = std::vector<size_t>{9, 19, 27, 42}[rng() % 4];
            line[at] = static_cast<char>('0' + (line[at] - '0' + 1) % 10);
        }
        std::vector<OCR_RESULT> chars(line.size());
        for (size_t i = 0; i < line.size(); ++i) {
            chars[i] = OCR_RESULT{};
            chars[i].wCode[0] = static_cast<uint16_t>(line[i]);
        }
        lines.push_back(chars);
    }
    return lines;
}

// The same answers for clean lines, without the repair and the read-back rule.
int PlainCheck(const std::vector<OCR_RESULT>& line) {
    // A shorter line is refused up front, because the positions below are fixed and reach index
    // 43.
    if (line.size() < 44) return 7;
    static const int w[3] = {7, 3, 1};
    // Both ends are included, and the weights start again at 7 with each field.
    auto sum = [&line](int first, int last) {
        int s = 0;
        for (int i = first; i <= last; ++i) s += Value(static_cast<char>(line[static_cast<size_t>(i)].wCode[0])) * w[(i - first) % 3];
        return s % 10;
    };
    auto at = [&line](int i) { return static_cast<int>(line[static_cast<size_t>(i)].wCode[0]); };
    if (at(9) != '0' + sum(0, 8)) return 1;
    if (at(19) != '0' + sum(13, 18)) return 2;
    if (at(27) != '0' + sum(21, 26)) return 3;
    // Compared by value and not by character, so a filler in this place counts as 0 and passes
    // when the field itself sums to 0.
    if (Value(static_cast<char>(at(42))) != sum(28, 41)) return 4;
    int composite = 0, k = 0;
    for (int i = 0; i <= 42; ++i) {
        // Skips the nationality and sex positions. The weights follow k, which counts only the
        // characters used: position 21 is the 18th of them, so k is 17 and its weight is 1, not
        // the 7 that its index would give.
        if ((i >= 10 && i <= 12) || i == 20) continue;
        composite += Value(static_cast<char>(at(i))) * w[k++ % 3];
    }
    return at(43) == '0' + composite % 10 ? 0 : 5;
}

void BM_CheckPPMRZ2_Ours(benchmark::State& state) {
    // A private copy, because CheckPPMRZ2 receives lines it may change. The shared ones have to
    // stay as generated for the plain check.
    std::vector<std::vector<OCR_RESULT>> lines = Lines();
    CMRZ mrz;
    for (auto _ : pxbench::Timed(state, "BM_CheckPPMRZ2_Ours")) {
        int total = 0;
        for (auto& line : lines) total += mrz.CheckPPMRZ2(line);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_CheckPPMRZ2_Ours)->Repetitions(5);

void BM_CheckPPMRZ2_Plain(benchmark::State& state) {
    const std::vector<std::vector<OCR_RESULT>>& lines = Lines();
    for (auto _ : pxbench::Timed(state, "BM_CheckPPMRZ2_Plain")) {
        int total = 0;
        for (const auto& line : lines) total += PlainCheck(line);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_CheckPPMRZ2_Plain)->Repetitions(5);

// The same lines as wide text, for the post-processor's text check.
const std::vector<std::wstring>& WideLines() {
    static std::vector<std::wstring> texts;
    if (texts.empty())
        for (const auto& line : Lines()) {
            std::wstring t;
            // One wide character per result, taken from the first candidate, so the text keeps the
            // 44 positions of the line.
            for (const OCR_RESULT& r : line) t += static_cast<wchar_t>(r.wCode[0]);
            texts.push_back(t);
        }
    return texts;
}

void BM_CheckMRZ2_Ours(benchmark::State& state) {
    const std::vector<std::wstring>& texts = WideLines();
    CPostProcess post;
    for (auto _ : pxbench::Timed(state, "BM_CheckMRZ2_Ours")) {
        int total = 0;
        for (const auto& t : texts) total += post.CheckMRZ2(t.c_str());
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_CheckMRZ2_Ours)->Repetitions(5);

const std::vector<std::string>& Dates() {
    static std::vector<std::string> dates;
    if (dates.empty()) {
        std::mt19937 rng(7);
        for (int i = 0; i < 1000; ++i) {
            char text[16];
            // Days stop at 28, so every date exists in every month. Years run from 1950 to 2019.
            std::snprintf(text, sizeof(text), "%04u%02u%02u", static_cast<unsigned>(1950 + rng() % 70),
                          static_cast<unsigned>(1 + rng() % 12), static_cast<unsigned>(1 + rng() % 28));
            dates.push_back(text);
        }
    }
    return dates;
}

void BM_DateFormat_Ours(benchmark::State& state) {
    // Converted ahead of the loop, so that only the formatting is timed.
    std::vector<CStdStr<wchar_t>> texts;
    for (const std::string& d : Dates()) texts.push_back(CStdStr<wchar_t>(std::wstring(d.begin(), d.end())));
    const CStdStr<wchar_t> in = L"YYYYMMDD", out = L"YYYY-MM-DD";
    CDateProcess dates;
    CStdStr<wchar_t> result;
    for (auto _ : pxbench::Timed(state, "BM_DateFormat_Ours")) {
        for (const auto& t : texts) {
            dates.ProcessDateInfo(in, t, out, result, 4);
            benchmark::DoNotOptimize(result.data());
        }
    }
}
BENCHMARK(BM_DateFormat_Ours)->Repetitions(5);

void BM_DateFormat_Libc(benchmark::State& state) {
    const std::vector<std::string>& texts = Dates();
    char result[32];
    for (auto _ : pxbench::Timed(state, "BM_DateFormat_Libc")) {
        for (const auto& t : texts) {
            // Cleared for each date, since strptime fills only the fields named in its format.
            struct tm tm = {};
            strptime(t.c_str(), "%Y%m%d", &tm);
            strftime(result, sizeof(result), "%Y-%m-%d", &tm);
            benchmark::DoNotOptimize(result);
        }
    }
}
BENCHMARK(BM_DateFormat_Libc)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter&) {
        // Both MRZ rows use the same plain reference. That is fair because CheckMRZ2 reads the
        // same 10,000 lines, only as text.
        pxbench::PrintMedianTable("ours / plain reference",
                                  {{"CheckPPMRZ2 / plain 7-3-1", "BM_CheckPPMRZ2_Ours", "BM_CheckPPMRZ2_Plain", false},
                                   {"CheckMRZ2 on text / plain 7-3-1", "BM_CheckMRZ2_Ours", "BM_CheckPPMRZ2_Plain", false},
                                   {"ProcessDateInfo / strptime+strftime", "BM_DateFormat_Ours", "BM_DateFormat_Libc", false}},
                                  36);
    });
}
