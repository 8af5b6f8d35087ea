// Shots of a page: 8-bit palette PNGs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/screen.h"

namespace plat {

// A page as an 8-bit palette PNG, deterministic bytes.
std::vector<std::uint8_t> encode_png(const Page& page);
// Writes encode_png(page) through an AtomicFile; err as AtomicFile's.
bool write_png(const std::string& path, const Page& page, std::string& err);

}  // namespace plat
