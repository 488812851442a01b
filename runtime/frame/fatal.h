// The one fatal path of a program: the error box, the exit processing, exit code -1.
#pragma once
#include "value.h"

namespace zanvo {

// Shows "运行时出错!" with the code (when not 0) and the message (when not empty),
// runs the exit processing and ends the process with exit code -1. Never returns. From
// another thread the GUI thread does all this and the calling thread ends.
[[noreturn]] void FatalError(int code, const Text& message);

// "分配 %d 字节内存失败!" for a failed allocation of that many bytes.
[[noreturn]] void FatalOutOfMemory(size_t bytes);

}  // namespace zanvo
