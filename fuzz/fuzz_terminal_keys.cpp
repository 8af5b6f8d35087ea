// The terminal's key decoding: bytes as a terminal, a paste or line noise may send them, through
// the backend's reader into Debian's libtermkey and the decoder, under a few terminal types, in
// UTF-8 and 8-bit. The first byte picks the terminal type and the locale; then reads follow, each
// a head byte (its low four bits: the length less one) and its bytes, the wait time passing after
// a read whose head has the 0x10 bit. Beyond not crashing: nothing is held once the wait passed.
#include <termkey.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/backends/terminal/terminal_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const char* const kTerms[] = {"xterm-256color", "tmux-256color", "linux", "vt100"};
    const bool utf8 = (data[0] & 0x80) == 0;
    TermKey* tk = termkey_new_abstract(kTerms[data[0] & 3], plat::term::termkey_flags(utf8));
    if (!tk) std::abort();
    plat::term::configure_termkey(tk, 25);
    {
        plat::term::KeyReader reader(tk, plat::term::SignalChars{}, utf8);
        int keys = 0;
        auto sink = [&](const plat::term::KeyAction& a) {
            if (a.kind == plat::term::KeyAction::key && a.stroke.code > 255) std::abort();
            ++keys;
        };
        std::size_t at = 1;
        while (at < size) {
            const std::uint8_t head = data[at++];
            const std::size_t n = std::min<std::size_t>((head & 0x0f) + 1, size - at);
            reader.feed(reinterpret_cast<const char*>(data + at), n, sink);
            at += n;
            if (head & 0x10) {
                reader.expire(sink);
                if (reader.pending()) std::abort();
            }
        }
        reader.expire(sink);
        if (reader.pending()) std::abort();
        (void)keys;
    }
    termkey_destroy(tk);
    return 0;
}
