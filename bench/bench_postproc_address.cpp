// The Chinese address check, single-threaded: CheckAddress on one field (no
// wide glyph, so no kernel call) against a generated 3,000-line province
// file, loading excluded, against the same (text, name) alignments through
// CTextMatch::MatchChars alone (target at most 1.5x); a plain
// longest-common-subsequence table on those pairs is reported beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchMedian.h"
#include "PlainLcs.h"
#include "postproc/address/AddressMatch.h"
#include "postproc/address/AddressTesting.h"
#include "util/Match.h"

using namespace libPelvarodinex;

namespace {

// One to three characters from the pool, followed by the mark of the division level. Names may
// repeat, as nothing here checks for duplicates.
std::wstring RandomName(std::mt19937& rng, wchar_t mark) {
    static const std::wstring pool = L"北京上海广州深圳天津重庆南京杭州成都武汉西安长沙郑州沈阳大连青岛济南福州厦门"
                                     L"东西南北中新城朝阳海淀河山江湖宁波温台金华嘉兴";
    std::wstring name;
    const int n = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < n; ++i) name += pool[rng() % pool.size()];
    return name + mark;
}

// 30 provinces x 10 cities x 9 counties: 3,030 lines, with the path of the
// field's address among them.
const std::string& ProvinceFile() {
    static std::string path;
    // A filled path means that both files have been written, so later calls return at once.
    if (!path.empty()) return path;
    // The fixed seed gives the same names in every run, which keeps timings comparable between
    // runs.
    std::mt19937 rng(48);
    std::vector<std::wstring> lines;
    for (int p = 0; p < 30; ++p) {
        // The line ending tells the level: a colon after a province, nothing after a city, a
        // backslash after a county. The three fixed names sit at p = 17, c = 3, t = 5, so they
        // form one connected path through the tree.
        lines.push_back((p == 17 ? std::wstring(L"广东省") : RandomName(rng, L'省')) + L":");
        for (int c = 0; c < 10; ++c) {
            lines.push_back(p == 17 && c == 3 ? std::wstring(L"深圳市") : RandomName(rng, L'市'));
            for (int t = 0; t < 9; ++t)
                lines.push_back((p == 17 && c == 3 && t == 5 ? std::wstring(L"南山区") : RandomName(rng, L'区')) + L"\\");
        }
    }
    // The UTF-16 little-endian byte order mark. The explicit length keeps the string at exactly
    // these two bytes.
    std::string bytes("\xFF\xFE", 2);
    for (const std::wstring& line : lines)
        for (wchar_t ch : line + L"\r\n") {
            // Low byte first: 省 (U+7701) is written as 01 77. Two bytes per character are enough
            // because all the text used here lies below U+10000.
            bytes.push_back(static_cast<char>(ch & 0xFF));
            bytes.push_back(static_cast<char>((ch >> 8) & 0xFF));
        }
    path = "/tmp/bench_postproc_address_ProvName.txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    // Stops the program on a failed or short write, since a cut-off file would quietly make the
    // check faster.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    // Holds nothing but the byte order mark, so the special-address file exists and loads but adds
    // no entries.
    const std::string special = "/tmp/bench_postproc_address_Special.txt";
    f = std::fopen(special.c_str(), "wb");
    if (!f || std::fwrite("\xFF\xFE", 1, 2, f) != 2) std::abort();
    std::fclose(f);
    return path;
}

// Widens byte by byte, which is correct for the plain ASCII paths passed in.
CStdStr<wchar_t> Wide(const std::string& s) { return CStdStr<wchar_t>(std::wstring(s.begin(), s.end())); }

COutPutResult Field() {
    // The city is spelled 深川市 while the file has 深圳市. One wrong character gives the check
    // something to correct, so an exact lookup alone does not settle this field.
    const wchar_t* text = L"广东省深川市南山区科技园";
    COutPutResult field;
    CRecogUnit unit;
    for (int i = 0; text[i]; ++i) {
        OCR_RESULT r{};
        // Boxes are 30 wide at a step of 34: the second character spans 34 to 64. Their even width
        // keeps any of them from counting as a wide glyph.
        r.rc = {i * 34, 10, i * 34 + 30, 40};
        r.wCode[0] = static_cast<uint16_t>(text[i]);
        r.wScore[0] = 100;
        r.wScore[1] = 400;
        unit.recogInfo.vecResult.push_back(r);
    }
    field.vecRecogUnit.push_back(unit);
    return field;
}

void Load() {
    // Cleared first, so that each load starts from empty tables and doesn't build on an earlier
    // one.
    ResetAddressTablesForTesting();
    // Either loader reports failure with a nonzero result, and the benchmark then stops instead of
    // timing a check without tables.
    if (CAddress::LoadProvinceFile(Wide(ProvinceFile())) ||
        CAddress::LoadSpecialAddressFile(Wide("/tmp/bench_postproc_address_Special.txt")))
        std::abort();
}

// The pairs the check aligns, from one logged run.
const AddressAlignmentLog& Pairs() {
    static AddressAlignmentLog log;
    // The logged run happens once. Later calls return the same pairs.
    if (!log.empty()) return log;
    Load();
    COutPutResult field = Field();
    // Logging is on for this one check only. Switching it off again keeps the timed runs from
    // growing the log and from paying for it.
    SetAddressAlignmentLog(&log);
    CAddress().CheckAddress(field, Wide(ProvinceFile()), L"");
    SetAddressAlignmentLog(nullptr);
    return log;
}

void BM_CheckAddress_Ours(benchmark::State& state) {
    // Called first so that the logged run is over before timing begins. Load then puts the tables
    // back to a freshly loaded state.
    Pairs();
    Load();
    COutPutResult work = Field();
    // The characters are kept aside because the check may rewrite them. Without restoring them,
    // later iterations would work on an already corrected address.
    const std::vector<OCR_RESULT> chars = work.vecRecogUnit[0].recogInfo.vecResult;
    const CStdStr<wchar_t> prov = Wide(ProvinceFile());
    CAddress address;
    for (auto _ : pxbench::Timed(state, "BM_CheckAddress_Ours")) {
        // The check leaves one unit: only its characters need resetting.
        work.vecRecogUnit[0].recogInfo.vecResult = chars;
        benchmark::DoNotOptimize(address.CheckAddress(work, prov, L""));
    }
}
BENCHMARK(BM_CheckAddress_Ours)->Repetitions(5);

void BM_CheckAddress_Primitive(benchmark::State& state) {
    const AddressAlignmentLog& pairs = Pairs();
    CTextMatch match;
    std::vector<CMatch> out;
    for (auto _ : pxbench::Timed(state, "BM_CheckAddress_Primitive")) {
        int total = 0;
        // The total is handed to DoNotOptimize, so the compiler can't drop the calls whose results
        // are otherwise unused.
        for (const auto& pair : pairs) total += match.MatchChars(pair.first, 0, pair.second, out);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_CheckAddress_Primitive)->Repetitions(5);

void BM_CheckAddress_Lcs(benchmark::State& state) {
    const AddressAlignmentLog& pairs = Pairs();
    // Shared by all pairs, so the table row does not have to be allocated for each one.
    std::vector<int> row;
    for (auto _ : pxbench::Timed(state, "BM_CheckAddress_Lcs")) {
        int total = 0;
        for (const auto& pair : pairs) total += pxbench::Lcs(pair.first, pair.second, row);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_CheckAddress_Lcs)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter&) {
        // The names in each row must equal the strings given to pxbench::Timed, as the medians are
        // stored under them.
        pxbench::PrintMedianTable(
            "ours / reference",
            {{"CheckAddress / MatchChars on its pairs (target <= 1.5)", "BM_CheckAddress_Ours",
              "BM_CheckAddress_Primitive", false},
             {"CheckAddress / plain LCS on its pairs (reported)", "BM_CheckAddress_Ours", "BM_CheckAddress_Lcs",
              false}},
            56);
        std::printf("  alignments per check: %zu\n", Pairs().size());
    });
}
