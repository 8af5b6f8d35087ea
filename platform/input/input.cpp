/*
 * Takes a script to be played from its start, noting where its last keystroke event lies.
 */
#include "platform/input/input.h"

#include <utility>

namespace plat {

void Input::load(Script script) {
    script_ = std::move(script);
    next_ = last_key_ = 0;
    for (std::size_t i = 0; i < script_.events.size(); ++i)
        if (script_.events[i].kind != ScriptEvent::shot) last_key_ = i + 1;
}

}  // namespace plat
