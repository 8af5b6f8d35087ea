// Stroked fonts in the Hershey ".jhf" text format, and a reader for them.
//
// A glyph is a list of vertices in font units (x to the right, y downwards, the baseline near
// +9 and the capital top near -12 for the Roman fonts). Each glyph record starts with a 5-column
// number and a 3-column vertex count, then two characters per vertex, each coding value - 'R'.
// The first vertex holds the left and right margins; " R" lifts the pen. A record longer than a
// line may go on over the following lines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct StrokeGlyph {
    int left = 0, right = 0;  // margins: the advance is right - left
    // Polylines, each a run of points (x, y) drawn with the pen down.
    std::vector<std::vector<std::array<std::int8_t, 2>>> strokes;
    int advance() const { return right - left; }
};

class StrokeFont {
  public:
    static constexpr int kFirst = 32, kLast = 126;
    static constexpr int kCount = kLast - kFirst + 1;

    // The glyph of character ch, the blank for any character outside 32..126.
    const StrokeGlyph& glyph(unsigned char ch) const {
        return glyphs_[ch >= kFirst && ch <= kLast ? ch - kFirst : 0];
    }
    int top() const { return top_; }            // the capital top, in font units
    int baseline() const { return baseline_; }  // the baseline, in font units
    // Advance width of s in font units.
    long width(std::string_view s) const;

  private:
    friend std::optional<StrokeFont> parse_jhf(std::string_view text);
    std::array<StrokeGlyph, kCount> glyphs_;
    int top_ = -12, baseline_ = 9;
};

// Reads a font from the text of a .jhf file whose glyphs start at character 32. Gives nothing
// when the text does not hold 95 well-formed glyphs; never reads past text, never throws for
// bad input and allocates no more than the text's own size suggests.
std::optional<StrokeFont> parse_jhf(std::string_view text);

}  // namespace plat
