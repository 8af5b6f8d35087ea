#include "platform/capture/file_id.h"

#include <sys/stat.h>

#include <cstdlib>

namespace plat {
namespace {

// Where a path leads: the file itself when it exists (device and inode), else the resolved
// folder and the name in it.
struct FileId {
    bool exists = false, shared = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string where;
};

FileId file_id(const std::string& path) {
    FileId id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        // A device (/dev/null) may take several outputs; a file or a pipe takes one.
        id.shared = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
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

}  // namespace

bool named_once(const std::vector<NamedFile>& files, std::size_t repeatable, std::string& err) {
    std::vector<FileId> ids;
    for (const NamedFile& f : files) ids.push_back(file_id(f.path));
    for (std::size_t i = 0; i < files.size() && i < repeatable; ++i) {
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            const FileId &a = ids[i], &b = ids[j];
            const bool same = a.exists ? b.exists && a.dev == b.dev && a.ino == b.ino && !a.shared
                                       : !b.exists && a.where == b.where;
            if (!same) continue;
            err = files[i].by + " and " + files[j].by + " name the same file " + files[j].path +
                  "; accepted: a different file for each";
            return false;
        }
    }
    return true;
}

}  // namespace plat
