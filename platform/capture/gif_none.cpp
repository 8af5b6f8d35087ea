// A build without giflib (the browser page) writes no GIF: --gif fails before the run starts.
#include "platform/capture/gif.h"

namespace plat {

GifWriter::~GifWriter() = default;

bool GifWriter::open(const std::string& path, int, std::string& err) {
    err = "cannot write " + path + ": this build has no GIF support";
    return false;
}

void GifWriter::show(double, const Page&) {}

bool GifWriter::finish(double, const Page&, std::string& err) {
    err = "cannot write the GIF: it is not open";
    return false;
}

void GifWriter::abandon() {
    file_.abandon();
}

}  // namespace plat
