// The speaker's sample renderer: exact placement of changes, phase, amplitude, filter; and the
// one timeline that it and the WAV capture both read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/capture/wav.h"
#include "platform/sound/device_clock.h"
#include "platform/sound/tone_renderer.h"

using plat::sound::ToneRenderer;

namespace {

std::vector<std::int16_t> render(ToneRenderer& t, int n) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(n));
    t.render(v.data(), n);
    return v;
}

TEST(Tone, ChangesLandOnTheirSampleAndStartPositive) {
    ToneRenderer t(100, false);
    t.change({100, 1000});  // 48 samples a cycle
    t.change({100 + 480, 0});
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
    half.change({0, 1000});
    none.change({0, 1000});
    EXPECT_EQ(render(half, 1)[0], 8192);
    EXPECT_EQ(render(none, 1)[0], 0);
}

TEST(Tone, RetuneKeepsThePhaseAndSilenceRestartsIt) {
    ToneRenderer t(100, false);
    t.change({0, 1000});
    t.change({12, 500});  // a quarter cycle in; the rest of the half cycle now takes 24 samples
    t.change({200, 0});
    t.change({300, 1000});
    const auto v = render(t, 400);
    for (int i = 0; i < 36; ++i) ASSERT_EQ(v[i], 16384) << i;
    for (int i = 36; i < 84; ++i) ASSERT_EQ(v[i], -16384) << i;  // a 500 Hz half cycle
    EXPECT_EQ(v[84], 16384);
    EXPECT_EQ(v[299], 0);
    EXPECT_EQ(v[300], 16384);  // after silence, a fresh start on the positive half
}

TEST(Tone, EdgesInsideASampleAreAveraged) {
    ToneRenderer t(100, false);
    t.change({0, 3000});  // 16 samples a cycle, edge at 8: exact
    auto v = render(t, 16);
    EXPECT_EQ(v[7], 16384);
    EXPECT_EQ(v[8], -16384);
    ToneRenderer u(100, false);
    u.change({0, 7000});  // 6.857 samples a cycle: edges fall inside samples
    v = render(u, 8);
    // The sample holding the first edge (at 3.43 samples) is a mix of both halves.
    EXPECT_EQ(v[0], 16384);
    EXPECT_GT(v[3], -16384);
    EXPECT_LT(v[3], 16384);
}

TEST(Tone, SpeakerFilterRemovesTheSteadyLevelAndStaysInRange) {
    ToneRenderer t(100, true);
    t.change({0, 40});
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
    t.change({10, 1000});
    t.seek(1000);
    EXPECT_EQ(t.position(), 1000);
    EXPECT_EQ(t.pending(), 0u);
    EXPECT_EQ(render(t, 1)[0], 16384);  // the late change starts at once, on the positive half
}

// The device and the WAV file as two readers of one timeline play the same wave, sample for
// sample, wherever the changes fall: retunes inside a half cycle, silence in the negative half,
// several changes on one sample, a change dated before the last one. (Tones whose half cycle is a
// whole number of samples, where the device's box filter leaves the wave as it is.)
TEST(Tone, DeviceAndWavFileReadOneTimelineAlike) {
    struct Device final : plat::sound::Reader {
        ToneRenderer tone{33, false};
        void change(const plat::sound::Change& c) override { tone.change(c); }
    } device;
    char path[] = "/tmp/whirlbeak-tone-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    plat::WavWriter wav;
    std::string err;
    ASSERT_TRUE(wav.open(path, 33, err)) << err;

    plat::sound::Timeline speaker;
    speaker.attach(wav);
    speaker.attach(device);
    const struct {
        double t_ms;
        unsigned hz;
    } changes[] = {{0.5, 1000}, {0.75, 500}, {3.0, 3000}, {3.3, 0}, {4.0, 40},
                   {4.0, 0},    {4.0, 20},   {9.0, 40},   {8.0, 0}, {9.5, 1000}};
    for (const auto& c : changes) speaker.set(c.t_ms, c.hz);
    speaker.set(12.0, 0);
    ASSERT_TRUE(wav.finish(13.0, err)) << err;

    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    ::unlink(path);
    ASSERT_EQ(bytes.size(), 44u + 13 * 48 * 2);
    std::vector<std::int16_t> from_file(13 * 48);
    for (std::size_t i = 0; i < from_file.size(); ++i)
        from_file[i] =
            static_cast<std::int16_t>(static_cast<unsigned char>(bytes[44 + 2 * i]) |
                                      static_cast<unsigned char>(bytes[45 + 2 * i]) << 8);
    const auto from_device = render(device.tone, 13 * 48);
    int sounding = 0;
    for (std::size_t i = 0; i < from_file.size(); ++i) {
        ASSERT_EQ(from_device[i], from_file[i]) << "sample " << i;
        sounding += from_file[i] != 0;
    }
    EXPECT_GT(sounding, 400);
}

// ---- The device's clock from its callbacks ----

using plat::sound::DeviceClock;

// A device whose stream plays sample p at wall time line + p / 48 (ms): its callbacks for
// buffers of 256 samples come at or after that line, by a jitter that never moves the mapping.
struct FakeDevice {
    double line = 100.0;
    double rate = 48.0;  // samples per ms of the program's clock
    std::int64_t position = 0;
    double time_of(std::int64_t p) const { return line + static_cast<double>(p) / rate; }
};

TEST(DeviceClock, BurstAtStartAndJitterLeaveTheMappingWhereItBelongs) {
    FakeDevice dev;
    DeviceClock clock(7.0);
    // The server asks for four buffers at once at the start, all later than the line.
    const double start = dev.time_of(3 * 256);
    for (int i = 0; i < 4; ++i, dev.position += 256) clock.at(start + 0.05 * i, dev.position);
    // Then one buffer each time it plays one, late by up to 4 ms (a busy machine), now and
    // then right on time; for 5 s the mapping must not move by a sample.
    unsigned seed = 1;
    for (int i = 0; i < 940; ++i, dev.position += 256) {
        seed = seed * 1103515245u + 12345u;
        const double late = i % 7 == 0 ? 0.0 : (seed >> 16) % 4000 / 1000.0;
        const std::int64_t due = clock.at(dev.time_of(dev.position) + late, dev.position);
        // The program's sample for this device sample: its time on the line, 7 ms earlier.
        ASSERT_EQ(due, std::llround((dev.time_of(dev.position) - 7.0) * 48)) << "buffer " << i;
    }
}

TEST(DeviceClock, FollowsAStreamThatFellBehindOrADeviceClockThatRunsFast) {
    struct Case {
        const char* what;
        double shift_ms;   // the stream's line moves by this at 1 s (an underrun: later)
        double ppm;        // the device's clock against the program's
        double follow_ms;  // the mapping's error allowed at the end
    };
    for (const Case c : {Case{"underrun of 6 ms", 6.0, 0, 0.03}, Case{"fast clock", 0, 300, 0.05},
                         Case{"slow clock", 0, -300, DeviceClock::kRiseMs + 0.2}}) {
        FakeDevice dev;
        dev.rate = 48.0 * (1 + c.ppm * 1e-6);
        DeviceClock clock(7.0);
        double err = 0;
        for (int i = 0; i < 1000; ++i, dev.position += 256) {
            if (i == 188) dev.line += c.shift_ms;
            const double now = dev.time_of(dev.position) + (i % 3 ? 1.0 : 0.0);
            const std::int64_t due = clock.at(now, dev.position);
            err = static_cast<double>(due) / 48 - (dev.time_of(dev.position) - 7.0);
        }
        EXPECT_LE(std::abs(err), c.follow_ms) << c.what;
    }
    // One late callback alone is no underrun: the mapping stays.
    FakeDevice dev;
    DeviceClock clock(7.0);
    std::int64_t before = 0;
    for (int i = 0; i < 100; ++i, dev.position += 256)
        before = clock.at(dev.time_of(dev.position), dev.position) - dev.position;
    EXPECT_EQ(clock.at(dev.time_of(dev.position) + 9.0, dev.position) - dev.position, before);
}

// A step of the stream's line (an underrun, a stopped process) is followed within the short
// while; callbacks only held up, however often, never move the mapping. Each case: 5 s of
// buffers of 256 samples, the stream's line moved by `step_ms` at 1 s, each callback late by
// what `late` gives for buffer i (i = 0 at the step).
TEST(DeviceClock, FollowsAStepSoonAndNoHoldUp) {
    struct Case {
        const char* what;
        double step_ms;
        double (*late)(int i);
        double within_ms;  // the mapping right again this long after the step
    };
    const Case cases[] = {
        {"an underrun of one buffer", 256 / 48.0, [](int i) { return i % 2 ? 0.05 : 0.0; }, 50},
        {"a stall of 300 ms", 300, [](int i) { return i % 5 ? 0.3 : 0.0; }, 50},
        {"a stall with callbacks late by up to 1.5 ms after it", 300,
         [](int i) { return i < 0 ? 0.0 : i % 4 * 0.5; }, 50},
        // Below the step, the slow rise follows it.
        {"an underrun of 1.5 ms", 1.5, [](int) { return 0.0; }, 550},
        // Held up and caught up again: no underrun.
        {"every callback late by 1 to 1.9 ms for 300 ms", 0,
         [](int i) { return i >= 0 && i < 56 ? 1.0 + i % 10 * 0.1 : 0.0; }, 0},
        {"held up 30 ms, then a burst back to the line", 0,
         [](int i) { return i >= 0 && i < 6 ? 30.0 - 5.333 * i : 0.0; }, 0},
        {"every callback 4 ms late for 35 ms", 0, [](int i) { return i >= 0 && i < 7 ? 4.0 : 0.0; },
         0},
        // Held up by most of a buffer for long, as some servers' callbacks swing.
        {"every callback 3.8 ms late for 300 ms", 0,
         [](int i) { return i >= 0 && i < 56 ? 3.8 : 0.0; }, 0},
    };
    for (const Case& c : cases) {
        FakeDevice dev;
        DeviceClock clock(7.0);
        constexpr int kStepAt = 188;  // 1 s
        double first_wrong = -1, last_wrong = -1, err = 0;
        for (int i = 0; i < 940; ++i, dev.position += 256) {
            if (i == kStepAt) dev.line += c.step_ms;
            const double now = dev.time_of(dev.position) + c.late(i - kStepAt);
            const std::int64_t due = clock.at(now, dev.position);
            err = static_cast<double>(due) / 48 - (dev.time_of(dev.position) - 7.0);
            if (i >= kStepAt && std::abs(err) > 0.1) {
                if (first_wrong < 0) first_wrong = now;
                last_wrong = now;
            }
        }
        SCOPED_TRACE(c.what);
        EXPECT_LE(std::abs(err), 0.1) << "the mapping still off at the end";
        EXPECT_LE(first_wrong < 0 ? 0 : last_wrong - first_wrong, c.within_ms);
    }
    // A new stream whose server took a second buffer at once, and then one each time it plays
    // one: its line is followed as soon.
    FakeDevice dev;
    DeviceClock clock(7.0);
    clock.at(dev.time_of(0), 0);
    clock.at(dev.time_of(0) + 0.02, 256);
    double err = 0;
    for (dev.position = 512; dev.position < 30 * 256; dev.position += 256) {
        const std::int64_t due = clock.at(dev.time_of(dev.position), dev.position);
        err = static_cast<double>(due) / 48 - (dev.time_of(dev.position) - 7.0);
    }
    EXPECT_NEAR(err, 0, 0.1);
}

}  // namespace
