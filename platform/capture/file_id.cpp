#include "platform/capture/file_id.h"

#include <sys/stat.h>

#include <cstdlib>

namespace plat {
namespace {

// Where a path leads: the file itself when it exists (device and inode), else the resolved
// folder and the name in it.
struct FileId {
    bool exists = false, regular = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string where;
};

FileId file_id(const std::string& path) {
    FileId id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.regular = S_ISREG(st.st_mode);
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        return id;
    }
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    char* real = ::realpath(dir.c_str(), nullptr);
    id.where = std::string(real ? real : dir) + "/" + path.substr(slash + 1);
    std::free(real);
    return id;
}

// One file that cannot be named twice: the same regular file, or the same name not yet made in
// the same folder.
bool same_file(const FileId& a, const FileId& b) {
    return a.exists ? b.exists && a.dev == b.dev && a.ino == b.ino && a.regular
                    : !b.exists && a.where == b.where;
}

}  // namespace

bool named_once(const std::vector<NamedFile>& files, std::size_t repeatable, std::string& err) {
    std::vector<FileId> ids;
    for (const NamedFile& f : files) ids.push_back(file_id(f.path));
    return named_once_by(
        files, repeatable, [&](std::size_t i, std::size_t j) { return same_file(ids[i], ids[j]); },
        err);
}

}  // namespace plat
