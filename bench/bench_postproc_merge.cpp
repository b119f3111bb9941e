// Merge-rule dictionaries, single-threaded: the vehicle-type choice over a
// generated 2,000-entry list against a loop of direct MatchTString calls on
// the same pairs (target at most 1.5), with a plain longest-common-
// subsequence table beside it (reported only), and the address check on a
// generated tree of 3,000 counties (reported only).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchMedian.h"
#include "postproc/merge/AdminDivision.h"
#include "postproc/merge/Vehicle.h"
#include "util/Commanfunc.h"
#include "util/Match.h"

using namespace libPelvarodinex;

namespace {

const wchar_t kPool[] = L"小型中大重轻微普通专用轿客货车挂牵引半厢式自卸罐仓栅栏平板低速三轮摩托越野";

std::wstring RandomText(std::mt19937& rng, int shortest, int longest) {
    // Both bounds are included: with 3 and 8 the remainder is taken by 6, giving lengths 3 to 8.
    const int n = shortest + static_cast<int>(rng() % static_cast<unsigned>(longest - shortest + 1));
    std::wstring s;
    // The array size includes the terminating zero, so one is subtracted to keep it from being
    // drawn.
    for (int i = 0; i < n; ++i) s += kPool[rng() % (sizeof(kPool) / sizeof(wchar_t) - 1)];
    return s;
}

struct VehicleData {
    std::vector<CStdStr<wchar_t>> entries;
    std::vector<CStdStr<wchar_t>> queries;
};

const VehicleData& Vehicles() {
    static VehicleData data;
    if (data.entries.empty()) {
        // Entries and texts come from one generator in this order, so changing the number of
        // entries also changes the eight texts.
        std::mt19937 rng(45);
        for (int i = 0; i < 2000; ++i) data.entries.push_back(RandomText(rng, 3, 8));
        for (int i = 0; i < 8; ++i) data.queries.push_back(RandomText(rng, 3, 8));
    }
    return data;
}

void BM_VehicleType_Ours(benchmark::State& state) {
    const VehicleData& data = Vehicles();
    // The generated entries are put straight into the class-wide list and the flag is set by hand,
    // so the choice runs on this list instead of one read from a file.
    CVehicle::m_vecRightType = data.entries;
    CVehicle::bLoadVehicleTypeFile = true;
    CVehicle vehicle;
    for (auto _ : pxbench::Timed(state, "BM_VehicleType_Ours")) {
        for (const auto& q : data.queries) {
            CStdStr<wchar_t> chosen = vehicle.GetMaxMatchVehicleType(q, 0);
            benchmark::DoNotOptimize(chosen.data());
        }
    }
    // Releases the class-wide data after the loop. Each repetition enters this function again and
    // assigns the list anew, so nothing is missing in the next one.
    vehicle.Free();
}
BENCHMARK(BM_VehicleType_Ours)->Repetitions(5);

void BM_VehicleType_MatchLoop(benchmark::State& state) {
    const VehicleData& data = Vehicles();
    CTextMatch match;
    for (auto _ : pxbench::Timed(state, "BM_VehicleType_MatchLoop")) {
        for (const auto& q : data.queries) {
            int best = 0;
            // One iteration makes 8 x 2,000 = 16,000 direct calls and keeps just the best score
            // per text. This is the bare matching work that GetMaxMatchVehicleType is measured
            // against.
            for (const auto& e : data.entries) best = std::max(best, match.MatchTString(q, e));
            benchmark::DoNotOptimize(best);
        }
    }
}
BENCHMARK(BM_VehicleType_MatchLoop)->Repetitions(5);

// Length of the longest common subsequence, computed with a single table row. For "ABC" and "AC"
// the row goes from 0 0 0 to 0 1 1, stays so after B, and ends as 0 1 2, so the result is 2. An
// empty text gives 0.
int PlainLcs(const std::wstring& a, const std::wstring& b, std::vector<int>& row) {
    // Resets a row left over from the previous pair. Entry 0 stands for an empty prefix and stays
    // 0, because the inner loop starts at 1.
    row.assign(b.size() + 1, 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = 0;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old value is saved before it is overwritten: for the next column it is the
            // diagonal neighbour from the previous row.
            const int up = row[j];
            row[j] = a[i - 1] == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = up;
        }
    }
    return row[b.size()];
}

void BM_VehicleType_Lcs(benchmark::State& state) {
    const VehicleData& data = Vehicles();
    std::vector<int> row;
    for (auto _ : pxbench::Timed(state, "BM_VehicleType_Lcs")) {
        for (const auto& q : data.queries) {
            int best = 0;
            for (const auto& e : data.entries) best = std::max(best, PlainLcs(q, e, row));
            benchmark::DoNotOptimize(best);
        }
    }
}
BENCHMARK(BM_VehicleType_Lcs)->Repetitions(5);

std::string Utf16Lines(const std::vector<std::wstring>& lines) {
    // The UTF-16 little-endian byte order mark, followed by lines that end in CR LF. Characters
    // are written low byte first, so 县 (U+53BF) becomes BF 53.
    std::string out("\xFF\xFE", 2);
    for (const std::wstring& line : lines) {
        for (wchar_t c : line + L"\r\n") {
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>((c >> 8) & 0xFF);
        }
    }
    return out;
}

// 10 provinces of 10 cities of 30 counties; names from the codes.
struct AddressData {
    // No trailing slash, so users add one. Empty means that the folder could not be created.
    std::string folder;
    // Runs parallel to addresses: the same index gives the number and the address of one county.
    std::vector<std::wstring> ids;
    std::vector<std::wstring> addresses;
};

const AddressData& Addresses() {
    static AddressData data;
    if (!data.folder.empty()) return data;
    char folder[] = "/tmp/px-bench-merge-XXXXXX";
    // Leaves the folder name empty, which main tests before it removes anything.
    if (!mkdtemp(folder)) return data;
    data.folder = folder;
    std::vector<std::wstring> names, codes;
    // Always two digits, for values 0 to 99: 7 becomes "07".
    auto two = [](int v) { return std::wstring{static_cast<wchar_t>(L'0' + v / 10), static_cast<wchar_t>(L'0' + v % 10)}; };
    // The two characters repeat with periods 500 and 300, so a whole name comes back after 1,500
    // values. Counties 0 and 1500 share a name but lie five provinces apart, and only the province
    // tells their addresses apart.
    auto name = [](int v, wchar_t mark) {
        return std::wstring{static_cast<wchar_t>(0x4E00 + v * 7 % 500), static_cast<wchar_t>(0x5000 + v % 300), mark};
    };
    std::mt19937 rng(30);
    for (int p = 0; p < 10; ++p) {
        // A leading colon marks a province, # a city, and a county has no mark. Names and codes
        // are pushed together at every level, so line n of one file describes line n of the other.
        names.push_back(L":" + name(p, L'省'));
        codes.push_back(L":" + two(11 + p));
        for (int c = 0; c < 10; ++c) {
            names.push_back(L"#" + name(p * 10 + c, L'市'));
            codes.push_back(L"#" + two(1 + c));
            for (int k = 0; k < 30; ++k) {
                // The running county number goes from 0 to 9 * 300 + 9 * 30 + 29 = 2999.
                names.push_back(name(p * 300 + c * 30 + k, L'县'));
                codes.push_back(two(1 + k));
                // Picks roughly one county in 30, so about 100 of the 3,000 become test cases. The
                // seed is fixed, so they are the same ones in each run.
                if (rng() % 30 == 0) {
                    // Six digits of division code and a constant tail of 12 characters make the 18
                    // of an ID number. For p = 0, c = 0, k = 4 the code is 110105.
                    data.ids.push_back(two(11 + p) + two(1 + c) + two(1 + k) + L"19800101123X");
                    // Built from the same three names as the division entries, so number and
                    // address agree apart from the added street.
                    data.addresses.push_back(name(p, L'省') + name(p * 10 + c, L'市') +
                                             name(p * 300 + c * 30 + k, L'县') + L"某路1号");
                }
            }
        }
    }
    // A bare colon ends both lists, again in step with each other.
    names.push_back(L":");
    codes.push_back(L":");
    for (const auto& file : {std::make_pair(std::string("/AdminDiv.txt"), &names),
                             std::make_pair(std::string("/AdminDivCode.txt"), &codes)}) {
        const std::string bytes = Utf16Lines(*file.second);
        FILE* f = std::fopen((data.folder + file.first).c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    return data;
}

void BM_AddressCheck(benchmark::State& state) {
    const AddressData& data = Addresses();
    IDCheckAddress checker;
    const CStdStr<wchar_t> dir = CCommanfuncIDCard::s2ws(data.folder + "/");
    checker.LoadAdminDivFiles(dir);
    // Without the files there is nothing to measure. The benchmark is skipped with a message
    // before its timed loop starts.
    if (!checker.IsLoaded()) {
        state.SkipWithError("no division files");
        return;
    }
    int rewritten = 0;
    for (auto _ : pxbench::Timed(state, "BM_AddressCheck")) {
        for (size_t i = 0; i < data.ids.size(); ++i) {
            // Both texts are passed by pointer and may be rewritten, so each check gets new
            // copies. Otherwise the second iteration would see the output of the first. The
            // copying is part of the measured time.
            CStdStr<wchar_t> id = data.ids[i];
            CStdStr<wchar_t> address = data.addresses[i];
            // Adds 1 for each check that returns 0. The comparison is evaluated before the
            // addition.
            rewritten += checker.IDCheckAddressProcess(&id, &address, dir) == 0;
        }
    }
    state.counters["checks"] = static_cast<double>(data.ids.size());
    benchmark::DoNotOptimize(rewritten);
}
BENCHMARK(BM_AddressCheck)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return pxbench::RunWithRatios(argc, argv, [](const pxbench::RatioReporter&) {
        const pxbench::MedianTimes& t = pxbench::MedianTimes::Get();
        const double ours = t.Median("BM_VehicleType_Ours");
        const double loop = t.Median("BM_VehicleType_MatchLoop");
        const double lcs = t.Median("BM_VehicleType_Lcs");
        std::printf("\nvehicle-type choice, medians over repetitions (2,000 entries x %zu texts)\n",
                    Vehicles().queries.size());
        // A benchmark left out by a filter has no usable median, so its line is not printed and
        // nothing is divided by zero.
        if (ours > 0 && loop > 0)
            std::printf("  GetMaxMatchVehicleType / MatchTString loop  %9.3f ms / %9.3f ms = %5.2f  target 1.5\n",
                        ours, loop, ours / loop);
        if (ours > 0 && lcs > 0)
            std::printf("  GetMaxMatchVehicleType / plain LCS table    %9.3f ms / %9.3f ms = %5.2f  (reported)\n", ours,
                        lcs, ours / lcs);
        const double check = t.Median("BM_AddressCheck");
        if (check > 0)
            std::printf("  IDCheckAddressProcess, 3,000 counties: %9.3f ms for %zu checks\n", check,
                        Addresses().ids.size());
        // Runs after the last benchmark, when the files are no longer read. Both files go first,
        // because rmdir removes only an empty folder.
        if (!Addresses().folder.empty()) {
            std::remove((Addresses().folder + "/AdminDiv.txt").c_str());
            std::remove((Addresses().folder + "/AdminDivCode.txt").c_str());
            rmdir(Addresses().folder.c_str());
        }
    });
}
