// The headless backend: no screen, no keyboard but the script, and a virtual clock that only
// moves when the program waits.
#include <cmath>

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
    .script_ends_run = true};

}  // namespace plat
