// Real OLE drags for the tests: a small data object holding HGLOBAL formats (CF_HDROP
// built like a file browser builds it), a drop source that lets go after a few polls,
// and DragOnto, which places the cursor over a window and runs DoDragDrop.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ole_drag {

class DataObject final : public IDataObject {
 public:
  void Add(UINT format, std::string bytes) { formats_.emplace_back(format, std::move(bytes)); }

  // DROPFILES with wide paths, each zero-terminated, and one more zero at the end.
  void AddFiles(const std::vector<std::wstring>& paths) {
    std::string block(sizeof(DROPFILES), '\0');
    DROPFILES header = {};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    memcpy(block.data(), &header, sizeof header);
    for (const std::wstring& p : paths)
      block.append(reinterpret_cast<const char*>(p.c_str()), (p.size() + 1) * sizeof(wchar_t));
    block.append(sizeof(wchar_t), '\0');
    Add(CF_HDROP, block);
  }
  void AddWide(UINT format, const std::wstring& text) {
    Add(format, std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t)));
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
      *out = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the test's stack; OLE's references end with DoDragDrop.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
    const std::string* bytes = Find(f);
    if (!bytes) return DV_E_FORMATETC;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes->size());
    if (!g) return E_OUTOFMEMORY;
    memcpy(GlobalLock(g), bytes->data(), bytes->size());
    GlobalUnlock(g);
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = g;
    m->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override { return Find(f) ? S_OK : DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> list;
    for (auto& f : formats_)
      list.push_back({static_cast<CLIPFORMAT>(f.first), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    return SHCreateStdEnumFmtEtc(static_cast<UINT>(list.size()), list.data(), out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  const std::string* Find(const FORMATETC* f) const {
    if (!f || !(f->tymed & TYMED_HGLOBAL) || f->dwAspect != DVASPECT_CONTENT) return nullptr;
    for (auto& x : formats_)
      if (x.first == f->cfFormat) return &x.second;
    return nullptr;
  }
  std::vector<std::pair<UINT, std::string>> formats_;
};

// Keeps the button "pressed" until the cursor has stayed over the target window for a
// few polls (a late pointer event may still move it elsewhere: it is put back), so the
// target sees the drag enter and move; then releases it there. Gives up after about ten
// seconds of polls.
class DropSource final : public IDropSource {
 public:
  DropSource(POINT at, HWND root) : at_(at), root_(root) {}

  std::vector<DWORD> feedback;  // the effects the target showed while dragging
  bool letGo = false;           // released over the target, not given up

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
      *out = static_cast<IDropSource*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override {
    if (++polls_ > 200) return DRAGDROP_S_CANCEL;
    POINT now;
    GetCursorPos(&now);
    if (now.x == at_.x && now.y == at_.y && GetAncestor(WindowFromPoint(now), GA_ROOT) == root_) {
      if (++steady_ > 3) {
        letGo = true;
        return DRAGDROP_S_DROP;
      }
    } else {
      steady_ = 0;
      SetCursorPos(at_.x, at_.y);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    feedback.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

 private:
  POINT at_;
  HWND root_;
  int polls_ = 0;
  int steady_ = 0;
};

struct DragResult {
  HRESULT hr = E_FAIL;
  DWORD effect = 0xFFFF;  // what DoDragDrop reported to the source
  std::vector<DWORD> feedback;
  bool letGo = false;  // the source released the button over the target window
};

// Drags `data` onto the middle of `hwnd` (a window or a control of it) and lets go there.
inline DragResult DragOnto(HWND hwnd, IDataObject* data,
                           DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(top);
  RECT r;
  GetClientRect(hwnd, &r);
  POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(hwnd, &p);
  SetCursorPos(p.x, p.y);
  DropSource source(p, top);
  DragResult result;
  result.hr = DoDragDrop(data, &source, allowed, &result.effect);
  result.feedback = source.feedback;
  result.letGo = source.letGo;
  return result;
}

}  // namespace ole_drag
