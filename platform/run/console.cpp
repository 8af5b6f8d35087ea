#include "platform/run/console.h"

namespace plat {

void attach_console() {}

}  // namespace plat
