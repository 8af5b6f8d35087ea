#include "platform/backends/window/window_wayland_keyboard.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/run/clock.h"

namespace plat::window::wayland_keys {
namespace {

// One wl_keyboard of the seat, as SDL made it.
struct Board {
    wl_proxy* proxy = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    // It appeared while the window was open, and has not entered it yet: the keys it holds at
    // its first entry were pressed for the window.
    bool fresh = false;

    ~Board() { forget_keymap(); }
    void forget_keymap() {
        if (state) xkb_state_unref(state);
        if (keymap) xkb_keymap_unref(keymap);
        state = nullptr;
        keymap = nullptr;
    }
};

struct Repeat {
    Board* board = nullptr;  // null: no key repeats
    std::uint32_t key = 0;   // the keyboard's code (xkb's)
    double next = 0;
};

struct Keys {
    xkb_context* context = nullptr;
    // The keymaps compiled last, with their texts, newest first. Every keyboard that comes
    // brings its map, most often one seen before, and compiling one takes long enough (tens of
    // ms in a slow build) that other keyboards could come and go, their keys with them, before
    // the seat's next change is read.
    std::vector<std::pair<std::string, xkb_keymap*>> maps;
    std::vector<std::unique_ptr<Board>> boards;
    SDL_Window* window = nullptr;
    int rate = 25, delay = 600;  // the compositor's repeat, per second and ms (0: none)
    Repeat repeat;

    Board* find(const void* proxy) {
        for (auto& b : boards)
            if (b->proxy == proxy) return b.get();
        return nullptr;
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
    if (k.rate > 0 && b.keymap && xkb_keymap_key_repeats(b.keymap, code)) {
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

void on_keymap(void*, wl_keyboard* kb, std::uint32_t format, int fd, std::uint32_t size) {
    Board* b = keys().find(kb);
    if (b == nullptr || format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        close(fd);
        return;
    }
    // (From version 7 on the compositor may share the map only for reading.)
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    Keys& k = keys();
    const char* map = static_cast<const char*>(text);
    const std::string_view given(map, strnlen(map, size));
    xkb_keymap* keymap = nullptr;
    const auto seen = std::find_if(k.maps.begin(), k.maps.end(),
                                   [given](const auto& m) { return m.first == given; });
    if (seen != k.maps.end()) {
        keymap = xkb_keymap_ref(seen->second);
        std::rotate(k.maps.begin(), seen, seen + 1);
    } else {
        if (k.context == nullptr) k.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        keymap = k.context ? xkb_keymap_new_from_buffer(k.context, given.data(), given.size(),
                                                        XKB_KEYMAP_FORMAT_TEXT_V1,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS)
                           : nullptr;
        if (keymap != nullptr) {
            constexpr std::size_t kKept = 8;
            if (k.maps.size() == kKept) {
                xkb_keymap_unref(k.maps.back().second);
                k.maps.pop_back();
            }
            k.maps.emplace(k.maps.begin(), std::string(given), xkb_keymap_ref(keymap));
        }
    }
    munmap(text, size);
    // A map that does not compile leaves the keyboard without keys, never with a stale map.
    if (k.repeat.board == b) k.repeat = Repeat{};
    b->forget_keymap();
    if (keymap == nullptr) return;
    b->state = xkb_state_new(keymap);
    if (b->state == nullptr) {
        xkb_keymap_unref(keymap);
        return;
    }
    b->keymap = keymap;
}

void on_enter(void*, wl_keyboard* kb, std::uint32_t, wl_surface*, wl_array* held) {
    Board* b = keys().find(kb);
    if (b == nullptr) return;
    const bool fresh = std::exchange(b->fresh, false);
    if (!fresh || b->state == nullptr) return;
    // A new keyboard's first keys: pressed for the window before it could enter it.
    const auto* key = static_cast<const std::uint32_t*>(held->data);
    for (std::size_t i = 0; i < held->size / sizeof *key; ++i) press(*b, key[i] + 8);
}

void on_leave(void*, wl_keyboard* kb, std::uint32_t, wl_surface*) {
    Keys& k = keys();
    if (k.repeat.board == k.find(kb)) k.repeat = Repeat{};
    push_focus_lost();
}

void on_key(void*, wl_keyboard* kb, std::uint32_t, std::uint32_t, std::uint32_t key,
            std::uint32_t state) {
    Board* b = keys().find(kb);
    if (b == nullptr || b->state == nullptr) return;
    b->fresh = false;
    const std::uint32_t code = key + 8;
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
        press(*b, code);
    else
        release(*b, code);
}

void on_modifiers(void*, wl_keyboard* kb, std::uint32_t, std::uint32_t depressed,
                  std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    Board* b = keys().find(kb);
    if (b == nullptr || b->state == nullptr) return;
    xkb_state_update_mask(b->state, depressed, latched, locked, 0, 0, group);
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
    const Repeat& r = keys().repeat;
    return r.board ? r.next : std::numeric_limits<double>::infinity();
}

void repeat_due(double now) {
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
        k.boards.push_back(std::make_unique<Board>());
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
