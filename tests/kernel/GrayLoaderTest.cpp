/*
 * Checks how the gray engine loads a data file from memory and how it runs on one. SmallModel
 * builds a model, graylib::WriteLib turns it into bytes, and GrayLoadedEngine passes those to the
 * engine and keeps its return code. Tests change either the model before it is written or a few
 * fields of the written bytes, then compare the code. Where a load succeeds, some go on to read
 * the state, classify a query or recognise whole crops.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "support/GrayTestSupport.h"

namespace {

using graylib::LibLayout;
using graylib::LibModel;
using pxtest::GrayAddCentre;
using pxtest::GrayAddPrototype;
using pxtest::GrayIdentityModel;
using pxtest::GrayLoadedEngine;

// Writes the lowest byte first. The cast to unsigned gives a negative offset its two's complement
// bytes: -8 becomes F8 FF FF FF. The vector must already hold at + 4 bytes, since operator[] does
// not grow it.
void Put32(std::vector<uint8_t>* bytes, size_t at, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(u >> (8 * i));
}
void Put16(std::vector<uint8_t>* bytes, size_t at, int v) {
    (*bytes)[at] = static_cast<uint8_t>(v & 0xFF);
    (*bytes)[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Three prototypes in two clusters; 'B' is nearest to the query {30}.
LibModel SmallModel(int l = 392) {
    LibModel model = GrayIdentityModel();
    if (l != 392) {
        model.l = l;
        // Another raw dimension needs a matrix of m rows by l columns, so the identity is rebuilt
        // with 256, the factor 1, on its diagonal. l must be at least m, or an entry would land in
        // the next row.
        model.projection.assign(static_cast<size_t>(model.m) * l, 0);
        for (int i = 0; i < model.m; ++i) model.projection[static_cast<size_t>(i) * l + i] = 256;
    }
    GrayAddPrototype(&model, {0}, 'A');
    GrayAddPrototype(&model, {30}, 'B', 0, 0x0002);
    GrayAddPrototype(&model, {60, 5}, 'C');
    GrayAddCentre(&model, {});
    GrayAddCentre(&model, {60});
    // Prototype 1, 'B', belongs to both clusters. The query {30} lies 30 away from either centre,
    // 0 and 60, so 'B' can be found through both.
    graylib::SetClusters(&model, {{0, 1}, {2, 1}});
    return model;
}

int Init(const std::vector<uint8_t>& bytes) {
    GrayLoadedEngine engine(bytes);
    return engine.init_result();
}

TEST(GrayLoader, EachFailedCheckHasItsOwnCode) {
    LibLayout layout;
    const std::vector<uint8_t> good = graylib::WriteLib(SmallModel(), &layout);
    ASSERT_EQ(Init(good), 0);
    const int32_t* w = layout.w;
    const size_t opt = static_cast<size_t>(w[8]);

    // Each patch has to leave the other checks content, so that the named one answers. The
    // distance table and mask cases therefore move several offsets together and keep them
    // ascending: w3 to w6 become w9 - 600, - 500, - 400 and - 300. Sizes follow the same idea: m =
    // 40 is a multiple of 8 and fails only the lower limit, 52 = 6 * 8 + 4 only the multiple.
    struct Case {
        const char* what;
        int code;
        // Option words are 16 bits wide and start at opt, so word 5 is at opt + 10 and word 7 at
        // opt + 14. Word 5 is stored less 8: -9 gives a shift of -1 and 24 gives 32, both just
        // outside 0 to 31. Lowering w9 by 2 removes word 7 alone.
        std::function<void(std::vector<uint8_t>*)> patch;
    } cases[] = {
        {"word 0 is 41", GRAY_ERR_HEADER, [](auto* b) { Put32(b, 0, 41); }},
        {"w3 = w4", GRAY_ERR_DISTANCE, [&](auto* b) { Put32(b, 12, w[4]); }},
        {"w4 > w5", GRAY_ERR_BIAS, [&](auto* b) { Put32(b, 16, w[5] + 1); }},
        {"w5 = w6", GRAY_ERR_SPARE, [&](auto* b) { Put32(b, 20, w[6]); }},
        {"w8 = w9", GRAY_ERR_OPTIONS, [&](auto* b) { Put32(b, 32, w[9]); }},
        {"unknown l, word 7 is 0", GRAY_ERR_DIMENSION, [&](auto* b) { Put16(b, 44, 256), Put16(b, opt + 14, 0); }},
        {"unknown l, no word 7", GRAY_ERR_DIMENSION, [&](auto* b) { Put16(b, 44, 256), Put32(b, 36, w[9] - 2); }},
        {"l 512: type 257", GRAY_ERR_NO_FEATURES, [&](auto* b) { Put16(b, 44, 512), Put16(b, opt + 14, 0); }},
        {"l 1416: type 258", GRAY_ERR_NO_FEATURES, [&](auto* b) { Put16(b, 44, 1416), Put16(b, opt + 14, 0); }},
        {"word 7 is 600", GRAY_ERR_NO_FEATURES, [&](auto* b) { Put16(b, opt + 14, 600); }},
        {"m below 48", GRAY_ERR_SIZES, [](auto* b) { Put16(b, 46, 40); }},
        {"m not a multiple of 8", GRAY_ERR_SIZES, [](auto* b) { Put16(b, 46, 52); }},
        {"l not a multiple of 8", GRAY_ERR_SIZES, [](auto* b) { Put16(b, 44, 396); }},
        {"work area overflow", GRAY_ERR_SIZES, [](auto* b) { Put16(b, 44, 8000), Put16(b, 46, 256); }},
        {"shift below 0", GRAY_ERR_SHIFT, [&](auto* b) { Put16(b, opt + 10, -9); }},
        {"shift above 31", GRAY_ERR_SHIFT, [&](auto* b) { Put16(b, opt + 10, 24); }},
        {"shorter than the header", GRAY_ERR_TRUNCATED, [](auto* b) { b->resize(39); }},
        {"options past the end", GRAY_ERR_TRUNCATED, [&](auto* b) { Put32(b, 36, w[9] + 2); }},
        {"prototypes past the end", GRAY_ERR_TRUNCATED, [](auto* b) { Put16(b, 40, 60000); }},
        {"gap past the end", GRAY_ERR_TRUNCATED, [&](auto* b) { Put16(b, opt + 2, 1), Put16(b, 42, 65000); }},
        {"codes past the end", GRAY_ERR_TRUNCATED, [&](auto* b) { Put32(b, 8, w[9] - 4); }},
        {"cluster block past the end", GRAY_ERR_TRUNCATED, [&](auto* b) { Put32(b, 4, w[9]); }},
        {"negative cluster offset", GRAY_ERR_TRUNCATED, [](auto* b) { Put32(b, 4, -8); }},
        {"distance table past the end", GRAY_ERR_TRUNCATED,
         [&](auto* b) { Put32(b, 12, w[9] - 600), Put32(b, 16, w[9] - 500), Put32(b, 20, w[9] - 400),
                        Put32(b, 24, w[9] - 300); }},
        {"masks past the end", GRAY_ERR_TRUNCATED,
         [&](auto* b) { Put32(b, 16, w[9] - 10), Put32(b, 20, w[9] - 8), Put32(b, 24, w[9] - 6); }},
        {"32-bit masks past the end", GRAY_ERR_TRUNCATED,
         [&](auto* b) { Put32(b, 16, w[9] - 14), Put32(b, 20, w[9] - 8), Put32(b, 24, w[9] - 6),
                        Put16(b, opt + 12, graylib::kFlagMask32); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.patch(&bytes);
        EXPECT_EQ(Init(bytes), c.code) << c.what;
    }
}

TEST(GrayLoader, ClusterBoundariesAndMembersAreChecked) {
    struct Case {
        const char* what;
        std::vector<std::vector<uint16_t>> clusters;
        std::vector<uint16_t> boundaries;  // replaces the written ones when not empty
        int code;
    } cases[] = {
        {"members in range", {{0, 1}, {2}}, {}, 0},
        {"empty clusters", {{}, {}}, {}, 0},
        {"member equal to g", {{0, 3}, {2}}, {}, GRAY_ERR_CLUSTERS},
        {"wrapped end past the list", {{0}, {1}}, {0, 65535, 3}, GRAY_ERR_CLUSTERS},
        {"drop twice", {{0}, {1}}, {5, 2, 1}, GRAY_ERR_CLUSTERS},
        {"last boundary past the list", {{0}, {1}}, {0, 1, 60000}, GRAY_ERR_CLUSTERS},
    };
    for (const Case& c : cases) {
        LibModel model = SmallModel();
        graylib::SetClusters(&model, c.clusters);
        // The members stay as SetClusters wrote them and only the boundaries change. Two clusters
        // have three boundaries, which must not fall: 0, 65535, 3 runs past the list and then
        // drops.
        if (!c.boundaries.empty()) model.boundaries = c.boundaries;
        EXPECT_EQ(Init(graylib::WriteLib(model)), c.code) << c.what;
    }
}

TEST(GrayLoader, GapFollowsTheVersionAndOptionWordsCountFromZero) {
    // Every layout must put the prototypes where the engine reads them.
    struct Case {
        int version;
        int gapField;
        int words;
        uint16_t first;
    } cases[] = {
        {1, 0, 8, 'B'},     {1, 7, 8, 'B'},     {1023, 6, 8, 'B'}, {1024, 3, 8, 'B'},
        {1087, 0, 8, 'B'},  {1088, 9, 8, 'B'},  {5000, 0, 8, 'B'},
        {1, 0, 6, 'B'},     // word 5 present, no flags, type from l
        {1, 0, 5, 'A'},     // no word 5: shift 8 maps small values to 128, nearest to 'A' at 0
    };
    for (const Case& c : cases) {
        LibModel model = SmallModel();
        model.gapField = c.gapField;
        model.options = graylib::MakeOptions(c.version, -8, 0, 513, c.words);
        GrayLoadedEngine engine(graylib::WriteLib(model));
        ASSERT_EQ(engine.init_result(), 0) << c.version << "/" << c.words;
        // The mask a load leaves, 512, shares no bit with the 0x0002 of 'B', so 'B' could not be
        // answered without this call.
        GrayEngineSetRange(0xFFFF, engine.state());
        std::vector<uint16_t> codes, dists;
        engine.Classify({30}, &codes, &dists);
        EXPECT_EQ(codes[0], c.first) << c.version << "/" << c.words;
        // Option word 5 holds -8 and counts as -8 + 8 = 0. With five words the list ends at word
        // 4, and the shift is 8.
        EXPECT_EQ(engine.state()->shift, c.words > 5 ? 0 : 8);
    }
}

TEST(GrayLoader, EngineTypeFromTheRawDimension) {
    for (int l : {392, 200}) {
        LibModel model = SmallModel(l);
        // Type 0 in the options leaves the choice to l.
        model.options = graylib::MakeOptions(1, -8, 0, 0);
        GrayLoadedEngine engine(graylib::WriteLib(model));
        ASSERT_EQ(engine.init_result(), 0);
        EXPECT_EQ(engine.state()->engineType, l == 392 ? 513 : 514);
        EXPECT_EQ(engine.state()->queryOffset, 512);
        EXPECT_EQ(engine.state()->rangeMask, 512);
        EXPECT_EQ(engine.state()->coarseCount, 6);
        EXPECT_EQ(engine.state()->candidateCount, 10);
    }
}

// A ring crop and a flat crop recognised through the whole engine.
void RecogniseSome(GrayEngineState* st) {
    std::vector<uint8_t> ring(30 * 24);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 24; ++c) {
            const int d2 = (r - 15) * (r - 15) + (c - 12) * (c - 12);
            ring[r * 24 + c] = d2 > 40 && d2 < 110 ? 30 : 220;
        }
    std::vector<uint8_t> flat(9 * 70, 128);
    uint16_t codes[10], scores[10];
    GrayEngineSetRange(-1, st);
    GrayEngineRecognize(ring.data(), 30, 24, codes, scores, st);
    GrayEngineRecognize(flat.data(), 9, 70, codes, scores, st);
}

TEST(GrayLoader, TruncatedAndBitFlippedFilesAreSafe) {
    LibModel model = SmallModel();
    const std::vector<uint8_t> good = graylib::WriteLib(model);
    // A 48-byte header, then 48 rows of 392 two-byte factors: the matrix ends at 37680. Both loops
    // take long steps inside it and single bytes in the header and behind the matrix.
    const size_t matrixEnd = 48 + 2 * 48 * 392;
    // The options block ends the file, so every truncation is refused.
    for (size_t len = 0; len < good.size(); len += (len < 64 || len > matrixEnd) ? 1 : 97) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(len));
        ASSERT_NE(Init(cut), 0) << len;
    }
    int loaded = 0;
    int flips = 0;
    for (size_t pos = 0; pos < good.size(); pos += (pos >= 48 && pos < matrixEnd) ? 61 : 1) {
        // Gives two different bits for each position, since x and 7 - x are never equal for a
        // whole x: position 10 flips bits 2 and 5.
        for (int bit : {static_cast<int>(pos % 8), 7 - static_cast<int>(pos % 8)}) {
            std::vector<uint8_t> bytes = good;
            bytes[pos] ^= static_cast<uint8_t>(1u << bit);
            GrayLoadedEngine engine(bytes);
            ++flips;
            if (engine.init_result() != 0) continue;
            ++loaded;
            RecogniseSome(engine.state());
        }
    }
    // Keeps the test from passing with hardly any recognition run: more than half of the flips
    // must still give a file that loads.
    EXPECT_GT(loaded, flips / 2);
}

TEST(GrayLoader, RecognitionNeedsALoadedStateAndASaneSize) {
    GrayLoadedEngine engine(graylib::WriteLib(SmallModel()));
    ASSERT_EQ(engine.init_result(), 0);
    std::vector<uint8_t> pixels(256 * 256, 200);
    uint16_t codes[10], scores[10];
    EXPECT_EQ(GrayEngineRecognize(pixels.data(), 20, 20, codes, scores, engine.state()), 0);
    EXPECT_NE(GrayEngineRecognize(pixels.data(), 0, 20, codes, scores, engine.state()), 0);
    // A side of 256 is refused although the buffer is large enough for it.
    EXPECT_NE(GrayEngineRecognize(pixels.data(), 20, 256, codes, scores, engine.state()), 0);
    GrayEngineFree(engine.state());
    EXPECT_NE(GrayEngineRecognize(pixels.data(), 20, 20, codes, scores, engine.state()), 0);
    GrayEngineState blank{};
    EXPECT_NE(GrayEngineRecognize(pixels.data(), 20, 20, codes, scores, &blank), 0);
}

}  // namespace
