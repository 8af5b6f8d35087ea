#include "platform/render/hershey.h"

#include <algorithm>

namespace plat {

namespace {

// Cuts text into lines without their line ends ("\n" or "\r\n").
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = end + 1;
        return true;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// A right-aligned decimal field: blanks, then at least one digit, nothing else.
std::optional<int> field(std::string_view f) {
    std::size_t i = 0;
    while (i < f.size() && f[i] == ' ') ++i;
    if (i == f.size()) return std::nullopt;
    int v = 0;
    for (; i < f.size(); ++i) {
        if (f[i] < '0' || f[i] > '9') return std::nullopt;
        v = v * 10 + (f[i] - '0');
    }
    return v;
}

bool coord_char(char c) {
    return c >= '!' && c <= '~';
}

// One glyph from its vertex characters (two per vertex, margins first).
std::optional<StrokeGlyph> make_glyph(std::string_view pairs) {
    StrokeGlyph g;
    if (pairs.size() < 2 || !coord_char(pairs[0]) || !coord_char(pairs[1])) return std::nullopt;
    g.left = pairs[0] - 'R';
    g.right = pairs[1] - 'R';
    if (g.right < g.left) return std::nullopt;
    bool pen_up = true;
    for (std::size_t i = 2; i + 1 < pairs.size(); i += 2) {
        const char a = pairs[i], b = pairs[i + 1];
        if (a == ' ' && b == 'R') {
            pen_up = true;
            continue;
        }
        if (!coord_char(a) || !coord_char(b)) return std::nullopt;
        if (pen_up) g.strokes.emplace_back();
        pen_up = false;
        g.strokes.back().push_back(
            {static_cast<std::int8_t>(a - 'R'), static_cast<std::int8_t>(b - 'R')});
    }
    return g;
}

}  // namespace

long StrokeFont::width(std::string_view s) const {
    long w = 0;
    for (char c : s) w += glyph(static_cast<unsigned char>(c)).advance();
    return w;
}

std::optional<StrokeFont> parse_jhf(std::string_view text) {
    StrokeFont font;
    Lines lines(text);
    std::string_view line;
    std::string pairs;
    int n = 0;
    while (n < StrokeFont::kCount && lines.next(line)) {
        if (line.find_first_not_of(' ') == std::string_view::npos) continue;  // blank line
        if (line.size() < 8 || !field(line.substr(0, 5))) return std::nullopt;
        const std::optional<int> count = field(line.substr(5, 3));
        if (!count || *count < 1) return std::nullopt;
        const std::size_t want = 2 * static_cast<std::size_t>(*count);
        pairs.assign(line.substr(8));
        // A long record goes on over the next lines.
        while (pairs.size() < want && lines.next(line)) pairs.append(line);
        if (pairs.size() < want) return std::nullopt;
        // Anything past the vertices may only be blanks.
        if (pairs.find_first_not_of(' ', want) != std::string::npos) return std::nullopt;
        pairs.resize(want);
        std::optional<StrokeGlyph> g = make_glyph(pairs);
        if (!g) return std::nullopt;
        font.glyphs_[n++] = std::move(*g);
    }
    if (n < StrokeFont::kCount) return std::nullopt;

    // The vertical metrics come from the capital H: its top and its foot.
    const StrokeGlyph& h = font.glyph('H');
    int top = 127, bottom = -128;
    for (const auto& s : h.strokes) {
        for (const auto& p : s) {
            top = std::min<int>(top, p[1]);
            bottom = std::max<int>(bottom, p[1]);
        }
    }
    if (top < bottom) {
        font.top_ = top;
        font.baseline_ = bottom;
    }
    return font;
}

}  // namespace plat
