// Inside the frame: the registry of window definitions and loaded windows, and how the
// frame's files hand work to each other. Kinds use unit.h, handlers window.h.
#pragma once
#include <memory>
#include <vector>

#include "unit.h"

namespace zanvo {

struct Registry {
  std::vector<const WindowDef*> defs;
  std::vector<std::vector<Stored>> stored;  // per definition, per unit
  std::vector<std::unique_ptr<LoadedWindow>> loaded;
  std::vector<std::unique_ptr<LoadedWindow>> graveyard;  // freed when no handler runs
  std::vector<int> everLoaded;
  int handlerDepth = 0;
  bool loopRunning = false;
};

Registry& Windows();
int DefIndex(int window);  // -1 when unknown
LoadedWindow* LoadedOfHwnd(HWND hwnd);

// dispatch.cpp: the runtime's window class, and freeing closed windows once no handler
// runs any more.
void RegisterWindowClass();
extern const wchar_t kWindowClass[];
void ReleaseGraveyard();

// menu.cpp
void BuildMenu(LoadedWindow& w);
void FireMenu(LoadedWindow& w, UINT id);

// create.cpp: the native window and its controls, from the definition and the stored
// common properties; false (and nothing left behind) when the platform refuses.
bool CreateLoaded(int window, HWND owner, bool modal);

// lifetime.cpp
void DestroyLoaded(LoadedWindow* w);
void RequestClose(LoadedWindow* w);

}  // namespace zanvo
