/*
 * Tests the pairs of files in index order with a comparison the caller supplies, and stops at the
 * first match with an error naming both.
 */
#include "platform/capture/file_id.h"

namespace plat {

bool named_once_by(const std::vector<NamedFile>& files, std::size_t repeatable,
                   const std::function<bool(std::size_t, std::size_t)>& same, std::string& err) {
    for (std::size_t i = 0; i < files.size() && i < repeatable; ++i) {
        // Starting past i tests no pair twice.
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            if (!same(i, j)) continue;
            err = files[i].by + " and " + files[j].by + " name the same file " + files[j].path +
                  "; accepted: a different file for each";
            return false;
        }
    }
    return true;
}

}  // namespace plat
