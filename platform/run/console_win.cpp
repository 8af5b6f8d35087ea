// A GUI-subsystem exe opens no console window of its own when started from Explorer; started
// from a console it writes --help, --version, warnings and errors there. Handles that were
// redirected (to a file or a pipe) are kept as they are. Both write their bytes as they stand:
// lines end in LF, as on every other system, and "-" as a capture's file is its bytes.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/run/console.h"

namespace plat {
namespace {

bool usable(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

void binary_output() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace

void attach_console() {
    // Attached also when both were redirected: Ctrl+C, Ctrl+Break and the console's close reach
    // only the programs attached to it (stop_win.cpp).
    const bool out = usable(STD_OUTPUT_HANDLE), err = usable(STD_ERROR_HANDLE);
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return binary_output();
    if (!out && std::freopen("CONOUT$", "w", stdout) != nullptr)
        SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
    if (!err && std::freopen("CONOUT$", "w", stderr) != nullptr) {
        SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))));
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    }
    binary_output();
}

}  // namespace plat
