// Which files the paths a run reads and writes lead to, so that no two of them are one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plat {

// A file the run reads or writes, and what names it ("--trace", "the key script's shot:a.png").
struct NamedFile {
    std::string by;
    std::string path;
};

// Whether no two of files lead to the same file: false with err naming both. A pipe is one file
// too (two outputs into it would mix); devices (/dev/null for two captures) may be named as often
// as wanted, and so may the files from index
// repeatable on among themselves (two shots of the script: the later replaces the earlier).
bool named_once(const std::vector<NamedFile>& files, std::size_t repeatable, std::string& err);

}  // namespace plat
