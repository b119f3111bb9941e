// graylib_build: writes a gray-recogniser data file (.lib) trained on glyphs
// rendered from fonts.
//
//   graylib_build --font FILE [--font FILE ...] (--chars TEXT | --mrz) --out FILE
//                 [--sizes 16,19,22] [--samples N] [--engine 513|514] [--m N]
//                 [--prototypes N] [--seed N]
//
// --chars takes UTF-8 text (characters of the Basic Multilingual Plane);
// --mrz stands for 0-9, A-Z and '<'. The file format is described in
// GrayLibFile.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sstream>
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

int Usage() {
    std::fprintf(stderr,
                 "usage: graylib_build --font FILE [--font FILE ...] (--chars TEXT | --mrz) --out FILE\n"
                 "                     [--sizes 16,19,22] [--samples N] [--engine 513|514] [--m N]\n"
                 "                     [--prototypes N] [--seed N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    graylib::BuildSpec spec;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--mrz") {
            for (char c = '0'; c <= '9'; ++c) spec.chars.push_back(static_cast<uint16_t>(c));
            for (char c = 'A'; c <= 'Z'; ++c) spec.chars.push_back(static_cast<uint16_t>(c));
            spec.chars.push_back('<');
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
        } else if (arg == "--sizes") {
            spec.sizes.clear();
            std::stringstream ss(argv[++i]);
            std::string item;
            while (std::getline(ss, item, ',')) spec.sizes.push_back(std::atoi(item.c_str()));
        } else if (arg == "--samples") {
            spec.samplesPerSize = std::atoi(argv[++i]);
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
