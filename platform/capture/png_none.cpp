// A build without libpng (the browser page) encodes nothing, and every shot fails with one line.
#include "platform/capture/png.h"

namespace plat {

std::vector<std::uint8_t> encode_png(const Page&) {
    return {};
}

bool write_png(const std::string& path, const Page&, std::string& err) {
    err = "cannot write " + path + ": this build has no PNG support";
    return false;
}

}  // namespace plat
