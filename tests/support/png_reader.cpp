/*
 * Converts between PNG data and packed RGB through libpng's simplified API; both readers open
 * their source themselves and share one step that fetches the pixels.
 */
#include "png_reader.h"

#include <png.h>

namespace wbt {
namespace {

// The format must be set before the size is computed, since PNG_IMAGE_SIZE depends on it: 4 x 2
// pixels as RGB need 24 bytes.
bool finish(png_image& im, RgbImage& out) {
    im.format = PNG_FORMAT_RGB;
    out.rgb.assign(PNG_IMAGE_SIZE(im), 0);
    if (!png_image_finish_read(&im, nullptr, out.rgb.data(), 0, nullptr)) {
        png_image_free(&im);
        return false;
    }
    out.w = static_cast<int>(im.width);
    out.h = static_cast<int>(im.height);
    return true;
}

}  // namespace

bool decode_png(const std::vector<std::uint8_t>& data, RgbImage& out) {
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&im, data.data(), data.size())) return false;
    return finish(im, out);
}

bool read_png(const std::string& path, RgbImage& out, std::string& err) {
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    // finish runs only once the header has been read; a failure in either step leaves its reason
    // in im.message.
    if (!png_image_begin_read_from_file(&im, path.c_str()) || !finish(im, out)) {
        err = path + ": " + im.message;
        return false;
    }
    return true;
}

bool write_png(const std::string& path, const RgbImage& img, std::string& err) {
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    im.width = static_cast<png_uint_32>(img.w);
    im.height = static_cast<png_uint_32>(img.h);
    im.format = PNG_FORMAT_RGB;
    // Row stride 0 means tightly packed rows, so img.rgb must hold w * h * 3 bytes.
    if (!png_image_write_to_file(&im, path.c_str(), 0, img.rgb.data(), 0, nullptr)) {
        err = path + ": " + im.message;
        return false;
    }
    return true;
}

}  // namespace wbt
