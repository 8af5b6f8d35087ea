// Which file a path leads to, the Windows way: an existing file is its volume's serial number
// with its file index (st_ino is 0 there for every file); one that does not exist yet is its
// folder's identity with its name, compared as the file system compares names, regardless of
// letter case. Devices (NUL, CON, standard output as "-") may be named as often as wanted.
#include <windows.h>

#include <string>

#include "platform/capture/file_id.h"
#include "platform/capture/win_path.h"

namespace plat {
namespace {

struct Identity {
    bool known = false;
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const Identity& o) const {
        return known && o.known && volume == o.volume && high == o.high && low == o.low;
    }
};

struct FileId {
    bool exists = false, regular = false;
    Identity id;         // the file's, or else its folder's
    std::wstring name;   // when it does not exist: its name in that folder
    std::wstring where;  // and, when the folder cannot be opened, the full path
};

// The identity of an existing file or folder; whether it is a file on a disk.
Identity identity(const std::wstring& path, bool* regular) {
    Identity id;
    const HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return id;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = GetFileType(h) == FILE_TYPE_DISK;
    if (disk && GetFileInformationByHandle(h, &info)) {
        id.known = true;
        id.volume = info.dwVolumeSerialNumber;
        id.high = info.nFileIndexHigh;
        id.low = info.nFileIndexLow;
    }
    if (regular) *regular = disk && id.known && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (regular && !disk) *regular = false;
    CloseHandle(h);
    return id;
}

FileId file_id(const std::string& path) {
    FileId f;
    if (path == "-" || path == "/dev/stdout" || path == "/dev/null") {
        f.exists = true;  // a device
        return f;
    }
    const std::wstring w = win::wide(path);
    if (GetFileAttributesW(w.c_str()) != INVALID_FILE_ATTRIBUTES ||
        GetLastError() == ERROR_SHARING_VIOLATION) {
        f.exists = true;
        f.id = identity(w, &f.regular);
        if (f.id.known) return f;
    }
    if (f.exists) return f;  // a device, or a file that cannot be opened
    const std::size_t sep = w.find_last_of(L"\\/:");
    const std::wstring dir = sep == std::wstring::npos ? L"." : w.substr(0, sep + 1);
    f.name = sep == std::wstring::npos ? w : w.substr(sep + 1);
    f.id = identity(dir, nullptr);
    if (!f.id.known) {
        wchar_t full[MAX_PATH * 4];
        const DWORD n = GetFullPathNameW(w.c_str(), MAX_PATH * 4, full, nullptr);
        f.where = n > 0 && n < MAX_PATH * 4 ? std::wstring(full, n) : w;
    }
    return f;
}

// Names as NTFS compares them: ordinal, upper-cased.
bool same_name(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool named_once(const std::vector<NamedFile>& files, std::size_t repeatable, std::string& err) {
    std::vector<FileId> ids;
    for (const NamedFile& f : files) ids.push_back(file_id(f.path));
    return named_once_by(
        files, repeatable,
        [&](std::size_t i, std::size_t j) {
            const FileId &a = ids[i], &b = ids[j];
            if (a.exists) return b.exists && a.regular && b.regular && a.id == b.id;
            if (a.id.known) return !b.exists && a.id == b.id && same_name(a.name, b.name);
            return !b.exists && !b.id.known && same_name(a.where, b.where);
        },
        err);
}

}  // namespace plat
