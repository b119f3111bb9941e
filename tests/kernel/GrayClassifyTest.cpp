/*
 * Checks how the grey-scale engine matches a feature vector against small models whose distances
 * can be worked out by hand. Each test builds a model in memory, groups its prototypes into
 * clusters, turns it into a library with WriteLib and loads that into an engine, so the model must
 * be complete before that point. Range, candidate number and speed are set on the loaded engine's
 * state and take effect in the next Classify. A match ranks the cluster centres first, then the
 * prototypes of the clusters it keeps, and reports codes with ascending distances, unused slots
 * holding fillers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/GrayTestSupport.h"

namespace {

using graylib::LibModel;
using pxtest::GrayAddCentre;
using pxtest::GrayAddPrototype;
using pxtest::GrayIdentityModel;
using pxtest::GrayLoadedEngine;

// F and D mark an output slot that no prototype took. The list has ten slots unless a test changes
// the candidate number, so three matches leave seven such pairs.
const uint16_t F = kGrayFillerCode;
const uint16_t D = kGrayFillerDistance;

// One cluster centred at 0 that holds every prototype.
LibModel OneCluster(LibModel model) {
    // An empty list stands for the zero vector, since dimensions left out count as 0. The model
    // came in by value, so the caller's own model gains neither centre nor clusters.
    GrayAddCentre(&model, {});
    std::vector<uint16_t> all;
    for (size_t i = 0; i < model.codes.size(); ++i) all.push_back(static_cast<uint16_t>(i));
    graylib::SetClusters(&model, {all});
    return model;
}

// Distances are sums of absolute differences: 48 dimensions that are each off by 50 put 'C' at 48
// x 50 = 2400 from the zero query. The centre of its cluster is just as far away, and the cluster
// is searched all the same.
TEST(GrayClassify, FewerThanSixClustersAreAllMatched) {
    LibModel model = GrayIdentityModel();
    GrayAddPrototype(&model, {0}, 'A');
    GrayAddPrototype(&model, {10}, 'B');
    GrayAddPrototype(&model, std::vector<int>(48, 50), 'C');
    GrayAddCentre(&model, {});
    GrayAddCentre(&model, std::vector<int>(48, 50));
    graylib::SetClusters(&model, {{0, 1}, {2}});
    GrayLoadedEngine engine(graylib::WriteLib(model));
    ASSERT_EQ(engine.init_result(), 0);
    GrayEngineSetRange(0xFFFF, engine.state());

    std::vector<uint16_t> codes, dists;
    engine.Classify({}, &codes, &dists);
    EXPECT_EQ(codes, (std::vector<uint16_t>{'A', 'B', 'C', F, F, F, F, F, F, F}));
    EXPECT_EQ(dists, (std::vector<uint16_t>{0, 10, 2400, D, D, D, D, D, D, D}));
    const GrayEngineState* st = engine.state();
    EXPECT_EQ(st->coarseDist[0], 0u);
    EXPECT_EQ(st->coarseDist[1], 2400u);
    // Two clusters fill two coarse slots; the next four must hold the filler distance and not
    // stale values.
    for (int e = 2; e < 6; ++e) EXPECT_EQ(st->coarseDist[e], D);
}

TEST(GrayClassify, DuplicatedCodeKeepsTheSmallerDistanceWithItsBias) {
    // 'A' at distance 5 with bias 100 and at 20 with bias 0: the first wins
    // and brings its bias, so 'B' at 40 ends up first.
    for (bool nearFirst : {true, false}) {
        // Both file orders are needed. With the near 'A' first, a later duplicate has to be turned
        // away; with it second, the stored entry has to be replaced together with its bias.
        LibModel model = GrayIdentityModel();
        if (nearFirst) GrayAddPrototype(&model, {5}, 'A', 100);
        GrayAddPrototype(&model, {20}, 'A', 0);
        if (!nearFirst) GrayAddPrototype(&model, {5}, 'A', 100);
        GrayAddPrototype(&model, {40}, 'B');
        GrayLoadedEngine engine(graylib::WriteLib(OneCluster(model)));
        ASSERT_EQ(engine.init_result(), 0);
        GrayEngineSetRange(0xFFFF, engine.state());
        std::vector<uint16_t> codes, dists;
        engine.Classify({}, &codes, &dists);
        // Duplicates are settled on the distance before the bias. With biases added first, 'A'
        // would stand at 20 + 0 and beat 'B'; instead it ends at 5 + 100 = 105.
        EXPECT_EQ(codes[0], 'B');
        EXPECT_EQ(dists[0], 40);
        EXPECT_EQ(codes[1], 'A');
        EXPECT_EQ(dists[1], 105);
        EXPECT_EQ(codes[2], F);
    }
}

TEST(GrayClassify, EqualDistancesKeepFileOrderAndBiasesWrap) {
    LibModel model = GrayIdentityModel();
    GrayAddPrototype(&model, {0, 0, 9}, 'Y');
    GrayAddPrototype(&model, {9}, 'X');
    GrayAddPrototype(&model, {-9}, 'Z');
    GrayAddPrototype(&model, {1}, 'W', -200);  // 1 - 200 wraps to 65337
    GrayAddPrototype(&model, {2}, 0);           // code 0 is never reported
    GrayLoadedEngine engine(graylib::WriteLib(OneCluster(model)));
    ASSERT_EQ(engine.init_result(), 0);
    GrayEngineSetRange(0xFFFF, engine.state());
    std::vector<uint16_t> codes, dists;
    engine.Classify({}, &codes, &dists);
    // Distances sort as unsigned 16-bit values, and 65337 lies above the filler distance. 'W'
    // therefore comes after the six fillers, in the tenth slot, although its plain distance of 1
    // is the smallest of the reported codes.
    EXPECT_EQ(codes, (std::vector<uint16_t>{'Y', 'X', 'Z', F, F, F, F, F, F, 'W'}));
    EXPECT_EQ(dists, (std::vector<uint16_t>{9, 9, 9, D, D, D, D, D, D, 65337}));
}

// A prototype takes part when its mask shares at least one bit with the range. '3' carries 0x0003
// and so answers to range 0x0001 as well as to 0x0002.
TEST(GrayClassify, RangeMaskSelectsPrototypes) {
    LibModel model = GrayIdentityModel();
    GrayAddPrototype(&model, {1}, '1', 0, 0x0001);
    GrayAddPrototype(&model, {2}, '2', 0, 0x0002);
    GrayAddPrototype(&model, {3}, '3', 0, 0x0003);
    GrayAddPrototype(&model, {4}, '8', 0, 0x8000);
    GrayLoadedEngine engine(graylib::WriteLib(OneCluster(model)));
    ASSERT_EQ(engine.init_result(), 0);
    struct Case {
        int mask;
        std::vector<uint16_t> codes;
    } cases[] = {
        {0x0001, {'1', '3', F, F, F, F, F, F, F, F}},
        {0x8000, {'8', F, F, F, F, F, F, F, F, F}},
        {-1, {'1', '2', '3', '8', F, F, F, F, F, F}},
        {0x10000, {F, F, F, F, F, F, F, F, F, F}},  // 16-bit masks keep the low half of the range
    };
    for (const Case& c : cases) {
        GrayEngineSetRange(c.mask, engine.state());
        std::vector<uint16_t> codes, dists;
        engine.Classify({}, &codes, &dists);
        EXPECT_EQ(codes, c.codes) << std::hex << c.mask;
        // A filler code must come with the filler distance, also when the case before left a real
        // match in that slot.
        for (size_t i = 0; i < codes.size(); ++i) EXPECT_TRUE(codes[i] != F || dists[i] == D) << i;
    }
}

// The range arrives as a signed int, so a value cut to 16 bits is sign-extended on the way: 0xFFFF
// becomes -1 with all 32 bits set, and 0x8000 becomes 0xFFFF8000, which misses only 'L' here.
TEST(GrayClassify, ThirtyTwoBitMasksTakeTheRangeAsGiven) {
    LibModel model = GrayIdentityModel();
    model.options = graylib::MakeOptions(1, -8, graylib::kFlagMask32, 513);
    GrayAddPrototype(&model, {1}, 'L', 0, 0x00000001u);
    GrayAddPrototype(&model, {2}, 'M', 0, 0x00008000u);
    GrayAddPrototype(&model, {3}, 'H', 0, 0x00010000u);
    GrayAddPrototype(&model, {4}, 'T', 0, 0x80000000u);
    GrayLoadedEngine engine(graylib::WriteLib(OneCluster(model)));
    ASSERT_EQ(engine.init_result(), 0);
    struct Case {
        int mask;
        std::vector<uint16_t> first;
    } cases[] = {
        {0x10000, {'H', F}},
        {0xFFFF, {'L', 'M', F}},
        {static_cast<int16_t>(0xFFFF), {'L', 'M', 'H', 'T', F}},  // 0xFFFF cut to 16 bits: all 32 bits
        {static_cast<int16_t>(0x8000), {'M', 'H', 'T', F}},       // bits 15 to 31
    };
    for (const Case& c : cases) {
        GrayEngineSetRange(c.mask, engine.state());
        std::vector<uint16_t> codes, dists;
        engine.Classify({}, &codes, &dists);
        // Each expected list ends in F, so cutting the result to its length still catches one
        // match too many.
        codes.resize(c.first.size());
        EXPECT_EQ(codes, c.first) << std::hex << c.mask;
    }
}

TEST(GrayClassify, ProjectionWrapsToSixteenBitsBeforeTheClamp) {
    LibModel model = GrayIdentityModel();
    // Dimension 2: 2 x 254 x 32767 >> 8 = 65022, which as a 16-bit value is
    // -514. Dimension 4: a 32-bit sum that wraps.
    model.projection[2 * 392 + 2] = 32767;
    model.projection[2 * 392 + 3] = 32767;
    // The projection is stored row by row, 392 weights for each output dimension, so this fills
    // the whole of row 4.
    for (int k = 0; k < 392; ++k) model.projection[4 * 392 + k] = 32767;
    GrayAddPrototype(&model, {}, 'A');
    GrayLoadedEngine engine(graylib::WriteLib(OneCluster(model)));
    ASSERT_EQ(engine.init_result(), 0);

    std::vector<int> raw(392, 254);
    raw[0] = 200;
    raw[1] = -200;
    std::vector<uint16_t> codes, dists;
    engine.Classify(raw, &codes, &dists);
    // Classify leaves the projected query in the work buffer at queryOffset, so it can be read
    // only after the call.
    const int16_t* q = engine.state()->work + engine.state()->queryOffset;
    // Values are clamped to -127..127 and stored with 128 added: 200 gives 255 and -200 gives 1.
    // In dimension 2 the wrapped -514 also ends at 1, where a clamp without the wrap would give
    // 255.
    EXPECT_EQ(q[0], 255);
    EXPECT_EQ(q[1], 1);
    EXPECT_EQ(q[2], 1);
    EXPECT_EQ(q[3], 255);

    // The wrap is done by hand in 64 bits, because signed overflow is undefined in C++. The raw
    // values add up to 99,060, so the sum is 3,245,899,020 and wraps to -1,049,068,276. Divided by
    // 256 and rounded down that is -4,097,923, whose low 16 bits are 30,845, so the clamp gives
    // 127 and the stored value is 255.
    int64_t sum = 0;
    for (int k = 0; k < 392; ++k) sum += static_cast<int64_t>(raw[k]) * 32767;
    int64_t wrapped = sum & 0xFFFFFFFFLL;
    if (wrapped >= (1LL << 31)) wrapped -= 1LL << 32;
    int64_t v = wrapped >= 0 ? wrapped / 256 : -((-wrapped + 255) / 256);  // floor
    v &= 0xFFFF;
    if (v >= 32768) v -= 65536;
    const int expected = static_cast<int>(v > 127 ? 127 : (v < -127 ? -127 : v)) + 128;
    EXPECT_EQ(q[4], expected);
}

TEST(GrayClassify, CandidateCountAndSpeedLevels) {
    LibModel model = GrayIdentityModel();
    GrayAddPrototype(&model, {0}, 'A');
    GrayAddPrototype(&model, {30}, 'B');
    GrayAddCentre(&model, {});
    GrayAddCentre(&model, {30});
    graylib::SetClusters(&model, {{0}, {1}});
    GrayLoadedEngine engine(graylib::WriteLib(model));
    ASSERT_EQ(engine.init_result(), 0);
    GrayEngineSetRange(0xFFFF, engine.state());
    std::vector<uint16_t> codes, dists;

    // The candidate number is held to 1..10, and Classify returns that many slots: 0 becomes 1 and
    // 50 becomes 10.
    GrayEngineSetCandidateNum(0, engine.state());
    EXPECT_EQ(engine.state()->candidateCount, 1);
    engine.Classify({}, &codes, &dists);
    EXPECT_EQ(codes, (std::vector<uint16_t>{'A'}));
    GrayEngineSetCandidateNum(50, engine.state());
    EXPECT_EQ(engine.state()->candidateCount, 10);
    GrayEngineSetCandidateNum(3, engine.state());
    engine.Classify({}, &codes, &dists);
    EXPECT_EQ(codes, (std::vector<uint16_t>{'A', 'B', F}));

    // Level 10 keeps one cluster; 999 and unknown levels keep the others.
    GrayEngineSetSpeed(10, engine.state());
    // The query lies on the centre of cluster 0, so that is the one cluster kept, and 'B' in
    // cluster 1 is not compared at all. The candidate number of 3 outlasts the speed changes.
    engine.Classify({}, &codes, &dists);
    EXPECT_EQ(codes, (std::vector<uint16_t>{'A', F, F}));
    GrayEngineSetSpeed(999, engine.state());
    EXPECT_EQ(engine.state()->coarseCount, 120);
    engine.Classify({}, &codes, &dists);
    EXPECT_EQ(codes, (std::vector<uint16_t>{'A', 'B', F}));
    GrayEngineSetSpeed(5, engine.state());
    EXPECT_EQ(engine.state()->coarseCount, 6);
    EXPECT_EQ(engine.state()->threshold, 1400);
}

TEST(GrayClassify, ClusterBoundariesWrapAtSixtyFiveThousand) {
    // Cluster 0 holds 65,000 entries, cluster 1 the next 1,000: its stored
    // end (66,000 modulo 65,536 = 464) falls below its start.
    LibModel model = GrayIdentityModel();
    GrayAddPrototype(&model, {-60}, 'A');
    GrayAddPrototype(&model, {60}, 'C');
    GrayAddPrototype(&model, {40}, 'B');
    GrayAddCentre(&model, {-60});
    GrayAddCentre(&model, {50});
    std::vector<uint16_t> first(65000, 0);
    std::vector<uint16_t> second(1000, 1);
    // The only entry for 'B' sits past 65,535. Were the position cut to 16 bits, it would land on
    // entry 64, which is an 'A'.
    second[600] = 2;  // member number 65,600
    graylib::SetClusters(&model, {first, second});
    ASSERT_EQ(model.boundaries[2], 464);
    GrayLoadedEngine engine(graylib::WriteLib(model));
    ASSERT_EQ(engine.init_result(), 0);
    // Boundary 2 is the one whose stored value drops below its predecessor, from 65,000 to 464.
    EXPECT_EQ(engine.state()->wrapIndex, 2);
    GrayEngineSetRange(0xFFFF, engine.state());
    std::vector<uint16_t> codes, dists;
    engine.Classify({40}, &codes, &dists);
    // From the query at 40, 'B' is 0 away, 'C' 20 and 'A' 100. 'B' in first place shows that the
    // search got beyond entry 65,535, and the 999 entries for 'C' still yield one candidate.
    EXPECT_EQ(codes[0], 'B');
    EXPECT_EQ(codes[1], 'C');
    EXPECT_EQ(codes[2], 'A');
}

}  // namespace
