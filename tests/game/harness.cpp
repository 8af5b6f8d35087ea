/*
 * Runs the whirlbeak binary headless on a timed key script and turns what it leaves behind into
 * data that tests can question. A Script collects tokens on a millisecond clock; run() writes them
 * out, starts the program in a new folder and fills a Result, whose trace split_frames cuts into
 * the loop's frames. run_with_frame_shots runs a script twice to take pictures at chosen frames.
 * The finders then locate figures in a picture by their colours, and matches_golden compares a
 * whole picture with a stored one. Lookups that fail record a test failure and return an empty
 * value, so the test can go on.
 */
#include "harness.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "platform/render/palette.h"
#include "png_reader.h"
#include "spawn.h"

#ifndef WHIRLBEAK_BIN
#error "WHIRLBEAK_BIN must name the whirlbeak binary"
#endif
#ifndef WHIRLBEAK_GOLDEN_DIR
#error "WHIRLBEAK_GOLDEN_DIR must name the folder of golden pictures"
#endif

namespace fs = std::filesystem;

namespace wbt {
namespace {

using plat::kPalette;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool is_rotor(std::uint8_t c) {
    return c == kWhite || c == kLightGrey || c == kDarkGrey;
}

// Both ends are included. Pixels beyond the picture read as kNotInPalette, so a stretch that runs
// off the edge does not match a palette colour.
bool all_of_row(const Image& img, int x0, int x1, int y, std::uint8_t c) {
    for (int x = x0; x <= x1; ++x)
        if (img.at(x, y) != c) return false;
    return true;
}

// Splits the trace into the frames of the loop. The loop starts after the start-up's return to
// page 0 (the `active 0` that follows `active 1`); each frame closes with a delay 20 that is not
// the engine's first tone (a `delay 20` right after `sound 40`, heard at y = 60..63). `shot`
// lines are left out of the frames.
void split_frames(Result& r) {
    std::size_t i = 0;
    bool seen_page1 = false;
    for (; i < r.trace.size(); ++i) {
        if (r.trace[i].what == "active 1") seen_page1 = true;
        if (seen_page1 && r.trace[i].what == "active 0") break;
    }
    // The loop never began: frames stays empty and the whole trace, shot lines included, goes to
    // after.
    if (i == r.trace.size()) {
        r.after = r.trace;
        return;
    }
    Frame f;
    f.start = r.trace[i].t;
    std::string previous;
    std::size_t open_from = i + 1;  // first trace line of the frame being read
    for (++i; i < r.trace.size(); ++i) {
        const TraceLine& l = r.trace[i];
        if (l.what.rfind("shot ", 0) == 0) continue;  // the harness's pictures, not the game's
        f.events.push_back(l.what);
        // Since shot lines are skipped before this point, a picture taken between the tone and its
        // delay does not disturb the test. In "sound 40", "delay 20", "sound 60", "delay 20" only
        // the second delay closes the frame.
        const bool closing = l.what == "delay 20" && previous != "sound 40";
        previous = l.what;
        if (!closing) continue;
        open_from = i + 1;
        f.end = l.t;
        r.frames.push_back(f);
        f = Frame{};
        // The next frame begins when the closing delay is over: a delay logged at 1000 gives end
        // 1000 here and start 1020 there.
        f.start = l.t + 20;
    }
    // What follows the last complete frame.
    for (std::size_t j = open_from; j < r.trace.size(); ++j)
        if (r.trace[j].what.rfind("shot ", 0) != 0) r.after.push_back(r.trace[j]);
}

}  // namespace

// Coordinates outside the picture are allowed, which lets the finders probe neighbouring pixels
// without checking the edges themselves.
std::uint8_t Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return kNotInPalette;
    return px[static_cast<std::size_t>(y) * w + x];
}

// Both corners are included, so crop(10, 5, 19, 5) is 10 x 1. Parts outside the picture are filled
// with kNotInPalette.
Image Image::crop(int x0, int y0, int x1, int y1) const {
    Image c;
    c.w = x1 - x0 + 1;
    c.h = y1 - y0 + 1;
    c.px.reserve(static_cast<std::size_t>(c.w) * c.h);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) c.px.push_back(at(x, y));
    return c;
}

int Image::count(std::uint8_t colour) const {
    return static_cast<int>(std::count(px.begin(), px.end(), colour));
}

bool read_png(const std::string& path, Image& out, std::string& err) {
    RgbImage in;
    // The RgbImage argument selects the other overload, so this is not a recursive call. On
    // failure out is left untouched.
    if (!wbt::read_png(path, in, err)) return false;
    const std::vector<std::uint8_t>& rgb = in.rgb;
    out.w = in.w;
    out.h = in.h;
    out.px.assign(static_cast<std::size_t>(out.w) * out.h, kNotInPalette);
    // Only an exact RGB match gives a colour number; a pixel that is off by one in a single
    // channel stays kNotInPalette.
    for (std::size_t i = 0; i < out.px.size(); ++i)
        for (std::uint8_t c = 0; c < 16; ++c)
            if (std::memcmp(&rgb[3 * i], kPalette[c], 3) == 0) {
                out.px[i] = c;
                break;
            }
    return true;
}

bool write_png(const std::string& path, const Image& img, std::string& err) {
    RgbImage out{img.w, img.h, std::vector<std::uint8_t>(img.px.size() * 3)};
    // The substitution is one-way: an off-palette pixel written as 13 comes back from read_png as
    // colour 13.
    for (std::size_t i = 0; i < img.px.size(); ++i) {
        const std::uint8_t c = img.px[i] < 16 ? img.px[i] : 13;  // off-palette shows magenta
        std::memcpy(&out.rgb[3 * i], kPalette[c], 3);
    }
    return wbt::write_png(path, out, err);
}

std::string colour_name(std::uint8_t c) {
    static const char* names[16] = {"black",     "blue",          "green",       "cyan",
                                    "red",       "magenta",       "brown",       "light grey",
                                    "dark grey", "light blue",    "light green", "light cyan",
                                    "light red", "light magenta", "yellow",      "white"};
    if (c < 16) return std::string(names[c]) + " (" + std::to_string(c) + ")";
    return "not a palette colour";
}

// ---- Script ----

Script& Script::key(const std::string& token, int times, long gap_ms) {
    // The gap follows each press, the last one too: three presses 100 ms apart from time 0 fall at
    // 0, 100 and 200 and leave the cursor at 300.
    for (int n = 0; n < times; ++n) {
        tokens_.push_back({cursor_, token});
        cursor_ += gap_ms;
    }
    return *this;
}

Script& Script::wait(long ms) {
    cursor_ += ms;
    return *this;
}

Script& Script::wait_until(long t_ms) {
    // The cursor never moves back, so a time already passed changes nothing.
    cursor_ = std::max(cursor_, t_ms);
    return *this;
}

Script& Script::shot_at(long t_ms, const std::string& file) {
    // The cursor stays where it is, so a shot can be added for any time, even before keys already
    // scripted; text() puts it in order.
    tokens_.push_back({t_ms, "shot:" + file});
    return *this;
}

long Script::end() const {
    // A shot may lie beyond the cursor, so the tokens have to be looked at as well.
    long e = cursor_;
    for (const Token& t : tokens_) e = std::max(e, t.t);
    return e;
}

// Turns absolute times into the waits between tokens. Tokens at 0 and 250 with the cursor at 400
// give the first token, wait:250, the second token and wait:150. The sort is stable so that tokens
// with the same time keep the order in which they were added.
std::string Script::text() const {
    std::vector<Token> sorted = tokens_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Token& a, const Token& b) { return a.t < b.t; });
    std::ostringstream os;
    long t = 0;
    for (const Token& tok : sorted) {
        if (tok.t > t) os << "wait:" << tok.t - t << "\n";
        t = tok.t;
        os << tok.text << "\n";
    }
    if (cursor_ > t) os << "wait:" << cursor_ - t << "\n";
    return os.str();
}

// ---- Frames and runs ----

int Frame::count(const std::string& event) const {
    // Compares whole events, so "delay 20" does not count "delay 200".
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

std::vector<std::string> Frame::without_keys() const {
    std::vector<std::string> v;
    for (const std::string& e : events)
        if (e.rfind("key ", 0) != 0) v.push_back(e);
    return v;
}

std::vector<int> Frame::delays() const {
    std::vector<int> v;
    for (const std::string& e : events)
        if (e.rfind("delay ", 0) == 0) v.push_back(std::stoi(e.substr(6)));
    return v;
}

std::string Frame::joined() const {
    std::string s;
    for (const std::string& e : events) s += (s.empty() ? "" : " | ") + e;
    return s;
}

const Frame& Result::frame(int k) const {
    static const Frame none;
    // Frames are numbered from 1. A number out of range fails the test and yields a shared empty
    // frame instead of reading past the vector.
    if (k < 1 || k > static_cast<int>(frames.size())) {
        ADD_FAILURE() << "the run has " << frames.size() << " complete frames, not " << k;
        return none;
    }
    return frames[static_cast<std::size_t>(k - 1)];
}

int Result::last_frame_with(const std::string& event) const {
    // Searches from the end and returns a number fit for frame(), or 0 when no complete frame has
    // the event.
    for (int k = static_cast<int>(frames.size()); k >= 1; --k)
        if (frames[static_cast<std::size_t>(k - 1)].count(event) > 0) return k;
    return 0;
}

std::vector<std::string> Result::events() const {
    std::vector<std::string> v;
    for (const TraceLine& l : trace) v.push_back(l.what);
    return v;
}

const Image& Result::shot(const std::string& name) const {
    static const Image none;
    // Pictures are stored without their extension: one shot to "f3.png" is found as "f3". The
    // reference points into this Result, which must outlive it.
    auto it = shots.find(name);
    if (it == shots.end()) {
        ADD_FAILURE() << "no picture " << name << " was written";
        return none;
    }
    return it->second;
}

// One complete run: a new folder, the script written there, the program started, its files read
// back, the trace split and the folder removed. If no folder can be made, the test fails and the
// Result is empty.
Result run(const Script& script, const std::vector<std::string>& extra) {
    Result r;
    std::string err;
    const fs::path dir = new_run_dir(err);
    if (dir.empty()) {
        ADD_FAILURE() << err;
        return r;
    }
    {
        // The inner block closes the stream, so the script is fully written before the program
        // starts.
        std::ofstream keys(dir / "keys.txt", std::ios::binary);
        keys << script.text();
    }
    std::vector<std::string> args = {"--video=headless", "--keys-file=keys.txt",
                                     "--trace=trace.txt", "--screenshot=screen.png"};
    args.insert(args.end(), extra.begin(), extra.end());
    r.status = run_in(dir, args);
    r.err = read_file(dir / "stderr.txt");

    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // These are the script and the captured output streams. Every other file is kept in raw
        // under its name, and the PNGs are decoded too.
        if (name == "keys.txt" || name == "stdout.txt" || name == "stderr.txt") continue;
        r.raw[name] = read_file(entry.path());
        if (entry.path().extension() == ".png") {
            Image img;
            std::string err;
            if (!read_png(entry.path().string(), img, err)) {
                ADD_FAILURE() << err;
                continue;
            }
            const std::string stem = entry.path().stem().string();
            if (stem == "screen")
                r.screen = img;
            else
                r.shots[stem] = img;
        }
    }
    // With no trace file this lookup gives an empty string, and so no trace lines and no frames.
    std::istringstream trace(r.raw["trace.txt"]);
    for (std::string line; std::getline(trace, line);) {
        TraceLine l;
        const std::size_t sp = line.find(' ');
        // Each line is a time, a space and the event: "1234 delay 20" gives 1234 and "delay 20". A
        // line that does not begin with a number makes std::stol throw.
        l.t = std::stol(line.substr(0, sp));
        l.what = sp == std::string::npos ? "" : line.substr(sp + 1);
        r.trace.push_back(l);
    }
    split_frames(r);
    // Setting the variable to anything, even an empty value, keeps the folder for inspection.
    if (std::getenv("WHIRLBEAK_KEEP_RUNS") == nullptr)
        fs::remove_all(dir);
    else
        std::fprintf(stderr, "kept run in %s\n", dir.string().c_str());
    return r;
}

Result run_with_frame_shots(Script script, const std::vector<int>& frames) {
    // The first run only measures when each frame ends; the second takes the pictures. This relies
    // on the same script giving the same trace both times, which is checked below.
    const Result first = run(script);
    int last = 0;
    for (int k : frames) last = std::max(last, k);
    if (static_cast<int>(first.frames.size()) < last) {
        ADD_FAILURE() << "the script runs only " << first.frames.size() << " frames, not " << last;
        return first;
    }
    // Ten milliseconds after the closing delay 20 begins is half-way through it: a frame ending at
    // 1000 is pictured at 1010.
    for (int k : frames) script.shot_at(first.frame(k).end + 10, "f" + std::to_string(k) + ".png");
    Result second = run(script);
    std::vector<std::string> a = first.events(), b;
    for (const std::string& e : second.events())
        if (e.rfind("shot ", 0) != 0) b.push_back(e);
    // The second run may go on further (the script's end moved) but must agree on what both
    // have, the closing end line aside.
    const std::size_t n = std::max<std::size_t>(std::min(a.size(), b.size()), 1) - 1;
    // With 50 and 60 events the first 49 are compared. Raising the smaller count to at least 1
    // keeps the unsigned subtraction from wrapping when a trace is empty.
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + static_cast<long>(n), b.begin()))
        << "adding shots changed the run";
    return second;
}

// ---- Finders ----

Found find_chopper(const Image& img) {
    // Scans from the top for 21 rotor-coloured pixels in a row with dark grey under their middle.
    // A run over x = 100 to 120 gives centre 110, and y is set 5 rows below the rotor. If the
    // pixel under the middle is wrong, a longer run is tried again one pixel further on.
    for (int y = 0; y < img.h; ++y) {
        int run = 0;
        for (int x = 0; x < img.w; ++x) {
            run = is_rotor(img.at(x, y)) ? run + 1 : 0;
            if (run < 21) continue;
            const int cx = x - 10;
            if (img.at(cx, y + 1) != kDarkGrey) continue;
            Found f{cx, y + 5, 0};
            // The row above the centre tells the sides apart: black on its left is 1, on its right
            // 3. Three single black pixels mean front, 2; with no match dir stays 0.
            if (all_of_row(img, f.x - 8, f.x - 1, f.y - 1, kBlack))
                f.dir = 1;
            else if (all_of_row(img, f.x + 1, f.x + 7, f.y - 1, kBlack))
                f.dir = 3;
            else if (img.at(f.x, f.y - 2) == kBlack && img.at(f.x - 4, f.y + 4) == kBlack &&
                     img.at(f.x + 4, f.y + 4) == kBlack)
                f.dir = 2;
            return f;
        }
    }
    return {};
}

Found find_pilot(const Image& img) {
    // Takes the bounds of all black and white pixels from row 148 down, so nothing else there may
    // use those colours. Bounds of 97 to 103 with the top at 160 give x 100 and y 154.
    int x0 = img.w, x1 = -1, y0 = img.h;
    for (int y = 148; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const std::uint8_t c = img.at(x, y);
            if (c != kBlack && c != kWhite) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
        }
    if (x1 < 0) return {};
    // The head spans x - 3 .. x + 3 and its top is row y + 6; the feet are on row y + 15.
    Found f{(x0 + x1) / 2, y0 - 6, 0};
    // The outer foot pixels give the facing: both black is front, only one is that side, and
    // neither leaves 0.
    const bool l = img.at(f.x - 3, f.y + 15) == kBlack, r = img.at(f.x + 3, f.y + 15) == kBlack;
    f.dir = l && r ? 2 : l ? 1 : r ? 3 : 0;
    return f;
}

int find_bomb(const Image& img, int bx) {
    // Looks for the topmost dark grey stretch exactly five wide around bx, with either grey three
    // rows below its middle. It returns that lower row, so a match at row 40 gives 43; -1 means
    // none.
    for (int y = 0; y + 3 < img.h; ++y)
        if (all_of_row(img, bx - 2, bx + 2, y, kDarkGrey) && img.at(bx - 3, y) != kDarkGrey &&
            img.at(bx + 3, y) != kDarkGrey &&
            (img.at(bx, y + 3) == kLightGrey || img.at(bx, y + 3) == kDarkGrey))
            return y + 3;
    return -1;
}

std::pair<int, int> cloud_span(const Image& img, int track) {
    // Reads the single row track * 20, so track 3 is row 60. The span runs from the first white
    // pixel to the last, whatever lies between, and is {-1, -1} when there is none.
    int x0 = -1, x1 = -1;
    for (int x = 0; x < img.w; ++x)
        if (img.at(x, track * 20) == kWhite) {
            if (x0 < 0) x0 = x;
            x1 = x;
        }
    return {x0, x1};
}

std::ostream& operator<<(std::ostream& os, const Found& f) {
    static const char* dirs[] = {"?", "left", "front", "right"};
    return os << "(" << f.x << ", " << f.y << ") facing "
              << (f.dir >= 0 && f.dir <= 3 ? dirs[f.dir] : "?");
}

bool operator==(const Found& a, const Found& b) {
    return a.x == b.x && a.y == b.y && a.dir == b.dir;
}

// ---- Goldens ----

::testing::AssertionResult matches_golden(const std::string& name, const Image& actual) {
    const fs::path golden = fs::path(WHIRLBEAK_GOLDEN_DIR) / (name + ".png");
    const fs::path beside = fs::path(WHIRLBEAK_GOLDEN_DIR) / (name + ".actual.png");
    std::string err;
    if (actual.empty()) return ::testing::AssertionFailure() << "no picture to compare";
    const char* update = std::getenv("WHIRLBEAK_UPDATE_GOLDEN");
    // Only the value 1 rewrites the golden. Nothing is compared then, and an earlier .actual.png
    // is removed; removing one that does not exist is harmless.
    if (update != nullptr && std::string(update) == "1") {
        if (!write_png(golden.string(), actual, err)) return ::testing::AssertionFailure() << err;
        fs::remove(beside);
        return ::testing::AssertionSuccess() << "rewrote " << golden;
    }
    Image expected;
    if (!read_png(golden.string(), expected, err)) {
        write_png(beside.string(), actual, err);
        return ::testing::AssertionFailure()
               << "no golden " << golden << " (the picture is in " << beside
               << "; WHIRLBEAK_UPDATE_GOLDEN=1 makes it the golden)";
    }
    // Sizes must agree first, because the loop below covers only the actual picture and would miss
    // the extra part of a larger golden.
    if (expected.w != actual.w || expected.h != actual.h) {
        write_png(beside.string(), actual, err);
        return ::testing::AssertionFailure()
               << name << ": golden is " << expected.w << "x" << expected.h << ", actual "
               << actual.w << "x" << actual.h << "; actual written to " << beside;
    }
    int differ = 0;
    std::ostringstream first;
    for (int y = 0; y < actual.h; ++y)
        for (int x = 0; x < actual.w; ++x) {
            if (expected.at(x, y) == actual.at(x, y)) continue;
            // Every differing pixel is counted, but only the first five are described, to keep the
            // message short.
            if (++differ <= 5)
                first << "\n  (" << x << ", " << y << "): expected "
                      << colour_name(expected.at(x, y)) << ", actual "
                      << colour_name(actual.at(x, y));
        }
    if (differ == 0) {
        // A match clears the picture left by an earlier failure, so it is not mistaken for a
        // current one.
        fs::remove(beside);
        return ::testing::AssertionSuccess();
    }
    write_png(beside.string(), actual, err);
    return ::testing::AssertionFailure()
           << name << ": " << differ << " pixels differ from the golden; first:" << first.str()
           << "\n  actual written to " << beside;
}

}  // namespace wbt
