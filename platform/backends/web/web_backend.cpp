// The browser page: the visual page on a canvas (the page's script scales it to 4:3), the keys
// and on-screen buttons through the shared key table, gamepads through the Gamepad API as
// PadKeys types them, and waits that give the browser its event loop back (ASYNCIFY) until the
// deadline or, for a key wait, the next keystroke.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/web/web_js.h"
#include "platform/backends/web/web_keys.h"
#include "platform/input/gamepad_keys.h"
#include "platform/input/typematic.h"
#include "platform/render/palette.h"
#include "platform/run/backend.h"
#include "platform/run/clock.h"

namespace plat {
namespace {

// The page's script (page.js) provides Module.whirlbeak; these are its doors.
EM_JS(int, web_open, (), { return Module.whirlbeak.open() ? 1 : 0; });
EM_JS(void, web_close, (), { Module.whirlbeak.close(); });
EM_JS(void, web_present, (const std::uint8_t* rgba, int x, int y, int w, int h),
      { Module.whirlbeak.present(rgba, x, y, w, h); });
// Runs the page's input pollers (the gamepads'), once per picture.
EM_JS(void, web_poll_input, (), { Module.whirlbeak.pollInput(); });
// Whether the page reads the gamepads (--gamepad).
EM_JS(void, web_gamepads, (int on), { Module.whirlbeak.gamepads(on != 0); });
// Sleeps ms milliseconds, or less when a key arrives; with ms infinite, until a key arrives.
// The browser runs its events meanwhile. The program goes on as a user callback, so that the
// runtime exits as usual once main returns.
EM_JS(void, web_sleep, (double ms), {
    Asyncify.handleSleep(function(wake) {
        Module.whirlbeak.sleep(
            ms, function() { callUserCallback(wake); });
    });
});

class WebBackend;
WebBackend* g_backend = nullptr;

class WebBackend final : public Backend {
  public:
    WebBackend(Host& host, const Options& options)
        : host_(host), held_([this](Keystroke k) { type(k); }, &host.keys) {
        if (options.gamepad) pads_.emplace([this](Keystroke k) { type(k); }, &host.keys);
    }
    ~WebBackend() override { close(); }

    bool open(std::string& why) override {
        if (open_) return true;
        if (!web_open()) {
            why = "the page has no canvas to draw on";
            return false;
        }
        open_ = true;
        g_backend = this;
        web_gamepads(pads_ ? 1 : 0);
        shown_page_ = -1;
        return true;
    }

    void close() override {
        if (!open_) return;
        open_ = false;
        g_backend = nullptr;
        if (pads_) pads_->clear();
        held_.release_all();
        known_.clear();
        web_gamepads(0);
        web_close();
    }

    double now() override { return wall_ms(); }

    void wait_until(double deadline, bool wake_on_key) override {
        if (!open_) {
            // The display closed: no picture and no keys, but the browser still gets its turn.
            const double left = deadline - now();
            if (left > 0) web_sleep(left);
            return;
        }
        present();
        web_poll_input();
        const double t = now();
        repeats_due(t);
        // A wait that only the clock ends holds the tone as it is until its deadline: the
        // speaker renders it that far at once, and the wait sleeps through.
        const double longest = web::pump_speaker(t, wake_on_key ? t : deadline);
        if (wake_on_key && !host_.keys.empty()) return;
        const double left = deadline - t;
        if (left <= 0) return;
        // A held key's or direction's next repeat wakes the wait too.
        double repeat = held_.next_due();
        if (pads_) repeat = std::min(repeat, pads_->next_due());
        web_sleep(std::min({left, longest, std::max(0.0, repeat - t)}));
    }
    bool sleeps_closed() const override { return true; }

    void poll() override {
        web_poll_input();
        repeats_due(now());
    }

    // A key of the page's went down (a keyboard's or an on-screen one's), typing k; id: its
    // name's number. It repeats, while held, at the PC's rate.
    void key_down(int id, Keystroke k) { held_.press(now(), id, k); }
    void key_up(int id) { held_.release(now(), id); }
    void keys_let_go() { held_.release_all(); }

    // A gamepad of the page's (the Gamepad API's index), named; standard: whether the browser
    // maps it to the standard layout, without which its buttons mean nothing here.
    void pad_connected(int pad, const std::string& name, bool standard) {
        if (!pads_) return;
        if (!standard) {
            tell("controller connected without a gamepad mapping, ignored: " + name);
            return;
        }
        known_.push_back({pad, name});
        tell("gamepad connected: " + name);
    }
    void pad_disconnected(int pad) {
        for (auto it = known_.begin(); it != known_.end(); ++it) {
            if (it->index != pad) continue;
            pads_->removed(now(), pad);
            tell("gamepad disconnected: " + it->name);
            known_.erase(it);
            return;
        }
    }
    // A button by its place in the standard layout, and the left stick's axes (-1 to 1).
    // True when it typed a keystroke.
    bool pad_button(int pad, int index, bool pressed) {
        if (!known(pad)) return false;
        const unsigned before = typed_;
        pads_->button(now(), pad, standard_button(index), pressed);
        return typed_ != before;
    }
    bool pad_axis(int pad, int index, double value) {
        if (!known(pad) || index < 0 || index > 1) return false;
        const unsigned before = typed_;
        const double v = std::clamp(std::round(value * 32767.0), -32768.0, 32767.0);
        pads_->axis(now(), pad, index == 0 ? PadKeys::Axis::stick_x : PadKeys::Axis::stick_y,
                    static_cast<int>(v));
        return typed_ != before;
    }
    Stop stop() const override { return Stop::none; }  // closing the tab ends it all

    // A key of the page's (a full buffer loses it).
    void type(Keystroke k) {
        host_.keys.push(k);
        ++typed_;
    }

  private:
    void repeats_due(double t) {
        held_.due(t);
        if (pads_) pads_->due(t);
    }

    struct KnownPad {
        int index;
        std::string name;
    };

    void tell(const std::string& line) { host_.tell(line); }
    bool known(int pad) const {
        return pads_ && std::any_of(known_.begin(), known_.end(),
                                    [pad](const KnownPad& p) { return p.index == pad; });
    }
    // The standard layout's buttons, in its order.
    static PadKeys::Button standard_button(int index) {
        using B = PadKeys::Button;
        static constexpr B kStandard[] = {
            B::south,          B::east,         B::west,          B::north,     B::left_shoulder,
            B::right_shoulder, B::left_trigger, B::right_trigger, B::back,      B::start,
            B::left_stick,     B::right_stick,  B::dpad_up,       B::dpad_down, B::dpad_left,
            B::dpad_right,     B::guide};
        if (index < 0) return B::count;
        return index < 17 ? kStandard[index] : B::misc;
    }

    // Sends the box of the visual page that changed since the last picture (all of it after a
    // page switch) to the canvas.
    void present() {
        Screen& screen = host_.screen;
        const int visual = screen.visual();
        Rect box = screen.take_dirty(visual);
        if (visual != shown_page_) box = {0, 0, kWidth - 1, kHeight - 1};
        if (box.empty()) return;
        shown_page_ = visual;
        const Page& page = screen.page(visual);
        const int w = box.x1 - box.x0 + 1, h = box.y1 - box.y0 + 1;
        rgba_.resize(static_cast<std::size_t>(w) * h * 4);
        std::uint8_t* out = rgba_.data();
        for (int y = box.y0; y <= box.y1; ++y) {
            for (int x = box.x0; x <= box.x1; ++x, out += 4) {
                const std::uint8_t* c = kPalette[page.at(x, y) & 15];
                out[0] = c[0];
                out[1] = c[1];
                out[2] = c[2];
                out[3] = 255;
            }
        }
        web_present(rgba_.data(), box.x0, box.y0, w, h);
    }

    Host& host_;
    Typematic held_;               // the page's keys held down
    std::optional<PadKeys> pads_;  // with --gamepad=on
    std::vector<KnownPad> known_;  // the page's gamepads in use
    unsigned typed_ = 0;
    bool open_ = false;
    int shown_page_ = -1;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace

// A shared link's keys replay the flight they were recorded from, event for event, however
// slowly the page draws: the page's scripts are due on the game's clock.
extern const BackendEntry web_backend{
    .name = "web",
    .auto_help = "the browser page this build runs in",
    .auto_missing = "page",
    .available = [] { return true; },
    .make = [](Host& host, const Options& options) -> std::unique_ptr<Backend> {
        return std::make_unique<WebBackend>(host, options);
    },
    .script_on_game_clock = true};

}  // namespace plat

namespace {
int key_id(const char* code) {
    return static_cast<int>(std::hash<std::string_view>{}(code));
}
}  // namespace

// A key press from the page (a keyboard's, or an on-screen button's), by KeyboardEvent.code
// and the character it types (0: none). mods: 1 Alt, 2 Ctrl, 4 Shift, 8 Num Lock, 16 Meta.
// repeat: the browser's own repeat of a held key, which types nothing (the key repeats at the
// PC's rate until whirlbeak_key_up). Returns 1 when the press gave a keystroke (the page
// prevents the browser's own use of it), 2 when it asks for full screen, 0 when it meant
// nothing to the program.
extern "C" EMSCRIPTEN_KEEPALIVE int whirlbeak_key_down(const char* code, int mods, int ch,
                                                       int repeat) {
    const plat::web::PageKey k = plat::web::map_page_key(code, mods, ch);
    if (k.full_screen) return 2;
    if (!k.key) return 0;
    if (plat::g_backend != nullptr && repeat == 0) plat::g_backend->key_down(key_id(code), *k.key);
    return 1;
}
// The key was let go; or every key, when the page lost the keyboard (blurred, hidden).
extern "C" EMSCRIPTEN_KEEPALIVE void whirlbeak_key_up(const char* code) {
    if (plat::g_backend != nullptr) plat::g_backend->key_up(key_id(code));
}
extern "C" EMSCRIPTEN_KEEPALIVE void whirlbeak_keys_let_go() {
    if (plat::g_backend != nullptr) plat::g_backend->keys_let_go();
}

// The page's gamepad poller (page.js): a gamepad that came or went, and each poll's state of a
// gamepad in use. The state calls return 1 when they typed a keystroke (the page then wakes a
// wait for one).
extern "C" EMSCRIPTEN_KEEPALIVE void whirlbeak_pad_connected(int pad, const char* name,
                                                             int standard) {
    if (plat::g_backend != nullptr) plat::g_backend->pad_connected(pad, name, standard != 0);
}
extern "C" EMSCRIPTEN_KEEPALIVE void whirlbeak_pad_disconnected(int pad) {
    if (plat::g_backend != nullptr) plat::g_backend->pad_disconnected(pad);
}
extern "C" EMSCRIPTEN_KEEPALIVE int whirlbeak_pad_button(int pad, int index, int pressed) {
    return plat::g_backend != nullptr && plat::g_backend->pad_button(pad, index, pressed != 0);
}
extern "C" EMSCRIPTEN_KEEPALIVE int whirlbeak_pad_axis(int pad, int index, double value) {
    return plat::g_backend != nullptr && plat::g_backend->pad_axis(pad, index, value);
}

// The page was hidden (1) or shown again (0): the program's clock is held meanwhile.
extern "C" EMSCRIPTEN_KEEPALIVE void whirlbeak_hold(int hidden) {
    if (hidden != 0)
        plat::wall_hold();
    else
        plat::wall_resume();
}
// Hands on what the program's files hold back (the recording's last line, to share it).
extern "C" EMSCRIPTEN_KEEPALIVE void whirlbeak_flush() {
    std::fflush(nullptr);
}
