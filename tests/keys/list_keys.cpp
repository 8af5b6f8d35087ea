// The key table's keys that a person's tools can type into a backend, one a line, for the live
// recording tests: how to type the key, then the codes getch gives for it.
//   list_keys window     xdotool's key name with its modifiers ("shift+Tab 0 15")
//   list_keys terminal   the bytes a terminal sends, in hexadecimal ("1b5b5a 0 15")
// Left out: ESC (it ends the game), the keys the window takes for full screen, and keys that
// have no naming for that backend.
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/keys/key_rows.h"

namespace {

// X's name of the key SDL names so (the keypad's as the keys of its navigation layer, which it
// is with Num Lock off).
std::string x_keysym(const std::string& sdl) {
    static const char* const kKeypad[10] = {"KP_Insert", "KP_End",   "KP_Down",  "KP_Next",
                                            "KP_Left",   "KP_Begin", "KP_Right", "KP_Home",
                                            "KP_Up",     "KP_Prior"};
    if (sdl == "Keypad Enter") return "KP_Enter";
    if (sdl == "Keypad .") return "KP_Delete";
    if (sdl.rfind("Keypad ", 0) == 0 && sdl.size() == 8 && sdl[7] >= '0' && sdl[7] <= '9')
        return kKeypad[sdl[7] - '0'];
    if (sdl == "Backspace") return "BackSpace";
    if (sdl == "PageUp") return "Prior";
    if (sdl == "PageDown") return "Next";
    if (sdl.size() == 1 && sdl[0] >= 'A' && sdl[0] <= 'Z')
        return std::string(1, static_cast<char>(sdl[0] - 'A' + 'a'));
    return sdl;
}

}  // namespace

int main(int argc, char** argv) {
    const bool window = argc == 2 && std::strcmp(argv[1], "window") == 0;
    const bool terminal = argc == 2 && std::strcmp(argv[1], "terminal") == 0;
    if (!window && !terminal) {
        std::fputs("usage: list_keys window|terminal\n", stderr);
        return 2;
    }
    for (const keyrows::Row& r : keyrows::kRows) {
        if (r.scan < 0 && r.code == 27) continue;
        std::string how;
        if (window) {
            if (!r.window || r.full_screen) continue;
            if (r.mods & keyrows::kCtrl) how += "ctrl+";
            if (r.mods & keyrows::kAlt) how += "alt+";
            if (r.mods & keyrows::kShift) how += "shift+";
            how += x_keysym(r.window);
        } else {
            if (!r.terminal) continue;
            char hex[3];
            for (const char* c = r.terminal; *c; ++c) {
                std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*c));
                how += hex;
            }
        }
        std::string codes;
        for (int c : keyrows::codes(r)) codes += ' ' + std::to_string(c);
        std::printf("%s%s\n", how.c_str(), codes.c_str());
    }
    return 0;
}
