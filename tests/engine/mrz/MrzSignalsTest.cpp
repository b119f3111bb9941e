// Camera presence signals: the zone box of one frame and the counters of
// steady sightings.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Process.h"
#include "engine/mrz/MrzBlobLines.h"

using namespace libPelvarodinex;
using pxtest::BlobPage;
using pxtest::BlobRow;
using pxtest::PackedRows;

namespace {

// An 800 x 300 frame with lines of the given blob counts, 40 pixels apart.
std::vector<uint8_t> Frame(const std::vector<int>& counts) {
    std::vector<BlobRow> rows;
    for (size_t i = 0; i < counts.size(); ++i) rows.push_back({counts[i], 100 + 40 * static_cast<int>(i)});
    return PackedRows(BlobPage(800, 300, rows, 40, 8, 14, 14));
}

int SignalEx(CProcess& engine, std::vector<uint8_t>& frame) {
    return engine.GetAcquireMRZSignalEx(frame.data(), 800, 300, 0, 800, 0, 300, 0);
}

// The same frame as 24-bit rows for the IOS entry.
int SignalIOS(CProcess& engine, const std::vector<uint8_t>& gray) {
    std::vector<std::vector<uint8_t>> rows(300, std::vector<uint8_t>(800 * 3));
    std::vector<unsigned char*> table;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 800; ++x)
            for (int c = 0; c < 3; ++c) rows[y][3 * x + c] = gray[static_cast<size_t>(y) * 800 + x];
        table.push_back(rows[y].data());
    }
    return engine.GetAcquireMRZSignalIOS(table.data(), 800, 300, 0, 800, 0, 300, 0);
}

}  // namespace

TEST(MrzSignals, FourthSightingOfEachKind) {
    std::vector<uint8_t> td3 = Frame({44, 44});
    std::vector<uint8_t> visa = Frame({36, 36});
    std::vector<uint8_t> td1 = Frame({30, 30, 30});
    std::vector<uint8_t> blank = Frame({});
    std::vector<uint8_t> mixed = Frame({44, 30});
    {
        CProcess engine;
        std::vector<int> answers;
        for (int i = 0; i < 4; ++i) answers.push_back(SignalEx(engine, td3));
        EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 1}));
        // All counters restart after the answer.
        EXPECT_EQ(SignalEx(engine, td3), 0);
    }
    {
        CProcess engine;
        std::vector<int> answers;
        for (int i = 0; i < 4; ++i) answers.push_back(SignalEx(engine, td1));
        EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 3}));
    }
    {
        CProcess engine;
        std::vector<int> answers;
        for (int i = 0; i < 4; ++i) answers.push_back(SignalEx(engine, visa));
        EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 2}));
    }
    {
        // A frame without lines keeps the count; one line of 44 with one of
        // 30 counts as a passport.
        CProcess engine;
        std::vector<int> answers{SignalEx(engine, td3), SignalEx(engine, blank), SignalEx(engine, mixed),
                                 SignalEx(engine, blank), SignalEx(engine, td3), SignalEx(engine, td3)};
        EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 0, 1}));
    }
    {
        // Two 36-character lines in between reset the passport count.
        CProcess engine;
        std::vector<int> answers{SignalEx(engine, td3), SignalEx(engine, td3), SignalEx(engine, visa),
                                 SignalEx(engine, td3), SignalEx(engine, td3), SignalEx(engine, td3)};
        EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(SignalEx(engine, td3), 1);
    }
}

TEST(MrzSignals, IOSSharesTheCounters) {
    std::vector<uint8_t> td3 = Frame({44, 44});
    CProcess engine;
    EXPECT_EQ(SignalEx(engine, td3), 0);
    EXPECT_EQ(SignalIOS(engine, td3), 0);
    EXPECT_EQ(SignalEx(engine, td3), 0);
    EXPECT_EQ(SignalIOS(engine, td3), 1);
}

TEST(MrzSignals, RegionIsClampedToTheFrame) {
    std::vector<uint8_t> td3 = Frame({44, 44});
    CProcess engine;
    // A region reaching past every side reads as the whole frame.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(engine.GetAcquireMRZSignalEx(td3.data(), 800, 300, -500, 5000, -7, 900, 0), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignalEx(td3.data(), 800, 300, -500, 5000, -7, 900, 0), 1);
    // Empty regions and bad sizes answer 0 and leave the counters.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SignalEx(engine, td3), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignalEx(td3.data(), 800, 300, 900, 1000, 0, 300, 0), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignalEx(td3.data(), 800, 300, 300, 200, 0, 300, 0), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignalEx(td3.data(), 800, 300, 0, 800, 300, 300, 0), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignalEx(td3.data(), -800, 300, 0, 800, 0, 300, 0), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignalEx(nullptr, 800, 300, 0, 800, 0, 300, 0), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignalIOS(nullptr, 800, 300, 0, 800, 0, 300, 0), 0);
    EXPECT_EQ(engine.m_nMRZSignalCounters[0], 3);
    EXPECT_EQ(SignalEx(engine, td3), 1);
}

TEST(MrzSignals, ZoneBoxStaysInsideTheFrame) {
    // 1280 x 720 is read at half size; the zone ends 10 reduced pixels
    // from the right edge, so the widened box reaches the edge.
    const CRawImage page = BlobPage(1280, 720, {{44, 500}, {44, 540}}, 304, 10, 16, 22);
    std::vector<uint8_t> frame = PackedRows(page);
    CProcess engine;
    int left = -1, top = -1, right = -1, bottom = -1;
    ASSERT_EQ(engine.GetAcquireMRZSignal(frame.data(), 1280, 720, left, top, right, bottom), 1);
    EXPECT_EQ(right, 1279);
    EXPECT_NEAR(left, 304 - 20, 2);
    EXPECT_NEAR(top, 500 - 20, 2);
    EXPECT_NEAR(bottom, 556 + 20, 2);

    // One zone line is not enough; sizes below 1 are not read.
    std::vector<uint8_t> single = PackedRows(BlobPage(1280, 720, {{44, 500}}, 304, 10, 16, 22));
    EXPECT_EQ(engine.GetAcquireMRZSignal(single.data(), 1280, 720, left, top, right, bottom), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignal(frame.data(), 0, 720, left, top, right, bottom), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignal(frame.data(), 1280, -1, left, top, right, bottom), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignal(nullptr, 1280, 720, left, top, right, bottom), 0);
}
