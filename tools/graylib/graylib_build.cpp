// graylib_build: writes a gray-recogniser data file (.lib) trained on glyphs
// rendered from fonts.
//
//   graylib_build --font FILE [--font FILE ...] (--chars TEXT | --mrz) --out FILE
//                 [--heights 12,96] [--blur 0.5,3] [--noise 10] [--weight -0.01,0.015]
//                 [--rotation 3] [--samples N] [--engine 513|514] [--m N]
//                 [--prototypes N] [--seed N]
//
// --chars takes UTF-8 text (characters of the Basic Multilingual Plane);
// --mrz stands for 0-9, A-Z and '<'. Each sample draws its cap height in
// pixels (--heights), Gaussian blur deviation in pixels (--blur), noise
// deviation (--noise, from 0), growth of each stroke side as a share of the
// cap height (--weight; negative thins) and rotation in degrees either way
// (--rotation) from the given ranges; --samples is the count per character
// and font. The file format is described in GrayLibFile.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "GrayLibBuilder.h"

namespace {

std::vector<uint16_t> DecodeUtf8(const std::string& s) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0;
        int extra = 0;
        if (c < 0x80) cp = c;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, extra = 2;
        else return {};
        if (extra > 0 && i + extra >= s.size()) return {};
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return {};
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += 1 + extra;
        out.push_back(static_cast<uint16_t>(cp));
    }
    return out;
}

// "LO,HI" into lo and hi; false unless both parse and lo <= hi.
bool ParseRange(const char* text, double* lo, double* hi) {
    char* end = nullptr;
    const double a = std::strtod(text, &end);
    if (end == text || *end != ',') return false;
    const char* second = end + 1;
    const double b = std::strtod(second, &end);
    if (end == second || *end != '\0' || !(a <= b)) return false;
    *lo = a, *hi = b;
    return true;
}

bool ParseNumber(const char* text, double* v) {
    char* end = nullptr;
    *v = std::strtod(text, &end);
    return end != text && *end == '\0';
}

int Usage() {
    std::fprintf(stderr,
                 "usage: graylib_build --font FILE [--font FILE ...] (--chars TEXT | --mrz) --out FILE\n"
                 "                     [--heights 12,96] [--blur 0.5,3] [--noise 10] [--weight -0.01,0.015]\n"
                 "                     [--rotation 3] [--samples N] [--engine 513|514] [--m N]\n"
                 "                     [--prototypes N] [--seed N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    graylib::FontTrainingSpec spec;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        graylib::DistortionRanges& r = spec.ranges;
        if (arg == "--mrz") {
            const std::vector<uint16_t> mrz = graylib::MrzChars();
            spec.chars.insert(spec.chars.end(), mrz.begin(), mrz.end());
        } else if (!hasValue) {
            return Usage();
        } else if (arg == "--font") {
            spec.fonts.push_back(argv[++i]);
        } else if (arg == "--chars") {
            const std::vector<uint16_t> chars = DecodeUtf8(argv[++i]);
            if (chars.empty()) return Usage();
            spec.chars.insert(spec.chars.end(), chars.begin(), chars.end());
        } else if (arg == "--out") {
            out = argv[++i];
        } else if (arg == "--heights") {
            if (!ParseRange(argv[++i], &r.minHeight, &r.maxHeight) || r.minHeight < 4 || r.maxHeight > 250) return Usage();
        } else if (arg == "--blur") {
            if (!ParseRange(argv[++i], &r.minBlur, &r.maxBlur) || r.minBlur < 0 || r.maxBlur > 20) return Usage();
        } else if (arg == "--noise") {
            if (!ParseNumber(argv[++i], &r.maxNoise) || r.maxNoise < 0) return Usage();
        } else if (arg == "--weight") {
            if (!ParseRange(argv[++i], &r.minWeight, &r.maxWeight) || r.minWeight < -0.2 || r.maxWeight > 0.2)
                return Usage();
        } else if (arg == "--rotation") {
            if (!ParseNumber(argv[++i], &r.maxRotation) || r.maxRotation < 0 || r.maxRotation > 45) return Usage();
        } else if (arg == "--samples") {
            spec.samplesPerChar = std::atoi(argv[++i]);
            if (spec.samplesPerChar <= 0) return Usage();
        } else if (arg == "--engine") {
            spec.train.engineType = std::atoi(argv[++i]);
        } else if (arg == "--m") {
            spec.train.m = std::atoi(argv[++i]);
        } else if (arg == "--prototypes") {
            spec.train.prototypesPerClass = std::atoi(argv[++i]);
        } else if (arg == "--seed") {
            spec.seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            return Usage();
        }
    }
    if (spec.fonts.empty() || spec.chars.empty() || out.empty()) return Usage();
    try {
        std::string report;
        const graylib::LibModel model = graylib::BuildFromFonts(spec, &report);
        const std::vector<uint8_t> bytes = graylib::WriteLib(model);
        FILE* f = std::fopen(out.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", out.c_str());
            return 1;
        }
        std::printf("%s: %zu bytes; %s\n", out.c_str(), bytes.size(), report.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "graylib_build: %s\n", e.what());
        return 1;
    }
    return 0;
}
