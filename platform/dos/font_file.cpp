#include "platform/dos/font_file.h"

namespace plat {

namespace {
constexpr char kTriplexFile[] = "rowmant.jhf";
}  // namespace

LoadedFont load_stroke_font(const std::string& first_dir, const std::string& system_dir) {
    const std::string first = first_dir.empty() ? "." : first_dir;
    const std::string system = system_dir.empty() ? system_font_dir() : system_dir;
    LoadedFont out;
    std::string why;
    for (const std::string& dir : {first, system}) {
        if (std::optional<StrokeFont> f = load_jhf_file(dir + "/" + kTriplexFile, &why)) {
            out.font = std::make_unique<StrokeFont>(std::move(*f));
            return out;
        }
    }
    out.warning = std::string("cannot load the stroked font ") + kTriplexFile + " (looked in " +
                  first + " and " + system + (why.empty() ? "" : "; " + why) +
                  "); using the 8x8 font";
    return out;
}

}  // namespace plat
