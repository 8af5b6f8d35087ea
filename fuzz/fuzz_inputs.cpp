// The program's text inputs: the command line, the key-script parser and the stroked-font
// reader. The first input byte picks which. Beyond not crashing, each result must be sound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/tables.h"
#include "platform/input/script.h"
#include "platform/render/hershey.h"
#include "platform/run/backend.h"
#include "platform/run/option_table.h"
#include "platform/run/options.h"

namespace {

// Splits the text into arguments and gives the same argv to both option parsers, which must agree;
// then the result itself is checked against the limits of its kind.
void fuzz_options(std::string_view text) {
    // NUL-separated arguments.
    std::vector<std::string> args{"whirlbeak"};
    std::string cur;
    for (char c : text) {
        // Two NULs in a row make an empty argument: "a", NUL, NUL, "b" gives "a", "" and "b". A
        // NUL at the very end adds nothing more.
        if (c == '\0') {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) args.push_back(cur);
    if (args.size() > 64) return;
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change from here on.
    for (std::string& a : args) argv.push_back(a.data());
    // As for main, argv ends in a null pointer that argc does not count.
    argv.push_back(nullptr);
    plat::Options o;
    static const std::vector<plat::VideoChoice> video = plat::built_in_tables().video_choices();
    const plat::ParseResult r =
        plat::parse_options(static_cast<int>(args.size()), argv.data(), o, video);
    // The page's reader takes and refuses the same, with the same lines and options.
    plat::Options page;
    const plat::ParseResult p =
        plat::options::parse_plain(static_cast<int>(args.size()), argv.data(), page, video);
    if (p.kind != r.kind || p.output != r.output) std::abort();
    // The option values are compared only when the program would run; for an error or an early
    // exit the kind and the output are enough.
    if (r.kind == plat::ParseResult::run &&
        (page.video != o.video || page.audio != o.audio || page.scale != o.scale ||
         page.fullscreen != o.fullscreen || page.volume != o.volume || page.gamepad != o.gamepad ||
         page.keys != o.keys || page.keys_file != o.keys_file || page.trace != o.trace ||
         page.wav != o.wav || page.screenshot != o.screenshot || page.record != o.record ||
         page.gif != o.gif || page.gif_scale != o.gif_scale))
        std::abort();
    switch (r.kind) {
        case plat::ParseResult::run:
            if (o.scale < 1 || o.scale > 8 || o.volume < 0 || o.volume > 100) std::abort();
            // A script given directly and one from a file exclude each other, so an accepted
            // command line never has both.
            if (o.keys && o.keys_file) std::abort();
            break;
        case plat::ParseResult::error:
            // One line that names the problem.
            if (r.output.empty() || r.output.find('\n') != std::string::npos) std::abort();
            break;
        case plat::ParseResult::exit_ok:
            if (r.output.empty()) std::abort();
            break;
    }
}

// A refused script must come with a position, counted from 1, and a message of one line. An
// accepted one must have its events in order of time.
void fuzz_script(std::string_view text) {
    plat::Script s;
    plat::ScriptError e;
    if (!plat::parse_script(text, s, e)) {
        if (e.position == 0 || e.message.empty() || e.message.find('\n') != std::string::npos)
            std::abort();
        return;
    }
    std::int64_t last = 0;
    for (const plat::ScriptEvent& ev : s.events) {
        // Equal times are allowed. With end_ms = 80, times 0, 50, 50 pass, while 50, 40 or a last
        // event at 90 abort. Starting from 0 also rules out negative times.
        if (ev.time_ms < last || ev.time_ms > s.end_ms) std::abort();  // time never runs back
        last = ev.time_ms;
        if (ev.kind == plat::ScriptEvent::shot && ev.file.empty()) std::abort();
        if (ev.kind == plat::ScriptEvent::key && ev.keystroke.scan > 255) std::abort();
    }
}

// A refused font is a fair result. In an accepted one each character from kFirst to kLast is
// looked up; a glyph may have no strokes at all, but a stroke it has must hold something.
void fuzz_font(std::string_view text) {
    const auto font = plat::parse_jhf(text);
    if (!font) return;
    for (int ch = plat::StrokeFont::kFirst; ch <= plat::StrokeFont::kLast; ++ch) {
        const plat::StrokeGlyph& g = font->glyph(static_cast<unsigned char>(ch));
        for (const auto& stroke : g.strokes)
            if (stroke.empty()) std::abort();
    }
    (void)font->width("Whirlbeak");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there is no choice to make, and size - 1 below would wrap around.
    if (size == 0) return 0;
    // The view leaves out the choosing byte and has no terminating NUL, so the parsers must keep
    // to its length.
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0:
            fuzz_options(text);
            break;
        case 1:
            fuzz_script(text);
            break;
        case 2:
            fuzz_font(text);
            break;
    }
    return 0;
}
