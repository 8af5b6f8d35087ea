#include "platform/backends/window/window_wayland_keyboard.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/run/clock.h"

namespace plat::window::wayland_keys {
namespace {

// A keymap compiled on a thread of its own: compiling one takes long enough (tens of ms in a
// slow build) that, were the events read meanwhile, keyboards could come and go, their keys
// with them, before the seat's changes were read.
struct Compile {
    std::string text;
    std::future<xkb_keymap*> job;
    xkb_keymap* map = nullptr;  // once done (null: the map does not compile)
    bool done = false;

    bool ready() {
        if (!done && job.valid() &&
            job.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            map = job.get();
            done = true;
        }
        return done;
    }
    ~Compile() {
        if (!done && job.valid()) map = job.get();
        if (map) xkb_keymap_unref(map);
    }
};

// One wl_keyboard of the seat, as SDL made it.
struct Board {
    wl_proxy* proxy = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    std::shared_ptr<Compile> pending;  // its keymap, not yet compiled
    // It appeared while the window was open, and has not entered it yet: the keys it holds at
    // its first entry were pressed for the window.
    bool fresh = false;

    ~Board() { forget_keymap(); }
    void forget_keymap() {
        if (state) xkb_state_unref(state);
        if (keymap) xkb_keymap_unref(keymap);
        state = nullptr;
        keymap = nullptr;
        pending.reset();
    }
};

struct Repeat {
    Board* board = nullptr;  // null: no key repeats
    std::uint32_t key = 0;   // the keyboard's code (xkb's)
    double next = 0;
};

// A keyboard's event, kept in order until the keymaps it needs are compiled.
struct Queued {
    enum Kind { keymap, enter, leave, key, modifiers } kind;
    std::shared_ptr<Board> board;       // (a keyboard that has gone still has its keys read)
    std::vector<std::uint32_t> values;  // enter: the keys held; key: code, state; modifiers
    std::shared_ptr<Compile> map;       // keymap
};

struct Keys {
    // The keymaps compiled last, with their texts, newest first: every keyboard that comes
    // brings its map, most often one seen before.
    std::vector<std::pair<std::string, xkb_keymap*>> maps;
    std::vector<std::weak_ptr<Compile>> compiling;
    std::vector<std::shared_ptr<Board>> boards;
    std::deque<Queued> queue;
    SDL_Window* window = nullptr;
    int rate = 25, delay = 600;  // the compositor's repeat, per second and ms (0: none)
    Repeat repeat;

    ~Keys() {
        for (auto& m : maps) xkb_keymap_unref(m.second);
    }
    Board* find(const void* proxy) {
        for (auto& b : boards)
            if (b->proxy == proxy) return b.get();
        return nullptr;
    }
    std::shared_ptr<Board> shared(const void* proxy) {
        for (auto& b : boards)
            if (b->proxy == proxy) return b;
        return nullptr;
    }
    bool listed(const Board* board) const {
        return std::any_of(boards.begin(), boards.end(),
                           [board](const auto& b) { return b.get() == board; });
    }
};

Keys& keys() {
    static Keys k;
    return k;
}

// --- what SDL's event queue gets ----------------------------------------------------------------

// The key that a keysym names, as SDL's keycodes and scancodes name it: the characters by their
// lower-case letter, the rest by a table of the keys that have no character.
struct Named {
    xkb_keysym_t sym;
    SDL_Scancode sc;
};
constexpr Named kNamed[] = {
    {XKB_KEY_Return, SDL_SCANCODE_RETURN},
    {XKB_KEY_Escape, SDL_SCANCODE_ESCAPE},
    {XKB_KEY_BackSpace, SDL_SCANCODE_BACKSPACE},
    {XKB_KEY_Tab, SDL_SCANCODE_TAB},
    {XKB_KEY_ISO_Left_Tab, SDL_SCANCODE_TAB},
    {XKB_KEY_Delete, SDL_SCANCODE_DELETE},
    {XKB_KEY_Up, SDL_SCANCODE_UP},
    {XKB_KEY_Down, SDL_SCANCODE_DOWN},
    {XKB_KEY_Left, SDL_SCANCODE_LEFT},
    {XKB_KEY_Right, SDL_SCANCODE_RIGHT},
    {XKB_KEY_Home, SDL_SCANCODE_HOME},
    {XKB_KEY_End, SDL_SCANCODE_END},
    {XKB_KEY_Prior, SDL_SCANCODE_PAGEUP},
    {XKB_KEY_Next, SDL_SCANCODE_PAGEDOWN},
    {XKB_KEY_Insert, SDL_SCANCODE_INSERT},
    {XKB_KEY_KP_Enter, SDL_SCANCODE_KP_ENTER},
    {XKB_KEY_KP_Insert, SDL_SCANCODE_KP_0},
    {XKB_KEY_KP_End, SDL_SCANCODE_KP_1},
    {XKB_KEY_KP_Down, SDL_SCANCODE_KP_2},
    {XKB_KEY_KP_Next, SDL_SCANCODE_KP_3},
    {XKB_KEY_KP_Left, SDL_SCANCODE_KP_4},
    {XKB_KEY_KP_Begin, SDL_SCANCODE_KP_5},
    {XKB_KEY_KP_Right, SDL_SCANCODE_KP_6},
    {XKB_KEY_KP_Home, SDL_SCANCODE_KP_7},
    {XKB_KEY_KP_Up, SDL_SCANCODE_KP_8},
    {XKB_KEY_KP_Prior, SDL_SCANCODE_KP_9},
    {XKB_KEY_KP_Delete, SDL_SCANCODE_KP_PERIOD},
    {XKB_KEY_KP_Decimal, SDL_SCANCODE_KP_PERIOD},
    {XKB_KEY_KP_Add, SDL_SCANCODE_KP_PLUS},
    {XKB_KEY_KP_Subtract, SDL_SCANCODE_KP_MINUS},
    {XKB_KEY_KP_Multiply, SDL_SCANCODE_KP_MULTIPLY},
    {XKB_KEY_KP_Divide, SDL_SCANCODE_KP_DIVIDE},
    {XKB_KEY_Shift_L, SDL_SCANCODE_LSHIFT},
    {XKB_KEY_Shift_R, SDL_SCANCODE_RSHIFT},
    {XKB_KEY_Control_L, SDL_SCANCODE_LCTRL},
    {XKB_KEY_Control_R, SDL_SCANCODE_RCTRL},
    {XKB_KEY_Alt_L, SDL_SCANCODE_LALT},
    {XKB_KEY_Alt_R, SDL_SCANCODE_RALT},
    {XKB_KEY_ISO_Level3_Shift, SDL_SCANCODE_RALT},
    {XKB_KEY_Super_L, SDL_SCANCODE_LGUI},
    {XKB_KEY_Super_R, SDL_SCANCODE_RGUI},
    {XKB_KEY_Caps_Lock, SDL_SCANCODE_CAPSLOCK},
    {XKB_KEY_Num_Lock, SDL_SCANCODE_NUMLOCKCLEAR},
    {XKB_KEY_Scroll_Lock, SDL_SCANCODE_SCROLLLOCK},
    {XKB_KEY_Pause, SDL_SCANCODE_PAUSE},
    {XKB_KEY_Print, SDL_SCANCODE_PRINTSCREEN},
    {XKB_KEY_Menu, SDL_SCANCODE_APPLICATION},
};

SDL_Keysym keysym_of(const Board& b, std::uint32_t code) {
    SDL_Keysym k{};
    // The key's own symbol (its first level), as SDL names keys; the modifiers from the state.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(b.state, code);
    const xkb_keysym_t* syms = nullptr;
    const xkb_keysym_t sym =
        layout != XKB_LAYOUT_INVALID &&
                xkb_keymap_key_get_syms_by_level(b.keymap, code, layout, 0, &syms) > 0
            ? syms[0]
            : XKB_KEY_NoSymbol;
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12) {
        k.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (sym - XKB_KEY_F1));
    } else if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) {
        k.scancode = sym == XKB_KEY_KP_0
                         ? SDL_SCANCODE_KP_0
                         : static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + (sym - XKB_KEY_KP_1));
    } else {
        for (const Named& n : kNamed)
            if (n.sym == sym) k.scancode = n.sc;
    }
    if (k.scancode != SDL_SCANCODE_UNKNOWN) {
        k.sym = SDL_GetKeyFromScancode(k.scancode);
    } else if (std::uint32_t ucs = xkb_keysym_to_utf32(sym); ucs != 0) {
        if (ucs >= 'A' && ucs <= 'Z') ucs += 'a' - 'A';
        k.sym = static_cast<SDL_Keycode>(ucs);
        k.scancode = SDL_GetScancodeFromKey(k.sym);
    }
    auto on = [&](const char* mod) {
        return xkb_state_mod_name_is_active(b.state, mod, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    Uint16 mod = 0;
    if (on(XKB_MOD_NAME_SHIFT)) mod |= KMOD_LSHIFT;
    if (on(XKB_MOD_NAME_CTRL)) mod |= KMOD_LCTRL;
    if (on(XKB_MOD_NAME_ALT)) mod |= KMOD_LALT;
    if (on(XKB_MOD_NAME_LOGO)) mod |= KMOD_LGUI;
    if (on(XKB_MOD_NAME_NUM)) mod |= KMOD_NUM;
    if (on(XKB_MOD_NAME_CAPS)) mod |= KMOD_CAPS;
    k.mod = mod;
    return k;
}

void push_key(const Board& b, std::uint32_t code, bool down, bool repeat) {
    SDL_Window* window = keys().window;
    if (window == nullptr || b.state == nullptr) return;
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.timestamp = SDL_GetTicks();
    ev.key.windowID = SDL_GetWindowID(window);
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.repeat = repeat ? 1 : 0;
    ev.key.keysym = keysym_of(b, code);
    SDL_PushEvent(&ev);
    if (!down || (ev.key.keysym.mod & KMOD_CTRL) != 0) return;
    // The text the key types, as SDL sends it: printable characters only.
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.timestamp = ev.key.timestamp;
    text.text.windowID = ev.key.windowID;
    const int n = xkb_state_key_get_utf8(b.state, code, text.text.text, sizeof text.text.text);
    const auto first = static_cast<unsigned char>(text.text.text[0]);
    if (n > 0 && n < static_cast<int>(sizeof text.text.text) && first >= ' ' && first != 127)
        SDL_PushEvent(&text);
}

void press(Board& b, std::uint32_t code) {
    push_key(b, code, true, false);
    Keys& k = keys();
    if (k.rate > 0 && b.keymap && xkb_keymap_key_repeats(b.keymap, code) && k.listed(&b)) {
        k.repeat = Repeat{&b, code, wall_ms() + k.delay};
    } else if (k.repeat.board == &b) {
        k.repeat = Repeat{};
    }
}

void release(Board& b, std::uint32_t code) {
    Keys& k = keys();
    if (k.repeat.board == &b && k.repeat.key == code) k.repeat = Repeat{};
    push_key(b, code, false, false);
}

void push_focus_lost() {
    SDL_Window* window = keys().window;
    if (window == nullptr) return;
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.timestamp = SDL_GetTicks();
    ev.window.windowID = SDL_GetWindowID(window);
    ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&ev);
}

// --- the wl_keyboard's events ---------------------------------------------------------------

xkb_keymap* compile(const std::string& text) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) return nullptr;
    xkb_keymap* map = xkb_keymap_new_from_buffer(
        context, text.data(), text.size(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    return map;
}

std::shared_ptr<Compile> keymap_of(std::string text) {
    Keys& k = keys();
    auto c = std::make_shared<Compile>();
    const auto seen = std::find_if(k.maps.begin(), k.maps.end(),
                                   [&text](const auto& m) { return m.first == text; });
    if (seen != k.maps.end()) {
        c->map = xkb_keymap_ref(seen->second);
        c->done = true;
        std::rotate(k.maps.begin(), seen, seen + 1);
        return c;
    }
    std::erase_if(k.compiling, [](const auto& w) { return w.expired(); });
    for (const auto& w : k.compiling)
        if (auto running = w.lock(); running->text == text) return running;
    c->text = std::move(text);
    c->job = std::async(std::launch::async, compile, c->text);
    k.compiling.push_back(c);
    return c;
}

// The board's keymap once compiled; one that does not compile leaves the keyboard without
// keys, never with a stale map.
void install(Board& b) {
    Keys& k = keys();
    const std::shared_ptr<Compile> c = std::exchange(b.pending, nullptr);
    if (c->map == nullptr) return;
    if (!c->text.empty() && std::none_of(k.maps.begin(), k.maps.end(),
                                         [&c](const auto& m) { return m.first == c->text; })) {
        constexpr std::size_t kKept = 8;
        if (k.maps.size() == kKept) {
            xkb_keymap_unref(k.maps.back().second);
            k.maps.pop_back();
        }
        k.maps.emplace(k.maps.begin(), c->text, xkb_keymap_ref(c->map));
    }
    b.state = xkb_state_new(c->map);
    if (b.state) b.keymap = xkb_keymap_ref(c->map);
}

void run(const Queued& q) {
    Keys& k = keys();
    Board& b = *q.board;
    const auto& v = q.values;
    switch (q.kind) {
        case Queued::keymap:
            if (k.repeat.board == &b) k.repeat = Repeat{};
            b.forget_keymap();
            b.pending = q.map;
            if (b.pending->ready()) install(b);
            break;
        case Queued::enter:
            // A new keyboard's first keys: pressed for the window before it could enter it.
            if (std::exchange(b.fresh, false) && b.state)
                for (const std::uint32_t key : v) press(b, key + 8);
            break;
        case Queued::leave:
            if (k.repeat.board == &b) k.repeat = Repeat{};
            push_focus_lost();
            break;
        case Queued::key:
            if (b.state == nullptr) break;
            b.fresh = false;
            if (v[1] == WL_KEYBOARD_KEY_STATE_PRESSED)
                press(b, v[0] + 8);
            else
                release(b, v[0] + 8);
            break;
        case Queued::modifiers:
            if (b.state) xkb_state_update_mask(b.state, v[0], v[1], v[2], 0, 0, v[3]);
            break;
    }
}

// Hands on the events in order, as far as the keymaps they need are compiled.
void drain() {
    Keys& k = keys();
    while (!k.queue.empty()) {
        Board& b = *k.queue.front().board;
        if (b.pending) {
            if (!b.pending->ready()) return;
            install(b);
        }
        const Queued q = std::move(k.queue.front());
        k.queue.pop_front();
        run(q);
    }
    for (auto& b : k.boards)
        if (b->pending && b->pending->ready()) install(*b);
}

bool waiting() {
    const Keys& k = keys();
    return !k.queue.empty() ||
           std::any_of(k.boards.begin(), k.boards.end(), [](const auto& b) { return b->pending; });
}

void deliver(const void* proxy, Queued q) {
    Keys& k = keys();
    q.board = k.shared(proxy);
    if (q.board == nullptr) return;
    k.queue.push_back(std::move(q));
    drain();
}

// --- the wl_keyboard's events ---------------------------------------------------------------

void on_keymap(void*, wl_keyboard* kb, std::uint32_t format, int fd, std::uint32_t size) {
    if (keys().find(kb) == nullptr || format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        close(fd);
        return;
    }
    // (From version 7 on the compositor may share the map only for reading.)
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    std::string map;
    if (text != MAP_FAILED) {
        const char* chars = static_cast<const char*>(text);
        map.assign(chars, strnlen(chars, size));
        munmap(text, size);
    }
    Queued q{Queued::keymap, nullptr, {}, nullptr};
    if (map.empty()) {
        q.map = std::make_shared<Compile>();
        q.map->done = true;
    } else {
        q.map = keymap_of(std::move(map));
    }
    deliver(kb, std::move(q));
}

void on_enter(void*, wl_keyboard* kb, std::uint32_t, wl_surface*, wl_array* held) {
    const auto* key = static_cast<const std::uint32_t*>(held->data);
    deliver(kb, Queued{Queued::enter, nullptr, {key, key + held->size / sizeof *key}, nullptr});
}

void on_leave(void*, wl_keyboard* kb, std::uint32_t, wl_surface*) {
    deliver(kb, Queued{Queued::leave, nullptr, {}, nullptr});
}

void on_key(void*, wl_keyboard* kb, std::uint32_t, std::uint32_t, std::uint32_t key,
            std::uint32_t state) {
    deliver(kb, Queued{Queued::key, nullptr, {key, state}, nullptr});
}

void on_modifiers(void*, wl_keyboard* kb, std::uint32_t, std::uint32_t depressed,
                  std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    deliver(kb, Queued{Queued::modifiers, nullptr, {depressed, latched, locked, group}, nullptr});
}

void on_repeat_info(void*, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    Keys& k = keys();
    k.rate = std::clamp(rate, 0, 1000);
    k.delay = std::max(delay, 0);
}

const wl_keyboard_listener kListener{on_keymap, on_enter,     on_leave,
                                     on_key,    on_modifiers, on_repeat_info};

using AddListener = int (*)(wl_proxy*, void (**)(void), void*);
using Destroy = void (*)(wl_proxy*);

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void set_window(SDL_Window* window) {
    Keys& k = keys();
    k.window = window;
    k.repeat = Repeat{};
}

double next_repeat() {
    // (While a keymap compiles, its keyboard's events are looked at again soon.)
    if (waiting()) return wall_ms() + 1;
    const Repeat& r = keys().repeat;
    return r.board ? r.next : std::numeric_limits<double>::infinity();
}

void repeat_due(double now) {
    drain();
    Keys& k = keys();
    // Late wake-ups send one repeat, not a burst.
    if (k.repeat.board == nullptr || now < k.repeat.next || k.rate <= 0) return;
    push_key(*k.repeat.board, k.repeat.key, true, true);
    k.repeat.next = std::max(k.repeat.next + 1000.0 / k.rate, now);
}

}  // namespace plat::window::wayland_keys

namespace plat::window::sdl_damage {
namespace {

bool own = false;
// Every wl_callback of SDL's goes through on_done with SDL's listener: the one SDL asks for
// again from inside its own done handler is the damage chain.
struct Wrapped {
    const void* proxy;
    const wl_callback_listener* sdl;
};
std::vector<Wrapped> wrapped;
const wl_callback_listener* chain = nullptr;
const wl_callback_listener* in_done = nullptr;

void on_done(void* data, wl_callback* cb, std::uint32_t time) {
    const auto at = std::find_if(wrapped.begin(), wrapped.end(),
                                 [cb](const Wrapped& w) { return w.proxy == cb; });
    if (at == wrapped.end()) return;
    const wl_callback_listener* sdl = at->sdl;
    wrapped.erase(at);
    // Not asked for again: the chain ends here (SDL destroys the callback with its window).
    if (sdl == chain && own) return;
    in_done = sdl;
    sdl->done(data, cb, time);
    in_done = nullptr;
}
const wl_callback_listener kDone{on_done};

bool from_sdl(void (*fn)(void)) {
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(fn), &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "libSDL2") != nullptr;
}

}  // namespace

void picture_damages(bool now) {
    own = now;
}

const void* callback_listener(const void* proxy, const void* implementation) {
    const auto* given = static_cast<const wl_callback_listener*>(implementation);
    if (given->done == nullptr || !from_sdl(reinterpret_cast<void (*)(void)>(given->done)))
        return implementation;
    if (in_done == given) chain = given;
    wrapped.push_back(Wrapped{proxy, given});
    return &kDone;
}

void forget(const void* proxy) {
    std::erase_if(wrapped, [proxy](const Wrapped& w) { return w.proxy == proxy; });
}

}  // namespace plat::window::sdl_damage

// Every listener libwayland-client is given passes through here: a wl_keyboard's (SDL makes
// them, nothing else of the program does) gets ours, and so does SDL's damage callback; every
// other one goes on unchanged.
extern "C" int wl_proxy_add_listener(wl_proxy* proxy, void (**implementation)(void), void* data) {
    using namespace plat::window::wayland_keys;
    static const auto add = real<AddListener>("wl_proxy_add_listener");
    if (add == nullptr) return -1;
    if (std::strcmp(wl_proxy_get_class(proxy), "wl_callback") == 0) {
        const void* listener = plat::window::sdl_damage::callback_listener(proxy, implementation);
        return add(proxy, reinterpret_cast<void (**)(void)>(const_cast<void*>(listener)), data);
    }
    auto* ours = reinterpret_cast<void (**)(void)>(const_cast<wl_keyboard_listener*>(&kListener));
    if (implementation == ours || std::strcmp(wl_proxy_get_class(proxy), "wl_keyboard") != 0)
        return add(proxy, implementation, data);
    Keys& k = keys();
    Board* b = k.find(proxy);
    if (b == nullptr) {
        k.boards.push_back(std::make_shared<Board>());
        b = k.boards.back().get();
        b->proxy = proxy;
    }
    b->forget_keymap();
    b->fresh = k.window != nullptr;
    return add(proxy, ours, data);
}

extern "C" void wl_proxy_destroy(wl_proxy* proxy) {
    using namespace plat::window::wayland_keys;
    static const auto destroy = real<Destroy>("wl_proxy_destroy");
    plat::window::sdl_damage::forget(proxy);
    Keys& k = keys();
    if (!k.boards.empty()) {
        if (Board* b = k.find(proxy)) {
            if (k.repeat.board == b) k.repeat = Repeat{};
            std::erase_if(k.boards, [b](const auto& p) { return p.get() == b; });
        }
    }
    // SDL only forgets a keyboard it is done with; the compositor would keep its side and go
    // on sending it every key, and the connection would keep what it needs to read those for
    // good. Released, both go.
    if (std::strcmp(wl_proxy_get_class(proxy), "wl_keyboard") == 0 &&
        wl_proxy_get_version(proxy) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
        wl_keyboard_release(reinterpret_cast<wl_keyboard*>(proxy));
        return;
    }
    if (destroy) destroy(proxy);
}
