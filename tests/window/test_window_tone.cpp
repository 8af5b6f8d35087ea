// The speaker's sample renderer: exact placement of changes, phase, amplitude, filter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/tone.h"

using plat::audio::ToneRenderer;

namespace {

std::vector<std::int16_t> render(ToneRenderer& t, int n) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(n));
    t.render(v.data(), n);
    return v;
}

TEST(Tone, ChangesLandOnTheirSampleAndStartPositive) {
    ToneRenderer t(100, false);
    t.change(100, 1000);  // 48 samples a cycle
    t.change(100 + 480, 0);
    const auto v = render(t, 1000);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(v[i], 0) << i;
    EXPECT_EQ(v[100], 16384);  // positive half first
    EXPECT_EQ(v[123], 16384);
    EXPECT_EQ(v[124], -16384);
    EXPECT_EQ(v[579], -16384);
    for (int i = 580; i < 1000; ++i) ASSERT_EQ(v[i], 0) << i;
}

TEST(Tone, VolumeScalesTheAmplitude) {
    ToneRenderer half(50, false), none(0, false);
    half.change(0, 1000);
    none.change(0, 1000);
    EXPECT_EQ(render(half, 1)[0], 8192);
    EXPECT_EQ(render(none, 1)[0], 0);
}

TEST(Tone, RetuneKeepsThePhaseAndSilenceRestartsIt) {
    ToneRenderer t(100, false);
    t.change(0, 1000);
    t.change(12, 500);  // a quarter cycle in; the rest of the half cycle now takes 24 samples
    t.change(200, 0);
    t.change(300, 1000);
    const auto v = render(t, 400);
    for (int i = 0; i < 36; ++i) ASSERT_EQ(v[i], 16384) << i;
    for (int i = 36; i < 84; ++i) ASSERT_EQ(v[i], -16384) << i;  // a 500 Hz half cycle
    EXPECT_EQ(v[84], 16384);
    EXPECT_EQ(v[299], 0);
    EXPECT_EQ(v[300], 16384);  // after silence, a fresh start on the positive half
}

TEST(Tone, EdgesInsideASampleAreAveraged) {
    ToneRenderer t(100, false);
    t.change(0, 3000);  // 16 samples a cycle, edge at 8: exact
    auto v = render(t, 16);
    EXPECT_EQ(v[7], 16384);
    EXPECT_EQ(v[8], -16384);
    ToneRenderer u(100, false);
    u.change(0, 7000);  // 6.857 samples a cycle: edges fall inside samples
    v = render(u, 8);
    // The sample holding the first edge (at 3.43 samples) is a mix of both halves.
    EXPECT_EQ(v[0], 16384);
    EXPECT_GT(v[3], -16384);
    EXPECT_LT(v[3], 16384);
}

TEST(Tone, SpeakerFilterRemovesTheSteadyLevelAndStaysInRange) {
    ToneRenderer t(100, true);
    t.change(0, 40);
    const auto v = render(t, 48000);
    double sum = 0;
    for (auto s : v) sum += s;
    EXPECT_LT(std::abs(sum / v.size()), 200.0);
    // Within a long half cycle of 40 Hz the 120 Hz high-pass lets the level sink to near zero.
    EXPECT_LT(std::abs(v[590]), 2000);
    EXPECT_GT(std::abs(v[605]), 10000);  // just after the edge at 600
}

TEST(Tone, SeekAppliesChangesThatAreDue) {
    ToneRenderer t(100, false);
    t.change(10, 1000);
    t.seek(1000);
    EXPECT_EQ(t.position(), 1000);
    EXPECT_EQ(t.pending(), 0u);
    EXPECT_EQ(render(t, 1)[0], 16384);  // the late change starts at once, on the positive half
}

}  // namespace
