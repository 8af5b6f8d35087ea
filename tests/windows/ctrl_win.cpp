// Starts the game (a GUI program) on a console of its own making, as cmd or PowerShell would run
// it, then sends that console an event: Ctrl+C, Ctrl+Break, or its close. Prints the game's exit
// status.
//   ctrl_win.exe c|break|close SECONDS OUT ERR GAME [ARG]...
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring quoted(const wchar_t* a) {
    std::wstring q = L"\"";
    for (const wchar_t* c = a; *c; ++c)
        q += *c == L'"' ? std::wstring(L"\\\"") : std::wstring(1, *c);
    return q + L"\"";
}

HANDLE output(const wchar_t* path) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL WINAPI on_event(DWORD) {
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: ctrl_win c|break|close SECONDS OUT ERR GAME [ARG]...\n");
        return 2;
    }
    const std::wstring event = argv[1];
    FreeConsole();
    if (!AllocConsole()) {
        std::fprintf(stderr, "ctrl_win: no console (%lu)\n", GetLastError());
        return 3;
    }
    // The event is the game's, not ours: handled, not ignored (a program that ignores Ctrl+C
    // passes that on to the programs it starts).
    SetConsoleCtrlHandler(on_event, TRUE);
    std::wstring cmd = quoted(argv[5]);
    for (int i = 6; i < argc; ++i) cmd += L" " + quoted(argv[i]);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = output(argv[3]);
    si.hStdError = output(argv[4]);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(argv[5], cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &pi)) {
        std::fprintf(stderr, "ctrl_win: cannot start the game (%lu)\n", GetLastError());
        return 3;
    }
    Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10) * 1000));
    if (event == L"close") {
        PostMessageW(GetConsoleWindow(), WM_CLOSE, 0, 0);
    } else {
        GenerateConsoleCtrlEvent(event == L"c" ? CTRL_C_EVENT : CTRL_BREAK_EVENT, 0);
    }
    if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) {
        std::printf("still running\n");
        TerminateProcess(pi.hProcess, 99);
        return 1;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    std::printf("%lu\n", code);
    return 0;
}
