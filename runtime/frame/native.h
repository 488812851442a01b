// Native resources the runtime owns: each has one owner, which releases it once.
#pragma once
#include <windows.h>

#include <string>
#include <utility>

namespace zanvo {

template <class Handle, void (*Release)(Handle)>
class Owned {
 public:
  Owned() = default;
  explicit Owned(Handle h) : h_(h) {}
  ~Owned() { reset(); }
  Owned(Owned&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(std::exchange(other.h_, nullptr));
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  Handle get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  // Hands the resource to a new owner (a window takes over the menu it is created with).
  Handle release() { return std::exchange(h_, nullptr); }
  void reset(Handle h = nullptr) {
    if (h_) Release(h_);
    h_ = h;
  }

 private:
  Handle h_ = nullptr;
};

// The text of a native window, however long.
inline std::wstring WindowTextOf(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::wstring text(n + 1, L'\0');
  n = GetWindowTextW(h, text.data(), n + 1);
  text.resize(n > 0 ? n : 0);
  return text;
}

// Fonts are counted (LiveUnitFonts), so that a leak shows in the tests.
HFONT CreateFontObject(const LOGFONTW& lf);
void DeleteFontObject(HFONT font);
inline void DestroyMenuObject(HMENU menu) { DestroyMenu(menu); }

using OwnedFont = Owned<HFONT, DeleteFontObject>;
using OwnedMenu = Owned<HMENU, DestroyMenuObject>;

}  // namespace zanvo
