// WAV files past RIFF's 4 GiB, tried on writers whose RIFF limit is a few samples: the file is
// RIFF up to the limit, byte for byte as ever, RF64 past it with the same samples; a stream goes
// on past it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>

#include "platform/capture/wav.h"
#include "platform/sound/timeline.h"
#include "tests/support/scratch_dir.h"

namespace {

// The little-endian number of n bytes at b[at].
std::uint64_t le(const std::string& b, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

class Rf64 : public ScratchDir {
  protected:
    // One second of tones that change before and after any limit tried, to the file name.
    void write(const char* name, std::int64_t riff_samples) {
        plat::WavWriter w(riff_samples);
        std::string err;
        EXPECT_TRUE(w.open(at(name), 50, err)) << err;
        plat::sound::Timeline speaker;
        speaker.attach(w);
        for (auto [t, hz] : {std::pair{1.0, 440u}, {30.0, 1000u}, {200.0, 0u}, {300.0, 40u}})
            speaker.set(t, hz);
        EXPECT_TRUE(w.finish(1000.0, err)) << err;
    }
    std::string record(const char* name, std::int64_t riff_samples) {
        write(name, riff_samples);
        return slurp(at(name));
    }
};

TEST_F(Rf64, RiffUpToTheLimitRf64PastItWithTheSameSamples) {
    const std::string riff = record("riff.wav", plat::WavWriter::kRiffSamples);
    ASSERT_EQ(riff.size(), 44u + 96000u);
    EXPECT_EQ(record("at_limit.wav", 48000), riff) << "48000 samples fit a RIFF header";

    // Past the limit wherever it falls: at the start, inside a chunk of samples, at its end.
    for (std::int64_t limit : {0, 1000, 16384, 47999}) {
        const std::string b = record("long.wav", limit);
        ASSERT_EQ(b.size(), 80u + 96000u) << limit;
        EXPECT_EQ(b.substr(0, 4), "RF64");
        EXPECT_EQ(le(b, 4, 4), 0xFFFFFFFFu);
        EXPECT_EQ(b.substr(8, 8), "WAVEds64");
        EXPECT_EQ(le(b, 16, 4), 28u);
        EXPECT_EQ(le(b, 20, 8), b.size() - 8) << "the RF64 chunk's size";
        EXPECT_EQ(le(b, 28, 8), 96000u) << "the data chunk's size";
        EXPECT_EQ(le(b, 36, 8), 48000u) << "sample frames";
        EXPECT_EQ(le(b, 44, 4), 0u) << "no table";
        EXPECT_EQ(b.substr(48, 24), riff.substr(12, 24)) << "the same fmt chunk";
        EXPECT_EQ(b.substr(72, 4), "data");
        EXPECT_EQ(le(b, 76, 4), 0xFFFFFFFFu);
        EXPECT_TRUE(b.compare(80, std::string::npos, riff, 44) == 0)
            << "samples differ, limit " << limit;
    }
}

TEST_F(Rf64, SizesPast4GiBAreWholeInTheDs64Chunk) {
    const auto h = plat::wav_header(3'000'000'000, true);
    const std::string b(h.begin(), h.end());
    EXPECT_EQ(le(b, 20, 8), 72u + 6'000'000'000u);
    EXPECT_EQ(le(b, 28, 8), 6'000'000'000u);
    EXPECT_EQ(le(b, 36, 8), 3'000'000'000u);
    const auto s = plat::wav_header(-1, false);  // a stream's
    EXPECT_EQ(le(std::string(s.begin(), s.end()), 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le(std::string(s.begin(), s.end()), 40, 4), 0xFFFFFFFFu);
}

TEST_F(Rf64, AStreamGoesOnPastTheLimit) {
    const std::string riff = record("riff.wav", plat::WavWriter::kRiffSamples);
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] {
        const int fd = ::open(at("pipe").c_str(), O_RDONLY);
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, n);
        ::close(fd);
    });
    write("pipe", 1000);
    reader.join();
    const auto h = plat::wav_header(-1, false);
    ASSERT_EQ(got.size(), 44u + 96000u) << "every sample, past the limit too";
    EXPECT_EQ(got.substr(0, 44), std::string(h.begin(), h.end()));
    EXPECT_TRUE(got.compare(44, std::string::npos, riff, 44) == 0);
}

// The room for the ds64 chunk: everything behind the offset moves, over more than one of the
// copy's blocks, and writing goes on at the new end.
TEST_F(Rf64, AnInsertedGapMovesEverythingBehindIt) {
    std::string data(3'500'000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
    plat::AtomicFile f;
    std::string err;
    ASSERT_TRUE(f.open(at("f"), err)) << err;
    ASSERT_TRUE(f.rewritable());
    f.write(data.data(), data.size());
    f.insert_gap(44, 36);
    f.write("end", 3);
    f.seek(44);
    f.write(std::string(36, 'g').data(), 36);
    ASSERT_TRUE(f.commit(err)) << err;
    EXPECT_TRUE(slurp(at("f")) ==
                data.substr(0, 44) + std::string(36, 'g') + data.substr(44) + "end");
}

}  // namespace
