#include "array.h"

#include <atomic>
#include <cstdlib>

namespace zanvo {
namespace {

std::atomic<FatalErrorHandler> handler{nullptr};

}  // namespace

void SetFatalErrorHandler(FatalErrorHandler h) { handler.store(h); }

void ItemNumberOutOfRange() {
  if (FatalErrorHandler h = handler.load()) h(1, "数组成员引用下标超出定义范围");
  // The frame's handler never returns; anything else must not carry on past the array.
  std::abort();
}

}  // namespace zanvo
