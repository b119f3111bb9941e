// Reading benchmark: generated passport pages and identity cards in every
// condition, read by our library (the sample kernel through the exported
// card interface) and by Tesseract (zone alphabet only) on the whole page
// and on the zone's true rectangle. Prints character accuracy, exact-line
// and exact-document rates and time per page, per condition and overall.
//   bench_reading [--pages N] [--ours] [--detail]
//     --pages N   N pages of each kind per condition (30)
//     --ours      our library only (no Tesseract)
//     --detail    where our reading loses characters: each wrong line, the
//                 count of lines missing, of the wrong length and of the right
//                 length with wrong characters, and the confusion table
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "TessCApi.h"
#include "engine/CardRecog.h"
#include "sampledocs/ReadDocument.h"
#include "sampledocs/SampleDocs.h"

namespace {

using pxsample::Condition;
using pxsample::DocKind;

// The truth stays in memory while the page itself lies on disk, so both readers start from the
// same file.
struct Sample {
    pxsample::Truth truth;
    std::string path;
};

// Figures of one reader over a set of pages.
struct Tally {
    // chars counts the characters of the truth, not of the reading. As errors are capped per line,
    // chars - errors cannot fall below zero.
    long chars = 0, errors = 0, lines = 0, exactLines = 0, docs = 0, exactDocs = 0;
    std::vector<double> ms;
    void Add(const std::vector<std::string>& truth, const std::vector<std::string>& read, double millis);
};

// Levenshtein distance with one row instead of a full table. For "AB" against "AC" the row goes 0
// 1 2, then 1 0 1, then 2 1 1, and the last cell gives 1. An empty string costs the length of the
// other.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old value is saved before it is overwritten, since it is the diagonal neighbour
            // of the next column.
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// Lines are paired by position. A line that was not read counts as empty, so all its characters
// are errors, and lines beyond the truth are ignored. A page is exact when each of its lines is.
void Tally::Add(const std::vector<std::string>& truth, const std::vector<std::string>& read, double millis) {
    bool all = true;
    for (size_t i = 0; i < truth.size(); ++i) {
        const std::string got = i < read.size() ? read[i] : std::string();
        // A line counts at most its own length in errors.
        errors += static_cast<long>(std::min(EditDistance(truth[i], got), truth[i].size()));
        chars += static_cast<long>(truth[i].size());
        ++lines;
        if (got == truth[i]) ++exactLines;
        else all = false;
    }
    ++docs;
    if (all) ++exactDocs;
    ms.push_back(millis);
}

// Takes the values by copy because sorting would reorder the caller's. An even count averages the
// middle two: 10, 20, 30, 40 gives 25. No values give 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The zone lines among recognised text lines: spaces dropped, the lines of
// at least half a zone line's length, the last `count` of them (the zone
// is at the foot of the page).
std::vector<std::string> ZoneLinesOf(const std::vector<std::string>& textLines, size_t count, size_t length) {
    std::vector<std::string> found;
    for (const std::string& line : textLines) {
        std::string s;
        for (char c : line)
            if (c != ' ' && c != '\t' && c != '\r') s += c;
        // For a zone line of 44 characters this keeps lines of 22 or more, so a damaged line still
        // counts as read while short text is dropped.
        if (s.size() * 2 >= length) found.push_back(s);
    }
    // Drops the surplus from the front, which keeps the lowest lines in their order.
    if (found.size() > count) found.erase(found.begin(), found.end() - static_cast<long>(count));
    return found;
}

// Accepts a null text and returns no lines for it. Blank lines are kept as empty strings, and a
// last line without a line break is kept too.
std::vector<std::string> SplitLines(const char* text) {
    std::vector<std::string> lines;
    std::string cur;
    for (const char* p = text; p && *p; ++p) {
        if (*p == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

#if PX_HAVE_READ_DOCUMENT
bool ZoneChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '<'; }

// Our reading's zone lines: the fields named as zone lines, in order; else
// the fields whose text is all zone characters. One field holding all the
// lines joined is cut at the lines' lengths.
std::vector<std::string> OurZoneLines(const pxsample::ReadResult& r, const std::vector<std::string>& truth) {
    std::vector<std::string> named, plain;
    for (const auto& f : r.fields) {
        std::string upper;
        // Raises ASCII letters only, so "Mrz" and "mrz" in a field name are both found.
        for (char c : f.name) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (upper.find("MRZ") != std::string::npos) named.push_back(f.text);
        // Collected for every field, but used only if no name contained MRZ, so the names take
        // precedence over the look of the text.
        if (!f.text.empty() && std::all_of(f.text.begin(), f.text.end(), ZoneChar)) plain.push_back(f.text);
    }
    std::vector<std::string> lines = named.empty() ? ZoneLinesOf(plain, truth.size(), truth[0].size()) : named;
    size_t total = 0;
    for (const std::string& t : truth) total += t.size();
    // Cuts only if the joined length is exactly the sum, for example 88 into 44 and 44. With a
    // character lost or added the cut would fall in a wrong place, so such a line stays whole. The
    // truth supplies lengths here, never characters.
    if (lines.size() == 1 && lines[0].size() == total && truth.size() > 1) {
        std::vector<std::string> cut;
        size_t at = 0;
        for (const std::string& t : truth) {
            cut.push_back(lines[0].substr(at, t.size()));
            at += t.size();
        }
        return cut;
    }
    return lines;
}

// Asks for read permission, so a file that exists but cannot be read also counts as absent.
bool FileExists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }
#endif

// Returns one byte per pixel with rows packed at a stride of the width. False means an empty or
// unreadable file, or a header that was not accepted; the outputs are then untouched.
bool DecodeGray(const std::string& path, std::vector<unsigned char>* gray, int* w, int* h) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return false;
    jpeg_decompress_struct cinfo = {};
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    // libjpeg reads from this buffer without copying it, so bytes has to live until decoding ends.
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Reading the header sets the default output format, so gray has to be chosen after it and
    // before decompression starts.
    cinfo.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&cinfo);
    *w = static_cast<int>(cinfo.output_width);
    *h = static_cast<int>(cinfo.output_height);
    // Sized once decompression has started, since the output dimensions are settled then.
    gray->assign(static_cast<size_t>(*w) * static_cast<size_t>(*h), 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Points straight into the result, so each scanline is decoded in place. output_scanline
        // moves on with every line read, which ends the loop.
        JSAMPROW row = &(*gray)[static_cast<size_t>(cinfo.output_scanline) * static_cast<size_t>(*w)];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Uses the steady clock, so a change of the system time cannot distort a measurement.
double MillisSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Tesseract on the decoded page (whole, or the zone's rectangle grown by a
// few pixels of margin, which its line finder needs).
std::vector<std::string> TessRead(TessBaseAPI* api, const Sample& s, bool zoneOnly, double* millis) {
    // Decoding the file is inside the time, as it is for our reader, which also starts from the
    // path.
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<unsigned char> gray;
    int w = 0, h = 0;
    std::vector<std::string> lines;
    if (DecodeGray(s.path, &gray, &w, &h)) {
        const pxsample::Truth& t = s.truth;
        const int margin = 8;
        // The margin is cut off at the page edge: a zone starting at 5 would begin at -3 and is
        // moved to 0. Otherwise the pointer below would leave the image.
        const int l = zoneOnly ? std::max(0, t.zoneLeft - margin) : 0;
        const int top = zoneOnly ? std::max(0, t.zoneTop - margin) : 0;
        const int r = zoneOnly ? std::min(w, t.zoneRight + margin) : w;
        const int b = zoneOnly ? std::min(h, t.zoneBottom + margin) : h;
        // Mode 6 takes the cut-out as one uniform block of text; mode 3 lets Tesseract find the
        // layout of the whole page.
        TessBaseAPISetPageSegMode(api, zoneOnly ? 6 : 3);
        // Passes the address of the rectangle's first pixel with the full page width as stride, so
        // the zone is read without copying it out.
        TessBaseAPISetImage(api, &gray[static_cast<size_t>(top) * static_cast<size_t>(w) + static_cast<size_t>(l)],
                            r - l, b - top, 1, w);
        // Has to follow SetImage, because the resolution belongs to the image that is set.
        TessBaseAPISetSourceResolution(api, 300);
        char* text = TessBaseAPIGetUTF8Text(api);
        lines = ZoneLinesOf(SplitLines(text), t.mrzLines.size(), t.mrzLines[0].size());
        // The text was allocated by Tesseract and goes back through its own function; the lines
        // were copied out before.
        TessDeleteText(text);
        // Drops the page and its results but keeps the language data, so the next page needs no
        // new start.
        TessBaseAPIClear(api);
    }
    *millis = MillisSince(t0);
    return lines;
}

// Where our misread lines went wrong, and which characters were taken for
// which (only on lines of the right length, where places line up).
struct Detail {
    // Each misread line falls in exactly one of these three counts.
    long missing = 0, wrongLength = 0, wrongChars = 0;
    std::map<int, long> noDocument;  // by the reading's answer
    // Keyed by the true character first, then the one read in its place.
    std::map<std::pair<char, char>, long> confusions;
    // A page without a document is counted by its answer and, as nothing was read from it, its
    // lines are counted as missing as well.
    void Add(const Sample& s, int code, const std::vector<std::string>& read) {
        if (code <= 0) {
            ++noDocument[code];
            std::printf("  %s: answer %d\n", s.path.c_str(), code);
        }
        for (size_t i = 0; i < s.truth.mrzLines.size(); ++i) {
            const std::string& want = s.truth.mrzLines[i];
            const std::string got = i < read.size() ? read[i] : std::string();
            if (got == want) continue;
            // Emptiness is tested first, because an empty line would otherwise count as one of
            // wrong length.
            if (got.empty()) ++missing;
            else if (got.size() != want.size()) ++wrongLength;
            else ++wrongChars;
            std::printf("  %s line %zu\n    want %s\n    got  %s\n", s.path.c_str(), i, want.c_str(), got.c_str());
            if (got.size() == want.size())
                for (size_t k = 0; k < want.size(); ++k)
                    if (got[k] != want[k]) ++confusions[{want[k], got[k]}];
        }
    }
    void Print() const {
        std::printf("\nour misread lines: lines missing %ld, wrong length %ld, wrong characters %ld\n", missing,
                    wrongLength, wrongChars);
        for (const auto& n : noDocument) std::printf("pages without a document, answer %d: %ld\n", n.first, n.second);
        std::printf("confusions (truth -> read: count), most first:\n");
        std::vector<std::pair<long, std::pair<char, char>>> sorted;
        for (const auto& c : confusions) sorted.push_back({c.second, c.first});
        // Sorting backwards on pairs that begin with the count puts the most frequent first; equal
        // counts follow the characters in descending order.
        std::sort(sorted.rbegin(), sorted.rend());
        for (const auto& c : sorted) std::printf("  %c -> %c: %ld\n", c.second.first, c.second.second, c.first);
    }
};

// Padded to six places so that the columns line up, as in " 98.50" and "100.00". A zero
// denominator gives 0.00.
std::string Pct(long num, long den) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%6.2f", den ? 100.0 * static_cast<double>(num) / static_cast<double>(den) : 0.0);
    return buf;
}

void PrintRow(const char* label, const Tally& t) {
    std::printf("  %-18s %4ld  chars %s%%  lines %s%%  docs %s%%  %8.1f ms/page (median)\n", label, t.docs,
                Pct(t.chars - t.errors, t.chars).c_str(), Pct(t.exactLines, t.lines).c_str(),
                Pct(t.exactDocs, t.docs).c_str(), Median(t.ms));
}

}  // namespace

// Draws all pages first, then lets each reader work through the same list, and prints the tables
// at the end. Arguments are checked before the restart below, so a wrong one ends the program at
// once.
int main(int argc, char** argv) {
    int perCondition = 30;
    bool oursOnly = false, detail = false;
    const char* usage = "usage: bench_reading [--pages N] [--ours] [--detail]\n";
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
            const long v = std::strtol(argv[++i], &end, 10);
            // A trailing letter, as in "12x", leaves *end non-zero. An empty argument converts to
            // 0 and fails the lower bound.
            if (*end != '\0' || v < 1 || v > 10000) {
                std::fprintf(stderr, "%s", usage);
                return 2;
            }
            perCondition = static_cast<int>(v);
        } else if (std::strcmp(argv[i], "--ours") == 0) {
            oursOnly = true;
        } else if (std::strcmp(argv[i], "--detail") == 0) {
            detail = true;
        } else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    // Every reader on one core. OpenMP reads its limit when Tesseract's
    // library loads, before main: set it and start again.
    const char* limit = getenv("OMP_THREAD_LIMIT");
    // The restarted program finds the variable set to 1 and goes on, so this happens at most once.
    // execv returns only when it fails.
    if (!limit || std::strcmp(limit, "1") != 0) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }

    char folder[] = "/tmp/px_bench_reading_XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::vector<Sample> samples;
    for (DocKind kind : {DocKind::Passport, DocKind::IdCard}) {
        for (int c = 0; c < pxsample::kConditionCount; ++c) {
            const Condition cond = static_cast<Condition>(c);
            for (int i = 0; i < perCondition; ++i) {
                // Seeds are fixed, so each run draws the same pages: condition 2, page 5 has seed
                // 102005. From 1000 pages on, seeds recur in the next condition, but the file name
                // also carries the condition.
                const uint32_t seed = 100000u + static_cast<uint32_t>(c * 1000 + i);
                const pxsample::Photo photo = pxsample::MakePhoto(kind, pxsample::RandomIdentity(kind, seed), cond, seed);
                Sample s{photo.truth, std::string(folder) + "/" + pxsample::KindName(kind) + "-" +
                                          pxsample::ConditionName(cond) + "-" + std::to_string(seed)};
                // A width of 0 marks a page that could not be drawn. The run stops then, because a
                // missing page would shift the figures.
                if (photo.width == 0 || !pxsample::WriteSample(photo, s.path, pxsample::SampleJpegQuality(cond))) {
                    std::fprintf(stderr, "cannot draw or write %s\n", s.path.c_str());
                    return 1;
                }
                // WriteSample takes the path without an ending; from here on it names the image
                // itself.
                s.path += ".jpg";
                samples.push_back(s);
            }
        }
    }
    std::printf("%zu pages (%d of each kind per condition) in %s\n", samples.size(), perCondition, folder);

    // Figures by reader, then by row label.
    std::map<std::string, std::map<std::string, Tally>> figures;
    // Enters one reading in three rows: its condition, its kind and the total. The labels must
    // equal those in rows below, since a row that is not found there is left out without a
    // message.
    auto add = [&](const std::string& reader, const Sample& s, const std::vector<std::string>& read, double ms) {
        const std::string cond = pxsample::ConditionName(s.truth.condition);
        figures[reader][cond].Add(s.truth.mrzLines, read, ms);
        figures[reader][std::string("all ") + pxsample::KindName(s.truth.kind)].Add(s.truth.mrzLines, read, ms);
        figures[reader]["all"].Add(s.truth.mrzLines, read, ms);
    };

    const std::string kernel = PX_SAMPLE_KERNEL_DIR;
    bool ours = false;
    Detail misread;
#if PX_HAVE_READ_DOCUMENT
    if (FileExists(kernel + "/IDCARDS.xml")) {
        // The interface takes a pointer to non-const characters, so it gets a writable copy with
        // its own terminating zero.
        std::vector<char> dir(kernel.begin(), kernel.end());
        dir.push_back('\0');
        char user[] = "";
        const int started = InitIDCardANSI(user, 1, dir.data());
        if (started == 0) {
            ours = true;
            // As the command does: the first listed kind's automatic
            // processing (the sample kernel's page warp) runs before every
            // recognition.
            wchar_t card[256] = {}, region[256] = {};
            int firstKind = 0, regionCode = 0, sizeType = 0;
            bool autoClassify = false;
            GetCardInfo(0, card, region, &firstKind, &regionCode, &autoClassify, &sizeType);
            // Selects the first listed kind once, before the loop, so it applies to all pages;
            // nothing is set when no kind is listed.
            if (firstKind > 0) SetParameter(0, firstKind);
            for (const Sample& s : samples) {
                const auto t0 = std::chrono::steady_clock::now();
                const pxsample::ReadResult r = pxsample::ReadDocument(s.path);
                // The clock stops before the zone lines are picked out of the fields, so that
                // search is not charged to the reader.
                const double ms = MillisSince(t0);
                // A failed reading gives no lines and is scored as fully wrong, so the page still
                // counts in the rates.
                const std::vector<std::string> read =
                    r.code > 0 ? OurZoneLines(r, s.truth.mrzLines) : std::vector<std::string>();
                add("ours", s, read, ms);
                if (detail) misread.Add(s, r.code, read);
            }
            FreeIDCard();
        } else {
            std::printf("ours: start-up on %s answered %d\n", kernel.c_str(), started);
        }
    }
#endif
    if (!ours) std::printf("ours: no kernel (%s)\n", kernel.c_str());

    if (detail && ours) misread.Print();

    // With --ours no Tesseract object is made, and the null pointer skips its whole part.
    TessBaseAPI* api = oursOnly ? nullptr : TessBaseAPICreate();
    if (!api) {
        if (!oursOnly) std::printf("tesseract: cannot create\n");
    } else if (TessBaseAPIInit3(api, nullptr, "eng") == 0) {
        // Variables are set after initialisation. The whitelist holds the same characters as
        // ZoneChar, so no character outside the zone alphabet can be answered.
        TessBaseAPISetVariable(api, "tessedit_char_whitelist", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<");
        TessBaseAPISetVariable(api, "debug_file", "/dev/null");
        for (const Sample& s : samples) {
            double ms = 0;
            // Each page is read twice, first whole and then as the zone. Both calls decode the
            // file again, so each time stands for a complete reading.
            std::vector<std::string> read = TessRead(api, s, false, &ms);
            add("tesseract page", s, read, ms);
            read = TessRead(api, s, true, &ms);
            add("tesseract zone", s, read, ms);
        }
        TessBaseAPIEnd(api);
    } else {
        std::printf("tesseract: no English data\n");
    }
    // Also reached when the language data did not load, as the object exists then too.
    if (api) TessBaseAPIDelete(api);

    std::vector<std::string> rows;
    // Lists the conditions in the order of their values; the map alone would print them
    // alphabetically, mixed with the totals.
    for (int c = 0; c < pxsample::kConditionCount; ++c) rows.push_back(pxsample::ConditionName(static_cast<Condition>(c)));
    rows.insert(rows.end(), {"all passport", "all idcard", "all"});
    for (const auto& reader : figures) {
        std::printf("\n%s (zone lines: character accuracy, exact lines, exact documents, time)\n", reader.first.c_str());
        for (const std::string& row : rows) {
            const auto it = reader.second.find(row);
            if (it != reader.second.end()) PrintRow(row.c_str(), it->second);
        }
    }
    // The check prevents operator[] from adding an empty reader, whose median of 0 would be the
    // divisor. Page and zone figures are entered together, so testing one covers both.
    if (ours && figures.count("tesseract page")) {
        std::printf("\nratio of median time per page, ours / tesseract page: %.3f, ours / tesseract zone: %.3f\n",
                    Median(figures["ours"]["all"].ms) / Median(figures["tesseract page"]["all"].ms),
                    Median(figures["ours"]["all"].ms) / Median(figures["tesseract zone"]["all"].ms));
    }
    for (const Sample& s : samples) {
        std::remove(s.path.c_str());
        // Taking off the four characters of ".jpg" gives the base name for the second file. Both
        // have to go, because rmdir removes only an empty folder.
        std::remove((s.path.substr(0, s.path.size() - 4) + ".json").c_str());
    }
    rmdir(folder);
    return 0;
}
