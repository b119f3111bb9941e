// pelvarodinex-sample: writes generated sample documents (NAME.jpg and
// NAME.json) into a folder.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sampledocs/SampleDocs.h"

namespace {

// Turns the command line into one kind, one condition, a starting seed, a count and a folder, then
// makes the samples one by one in seed order. The same seed feeds both the identity and the photo
// and ends the file name, so a single sample can be made again from its name. The first failure
// ends the run, and nothing here removes the samples already written.
const char kUsage[] =
    "usage: pelvarodinex-sample [--kind passport|idcard] [--condition scan|angle|blur|dim|glare|noise|hard] "
    "[--seed N] [--count N] OUTDIR\n";

// Status 2 marks bad arguments; a failed drawing or write gives 1.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// A whole decimal number from 0 to max.
bool ParseNumber(const char* text, unsigned long max, unsigned long* out) {
    // strtoull would skip leading blanks and take a sign, turning "-1" into a huge value, so the
    // first character must be a digit.
    if (!text || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    // errno catches overflow and *end catches trailing text such as "12x"; *out stays unchanged on
    // failure.
    if (errno != 0 || *end != '\0' || v > max) return false;
    *out = static_cast<unsigned long>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    pxsample::DocKind kind = pxsample::DocKind::Passport;
    pxsample::Condition condition = pxsample::Condition::Scan;
    unsigned long seed = 1, count = 1;
    std::string outDir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Null for the last argument, so a trailing "--seed" matches no branch and ends in
        // Usage().
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--kind" && value) {
            const std::string v = value;
            if (v == "passport") kind = pxsample::DocKind::Passport;
            else if (v == "idcard") kind = pxsample::DocKind::IdCard;
            else return Usage();
            ++i;
        } else if (a == "--condition" && value) {
            if (!pxsample::ParseCondition(value, &condition)) return Usage();
            ++i;
        } else if (a == "--seed" && value) {
            if (!ParseNumber(value, 0xFFFFFFFFul, &seed)) return Usage();
            ++i;
        } else if (a == "--count" && value) {
            if (!ParseNumber(value, 100000ul, &count) || count == 0) return Usage();
            ++i;
        } else if (!a.empty() && a[0] != '-' && outDir.empty()) {
            outDir = a;
        } else {
            return Usage();
        }
    }
    if (outDir.empty()) return Usage();
    if (seed + count - 1 > 0xFFFFFFFFul) return Usage();
    for (unsigned long n = 0; n < count; ++n) {
        const uint32_t s = static_cast<uint32_t>(seed + n);
        const pxsample::Identity id = pxsample::RandomIdentity(kind, s);
        const pxsample::Photo photo = pxsample::MakePhoto(kind, id, condition, s);
        const std::string name = outDir + "/" + pxsample::KindName(kind) + "-" +
                                 pxsample::ConditionName(condition) + "-" + std::to_string(s);
        if (photo.width == 0) {
            std::fprintf(stderr, "pelvarodinex-sample: cannot draw %s: a font is missing\n", name.c_str());
            return 1;
        }
        if (!pxsample::WriteSample(photo, name, pxsample::SampleJpegQuality(condition))) {
            std::fprintf(stderr, "pelvarodinex-sample: cannot write %s.jpg or .json\n", name.c_str());
            return 1;
        }
        // Reached only after WriteSample succeeds, so stdout lists finished samples while errors
        // go to stderr.
        std::printf("%s.jpg\n", name.c_str());
    }
    return 0;
}
