/*
 * Writes page shots, the speaker's sound and the event trace to disk, all through AtomicFile,
 * which fills a temporary file and renames it over the target in commit. Write errors are held
 * back until commit, so callers check only open and the final step. PNG shots are encoded whole in
 * memory before a file is opened. WavWriter and TraceWriter instead stream as the run goes on, and
 * WavWriter goes back at the end to fill in a header whose sizes were unknown at the start.
 */
#include "platform/capture.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>

namespace plat {

// ---- AtomicFile ----

AtomicFile::~AtomicFile() {
    abandon();
}

bool AtomicFile::open(const std::string& path, std::string& err) {
    // Reusing an open object drops its uncommitted file first, so neither the stream nor the
    // temporary file leaks.
    abandon();
    path_ = path;
    failed_ = false;
    errno_ = 0;
    auto fail = [&](int e) {
        err = "cannot create " + path + ": " + std::strerror(e);
        return false;
    };
    // Without this check the template would be just ".XXXXXX" and a stray file would appear in the
    // current directory.
    if (path.empty()) return fail(ENOENT);
    struct stat st {};
    // A failed stat counts as "no such file"; if the directory itself is missing, mkstemp reports
    // it below.
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe (/dev/null, /dev/stdout): written in place, never renamed over.
        f_ = std::fopen(path.c_str(), "wb");
        if (!f_) return fail(errno);
        direct_ = true;
        return true;
    }

    // Being in the target's own directory keeps both names on one file system, which rename needs.
    // mkstemp replaces the X's in tmpl itself.
    std::string tmpl = path + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return fail(errno);
    // mkstemp makes the file private; give it the mode an ordinary new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
        // Saved at once, since close and unlink may change errno.
        const int e = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        return fail(e);
    }
    // Set only once the stream is open, so abandon() never unlinks a name this object does not
    // own.
    tmp_ = tmpl;
    return true;
}

void AtomicFile::write(const void* data, std::size_t n) {
    if (!f_ || failed_ || n == 0) return;
    if (std::fwrite(data, 1, n, f_) != n) {
        failed_ = true;
        // EIO stands in when errno is 0, because commit() reads a code of 0 as success.
        errno_ = errno ? errno : EIO;
    }
}

void AtomicFile::seek(long offset) {
    if (!f_ || failed_) return;
    if (std::fseek(f_, offset, SEEK_SET) != 0) {
        failed_ = true;
        errno_ = errno ? errno : EIO;
    }
}

bool AtomicFile::commit(std::string& err) {
    if (!f_) {
        err = "cannot write " + path_ + ": the file is not open";
        return false;
    }
    // e holds the first error met; each later step runs or reports only while it is still 0.
    int e = failed_ ? errno_ : 0;
    if (!e && std::fflush(f_) != 0) e = errno ? errno : EIO;
    // Syncing before the rename keeps a crash from leaving the target's name on data that never
    // reached the disk. Pipes and many devices refuse fsync, so direct targets skip it.
    if (!e && !direct_ && ::fsync(::fileno(f_)) != 0) e = errno;
    // Closes even after an error, as the stream must be released either way; a late write error
    // can still show up here.
    if (std::fclose(f_) != 0 && !e) e = errno ? errno : EIO;
    f_ = nullptr;
    if (direct_) {
        direct_ = false;
        if (e) err = "cannot write " + path_ + ": " + std::strerror(e);
        return e == 0;
    }
    if (!e && std::rename(tmp_.c_str(), path_.c_str()) != 0) e = errno;
    if (e) {
        ::unlink(tmp_.c_str());
        tmp_.clear();
        err = "cannot write " + path_ + ": " + std::strerror(e);
        return false;
    }
    tmp_.clear();
    return true;
}

void AtomicFile::abandon() {
    if (f_) {
        std::fclose(f_);
        f_ = nullptr;
    }
    direct_ = false;
    if (!tmp_.empty()) {
        ::unlink(tmp_.c_str());
        tmp_.clear();
    }
}

// ---- PNG ----

const std::uint8_t kPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

namespace {

// libpng calls this for each piece of output; the io pointer is the vector that encode_png hands
// to png_set_write_fn.
void png_append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void png_no_flush(png_structp) {}

struct ReadSource {
    const std::vector<std::uint8_t>* data;
    std::size_t at;
};

}  // namespace

std::vector<std::uint8_t> encode_png(const Page& page) {
    std::vector<std::uint8_t> out;
    out.reserve(8192);
    // Rows of colour numbers, masked to the palette, built before any longjmp can happen.
    std::vector<std::uint8_t> pixels(page.px.begin(), page.px.end());
    // Keeps every index inside the 16-entry palette: 0x1F becomes 15.
    for (auto& p : pixels) p &= 15;
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y)
        rows[y] = pixels.data() + static_cast<std::size_t>(y) * kWidth;
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = {kPalette[i][0], kPalette[i][1], kPalette[i][2]};

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    // An error inside libpng jumps back here, and the empty result tells write_png that encoding
    // failed.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, png_append, png_no_flush);
    // Fixed settings so that the same page always gives the same bytes; no time chunk.
    png_set_compression_level(png, 6);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_PLTE(png, info, palette, 16);
    // libpng keeps these row pointers without copying the pixels, so rows and pixels must outlive
    // png_write_png.
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool decode_png(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& rgb, int& w,
                int& h) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
    image.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 means tightly packed rows. On failure w and h stay unset, though rgb has
    // already been resized.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return true;
}

bool write_png(const std::string& path, const Page& page, std::string& err) {
    // Encoding comes first, so a page that cannot be encoded creates no file.
    const std::vector<std::uint8_t> bytes = encode_png(page);
    if (bytes.empty()) {
        err = "cannot write " + path + ": the PNG could not be encoded";
        return false;
    }
    AtomicFile f;
    if (!f.open(path, err)) return false;
    f.write(bytes.data(), bytes.size());
    return f.commit(err);
}

// ---- WAV ----

namespace {

// 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk header.
constexpr std::size_t kHeaderBytes = 44;
constexpr std::size_t kChunkSamples = 16384;
// The RIFF sizes are 32-bit: the data stops short of 4 GiB (about 12.4 hours).
constexpr std::int64_t kMaxSamples = (0xFFFFFFFFll - 36) / 2;

// Low byte first, whatever the machine's byte order: 0x1234 is stored as 34 12.
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

}  // namespace

bool WavWriter::open(const std::string& path, int volume, std::string& err) {
    written_ = 0;
    wave_ = {};
    amplitude_ = static_cast<std::int16_t>(tones::amplitude(volume));
    if (!file_.open(path, err)) return false;
    // Holds the header's place until finish() knows the sizes.
    const std::uint8_t zeros[kHeaderBytes] = {};
    file_.write(zeros, sizeof zeros);
    chunk_.reserve(kChunkSamples * 2);
    return true;
}

// Writes from written_ up to, but not including, sample; a sample already passed writes nothing.
// From 0 to 40000 it makes chunks of 16384, 16384 and 7232 samples.
void WavWriter::render_until(std::int64_t sample) {
    sample = std::min(sample, kMaxSamples);
    while (written_ < sample) {
        const std::int64_t n = std::min<std::int64_t>(sample - written_, kChunkSamples);
        chunk_.resize(static_cast<std::size_t>(n) * 2);
        std::uint8_t* p = chunk_.data();
        for (std::int64_t i = 0; i < n; ++i, p += 2) {
            const auto v = static_cast<std::int16_t>(wave_.level() * amplitude_);
            wave_.advance();
            put16(p, static_cast<std::uint16_t>(v));
        }
        file_.write(chunk_.data(), chunk_.size());
        written_ += n;
    }
}

void WavWriter::change(const tones::Change& c) {
    if (!file_.is_open()) return;
    // The old tone must be written out first, since wave_.set affects the samples generated after
    // it.
    render_until(c.at);
    wave_.set(c.hz);
}

bool WavWriter::finish(double end_ms, std::string& err) {
    if (!file_.is_open()) {
        err = "cannot write the WAV file: it is not open";
        return false;
    }
    // The last tone set, or silence, fills the time up to the end.
    render_until(tones::sample_at(end_ms));
    // kMaxSamples keeps this and the 36 added below within 32 bits. One second is 48000 samples:
    // data is 96000 and the RIFF size 96036, the 44-byte header less its first 8 bytes.
    const std::uint32_t data = static_cast<std::uint32_t>(written_ * 2);
    std::uint8_t h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);         // fmt chunk size
    put16(h + 20, 1);          // PCM
    put16(h + 22, 1);          // mono
    put32(h + 24, kRate);      // samples per second
    put32(h + 28, kRate * 2);  // bytes per second
    put16(h + 32, 2);          // bytes per sample frame
    put16(h + 34, 16);         // bits per sample
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data);
    file_.seek(0);
    file_.write(h, sizeof h);
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<std::uint8_t>().swap(chunk_);
    return file_.commit(err);
}

// ---- Trace ----

bool TraceWriter::open(const std::string& path, bool integer_times, std::string& err) {
    integer_ = integer_times;
    return file_.open(path, err);
}

void TraceWriter::event(double t_ms, const std::string& text) {
    if (!file_.is_open()) return;
    char buf[40];
    int n = integer_ ? std::snprintf(buf, sizeof buf, "%lld ", std::llround(t_ms))
                     : std::snprintf(buf, sizeof buf, "%.3f ", t_ms);
    // snprintf returns the length it wanted, or a negative value on error; clamping keeps the
    // string within buf. A time of 12.6 gives "13 " or "12.600 ".
    n = std::clamp(n, 0, static_cast<int>(sizeof buf) - 1);
    std::string line(buf, static_cast<std::size_t>(n));
    line += text;
    line += '\n';
    file_.write(line.data(), line.size());
}

bool TraceWriter::finish(std::string& err) {
    if (!file_.is_open()) {
        err = "cannot write the trace: it is not open";
        return false;
    }
    return file_.commit(err);
}

}  // namespace plat
