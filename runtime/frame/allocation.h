// Failed allocations: how many bytes were asked for, so that the fatal error can say so,
// and a limit that lets tests make a large allocation fail as on a machine out of memory.
#pragma once
#include <cstddef>
#include <new>

namespace zanvo {

// Bytes of the calling thread's last failed allocation (0 when none failed).
size_t LastFailedAllocation();

// Allocations larger than `bytes` fail from now on; 0 lifts the limit.
void SetAllocationLimit(size_t bytes);

// The fatal run-time error for the calling thread's last failed allocation.
[[noreturn]] void FailAllocation();

}  // namespace zanvo
