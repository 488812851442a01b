// The raw call of an external function: 32-bit arguments in, a 32-bit result out, and
// how far the stack moved across the call. No platform headers.
#pragma once
#include <cstdint>

namespace zanvo {

// Calls `address` with `count` arguments (args[0] first in the argument list) in the
// standard convention, where the callee removes its arguments. `stackDifference` gets
// the stack depth after the call minus the depth noted before the arguments were
// pushed: 0 for a sound call.
uint32_t CallAddress(const void* address, const uint32_t* args, int count, int32_t* stackDifference);

}  // namespace zanvo
