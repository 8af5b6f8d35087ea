// The stroked font read from disk when graphics start, so that the renderer does no I/O.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/render/hershey.h"

namespace plat {

// The largest file load_jhf_file reads; anything longer is not a font of ours.
constexpr std::size_t kMaxJhfBytes = 1 << 20;

// Reads and parses the regular file at path; nothing when it is missing, unreadable, too large
// or malformed. A file that is there but cannot be opened sets *why (when empty) to its path and
// the reason ("...: Too many open files").
std::optional<StrokeFont> load_jhf_file(const std::string& path, std::string* why = nullptr);

struct LoadedFont {
    std::unique_ptr<StrokeFont> font;  // null when none loaded
    std::string warning;               // then the line to show the user
};

// The triplex font (rowmant.jhf) from first_dir, else from system_dir (empty: the build's
// hershey-fonts folder).
LoadedFont load_stroke_font(const std::string& first_dir, const std::string& system_dir = {});

}  // namespace plat
