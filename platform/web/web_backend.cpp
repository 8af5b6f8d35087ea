// The browser page: the visual page on a canvas (the page's script scales it to 4:3), the keys
// and on-screen buttons through the shared key table, and waits that give the browser its
// event loop back (ASYNCIFY) until the deadline or, for a key wait, the next keystroke.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/palette.h"
#include "platform/web/web.h"
#include "platform/web/web_keys.h"

namespace plat {
namespace {

// The page's script (page.js) provides Module.whirlbeak; these are its doors.
EM_JS(int, web_open, (), { return Module.whirlbeak.open() ? 1 : 0; });
EM_JS(void, web_close, (), { Module.whirlbeak.close(); });
EM_JS(void, web_present, (const std::uint8_t* rgba, int x, int y, int w, int h),
      { Module.whirlbeak.present(rgba, x, y, w, h); });
// Runs the page's input pollers (none today; a gamepad's belongs here), once per picture.
EM_JS(void, web_poll_input, (), { Module.whirlbeak.pollInput(); });
// Sleeps ms milliseconds, or less when a key arrives; the browser runs its events meanwhile.
// The program goes on as a user callback, so that the runtime exits as usual once main returns.
EM_JS(void, web_sleep, (double ms), {
    Asyncify.handleSleep(function(wake) {
        Module.whirlbeak.sleep(
            ms, function() { callUserCallback(wake); });
    });
});

// A browser timer takes at most 2^31 - 1 ms (a longer one fires at once): a wait for a key
// with nothing scripted wakes once a second.
constexpr double kLongestSleepMs = 1000.0;

KeyBuffer* g_keys = nullptr;

class WebBackend final : public Backend {
  public:
    explicit WebBackend(Host& host) : host_(host) {}
    ~WebBackend() override { close(); }

    bool open(std::string& why) override {
        if (open_) return true;
        if (!web_open()) {
            why = "the page has no canvas to draw on";
            return false;
        }
        open_ = true;
        g_keys = &host_.keys;
        shown_page_ = -1;
        return true;
    }

    void close() override {
        if (!open_) return;
        open_ = false;
        g_keys = nullptr;
        web_close();
    }

    double now() override { return wall_ms(); }

    void wait_until(double deadline, bool wake_on_key) override {
        present();
        web_poll_input();
        const double t = now();
        const double longest = web::pump_speaker(t);
        if (wake_on_key && !host_.keys.empty()) return;
        const double left = deadline - t;
        if (left <= 0) return;
        web_sleep(std::min({left, longest, kLongestSleepMs}));
    }

    void poll() override { web_poll_input(); }
    Stop stop() const override { return Stop::none; }  // closing the tab ends it all
    bool real_time() const override { return true; }

  private:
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
    bool open_ = false;
    int shown_page_ = -1;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace

extern const BackendEntry web_backend{"web", "the browser page this build runs in", "page",
                                      [] { return true; },
                                      [](Host& host, const Options&) -> std::unique_ptr<Backend> {
                                          return std::make_unique<WebBackend>(host);
                                      }};

}  // namespace plat

// A key press from the page (a keyboard's, or an on-screen button's), by KeyboardEvent.code
// and the character it types (0: none). mods: 1 Alt, 2 Ctrl, 4 Shift, 8 Num Lock, 16 Meta.
// Returns 1 when the press gave a keystroke (the page prevents the browser's own use of it),
// 2 when it asks for full screen, 0 when it meant nothing to the program.
extern "C" EMSCRIPTEN_KEEPALIVE int whirlbeak_key_down(const char* code, int mods, int ch) {
    const plat::web::PageKey k = plat::web::map_page_key(code, mods, ch);
    if (k.full_screen) return 2;
    if (!k.key) return 0;
    if (plat::g_keys != nullptr) plat::g_keys->push(*k.key);  // a full buffer loses it
    return 1;
}
