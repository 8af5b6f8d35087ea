// The tests' one PNG reader and writer: any PNG as 8-bit RGB triples, row by row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wbt {

struct RgbImage {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel
};

// False when data is not a PNG.
bool decode_png(const std::vector<std::uint8_t>& data, RgbImage& out);
// err: "PATH: why".
bool read_png(const std::string& path, RgbImage& out, std::string& err);
bool write_png(const std::string& path, const RgbImage& img, std::string& err);

}  // namespace wbt
