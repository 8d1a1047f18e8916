// Standard error in a browser goes to the page's console line by line: nothing is held.
#include "platform/HeldStderr.h"

namespace platform {

HeldStderr::HeldStderr() = default;

std::string HeldStderr::release() { return std::string(); }

}  // namespace platform
