// Windows: the game started by CreateProcessW in the run's folder, its command line quoted as
// the C runtime splits it, its output into files through inherited handles.
#include <windows.h>

#include <random>

#include "spawn.h"

namespace wbt {
namespace {

std::wstring wide(const std::string& s) {
    std::wstring w(s.size() + 1, L'\0');
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size()));
    w.resize(n > 0 ? n - 1 : 0);
    return w;
}

// One argument as CommandLineToArgvW and the C runtime read it back.
std::wstring quoted(const std::wstring& a) {
    std::wstring q = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : a) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        q.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        q += c;
    }
    q.append(slashes * 2, L'\\');
    return q + L"\"";
}

HANDLE inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::filesystem::path new_run_dir(std::string& err) {
    std::random_device seed;
    for (int i = 0; i < 100; ++i) {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("whirlbeak-game-" + std::to_string(seed() % 1000000000u));
        std::error_code ec;
        if (std::filesystem::create_directory(dir, ec)) return dir;
    }
    err = "cannot make a folder for the run";
    return {};
}

int run_in(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    // The game beside the tests' folder, found from where the test was started.
    static const std::filesystem::path bin = std::filesystem::absolute(WHIRLBEAK_BIN);
    std::wstring cmd = quoted(bin.wstring());
    for (const std::string& a : args) cmd += L" " + quoted(wide(a));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    si.hStdOutput = inheritable((dir / "stdout.txt").wstring(), GENERIC_WRITE, CREATE_ALWAYS);
    si.hStdError = inheritable((dir / "stderr.txt").wstring(), GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessW(bin.wstring().c_str(), cmd.data(), nullptr, nullptr, TRUE,
                                        0, nullptr, dir.wstring().c_str(), &si, &pi);
    for (HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError}) CloseHandle(h);
    if (!started) return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    const BOOL got = GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return got ? static_cast<int>(code) : -1;
}

}  // namespace wbt
