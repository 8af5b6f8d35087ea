// The one narrow interface between the platform services and what shows the picture and reads
// the keys, and the tables of the backends and sound sinks this build holds. Each backend lives
// in a folder of its own below platform/backends/, defines its BackendEntry there and names it
// with whirlbeak_backend() in that folder's CMakeLists.txt; platform/backends/CMakeLists.txt
// lists the folders, in the order --video=auto tries them, and makes the tables
// (platform/backends/tables.h), which the calls of platform/dos/ hand to the run.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/keybuffer.h"
#include "platform/render/screen.h"
#include "platform/run/options.h"
#include "platform/sound/speaker.h"

namespace plat {

// What a backend may touch: the pages it shows, the buffer it types into, and a line for the
// user ("whirlbeak: " + LINE on standard error, once the terminal is free).
struct Host {
    Screen& screen;
    KeyBuffer& keys;
    std::function<void(const std::string&)> tell;
};

// How the user asked a backend to end the run. Signals are not backends' business: the run sees
// them itself.
enum class Stop {
    none,
    closed,       // the window was closed: the run ends with "end window"
    interrupted,  // Ctrl+C typed into a raw terminal: as SIGINT
    hung_up,      // the terminal went away: as SIGHUP
};

class Backend {
  public:
    virtual ~Backend() = default;
    // Opens the display (at initgraph). False with one line for the user when it cannot.
    virtual bool open(std::string& why) = 0;
    // Gives the display back (at closegraph and at every end); safe to call more than once.
    virtual void close() = 0;
    // Milliseconds since the program started.
    virtual double now() = 0;
    // Shows the visual page if anything changed, collects input into the key buffer and sleeps
    // until the clock reaches deadline, or until a keystroke arrives when wake_on_key, or until
    // stop() or a stop signal asks the run to end. May return early; the caller loops.
    virtual void wait_until(double deadline, bool wake_on_key) = 0;
    // Collects waiting input without sleeping.
    virtual void poll() = 0;
    virtual Stop stop() const = 0;
    // Whether it draws on the terminal the program's messages go to: warnings then wait until
    // it has been closed.
    virtual bool owns_terminal() const { return false; }
};

struct BackendEntry {
    const char* name;  // the --video value
    // For --help, what --video=auto needs to pick it ("a window when a display opens"), and for
    // the error when auto finds nothing, what was missing ("display"); null when auto never
    // picks it.
    const char* auto_help;
    const char* auto_missing;
    bool (*available)();  // whether --video=auto may pick it now
    std::unique_ptr<Backend> (*make)(Host& host, const Options& options);
    // Its clock is virtual: it starts at 0 and moves only while the program waits, by exactly
    // the wait. The trace's times are whole milliseconds then, no sound device opens, and
    // --video=auto never picks it. Else its clock is the wall clock.
    bool virtual_clock = false;
    // The key script is its only keyboard: the run ends when the script has run out.
    bool script_ends_run = false;
    // Its key script is due on the game's clock (the pauses the program asked for plus the key
    // waits, the clock a recording is made on), not on the wall clock: a recorded session
    // replays in it event for event however slowly it draws.
    bool script_on_game_clock = false;
};

// Every backend built in, in the order --video=auto tries them, and every sound sink, in the
// order they are tried.
struct BackendTables {
    std::span<const BackendEntry* const> backends;
    std::span<const SinkEntry* const> sinks;

    const BackendEntry* find_backend(std::string_view name) const;
    const SinkEntry* find_sink(std::string_view name) const;
    // The --video modes for the command line: every backend's name, and auto.
    std::vector<VideoChoice> video_choices() const;
};

}  // namespace plat
