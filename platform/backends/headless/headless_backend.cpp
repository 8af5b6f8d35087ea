// The headless backend: no screen, no keyboard but the script, and a virtual clock that only
// moves when the program waits.
#include <cmath>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/run/backend.h"

namespace plat {
namespace {

class Headless final : public Backend {
  public:
    bool open(std::string&) override { return true; }
    void close() override {}
    double now() override { return t_; }
    void wait_until(double deadline, bool) override {
        if (std::isfinite(deadline) && deadline > t_) t_ = deadline;
    }
    void poll() override {}
    Stop stop() const override { return Stop::none; }

  private:
    double t_ = 0;
};

// Not in a browser's page: a run on the virtual clock never gives the browser its turn, and a
// long wait would hold the tab. (The build's own tools run it under node.)
bool runs_here() {
#ifdef __EMSCRIPTEN__
    // clang-format off
    return EM_ASM_INT({ return typeof window === 'undefined' ? 1 : 0; }) != 0;
    // clang-format on
#else
    return true;
#endif
}

}  // namespace

// --video=auto never picks it: a run without a screen is asked for by name.
extern const BackendEntry headless_backend{
    .name = "headless",
    .auto_help = nullptr,
    .auto_missing = nullptr,
    .available = [] { return true; },
    .make = [](Host&, const Options&) -> std::unique_ptr<Backend> {
        return std::make_unique<Headless>();
    },
    .virtual_clock = true,
    .script_ends_run = true,
    .runs_here = runs_here};

}  // namespace plat
