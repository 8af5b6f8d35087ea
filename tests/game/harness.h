// End-to-end harness: runs the real whirlbeak binary headless on a key script in a scratch
// directory and hands back what it wrote: exit status, trace, pictures, raw capture bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wbt {

// Colour numbers of the 16-colour palette.
enum Colour : std::uint8_t {
    kBlack = 0,
    kGreen = 2,
    kCyan = 3,
    kRed = 4,
    kLightGrey = 7,
    kDarkGrey = 8,
    kWhite = 15,
    kNotInPalette = 255,
};

// A picture as colour numbers (kNotInPalette for an RGB value outside the palette).
struct Image {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;

    bool empty() const { return px.empty(); }
    std::uint8_t at(int x, int y) const;               // kNotInPalette outside the picture
    Image crop(int x0, int y0, int x1, int y1) const;  // corners included
    int count(std::uint8_t colour) const;
};

bool read_png(const std::string& path, Image& out, std::string& err);
bool write_png(const std::string& path, const Image& img, std::string& err);
std::string colour_name(std::uint8_t c);

// A key script laid out on an absolute time line; text() renders it with wait: tokens.
class Script {
  public:
    // `times` copies of `token` at the cursor, the cursor moving on by gap_ms after each.
    Script& key(const std::string& token, int times = 1, long gap_ms = 0);
    Script& wait(long ms);
    Script& wait_until(long t_ms);
    // A shot:FILE token at an absolute time; the cursor does not move.
    Script& shot_at(long t_ms, const std::string& file);
    long cursor() const { return cursor_; }
    long end() const;  // time of the last token
    std::string text() const;

  private:
    struct Token {
        long t;
        std::string text;
    };
    std::vector<Token> tokens_;
    long cursor_ = 0;
};

struct TraceLine {
    long t = 0;
    std::string what;  // the event and its arguments
};

// One pass of the frame loop: the trace lines from the frame's start to its closing delay 20.
struct Frame {
    long start = 0;  // clock when the frame began
    long end = 0;    // clock at its closing delay 20
    std::vector<std::string> events;

    int count(const std::string& event) const;
    std::vector<std::string> without_keys() const;  // events minus `key N` lines
    std::vector<int> delays() const;                // arguments of every delay line
    std::string joined() const;                     // "a | b | c" for messages
};

struct Result {
    int status = -1;
    std::string err;  // standard error
    std::vector<TraceLine> trace;
    std::vector<Frame> frames;               // complete frames of the loop, frame 1 first
    std::vector<TraceLine> after;            // trace lines after the last complete frame
    Image screen;                            // --screenshot
    std::map<std::string, Image> shots;      // shot:FILE pictures by file name
    std::map<std::string, std::string> raw;  // every output file's bytes by name

    const Frame& frame(int k) const;  // 1-based
    // Frame number (1-based) of the last frame that read `key N`, 0 if none.
    int last_frame_with(const std::string& event) const;
    std::vector<std::string> events() const;  // trace without times
    const Image& shot(const std::string& name) const;
};

// Runs `whirlbeak --video=headless --keys-file=... --trace=... --screenshot=...` (plus extra)
// in a fresh scratch directory.
Result run(const Script& script, const std::vector<std::string>& extra = {});

// Runs the script once to learn the frame times, then again with a shot at the end of each
// listed frame (1-based); frame k's picture is shot("f<k>"). The script runs on until just after
// the last of them unless it already goes further. Fails the test if the second run's frames
// differ from the first's.
Result run_with_frame_shots(Script script, const std::vector<int>& frames);

// The helicopter as the picture shows it: the rotor row (21 pixels of rotor colours with the
// dark grey hub below its middle) gives (x, y); the black cockpit or windscreen gives the facing
// (1 left, 2 front, 3 right, 0 unknown). x = -1 when none is found.
struct Found {
    int x = -1, y = -1, dir = 0;
};
Found find_chopper(const Image& img);
// The pilot: the black-and-white figure on the ground strip (rows 148 and below).
Found find_pilot(const Image& img);
// Row of the bomb's centre in column bx (its 5-pixel dark grey fin lies 3 rows above), -1 if none.
int find_bomb(const Image& img, int bx);
// Leftmost and rightmost white pixel on the cloud's base row (track * 20); {-1, -1} if none.
std::pair<int, int> cloud_span(const Image& img, int track);

::testing::AssertionResult matches_golden(const std::string& name, const Image& actual);

std::ostream& operator<<(std::ostream& os, const Found& f);
bool operator==(const Found& a, const Found& b);

}  // namespace wbt
