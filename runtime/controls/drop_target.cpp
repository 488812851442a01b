// DropTarget: an invisible unit that receives what is dropped on a registered window.
// The window is registered with OLE drag and drop; the sink below is a plain COM object
// owned by the unit, and it forgets the unit when the unit goes away, because OLE may
// hold it a little longer.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <new>
#include <string>
#include <vector>

#include "clipboard.h"
#include "fatal.h"
#include "kinds.h"

namespace zanvo {
namespace {

// The slot order indexes kEvents, Carried::has and DropState::accept alike, and a drop fires its
// events in this order.
enum Slot { kText, kHtml, kUrl, kFiles, kSlots };

const EventId kEvents[kSlots] = {EventId::TextDropped, EventId::HtmlDropped, EventId::UrlDropped,
                                 EventId::FilesDropped};

// What a data object carries, by slot; text counts only without HTML.
struct Carried {
  bool has[kSlots] = {};
  bool unicodeText = false;
  bool unicodeUrl = false;
};

// Each format id is registered once, on first use, and kept in a function-local static.
UINT HtmlFormat() {
  static UINT cf = RegisterClipboardFormatW(L"HTML Format");
  return cf;
}
UINT UrlFormatW() {
  static UINT cf = RegisterClipboardFormatW(L"UniformResourceLocatorW");
  return cf;
}
UINT UrlFormatA() {
  static UINT cf = RegisterClipboardFormatW(L"UniformResourceLocator");
  return cf;
}

// Asks for the whole content in global memory, for any index.
FORMATETC Format(UINT cf) { return {static_cast<CLIPFORMAT>(cf), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

bool Offers(IDataObject* data, UINT cf) {
  FORMATETC f = Format(cf);
  return data->QueryGetData(&f) == S_OK;
}

Carried Inspect(IDataObject* data) {
  Carried c;
  c.unicodeText = Offers(data, CF_UNICODETEXT);
  c.has[kHtml] = Offers(data, HtmlFormat());
  // A source offering both HTML and text fires only HtmlDropped.
  c.has[kText] = !c.has[kHtml] && (c.unicodeText || Offers(data, CF_TEXT));
  c.unicodeUrl = Offers(data, UrlFormatW());
  c.has[kUrl] = c.unicodeUrl || Offers(data, UrlFormatA());
  c.has[kFiles] = Offers(data, CF_HDROP);
  return c;
}

// The bytes of one format, as the source gives them.
std::string Fetch(IDataObject* data, UINT cf) {
  FORMATETC f = Format(cf);
  STGMEDIUM m = {};
  // A format the source fails to give reads as no bytes.
  if (data->GetData(&f, &m) != S_OK) return std::string();
  std::string bytes;
  if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
    if (const void* p = GlobalLock(m.hGlobal)) {
      // GlobalSize can be larger than the data, so the text helpers below cut at the first
      // terminator.
      bytes.assign(static_cast<const char*>(p), GlobalSize(m.hGlobal));
      GlobalUnlock(m.hGlobal);
    }
  }
  ReleaseStgMedium(&m);
  return bytes;
}

// Zero-terminated data cut at its terminator.
Text WideData(const std::string& bytes) {
  // An odd trailing byte is dropped, and FromWide reads only up to the first zero character.
  std::wstring w(bytes.size() / sizeof(wchar_t), L'\0');
  if (!w.empty()) memcpy(w.data(), bytes.data(), w.size() * sizeof(wchar_t));
  return FromWide(w.c_str());
}

Text NarrowData(const std::string& bytes) { return Text(bytes.c_str()); }

Text Utf8Data(const std::string& bytes) { return FromUtf8(bytes); }

// The paths of a file drop, in the data's order.
std::vector<std::wstring> DroppedPaths(IDataObject* data) {
  FORMATETC f = Format(CF_HDROP);
  STGMEDIUM m = {};
  if (data->GetData(&f, &m) != S_OK) return {};
  std::vector<std::wstring> paths;
  if (m.tymed == TYMED_HGLOBAL && m.hGlobal) paths = PathsOf(static_cast<HDROP>(m.hGlobal));
  ReleaseStgMedium(&m);
  return paths;
}

// The event's one text: one path alone; several each followed by CR LF.
Text JoinedPaths(const std::vector<std::wstring>& paths) {
  std::string joined;
  for (const std::wstring& path : paths) {
    joined += PathFromWide(path).str();
    if (paths.size() > 1) joined += "\r\n";
  }
  return Text(std::move(joined));
}

Text Extract(IDataObject* data, int slot, const Carried& c) {
  switch (slot) {
    // The wide format is preferred whenever the source offers it.
    case kText: return c.unicodeText ? WideData(Fetch(data, CF_UNICODETEXT)) : NarrowData(Fetch(data, CF_TEXT));
    case kHtml: return Utf8Data(Fetch(data, HtmlFormat()));
    case kUrl: return c.unicodeUrl ? WideData(Fetch(data, UrlFormatW())) : NarrowData(Fetch(data, UrlFormatA()));
    default: return JoinedPaths(DroppedPaths(data));
  }
}

class DropSink;

// The sink is the unit's own reference to the COM object, and registered is the window passed to
// RegisterDragDrop.
struct DropState : KindState {
  bool accept[kSlots] = {};
  HWND registered = nullptr;
  DropSink* sink = nullptr;
};

// refs_ starts at 1 for the unit's reference, and RegisterDragDrop takes its own. The destructor
// is private, so only Release at zero deletes the sink.
class DropSink final : public IDropTarget {
 public:
  explicit DropSink(Unit* unit) : unit_(unit) {}

  // Once the unit is forgotten, later callbacks offer no effect and drop nothing.
  void Forget() { unit_ = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  // The platform calls these: each runs through the guard.
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) noexcept override {
    return Guarded([&] {
      // The snapshot taken on entry lets DragOver answer without inspecting the data again.
      carried_ = data ? Inspect(data) : Carried();
      return Feedback(effect);
    });
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) noexcept override {
    return Guarded([&] { return Feedback(effect); });
  }
  HRESULT STDMETHODCALLTYPE DragLeave() noexcept override {
    carried_ = Carried();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) noexcept override {
    return Guarded([&] { return DropNow(data, effect); });
  }

 private:
  ~DropSink() = default;

  HRESULT DropNow(IDataObject* data, DWORD* effect) {
    // Never performed as far as the source knows, so it neither moves nor deletes.
    if (effect) *effect = DROPEFFECT_NONE;
    carried_ = Carried();
    if (!data || !unit_) return S_OK;
    // A handler may unload the window, and Destroy then releases the unit's reference. This extra
    // reference keeps the sink alive until the Release below.
    AddRef();
    Carried c = Inspect(data);
    Text texts[kSlots];
    std::vector<std::wstring> paths;
    bool fire[kSlots] = {};
    const bool* accept = StateOf<DropState>(*unit_).accept;
    // Accepted slots are read from the data before any handler runs, against the accept flags as
    // they are at drop time.
    for (int i = 0; i < kSlots; ++i) {
      fire[i] = accept[i] && c.has[i];
      if (!fire[i]) continue;
      if (i == kFiles) {
        paths = DroppedPaths(data);
        texts[i] = JoinedPaths(paths);
      } else {
        texts[i] = Extract(data, i, c);
      }
    }
    // A file drop with no paths fires nothing.
    if (fire[kFiles] && texts[kFiles].empty()) fire[kFiles] = false;
    // A handler may unload the window; the unit then forgets this sink.
    for (int i = 0; i < kSlots && unit_; ++i) {
      if (!fire[i]) continue;
      Event ev;
      ev.text = texts[i];
      if (i == kFiles) ev.paths = paths;
      FireEvent(*unit_, kEvents[i], ev);
    }
    Release();
    return S_OK;
  }

  // The drop is wanted when some accepted slot is carried. The effect is then chosen as copy over
  // link over move from what the source allows, or none when it allows none of these.
  HRESULT Feedback(DWORD* effect) {
    if (!effect) return E_INVALIDARG;
    bool wanted = false;
    if (unit_) {
      const bool* accept = StateOf<DropState>(*unit_).accept;
      for (int i = 0; i < kSlots; ++i) wanted = wanted || (accept[i] && carried_.has[i]);
    }
    DWORD allowed = *effect;
    if (!wanted)
      *effect = DROPEFFECT_NONE;
    else if (allowed & DROPEFFECT_COPY)
      *effect = DROPEFFECT_COPY;
    else if (allowed & DROPEFFECT_LINK)
      *effect = DROPEFFECT_LINK;
    else
      *effect = allowed & DROPEFFECT_MOVE;
    return S_OK;
  }

  LONG refs_ = 1;
  Unit* unit_;
  Carried carried_;
};

int SlotOf(Prop p) {
  switch (p) {
    case Prop::AcceptText: return kText;
    case Prop::AcceptHtml: return kHtml;
    case Prop::AcceptUrl: return kUrl;
    case Prop::AcceptFiles: return kFiles;
    default: return -1;
  }
}

// No window of its own is created, and the settings only seed the accept flags. The sink appears
// later, through RegisterDropWindow.
HWND Create(Unit& u, HWND) {
  DropState& s = StateOf<DropState>(u);
  const DropTargetSettings& set = RecordOf<DropTargetSettings>(u.def->s);
  s.accept[kText] = set.acceptText;
  s.accept[kHtml] = set.acceptHtml;
  s.accept[kUrl] = set.acceptUrl;
  s.accept[kFiles] = set.acceptFiles;
  return nullptr;
}

// Only the four Accept properties are handled; any other property returns false.
bool Read(Unit& u, Prop p, Value& out) {
  int i = SlotOf(p);
  if (i < 0) return false;
  out = StateOf<DropState>(u).accept[i];
  return true;
}

// A change applies from the next feedback or drop, since both read accept each time.
bool Write(Unit& u, Prop p, const Value& v) {
  int i = SlotOf(p);
  if (i < 0) return false;
  StateOf<DropState>(u).accept[i] = AsBool(v);
  return true;
}

void Destroy(Unit& u) {
  DropState& s = StateOf<DropState>(u);
  if (!s.sink) return;
  // Registration is revoked only while the window still exists.
  if (IsWindow(s.registered)) RevokeDragDrop(s.registered);
  // The sink forgets the unit before its reference is released, because OLE may still hold the
  // sink.
  s.sink->Forget();
  s.sink->Release();
  s.sink = nullptr;
  s.registered = nullptr;
}

}  // namespace

const KindOps kDropTargetOps = {.create = Create, .read = Read, .write = Write, .destroy = Destroy};

bool RegisterDropWindow(int window, int unit, HWND target) {
  Unit& u = LoadedUnitOrFatal(window, unit);
  if (u.def->kind != Kind::DropTarget) return false;
  DropState& s = StateOf<DropState>(u);
  // A unit registers at most one window, and a null target is refused.
  if (s.sink || !target) return false;
  DropSink* sink = new (std::nothrow) DropSink(&u);
  if (!sink) return false;
  if (RegisterDragDrop(target, sink) != S_OK) {
    // On failure the sink holds only its first reference, so this Release deletes it.
    sink->Forget();
    sink->Release();
    return false;
  }
  s.sink = sink;
  s.registered = target;
  return true;
}

}  // namespace zanvo
