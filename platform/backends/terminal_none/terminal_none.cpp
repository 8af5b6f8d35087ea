// --video=terminal where no terminal backend is built: it opens nothing, saying why, and
// --video=auto never picks it.
#include "platform/run/backend.h"

namespace plat {
namespace {

class NoTerminal final : public Backend {
  public:
    bool open(std::string& why) override {
        why =
            "--video=terminal: this Windows build has no terminal mode (it draws on POSIX "
            "terminals, which Windows consoles are not); accepted: --video=window, "
            "--video=headless or --video=auto";
        return false;
    }
    void close() override {}
    double now() override { return 0; }
    void wait_until(double, bool) override {}
    void poll() override {}
    Stop stop() const override { return Stop::none; }
};

}  // namespace

extern const BackendEntry terminal_backend{"terminal", nullptr, nullptr, [] { return false; },
                                           [](Host&, const Options&) -> std::unique_ptr<Backend> {
                                               return std::make_unique<NoTerminal>();
                                           }};

}  // namespace plat
