// The captures: PNG pages, the speaker's WAV, the trace, and the atomic file beneath them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/atomic_file.h"
#include "platform/capture/png.h"
#include "platform/capture/trace.h"
#include "platform/capture/wav.h"
#include "platform/render/palette.h"
#include "png_reader.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Wraps the shared decoder and hands out its parts. When decoding fails, rgb, w and h keep
// whatever they held before, so a caller must check the result first.
bool decode_png(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& rgb, int& w,
                int& h) {
    wbt::RgbImage img;
    if (!wbt::decode_png(data, img)) return false;
    rgb = std::move(img.rgb);
    w = img.w;
    h = img.h;
    return true;
}

// A scratch folder whose files are read as bytes.
class Dir : public ScratchDir {
  protected:
    // Bare file names in whatever order the directory yields them, which is unspecified. The tests
    // therefore compare only the count or a list of one name; a test expecting several names would
    // have to sort first.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
        return out;
    }
    // Hides the base class's version, which returns a string, so that the binary checks get
    // unsigned bytes.
    static std::vector<std::uint8_t> slurp(const std::string& path) {
        const std::string bytes = ScratchDir::slurp(path);
        return {bytes.begin(), bytes.end()};
    }
};

// ---- AtomicFile ----

using AtomicFileTest = Dir;

TEST_F(AtomicFileTest, TargetAppearsOnlyAtCommitWithAnOrdinaryMode) {
    // The mode check at the end depends on the umask, which belongs to the whole process: 0666
    // less 022 is 0644. It is put back as soon as the file object is gone.
    const mode_t old = ::umask(022);
    std::string err;
    {
        // The inner scope destroys the object before the folder is listed, so the test also shows
        // that the destructor leaves a committed target alone.
        plat::AtomicFile f;
        ASSERT_TRUE(f.open(at("out.txt"), err)) << err;
        f.write("hello", 5);
        ASSERT_EQ(entries().size(), 1u);
        // rfind with position 0 can match only at the start, so this is a prefix test: the
        // target's name, a dot, then a suffix the test does not fix.
        EXPECT_EQ(entries()[0].rfind("out.txt.", 0), 0u) << "temporary file beside the target";
        EXPECT_FALSE(fs::exists(at("out.txt")));
        ASSERT_TRUE(f.commit(err)) << err;
    }
    ::umask(old);
    EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
    const auto bytes = slurp(at("out.txt"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
    struct stat st {};
    ASSERT_EQ(::stat(at("out.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(AtomicFileTest, AbandonAndDestructorRemoveTheTemporaryFile) {
    std::string err;
    {
        plat::AtomicFile f;
        ASSERT_TRUE(f.open(at("a.png"), err));
        f.write("x", 1);
        f.abandon();
        EXPECT_FALSE(f.is_open());
        EXPECT_TRUE(entries().empty());
        // The same object is opened again after abandon, and this time it is still open when the
        // scope ends, which leaves the cleanup to the destructor.
        ASSERT_TRUE(f.open(at("b.png"), err));
        f.write("x", 1);
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(AtomicFileTest, OpenNamesThePathAndTheReason) {
    plat::AtomicFile f;
    std::string err;
    const std::string missing = at("no-such-dir") + "/x.png";
    EXPECT_FALSE(f.open(missing, err));
    EXPECT_EQ(err, "cannot create " + missing + ": No such file or directory");
    fs::create_directory(at("sub"));
    // A directory as the target has to fail at open, not later at commit. The err of the first
    // failure is reused here, so the exact match below also shows that the message is replaced and
    // not appended to.
    EXPECT_FALSE(f.open(at("sub"), err));
    EXPECT_EQ(err, "cannot create " + at("sub") + ": Is a directory");
    EXPECT_FALSE(f.is_open());
}

TEST(AtomicFile, DeviceTargetIsWrittenInPlace) {
    plat::AtomicFile f;
    std::string err;
    ASSERT_TRUE(f.open("/dev/null", err)) << err;
    f.write("x", 1);
    ASSERT_TRUE(f.commit(err)) << err;
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    // A rename onto the path would have left a regular file there, so still being a character
    // device shows the bytes went to the device itself.
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "never renamed over";
}

// A file size limit makes writes fail as a full disk would, without root or a mount.
TEST_F(AtomicFileTest, FailedWriteLeavesNoTemporaryAndKeepsTheOldTarget) {
    { std::ofstream(at("out.wav")) << "old"; }
    std::string err;
    plat::AtomicFile f;
    ASSERT_TRUE(f.open(at("out.wav"), err));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ kills the process when a write passes the limit. Once it is ignored, the
    // write fails with EFBIG instead, which is the error this test needs.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged process
    // may raise the soft one again afterwards.
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 64 KiB is well past the 4096-byte limit, so the data cannot fit however the writes are
    // split.
    const std::vector<char> block(64 * 1024, 'x');
    f.write(block.data(), block.size());
    // The result is kept and checked only after the limit and the signal handler are restored. An
    // ASSERT failing before that would return early and leave the rest of the test program under
    // the tiny limit.
    const bool ok = f.commit(err);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, "cannot write " + at("out.wav") + ": File too large");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.wav"});
    const auto bytes = slurp(at("out.wav"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
}

// ---- PNG ----

TEST(Png, PaletteIsTheSixteenColours) {
    // Indexed by colour number. Colour 6 is the odd one out: its green is 55 where the pattern of
    // the others would give AA.
    const char* hex[16] = {"000000", "0000AA", "00AA00", "00AAAA", "AA0000", "AA00AA",
                           "AA5500", "AAAAAA", "555555", "5555FF", "55FF55", "55FFFF",
                           "FF5555", "FF55FF", "FFFF55", "FFFFFF"};
    for (int i = 0; i < 16; ++i) {
        // Six hex digits and the terminating zero.
        char got[7];
        std::snprintf(got, sizeof got, "%02X%02X%02X", plat::kPalette[i][0], plat::kPalette[i][1],
                      plat::kPalette[i][2]);
        EXPECT_STREQ(got, hex[i]) << "colour " << i;
    }
}

TEST(Png, RoundTripsEveryColourDeterministically) {
    auto page = std::make_unique<plat::Page>();
    for (int y = 0; y < plat::kHeight; ++y)
        for (int x = 0; x < plat::kWidth; ++x)
            page->px[y * plat::kWidth + x] = static_cast<std::uint8_t>((x / 3 + y * 5) % 16);
    const std::vector<std::uint8_t> png = plat::encode_png(*page);
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 of length, 4 of type, 13 of
    // data and 4 of CRC. Anything less would make the memcmp below read past the end.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png, plat::encode_png(*page)) << "same page, same bytes";

    // IHDR: 640 x 200, bit depth 8, colour type 3 (palette); a 16-entry PLTE; no tIME.
    const std::uint8_t ihdr[] = {0, 0, 2, 128, 0, 0, 0, 200, 8, 3};
    // The IHDR data starts at 16, after the signature (8), the chunk length (4) and its type (4).
    // Numbers are big-endian, so the width 0, 0, 2, 128 is 2 * 256 + 128 = 640.
    EXPECT_EQ(std::memcmp(png.data() + 16, ihdr, sizeof ihdr), 0);
    const std::string text(png.begin(), png.end());
    const auto plte = text.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    // The byte before a chunk's type is the low byte of its length: 16 entries of 3 bytes are 48.
    EXPECT_EQ(png[plte - 1], 48);
    // A tIME chunk holds a modification time, which would make the bytes differ from run to run.
    EXPECT_EQ(text.find("tIME"), std::string::npos);

    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(decode_png(png, rgb, w, h));
    ASSERT_EQ(w, plat::kWidth);
    ASSERT_EQ(h, plat::kHeight);
    for (int i = 0; i < plat::kWidth * plat::kHeight; ++i) {
        const int c = page->px[i];
        ASSERT_EQ(std::memcmp(&rgb[i * 3], plat::kPalette[c], 3), 0) << "pixel " << i;
    }
}

using PngFile = Dir;

TEST_F(PngFile, WritePngWritesADecodablePage) {
    auto page = std::make_unique<plat::Page>();
    // One pixel of colour 14 (FFFF55) at x 7, y 5; the rest of the page is zero, which is black.
    page->px[5 * plat::kWidth + 7] = 14;
    std::string err;
    ASSERT_TRUE(plat::write_png(at("s.png"), *page, err)) << err;
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(decode_png(slurp(at("s.png")), rgb, w, h));
    // Three bytes a pixel: (5 * 640 + 7) * 3 = 9621. The pixel to the right starts at i + 3.
    const std::size_t i = (5 * plat::kWidth + 7) * 3;
    EXPECT_EQ(rgb[i], 0xFF);
    EXPECT_EQ(rgb[i + 2], 0x55);
    EXPECT_EQ(rgb[i + 3], 0) << "its neighbour stays black";
    EXPECT_FALSE(plat::write_png(at("none") + "/s.png", *page, err));
    EXPECT_FALSE(decode_png({1, 2, 3}, rgb, w, h));
}

// ---- WAV ----

struct Wav {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int16_t> samples;
    // WAV numbers are little-endian. The top byte is cast before its shift because as an int it
    // could run into the sign bit. Neither reader checks bounds, so the file must reach past the
    // field.
    std::uint32_t u32(std::size_t at) const {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
               static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    }
    std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }
};

class WavTest : public Dir {
  protected:
    struct Change {
        double t_ms;
        unsigned hz;
    };
    // Plays the changes through a Timeline into a WAV, finishes it at end_ms and reads it back.
    // Each call writes the same path, so a second recording replaces the file, but the returned
    // Wav holds its own copy. EXPECT is used because ASSERT cannot return from a function with a
    // value.
    Wav record(int volume, std::initializer_list<Change> changes, double end_ms) {
        plat::WavWriter w;
        std::string err;
        EXPECT_TRUE(w.open(at("s.wav"), volume, err)) << err;
        plat::sound::Timeline speaker;
        speaker.attach(w);
        for (const Change& c : changes) speaker.set(c.t_ms, c.hz);
        EXPECT_TRUE(w.finish(end_ms, err)) << err;
        Wav out;
        out.bytes = slurp(at("s.wav"));
        // Samples begin after the 44-byte header, two bytes each.
        for (std::size_t i = 44; i + 1 < out.bytes.size(); i += 2)
            out.samples.push_back(static_cast<std::int16_t>(out.u16(i)));
        return out;
    }
    // The sign runs of samples [from, to): e.g. "z480 +24 -24" (z: zeros).
    static std::string runs(const Wav& w, std::size_t from, std::size_t to) {
        // Only the sign counts here, so a wrong amplitude goes unnoticed; to must not exceed the
        // number of samples.
        std::string out;
        std::size_t i = from;
        while (i < to) {
            const int s = (w.samples[i] > 0) - (w.samples[i] < 0);
            std::size_t j = i;
            while (j < to && (w.samples[j] > 0) - (w.samples[j] < 0) == s) ++j;
            if (!out.empty()) out += ' ';
            out += (s > 0 ? "+" : s < 0 ? "-" : "z") + std::to_string(j - i);
            i = j;
        }
        return out;
    }
    // count runs of len samples, alternating from the positive half: "+len -len ...".
    static std::string alternating(int count, int len) {
        // For example, alternating(3, 24) gives "+24 -24 +24", in the same form as runs() so the
        // two can be compared directly.
        std::string out;
        for (int i = 0; i < count; ++i)
            out += std::string(i ? " " : "") + (i % 2 ? "-" : "+") + std::to_string(len);
        return out;
    }
};

TEST_F(WavTest, HeaderDescribes48kHz16BitMonoPcm) {
    const Wav w = record(50, {}, 1000.0);
    // 1000 ms at 48 samples a millisecond is 48000 samples of 2 bytes.
    ASSERT_EQ(w.bytes.size(), 44u + 96000u);
    EXPECT_EQ(std::string(w.bytes.begin(), w.bytes.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8 leading bytes, so it is 44 - 8 = 36 plus the data.
    EXPECT_EQ(w.u32(4), 36u + 96000u);
    EXPECT_EQ(std::string(w.bytes.begin() + 8, w.bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(w.u32(16), 16u);
    EXPECT_EQ(w.u16(20), 1);  // PCM
    EXPECT_EQ(w.u16(22), 1);  // mono
    EXPECT_EQ(w.u32(24), 48000u);
    EXPECT_EQ(w.u32(28), 96000u);
    EXPECT_EQ(w.u16(32), 2);
    EXPECT_EQ(w.u16(34), 16);
    EXPECT_EQ(std::string(w.bytes.begin() + 36, w.bytes.begin() + 40), "data");
    EXPECT_EQ(w.u32(40), 96000u);
    EXPECT_EQ(runs(w, 0, w.samples.size()), "z48000") << "silence is zeros";
}

TEST_F(WavTest, ToneStartsAtRoundedSampleOnItsPositiveHalf) {
    struct Case {
        double t_ms;
        std::size_t first;
    };
    // A time is multiplied by 48 and rounded: 0.99 gives 47.52, so 48; 1.0105 gives 48.504, so 49;
    // 1.0104 gives 48.4992, so 48. The last case lands on 2.5 and must go up to 3.
    for (const Case c : {Case{0.0, 0}, Case{10.0, 480}, Case{0.99, 48}, Case{1.0105, 49},
                         Case{1.0104, 48}, Case{2.5 / 48, 3}}) {
        const Wav w = record(100, {{c.t_ms, 1000}, {5.0 + c.t_ms, 0}}, 20.0);
        ASSERT_EQ(w.samples.size(), 960u);
        std::size_t first = 0;
        while (first < w.samples.size() && w.samples[first] == 0) ++first;
        EXPECT_EQ(first, c.first) << "t = " << c.t_ms;
        EXPECT_EQ(w.samples[first], 16384) << "t = " << c.t_ms;
    }
    // 1000 Hz: 24 samples up, 24 down; off again at round(20.5 * 48) = 984.
    const Wav w = record(100, {{10.0, 1000}, {20.5, 0}}, 30.0);
    EXPECT_EQ(runs(w, 0, 480), "z480");
    // 984 - 480 = 504 samples, which is 21 halves of 24, so the tone happens to stop at the end of
    // a positive half.
    EXPECT_EQ(runs(w, 480, 984), alternating(21, 24));
    EXPECT_EQ(runs(w, 984, w.samples.size()), "z456");
}

TEST_F(WavTest, AmplitudeScalesLinearlyWithVolume) {
    struct Case {
        int volume;
        std::int16_t amplitude;
    };
    // 16384 is the peak at volume 100. Volume 33 gives 5406.72, rounded to 5407, and 1 gives
    // 163.84, rounded to 164. Volumes above 100 count as 100.
    for (const Case c : {Case{100, 16384}, Case{50, 8192}, Case{33, 5407}, Case{1, 164}, Case{0, 0},
                         Case{150, 16384}}) {
        const Wav w = record(c.volume, {{0.0, 1000}}, 1.0);
        ASSERT_EQ(w.samples.size(), 48u);
        EXPECT_EQ(w.samples[0], c.amplitude) << "volume " << c.volume;
        // At 1000 Hz a half cycle is 24 samples, so sample 24 is the first of the negative half.
        EXPECT_EQ(w.samples[24], -c.amplitude) << "volume " << c.volume;
    }
}

TEST_F(WavTest, RetuneKeepsThePhaseAndSilenceRestartsIt) {
    // 1000 Hz for 12 samples (a quarter cycle), then 500 Hz: the positive half completes at
    // the new pitch (another quarter of 500 Hz = 24 samples), then a full 48-sample half.
    Wav w = record(100, {{0.0, 1000}, {0.25, 500}}, 4.0);
    // 12 samples at the old pitch and 24 at the new make the first run of 36. The window stops at
    // 180 of the 192 samples, on the edge of a half, so that the last run is a full 48.
    EXPECT_EQ(runs(w, 0, 36 + 48 + 96), "+36 -48 +48 -48");
    // Off in the negative half at sample 30; on again at sample 48: positive first.
    w = record(100, {{0.0, 1000}, {0.625, 0}, {1.0, 1000}}, 2.0);
    EXPECT_EQ(runs(w, 0, 96), "+24 -6 z18 +24 -24");
    // A change dated before what was written takes effect at once.
    w = record(100, {{0.0, 1000}, {1.0, 500}, {0.5, 0}}, 2.0);
    // The 500 Hz change at 1 ms has already brought the output to sample 48. The silence dated 0.5
    // ms cannot undo that, so it starts at sample 48 and the 500 Hz tone never sounds.
    EXPECT_EQ(runs(w, 0, 96), "+24 -24 z48");
}

TEST_F(WavTest, LongToneStaysExactAcrossChunksAndRunsAreByteIdentical) {
    // 40 Hz for 3 s: 600-sample halves across many write chunks.
    const Wav a = record(50, {{0.0, 40}, {3000.0, 40}}, 3000.0);
    ASSERT_EQ(a.samples.size(), 144000u);
    // A 40 Hz cycle is 1200 samples, and 144000 / 600 = 240 halves. A phase slip at a chunk edge
    // would show up as a run of another length.
    EXPECT_EQ(runs(a, 0, a.samples.size()), alternating(240, 600));
    const Wav b = record(50, {{0.0, 40}, {3000.0, 40}}, 3000.0);
    EXPECT_EQ(a.bytes, b.bytes);
}

// ---- Trace ----

using TraceTest = Dir;

TEST_F(TraceTest, OneLinePerEventWithIntegerOrThreeDecimalTimesAndAbandonLeavesNothing) {
    std::string err;
    plat::TraceWriter t;
    // The flag picks the form of the times: true writes them as whole numbers, false, as for r
    // below, with three decimals.
    ASSERT_TRUE(t.open(at("t.txt"), true, err)) << err;
    t.event(0, "mode 13");
    t.event(20, "delay 29");
    // A day in milliseconds, large enough to show that the time is written out in full and not
    // with an exponent.
    t.event(86400000, "end esc");
    EXPECT_FALSE(fs::exists(at("t.txt")));
    ASSERT_TRUE(t.finish(err)) << err;
    auto bytes = slurp(at("t.txt"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "0 mode 13\n20 delay 29\n86400000 end esc\n");

    plat::TraceWriter r;
    ASSERT_TRUE(r.open(at("r.txt"), false, err)) << err;
    r.event(0, "visual 0");
    // Rounded, not cut off: 12.3456 becomes 12.346.
    r.event(12.3456, "key 13");
    ASSERT_TRUE(r.finish(err)) << err;
    bytes = slurp(at("r.txt"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0.000 visual 0\n12.346 key 13\n");

    plat::TraceWriter gone;
    plat::WavWriter wav;
    ASSERT_TRUE(gone.open(at("gone.txt"), true, err));
    ASSERT_TRUE(wav.open(at("gone.wav"), 50, err));
    gone.event(0, "key 13");
    // The change goes straight to the writer, with no Timeline between, so the recording has been
    // given a tone when it is abandoned.
    wav.change({0, 40});
    gone.abandon();
    wav.abandon();
    EXPECT_FALSE(gone.is_open() || wav.is_open());
    // The count takes in temporary files as well as targets, so it would catch a leftover from
    // either abandoned writer.
    EXPECT_EQ(entries().size(), 2u) << "only t.txt and r.txt";
}

}  // namespace
