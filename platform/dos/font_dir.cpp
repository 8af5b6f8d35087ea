/*
 * Gives the system font folder as the path the build defines.
 */
#include "platform/dos/font_file.h"

namespace plat {

std::string system_font_dir() {
    return WHIRLBEAK_FONT_DIR;
}

}  // namespace plat
