// Calls into functions of other libraries, named by library file and export name and
// bound at their first call. Each deliverable hands its own fixed table to
// SetExternalTable at start-up and calls entries by index.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zanvo {

// One row of a deliverable's table. `library` (GBK) may be empty (then six system
// libraries are searched), may lack ".dll", and is a path when it holds ":".
// `function` is the export name as GBK bytes, or "#" and a decimal ordinal.
// `address` and `module` are the binding: empty until the first call.
struct ExternalEntry {
  const char* library;
  const char* function;
  FARPROC address = nullptr;
  HMODULE module = nullptr;
};

// Every argument and the result are 32-bit values; this many fit in one call.
constexpr int kMaxExternalArgs = 4;

// The table stays the caller's and must outlive every call; the runtime writes the
// binding into it.
void SetExternalTable(ExternalEntry* entries, size_t count);
template <size_t N>
void SetExternalTable(ExternalEntry (&entries)[N]) {
  SetExternalTable(entries, N);
}

// Binds entry `index` on its first call, calls it with `count` 32-bit arguments and
// checks the stack afterwards. An entry that cannot be bound, or a stack left
// unbalanced, is a fatal run-time error: this returns only after a sound call.
uint32_t CallExternalWith(int index, const uint32_t* args, int count);

template <typename... Args>
uint32_t CallExternal(int index, Args... args) {
  static_assert(sizeof...(Args) <= kMaxExternalArgs, "too many arguments for an external call");
  static_assert(((std::is_integral_v<Args> || std::is_enum_v<Args>)&&...),
                "external arguments are 32-bit values; pass handles through HandleValue");
  const uint32_t values[] = {static_cast<uint32_t>(args)..., 0};
  return CallExternalWith(index, values, static_cast<int>(sizeof...(Args)));
}

// Window and GDI handles carry 32 significant bits on 64-bit Windows too, so the
// 32-bit value of a handle names the same object in either build.
inline uint32_t HandleValue(const void* handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

}  // namespace zanvo
