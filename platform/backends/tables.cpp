// The tables of the backends and sound sinks built in. The list comes from the build (each
// folder's whirlbeak_backend() or whirlbeak_sound_sink() line), the entries from the folders.
#include <string>
#include <vector>

#include "platform/run/backend.h"
#include "platform/sound/speaker.h"

namespace plat {

#define WHIRLBEAK_BACKEND(id) extern const BackendEntry id##_backend;
#define WHIRLBEAK_SOUND_SINK(id) extern const SinkEntry id##_sound_sink;
#include "platform/backends/tables.inc"
#undef WHIRLBEAK_BACKEND
#undef WHIRLBEAK_SOUND_SINK

namespace {

// Each ends with a null, so that a build without any sink still has a table.
const BackendEntry* const kBackends[] = {
#define WHIRLBEAK_BACKEND(id) &id##_backend,
#define WHIRLBEAK_SOUND_SINK(id)
#include "platform/backends/tables.inc"
#undef WHIRLBEAK_BACKEND
#undef WHIRLBEAK_SOUND_SINK
    nullptr};

const SinkEntry* const kSinks[] = {
#define WHIRLBEAK_BACKEND(id)
#define WHIRLBEAK_SOUND_SINK(id) &id##_sound_sink,
#include "platform/backends/tables.inc"
#undef WHIRLBEAK_BACKEND
#undef WHIRLBEAK_SOUND_SINK
    nullptr};

template <class Entry, std::size_t N>
const Entry* find(const Entry* const (&table)[N], std::string_view name) {
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (table[i]->name == name) return table[i];
    return nullptr;
}

}  // namespace

std::span<const BackendEntry* const> backends() {
    static const std::vector<const BackendEntry*> here = [] {
        std::vector<const BackendEntry*> out;
        for (std::size_t i = 0; i + 1 < std::size(kBackends); ++i)
            if (kBackends[i]->runs_here == nullptr || kBackends[i]->runs_here())
                out.push_back(kBackends[i]);
        return out;
    }();
    return here;
}

const BackendEntry* find_backend(std::string_view name) {
    for (const BackendEntry* b : backends())
        if (b->name == name) return b;
    return nullptr;
}

std::vector<VideoChoice> video_choices() {
    std::vector<VideoChoice> out;
    for (const BackendEntry* b : backends())
        out.push_back({b->name, b->auto_help ? b->auto_help : ""});
    return out;
}

std::span<const SinkEntry* const> sound_sinks() {
    return {kSinks, std::size(kSinks) - 1};
}

const SinkEntry* find_sound_sink(std::string_view name) {
    return find(kSinks, name);
}

}  // namespace plat
