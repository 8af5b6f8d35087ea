#include "platform/dos/font_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifndef WHIRLBEAK_FONT_DIR
#define WHIRLBEAK_FONT_DIR "/usr/share/hershey-fonts"
#endif

namespace plat {

namespace {
constexpr char kTriplexFile[] = "rowmant.jhf";
}  // namespace

std::optional<StrokeFont> load_jhf_file(const std::string& path, std::string* why) {
    std::error_code ec;
    // Only a regular file: a directory or a pipe of that name must not block or fail oddly.
    if (!std::filesystem::is_regular_file(path, ec) || ec) return std::nullopt;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxJhfBytes) return std::nullopt;
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // There, but not to be read (too many open files, no permission): not a missing font.
        if (why && why->empty()) *why = path + ": " + std::strerror(errno ? errno : EIO);
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return parse_jhf(text);
}

LoadedFont load_stroke_font(const std::string& first_dir, const std::string& system_dir) {
    const std::string first = first_dir.empty() ? "." : first_dir;
    const std::string system = system_dir.empty() ? WHIRLBEAK_FONT_DIR : system_dir;
    LoadedFont out;
    std::string why;
    for (const std::string& dir : {first, system}) {
        if (std::optional<StrokeFont> f = load_jhf_file(dir + "/" + kTriplexFile, &why)) {
            out.font = std::make_unique<StrokeFont>(std::move(*f));
            return out;
        }
    }
    out.warning = std::string("cannot load the stroked font ") + kTriplexFile + " (looked in " +
                  first + " and " + system + (why.empty() ? "" : "; " + why) +
                  "); using the 8x8 font";
    return out;
}

}  // namespace plat
