// Windows: the key script's bytes as they stand (binary, no CRLF translation); its name is UTF-8,
// as the exe's manifest makes every narrow name.
#include <fcntl.h>
#include <io.h>

#include "platform/input/script_file.h"

namespace plat {

int open_script(const std::string& path) {
    return ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int script_stdin() {
    ::_setmode(0, _O_BINARY);
    return 0;
}

}  // namespace plat
