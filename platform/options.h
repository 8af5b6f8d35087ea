// The command line of shared/interface.md.
#pragma once

#include <optional>
#include <string>

namespace plat {

enum class VideoMode { auto_, window, terminal, headless };
enum class AudioMode { auto_, on, off };

struct Options {
    VideoMode video = VideoMode::auto_;
    AudioMode audio = AudioMode::auto_;
    bool audio_given = false;
    int scale = 2;
    bool fullscreen = false;
    int volume = 50;
    std::optional<std::string> keys;       // --keys
    std::optional<std::string> keys_file;  // --keys-file ("-" is standard input)
    std::optional<std::string> trace;
    std::optional<std::string> wav;
    std::optional<std::string> screenshot;
};

struct ParseResult {
    enum Kind { run, exit_ok, error } kind = run;
    std::string output;  // text for stdout (help/version) or the one error line for stderr
};

ParseResult parse_options(int argc, char** argv, Options& out);

}  // namespace plat
