// The font file read on Windows, by its UTF-8 name through the wide calls.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/dos/font_file.h"

namespace plat {

std::optional<StrokeFont> load_jhf_file(const std::string& path, std::string* why) {
    const std::filesystem::path name(
        std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
    std::error_code ec;
    // Only a regular file: a directory or a pipe of that name must not block or fail oddly.
    if (!std::filesystem::is_regular_file(name, ec) || ec) return std::nullopt;
    const auto size = std::filesystem::file_size(name, ec);
    if (ec || size > kMaxJhfBytes) return std::nullopt;
    errno = 0;
    std::ifstream in(name, std::ios::binary);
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

}  // namespace plat
