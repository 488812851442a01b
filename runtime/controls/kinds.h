// Shared by the kind files: their operation tables and small creation helpers.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "gbk.h"
#include "guard.h"
#include "messages.h"
#include "program.h"
#include "unit.h"

namespace zanvo {

#define ZANVO_KIND_OPS(kind) extern const KindOps k##kind##Ops;
ZANVO_CONTROL_KINDS(ZANVO_KIND_OPS)
#undef ZANVO_KIND_OPS

// A child window at the unit's defined place; its control id is the unit index + 1000.
// `height` other than -1 replaces the definition's: a window made at its size at once
// saves a resize, which costs as much as a small window (a combo box's list is one).
HWND CreateChild(Unit& u, HWND parent, const wchar_t* cls, DWORD style, DWORD exStyle, const Text& text,
                 int height = -1);
void RegisterKindClass(const wchar_t* name, WNDPROC proc, UINT style = 0);
// Adds the styles that draw a control's edge.
void AddEdge(Edge edge, DWORD* style, DWORD* exStyle);

// A solid brush for a colour, remade only when the colour changes.
HBRUSH BrushFor(Colour c, HBRUSH* cache, Colour* cachedColour);
// An input field's colours (edit box, combo box): its text colour on its background,
// white unless the definition gives one.
HBRUSH FieldColours(const Unit& u, HDC dc, HBRUSH* cache, Colour* cachedColour);

template <class T>
T& StateOf(Unit& u) {
  if (!u.state) u.state = std::make_unique<T>();
  return static_cast<T&>(*u.state);
}

}  // namespace zanvo
