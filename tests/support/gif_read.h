// Reads an animated GIF back with giflib and plays its frames as a viewer would, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testgif {

struct Frame {
    int left = 0, top = 0, width = 0, height = 0;  // the frame's own box
    int delay_cs = 0;
    int transparent = -1;
    int disposal = 0;
    std::vector<std::uint8_t> picture;  // the whole screen's colour numbers after this frame
};

struct Movie {
    int width = 0, height = 0;
    std::vector<std::uint8_t> palette;  // RGB of the global colour table
    bool loops = false;                 // a NETSCAPE2.0 loop block, count 0
    std::vector<Frame> frames;
    int total_cs() const;
};

// False with err naming the fault when the bytes are not a GIF that giflib reads.
bool read_gif(const std::string& bytes, Movie& out, std::string& err);
// The same for a file.
bool read_gif_file(const std::string& path, Movie& out, std::string& err);

// The screen of a movie shrunk back to the 640 x 200 page: the top-left pixel of each block of
// sx by sy, checking that every block is one colour; false if one is not.
bool page_of(const Movie& m, const std::vector<std::uint8_t>& picture, int sx, int sy,
             std::vector<std::uint8_t>& page);

}  // namespace testgif
