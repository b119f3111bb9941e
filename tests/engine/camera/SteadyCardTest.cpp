/*
 * Feeds synthetic grey frames to the two steady-card checks, one based on mean and spread and one
 * on the share of black, and follows when they signal. Both checks count passing frames in the
 * static members m_nStatus and m_nFramesCount of CProcess; the fifth pass in a row answers 1, and
 * a failing frame starts the count again. Because that state belongs to no single engine, it is
 * reset around every test.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/Process.h"
#include "engine/camera/CameraTesting.h"

namespace {

using libPelvarodinex::CProcess;

// Neighbours alternate between a and b, so with an even pixel count the mean is their average and
// the spread half their difference: 189 and 211 give 200 and 11.
std::vector<unsigned char> Checker(int w, int h, unsigned char a, unsigned char b) {
    std::vector<unsigned char> f(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f[static_cast<size_t>(y) * w + x] = (x + y) % 2 ? a : b;
    return f;
}

// Vertical stripes four columns wide: every tile is about half black.
std::vector<unsigned char> Stripes(int w, int h, int darkOf5) {
    std::vector<unsigned char> f(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f[static_cast<size_t>(y) * w + x] = (x / 4) % 5 < darkOf5 ? 30 : 220;
    return f;
}

class SteadyCard : public ::testing::Test {
protected:
    CProcess engine;
    // Frames counted by an earlier test would otherwise bring the signal forward.
    void SetUp() override { libPelvarodinex::ResetSteadyCardForTesting(); }
    void TearDown() override { libPelvarodinex::ResetSteadyCardForTesting(); }
};

TEST_F(SteadyCard, FifthPassingFrameSignalsOnceAndAFailingFrameRearms) {
    std::vector<unsigned char> steady = Checker(20, 20, 189, 211);
    // A uniform frame has a spread of 0, so it fails and rearms the signal.
    std::vector<unsigned char> dark(400, 90);
    std::vector<int> answers;
    for (int i = 0; i < 6; ++i) answers.push_back(engine.GetAcquireSignalType(steady.data(), 20, 20));
    EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(engine.GetAcquireSignalType(dark.data(), 20, 20), 0);
    answers.clear();
    for (int i = 0; i < 5; ++i) answers.push_back(engine.GetAcquireSignalType(steady.data(), 20, 20));
    EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 1}));
}

TEST_F(SteadyCard, SpreadMustExceedTen) {
    struct Case {
        int w, h;
        std::vector<unsigned char> frame;
        bool passes;
    } cases[] = {
        {20, 20, Checker(20, 20, 190, 210), false},  // mean 200, spread exactly 10
        {20, 20, Checker(20, 20, 189, 211), true},   // spread 11
        // A float sum of squares drifts to a spread near 14 here.
        {1280, 720, std::vector<unsigned char>(1280 * 720, 230), false},
    };
    for (auto& c : cases) {
        // Each case must start from zero, or the counts of 1 expected below would add up.
        libPelvarodinex::ResetSteadyCardForTesting();
        // A first frame answers 0 whether it passes or not, so only the status and the count tell
        // the cases apart.
        EXPECT_EQ(engine.GetAcquireSignalType(c.frame.data(), c.w, c.h), 0);
        EXPECT_EQ(CProcess::m_nStatus, c.passes ? 1 : 0) << c.w;
        EXPECT_EQ(CProcess::m_nFramesCount, c.passes ? 1 : 0) << c.w;
    }
}

TEST_F(SteadyCard, RefusedArgumentsLeaveTheStateAlone) {
    std::vector<unsigned char> frame = Stripes(40, 40, 2);
    const struct {
        unsigned char* frame;
        int w, h, mode;
    } cases[] = {{nullptr, 20, 20, 3}, {frame.data(), 0, 20, 3}, {frame.data(), -20, 20, 3},
                 {frame.data(), 20, -1, 3}, {frame.data(), 40, 40, 2}};
    for (const auto& c : cases) {
        // Neither value is what a reset or a counted frame would leave, so any change to the state
        // shows.
        CProcess::m_nStatus = 1;
        CProcess::m_nFramesCount = 2;
        EXPECT_EQ(engine.GetAcquireSignalTypeEx(c.frame, c.w, c.h, c.mode), 0);
        // The mode 2 case has a valid frame that is refused only for its mode; the calls without a
        // mode would count it.
        if (c.mode == 3) {
            EXPECT_EQ(engine.GetAcquireSignalType(c.frame, c.w, c.h), 0);
            EXPECT_EQ(engine.GetAcquireSignalTypeEx(c.frame, c.w, c.h), 0);
        }
        EXPECT_EQ(CProcess::m_nStatus, 1);
        EXPECT_EQ(CProcess::m_nFramesCount, 2);
    }
}

TEST_F(SteadyCard, BlackShareCountsOrResets) {
    // The pattern repeats every 20 columns, 8 of them dark here, and 100 columns hold five whole
    // repeats, so the share is exact.
    std::vector<unsigned char> half = Stripes(100, 100, 2);    // 40 % dark
    std::vector<unsigned char> mostly = Stripes(100, 100, 4);  // 80 % dark
    std::vector<int> answers;
    for (int i = 0; i < 5; ++i) answers.push_back(engine.GetAcquireSignalTypeEx(half.data(), 100, 100, 3));
    EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 1}));
    // After the signal the status is -1, which keeps it apart from 1 while counting and 0 after a
    // failure.
    EXPECT_EQ(CProcess::m_nStatus, -1);

    // Starts in the middle of a count, so that the reset by the dark frame can be seen.
    CProcess::m_nStatus = 1;
    CProcess::m_nFramesCount = 3;
    EXPECT_EQ(engine.GetAcquireSignalTypeEx(mostly.data(), 100, 100), 0);
    EXPECT_EQ(CProcess::m_nStatus, 0);
    EXPECT_EQ(CProcess::m_nFramesCount, 0);
}

TEST_F(SteadyCard, BlackShareOfAFrameWithoutTilePixelsFails) {
    // Four columns crop to two: no tile has a pixel.
    std::vector<unsigned char> frame(4 * 50, 220);
    CProcess::m_nStatus = 1;
    CProcess::m_nFramesCount = 3;
    EXPECT_EQ(engine.GetAcquireSignalTypeEx(frame.data(), 4, 50), 0);
    EXPECT_EQ(CProcess::m_nStatus, 0);
    EXPECT_EQ(CProcess::m_nFramesCount, 0);
}

// Three frames pass the spread check on one engine and two pass the black share on another. The
// fifth overall signals, though neither check nor engine saw five itself.
TEST_F(SteadyCard, StateIsSharedByBothChecksAndEngines) {
    std::vector<unsigned char> steady = Checker(20, 20, 189, 211);
    std::vector<unsigned char> half = Stripes(100, 100, 2);
    CProcess other;
    EXPECT_EQ(engine.GetAcquireSignalType(steady.data(), 20, 20), 0);
    EXPECT_EQ(other.GetAcquireSignalTypeEx(half.data(), 100, 100), 0);
    EXPECT_EQ(engine.GetAcquireSignalType(steady.data(), 20, 20), 0);
    EXPECT_EQ(other.GetAcquireSignalTypeEx(half.data(), 100, 100), 0);
    EXPECT_EQ(engine.GetAcquireSignalType(steady.data(), 20, 20), 1);
}

}  // namespace
