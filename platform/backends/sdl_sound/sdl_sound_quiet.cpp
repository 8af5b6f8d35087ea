/*
 * Silences standard error at the descriptor level while a guard object lives, then swaps ALSA's
 * error printer for an empty one once SDL's driver is up.
 */
#include "platform/backends/sdl_sound/sdl_sound_quiet.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat::sdl_sound {

QuietStderr::QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Redirects only when a saved copy exists, since the destructor could not undo it otherwise.
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) ::close(null);
}

QuietStderr::~QuietStderr() {
    // Text buffered during the silence must go to /dev/null before descriptor 2 is restored.
    std::fflush(stderr);
    if (saved_ >= 0) {
        dup2(saved_, 2);
        ::close(saved_);
    }
}

// SDL loads ALSA itself, so its error hook is reached through the copy SDL loaded.
extern "C" {
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);
static void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}
}

void quiet_alsa_errors() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || std::strcmp(driver, "alsa") != 0) return;
    // RTLD_NOLOAD yields a handle only if the library is already loaded.
    void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (lib == nullptr) return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) {
        set(&alsa_quiet);
    }
    dlclose(lib);  // SDL keeps it loaded while its sound lives
}

void prefer_short_latency() {
    // The final 0 keeps a value already set.
    setenv("PULSE_LATENCY_MSEC", "20", 0);
}

}  // namespace plat::sdl_sound
