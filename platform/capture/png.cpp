/*
 * Encodes a page in memory and then writes the bytes in one go. encode_png hands libpng the
 * callback png_append, which collects the output in a vector, and an empty vector stands for
 * failure. write_png checks for that before it opens the target, so a failed encoding never
 * touches the path.
 */
#include "platform/capture/png.h"

#include <png.h>

#include <csetjmp>

#include "platform/capture/atomic_file.h"
#include "platform/render/palette.h"

namespace plat {

namespace {

void png_append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// The bytes are already in the vector. Given no flush function, libpng would use its own, which
// treats the io pointer as a FILE.
void png_no_flush(png_structp) {}

}  // namespace

std::vector<std::uint8_t> encode_png(const Page& page) {
    std::vector<std::uint8_t> out;
    out.reserve(8192);
    // Rows of colour numbers, masked to the palette, built before any longjmp can happen.
    std::vector<std::uint8_t> pixels(page.px.begin(), page.px.end());
    for (auto& p : pixels) p &= 15;
    // These point into pixels, which must not be resized until the image is written.
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y)
        rows[y] = pixels.data() + static_cast<std::size_t>(y) * kWidth;
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = {kPalette[i][0], kPalette[i][1], kPalette[i][2]};

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    // Errors libpng meets from here on jump back to this test, giving an empty result rather than
    // a partial one.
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
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool write_png(const std::string& path, const Page& page, std::string& err) {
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

}  // namespace plat
