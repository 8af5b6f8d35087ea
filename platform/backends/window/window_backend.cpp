// The desktop window over SDL2: the visual page at 4:3 with sharp scaling, the keyboard and the
// gamepads as the console's key codes, and sleeping waits on the wall clock.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/backends/window/window_frame.h"
#include "platform/backends/window/window_gamepads.h"
#include "platform/backends/window/window_keys.h"
#include "platform/backends/window/window_picture.h"
#include "platform/backends/window/window_sdl.h"
#include "platform/backends/window/window_wayland.h"
#include "platform/backends/window/window_wayland_keyboard.h"
#include "platform/input/typematic.h"
#include "platform/render/palette.h"
#include "platform/run/backend.h"
#include "platform/run/clock.h"
#include "platform/run/stop.h"

namespace plat {
namespace window {

void set_sdl_hints() {
    // The run has its own SIGINT/SIGTERM/SIGHUP handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The game's keys are not a screensaver's business, but a desktop's is.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
}

namespace {

std::atomic<bool> lost{false};

bool is_real_display(const char* driver) {
    return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "evdev") != 0;
}

}  // namespace

bool display_lost() {
    return lost;
}

void lose_display() {
    lost = true;
    end_on_fault("the display connection was lost");
}

bool init_display_video(std::string& why) {
    set_sdl_hints();
    // SDL falls back to its offscreen driver without an error when no display answers, so the
    // drivers are named (window_drivers*.cpp).
    const std::string drivers = video_drivers(why);
    if (drivers.empty()) return false;
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    filter_x_errors();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why =
            "no display for a window: cannot open" + displays_named() + " (" + SDL_GetError() + ")";
        return false;
    }
    const char* chosen = SDL_GetCurrentVideoDriver();
    if (!is_real_display(chosen)) {
        why = std::string("no display for a window (SDL video driver \"") +
              (chosen ? chosen : "?") + "\" shows nothing)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

namespace {

// Longest single sleep: a signal's stop request is seen within this many ms. Window events and
// the deadline wake the wait at once; each extra wake-up costs a pump of SDL's events.
constexpr int kMaxSleepMs = 50;
// The room a Wayland window's first fitted size leaves for a frame and a desktop's top bar
// (neither is told): borders, a title bar of up to 40 pixels (sway's, libdecor's; sway centres
// the window below its title) and a panel of up to 32 (weston's, GNOME's).
constexpr int kWaylandFrameW = 8, kWaylandFrameH = 80;
// The smallest window: a window manager keeps to it, and the window itself puts a smaller size
// back where there is none (canvas()).
constexpr int kMinW = 160, kMinH = 120;

class WindowBackend final : public Backend {
  public:
    WindowBackend(Host& host, const Options& options)
        : host_(host),
          scale_(std::clamp(options.scale, 1, 8)),
          fullscreen_(options.fullscreen),
          gamepad_(options.gamepad),
          pads_([this](Keystroke k) { type(k); }, &host.keys, host.tell),
          held_([this](Keystroke k) { type(k); }, &host.keys) {}
    ~WindowBackend() override { close(); }

    bool open(std::string& why) override {
        if (open_) return true;
        if (!init_display_video(why)) return false;
        video_ = true;
        // The picture goes to the window's surface, one way on every display. X11's own surface
        // (shared memory) shows just the rectangles given; SDL's emulated one, made through its
        // renderer, would present the whole window on every update, so it is taken only where
        // the display has no surface of its own (Wayland).
        const char* driver = SDL_GetCurrentVideoDriver();
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION,
                    driver != nullptr && std::strcmp(driver, "x11") == 0 ? "0" : "1");
        if (!create_window()) return fail(why, "cannot create the window");
        wayland_ = WaylandPicture::attach(window_);
        sdl_damage::picture_damages(wayland_ != nullptr);
        wayland_keys::set_window(window_);
        if (!wayland_ && SDL_GetWindowSurface(window_) == nullptr)
            return fail(why, "cannot draw in the window");
        SDL_StartTextInput();
        if (gamepad_) pads_.open();
        open_ = true;
        shown_page_ = -1;  // the first picture shows the whole page
        present();
        return true;
    }

    void close() override {
        pads_.close();
        wayland_keys::set_window(nullptr);
        sdl_damage::picture_damages(false);
        held_.release_all();
        if (display_lost()) {
            // Every SDL call below would talk to the dead connection.
            conv_ = nullptr;
            window_ = nullptr;
            video_ = open_ = false;
            surf_ = nullptr;
            return;
        }
        if (conv_) SDL_FreeSurface(conv_);
        wayland_.reset();
        if (window_) SDL_DestroyWindow(window_);
        conv_ = nullptr;
        window_ = nullptr;
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_ = open_ = false;
        surf_ = nullptr;
    }

    double now() override { return wall_ms(); }

    void wait_until(double deadline, bool wake_on_key) override {
        if (!open_) return;
        present();
        const unsigned typed_at_start = typed_;
        for (;;) {
            collect();
            if (quit_ || signal_stop_requested()) return;
            if (wake_on_key && typed_ != typed_at_start) return;
            const double t = now();
            if (t >= deadline) return;
            // A held key's or direction's next repeat wakes the wait too.
            const double left = std::min({deadline, pads_.next_due(), held_.next_due(),
                                          wayland_keys::next_repeat()}) -
                                t;
            if (left <= 0) continue;
            if (left >= 1.0) {
                // (left may be infinite: a wait for a key with no deadline.)
                const int ms = left >= kMaxSleepMs ? kMaxSleepMs : static_cast<int>(left);
                SDL_Event ev;
                if (SDL_WaitEventTimeout(&ev, ms)) handle(ev);
            } else {
                // The last fraction of a millisecond: SDL's waits count whole milliseconds.
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left));
            }
        }
    }

    void poll() override {
        if (open_) collect();
    }

    Stop stop() const override { return quit_ ? Stop::closed : Stop::none; }

  private:
    // Takes the waiting events and the repeats due, and shows what they changed.
    void collect() {
        wayland_keys::repeat_due(now());
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) handle(ev);
        keep_frame_on_screen();
        repeats_due();
        if (redraw_ || exposed_) present();
    }

    void repeats_due() {
        const double t = now();
        pads_.due(t);
        held_.due(t);
    }

    bool fail(std::string& why, const char* what) {
        why = std::string(what) + ": " + SDL_GetError();
        close();
        return false;
    }

    bool create_window() {
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        // With no window manager to make it, the full screen is the window's own (cover()).
        const bool cover_at_start = fullscreen_ && !window::window_manager_fullscreens(nullptr);
        if (fullscreen_ && !cover_at_start) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        int w = kWidth * scale_, h = 480 * scale_;
        // A first size larger than the screen (its title bar out of reach) becomes the largest
        // 4:3 size that fits what the desktop leaves free.
        SDL_Rect usable{};
        bool fitted = false;
        // On Wayland the compositor places the window and never says what frame it draws
        // around it (a title bar and borders, or libdecor's): room is left for a common one.
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool wayland = driver != nullptr && std::strcmp(driver, "wayland") == 0;
        const int frame_w = wayland ? kWaylandFrameW : 0, frame_h = wayland ? kWaylandFrameH : 0;
        if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0 &&
            SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
            (w + frame_w > usable.w || h + frame_h > usable.h)) {
            const window::Box fit = window::fit_4x3(usable.w - frame_w, usable.h - frame_h);
            host_.tell("warning: --scale=" + std::to_string(scale_) + ": a window of " +
                       std::to_string(w) + "x" + std::to_string(h) + " does not fit the screen (" +
                       std::to_string(usable.w) + "x" + std::to_string(usable.h) +
                       " free); it opens at " + std::to_string(fit.w) + "x" +
                       std::to_string(fit.h));
            w = fit.w;
            h = fit.h;
            fitted = true;
        }
        // Covering the display from the start, the window opens over all of it at once; its
        // place and size for the next toggle are where it would have opened.
        SDL_Rect at{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h}, screen{};
        if (cover_at_start && SDL_GetDisplayBounds(0, &screen) == 0 && screen.w > 0 &&
            screen.h > 0) {
            windowed_ = {screen.x + (screen.w - w) / 2, screen.y + (screen.h - h) / 2, w, h};
            at = screen;
            covering_ = true;
        }
        window_ = SDL_CreateWindow("Whirlbeak", at.x, at.y, at.w, at.h, flags);
        if (window_ == nullptr) return false;
        SDL_SetWindowMinimumSize(window_, kMinW, kMinH);
        // No larger than the largest display: what is drawn (and the memory it takes) follows
        // the window's size, whatever a window manager would make of it. Once the window
        // manager's frame is known, the frame too (keep_frame_on_screen()).
        window::limit_to_displays(window_, max_w_, max_h_);
        cap_w_ = max_w_;
        cap_h_ = max_h_;
        if (fitted) window::fit_frame(window_, usable);
        return true;
    }

    // The scaler writes 32-bit pixels of four 8-bit channels.
    static bool usable(const SDL_Surface& s) {
        const SDL_PixelFormat& f = *s.format;
        return f.BytesPerPixel == 4 && s.pitch % 4 == 0 && f.Rloss == 0 && f.Gloss == 0 &&
               f.Bloss == 0 && f.Rshift % 8 == 0 && f.Gshift % 8 == 0 && f.Bshift % 8 == 0;
    }

    void handle(const SDL_Event& ev) {
        if (pads_.handle(ev, now())) return;
        switch (ev.type) {
            case SDL_QUIT:
                // (SDL's Wayland driver quits when the compositor goes away.)
                if (wayland_display_broken(window_)) lose_display();
                quit_ = true;
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        quit_ = true;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        exposed_ = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        pads_.let_go(now());
                        held_.release_all();
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        redraw_ = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN: {
                // The desktop's repeats type nothing, nor does their text: a held key repeats
                // at the PC's rate (held_). The desktop repeats only the key pressed last, so a
                // "repeat" of a key after another one went down is a new press whose release
                // SDL's X11 driver lost: it takes a release and a press of the same key that
                // arrive together for a repeat (Tab, then Shift+Tab, typed quickly or read
                // late on a busy machine).
                const auto& k = ev.key.keysym;
                if (ev.key.repeat && k.scancode == last_down_) {
                    drop_text_ = true;
                    break;
                }
                if (ev.key.repeat) held_.release(now(), k.scancode);
                last_down_ = k.scancode;
                const window::KeyDown d = window::map_key_down(k.sym, k.scancode, k.mod);
                drop_text_ = d.handled;
                text_key_ = d.handled ? -1 : k.scancode;
                if (d.toggle_fullscreen) {
                    toggle_fullscreen();
                } else if (d.key) {
                    held_.press(now(), k.scancode, *d.key);
                }
                break;
            }
            case SDL_KEYUP:
                drop_text_ = false;
                held_.release(now(), ev.key.keysym.scancode);
                break;
            case SDL_TEXTINPUT: {
                // The text of a press already taken as a key code is not typed a second time.
                if (drop_text_) {
                    drop_text_ = false;
                    break;
                }
                // The text of the key just pressed is what it repeats.
                const bool one = ev.text.text[0] != 0 && ev.text.text[1] == 0;
                for (const char* p = ev.text.text; *p; ++p) {
                    const auto k = window::map_text_char(static_cast<unsigned char>(*p));
                    if (k && one && text_key_ >= 0)
                        held_.press(now(), text_key_, *k);
                    else if (k)
                        type(*k);
                }
                text_key_ = -1;
                break;
            }
            default:
                break;
        }
    }

    void type(Keystroke k) {
        host_.keys.push(k);
        ++typed_;
    }

    // SDL's full screen where a window manager makes it; else the window covers the display
    // itself and goes back to its place and size at the next toggle.
    void toggle_fullscreen() {
        if (covering_) {
            uncover();
        } else if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            SDL_SetWindowFullscreen(window_, 0);
        } else if (window::window_manager_fullscreens(window_)) {
            // A manager may keep a full-screen window to the size limit too.
            set_cap(max_w_, max_h_);
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            cover();
        }
        redraw_ = true;
    }

    void cover() {
        const int display = SDL_GetWindowDisplayIndex(window_);
        SDL_Rect b{};
        if (display < 0 || SDL_GetDisplayBounds(display, &b) != 0 || b.w <= 0 || b.h <= 0) return;
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        covering_ = true;
        set_cap(max_w_, max_h_);
        SDL_SetWindowPosition(window_, b.x, b.y);
        SDL_SetWindowSize(window_, b.w, b.h);
        SDL_RaiseWindow(window_);
    }

    void uncover() {
        covering_ = false;
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }

    // The size limit leaves room for the window manager's frame on the largest display, so that
    // a window grown to the limit (by the manager, the user or a client's request) keeps its
    // title bar and borders on the screen. SDL learns the frame on X11 once the window is mapped
    // and again when it changes; on Wayland the frame is never told. A full-screen window has
    // no frame and the whole display.
    void keep_frame_on_screen() {
        if (max_w_ <= 0 || wayland_ || covering_ ||
            (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0)
            return;
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) return;
        set_cap(std::max(kMinW, max_w_ - std::max(0, left) - std::max(0, right)),
                std::max(kMinH, max_h_ - std::max(0, top) - std::max(0, bottom)));
    }

    void set_cap(int w, int h) {
        if (w == cap_w_ && h == cap_h_) return;
        cap_w_ = w;
        cap_h_ = h;
        SDL_SetWindowMaximumSize(window_, w, h);
    }

    // Shows the visual page when it, or which page is visual, changed since the last picture,
    // or when the window needs repainting: on the window surface, only the rectangles of the
    // page that differ from the copy last shown are scaled and sent; the whole window after a
    // resize or a page switch.
    void present() {
        Screen& screen = host_.screen;
        const int visual = screen.visual();
        const Rect box = screen.take_dirty(visual);
        bool full = redraw_ || visual != shown_page_;
        if (box.empty() && !full && !exposed_) return;
        // The surface is made anew after a resize (and its old one freed).
        SDL_Surface* win = canvas();
        if (win == nullptr) return;
        if (win != surf_ || win->w != surf_w_ || win->h != surf_h_) {
            surf_ = win;
            surf_w_ = win->w;
            surf_h_ = win->h;
            // A surface of some other pixel format (a 16-bit display) is drawn through one of
            // the scaler's own and converted by SDL.
            if (conv_) SDL_FreeSurface(conv_);
            conv_ = usable(*win) ? nullptr
                                 : SDL_CreateRGBSurfaceWithFormat(0, win->w, win->h, 32,
                                                                  SDL_PIXELFORMAT_XRGB8888);
            if (!usable(*win) && conv_ == nullptr) return;
            dest_ = window::fit_4x3(win->w, win->h);
            const SDL_PixelFormat* f = conv_ ? conv_->format : win->format;
            std::uint32_t pal[16];
            for (int i = 0; i < 16; ++i)
                pal[i] = SDL_MapRGB(f, kPalette[i][0], kPalette[i][1], kPalette[i][2]);
            scaler_.configure(dest_.w, dest_.h, pal);
            full = true;
        }
        SDL_Surface* s = conv_ ? conv_ : win;
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
        const int pitch = s->pitch / 4;
        std::uint32_t* origin = static_cast<std::uint32_t*>(s->pixels) +
                                static_cast<std::ptrdiff_t>(dest_.y) * pitch + dest_.x;
        const Page& page = screen.page(visual);
        if (full) {
            fill_bars(s);
            scaler_.draw(page, Rect{0, 0, kWidth - 1, kHeight - 1}, origin, pitch);
            shown_.px = page.px;
            shown_page_ = visual;
        } else {
            rects_.clear();
            window::changed_rects(page, shown_, box, rects_);
            update_.clear();
            for (const Rect& r : rects_) {
                const window::Box o = scaler_.draw(page, r, origin, pitch);
                if (!o.empty()) update_.push_back(SDL_Rect{dest_.x + o.x, dest_.y + o.y, o.w, o.h});
            }
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        if (conv_) {
            if (full || exposed_) {
                SDL_BlitSurface(conv_, nullptr, win, nullptr);
            } else {
                for (const SDL_Rect& r : update_) {
                    SDL_Rect to = r;
                    SDL_BlitSurface(conv_, &r, win, &to);
                }
            }
        }
        if (wayland_) {
            if (full || exposed_ || !update_.empty())
                wayland_->show(update_.data(), static_cast<int>(update_.size()), full || exposed_);
        } else if (full || exposed_) {
            SDL_UpdateWindowSurface(window_);
        } else if (!update_.empty()) {
            SDL_UpdateWindowSurfaceRects(window_, update_.data(), static_cast<int>(update_.size()));
        }
        redraw_ = exposed_ = false;
    }

    // What the scaler draws into: the Wayland picture's canvas at the window's size in pixels,
    // else the window surface.
    SDL_Surface* canvas() {
        // Outside its size limits, the window is asked back within them once (and drawn as it
        // is, letterboxed, only if it stays outside). Larger than the limit, what is drawn would
        // outgrow the display. Smaller than the minimum (no window manager keeps the minimum,
        // which is only a hint to one) the picture would be a sliver: the window goes back to
        // the minimum, as a managed one would have stopped there.
        int lw = 0, lh = 0;
        SDL_GetWindowSize(window_, &lw, &lh);
        const int cap_w = cap_w_ > 0 ? cap_w_ : lw, cap_h = cap_h_ > 0 ? cap_h_ : lh;
        const int want_w = std::clamp(lw, kMinW, std::max(kMinW, cap_w));
        const int want_h = std::clamp(lh, kMinH, std::max(kMinH, cap_h));
        const bool outside = want_w != lw || want_h != lh;
        if (outside && !asked_back_) {
            asked_back_ = true;
            SDL_SetWindowSize(window_, want_w, want_h);
            redraw_ = true;  // drawn whole at the next picture
            return nullptr;
        }
        if (!outside) asked_back_ = false;
        if (!wayland_) return SDL_GetWindowSurface(window_);
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(window_, &w, &h);
        return w > 0 && h > 0 ? wayland_->canvas(w, h) : nullptr;
    }

    // The black bars beside or above and below the picture.
    void fill_bars(SDL_Surface* s) {
        const Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
        const SDL_Rect bars[] = {
            {0, 0, s->w, dest_.y},
            {0, dest_.y + dest_.h, s->w, s->h - dest_.y - dest_.h},
            {0, dest_.y, dest_.x, dest_.h},
            {dest_.x + dest_.w, dest_.y, s->w - dest_.x - dest_.w, dest_.h},
        };
        for (const SDL_Rect& r : bars) {
            if (r.w > 0 && r.h > 0) SDL_FillRect(s, &r, black);
        }
    }

    Host& host_;
    int scale_;
    bool fullscreen_;
    bool gamepad_;
    window::Gamepads pads_;
    Typematic held_;  // the keyboard's keys held down
    bool video_ = false, open_ = false, quit_ = false;
    SDL_Window* window_ = nullptr;
    int shown_page_ = -1;
    bool redraw_ = false;   // the whole window is drawn anew
    bool exposed_ = false;  // the whole window is sent again
    bool drop_text_ = false;
    int text_key_ = -1;   // the key pressed last, when its text is still to come
    int last_down_ = -1;  // the key that went down last (modifiers too)
    unsigned typed_ = 0;

    int max_w_ = 0, max_h_ = 0;  // the largest display
    int cap_w_ = 0, cap_h_ = 0;  // the size limit given to SDL: the display less the frame
    bool asked_back_ = false;    // the window was asked back within its limits
    bool covering_ = false;      // full screen made by the window itself (no window manager)
    SDL_Rect windowed_{};        // its place and size before
    std::unique_ptr<WaylandPicture> wayland_;
    // The window surface, and the scaler's own when the window's pixels are of another kind.
    SDL_Surface* surf_ = nullptr;
    SDL_Surface* conv_ = nullptr;
    int surf_w_ = -1, surf_h_ = -1;
    window::Box dest_;
    window::Scaler scaler_;
    Page shown_;  // the visual page as the window shows it
    std::vector<Rect> rects_;
    std::vector<SDL_Rect> update_;
};

}  // namespace
}  // namespace window

extern const BackendEntry window_backend{
    "window", "a window when a display opens", "display",
    [] {
        std::string why;
        if (!window::init_display_video(why)) return false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return true;
    },
    [](Host& host, const Options& options) -> std::unique_ptr<Backend> {
        return std::make_unique<window::WindowBackend>(host, options);
    }};

}  // namespace plat
