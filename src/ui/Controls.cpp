/*
 * Implements the windowed controls on top of the component model. Each TControl holds at most one
 * window, created under its parent's window, and LmControlProc finds the object for every message
 * through a window property. Own-drawn controls use one registered class and paint through the
 * virtual Paint into an off-screen bitmap. Native classes (list view, buttons, combo box) are
 * subclassed, so their messages pass through the same WndProc before the old procedure. Parents
 * forward WM_COMMAND/WM_NOTIFY to the sender's Notify and re-lay out aligned and anchored children
 * on resize, while forms add top-level styles, showing, closing and a modal loop. Fonts, brushes
 * and face lookups are cached in function statics for the life of the process.
 */
#include "ui/Controls.h"

#include <commctrl.h>
#include <wincodec.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "app/Log.h"

namespace {
// The window class shared by all own-drawn controls and by forms that fall back to LmControlProc.
constexpr wchar_t kControlClass[] = L"LumentraControl";
// The window property under which each window stores its TControl pointer; FromHandle reads it
// back.
constexpr wchar_t kProp[] = L"LumentraCtl";

// The executable's module handle, used for class registration, window creation and the form icon
// resource.
HINSTANCE Inst() { return GetModuleHandleW(nullptr); }

// Runs once per process. It also initialises the list view, standard and tab common controls
// before any native window is created.
void RegisterControlClass() {
  static bool done = false;
  if (done) return;
  done = true;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // CS_DBLCLKS lets WM_LBUTTONDBLCLK arrive, which WndProc turns into OnDblClick.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = LmControlProc;
  wc.hInstance = Inst();
  // No class cursor: WndProc sets each control's own Cursor on WM_SETCURSOR instead.
  wc.hCursor = nullptr;
  wc.lpszClassName = kControlClass;
  RegisterClassExW(&wc);
}

// One brush per colour, kept for the whole process. Callers never delete it, and it can be
// returned from WM_CTLCOLOR* handlers, which need it to outlive the call.
HBRUSH CachedBrush(COLORREF c) {
  static std::map<COLORREF, HBRUSH> brushes;
  auto it = brushes.find(c);
  if (it != brushes.end()) return it->second;
  HBRUSH b = CreateSolidBrush(c);
  brushes[c] = b;
  return b;
}

void FillColor(HDC dc, const RECT& r, COLORREF c) { FillRect(dc, &r, CachedBrush(c)); }
}  // namespace

// ---- fonts ------------------------------------------------------------------------------------------
namespace {
// Sets the flag and returns 0 to stop enumeration at the first font found.
int CALLBACK FoundFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) {
  *reinterpret_cast<bool*>(p) = true;
  return 0;
}
// The answer is cached per exact face string; the map key is case-sensitive. lstrcpynW cuts a
// longer name down to what LOGFONTW can hold.
bool FaceInstalled(const std::wstring& face) {
  static std::map<std::wstring, bool> known;
  auto it = known.find(face);
  if (it != known.end()) return it->second;
  HDC dc = GetDC(nullptr);
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  bool found = false;
  EnumFontFamiliesExW(dc, &lf, FoundFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  known[face] = found;
  return found;
}
}  // namespace

// Runs once. When Tahoma is missing, two font files from fixed paths are added with FR_PRIVATE,
// visible to this process only.
void RegisterUiFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  if (FaceInstalled(L"Tahoma")) return;
  for (const wchar_t* f : {L"Z:\\usr\\share\\wine\\fonts\\tahoma.ttf", L"Z:\\usr\\share\\wine\\fonts\\tahomabd.ttf"})
    AddFontResourceExW(f, FR_PRIVATE, nullptr);
}

// Fonts are cached under a mutex and never deleted. The key is name, size, pixel height and style;
// the spec's colour is not part of it, so specs that differ only in colour share one HFONT.
HFONT GetUiFont(const TFontSpec& font) {
  static std::mutex m;
  static std::vector<std::pair<TFontSpec, HFONT>> cache;
  std::lock_guard<std::mutex> lock(m);
  for (auto& [s, f] : cache)
    if (s.Name == font.Name && s.Size == font.Size && s.PixelHeight == font.PixelHeight && s.Bold == font.Bold &&
        s.Italic == font.Italic && s.Underline == font.Underline)
      return f;
  RegisterUiFonts();
  LOGFONTW lf{};
  // A pixel height wins over points; points are converted at a fixed 96 dpi, so 10 pt gives
  // MulDiv(10, 96, 72) = 13 and lfHeight -13, a character height.
  lf.lfHeight = font.PixelHeight ? -font.PixelHeight : -MulDiv(font.Size, 96, 72);
  lf.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.Italic;
  lf.lfUnderline = font.Underline;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  // A face that is not installed falls back to Tahoma.
  std::wstring face = FaceInstalled(font.Name) ? font.Name : L"Tahoma";
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  HFONT f = CreateFontIndirectW(&lf);
  cache.emplace_back(font, f);
  return f;
}

// Measures on a memory DC compatible with the screen, using the same cached font the controls
// paint with.
SIZE MeasureText(const TFontSpec& font, const std::wstring& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetUiFont(font));
  SIZE s{0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
  // For an empty text the height comes from the font's metrics, so callers still get a line
  // height.
  if (text.empty()) {
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    s.cy = tm.tmHeight;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return s;
}

// ---- pictures ----------------------------------------------------------------------------------------
HBITMAP CreateDib32(int w, int h, void** bits) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height makes a top-down DIB: row 0 is the top, which matches WIC's CopyPixels order
  // and PixelAt's y * width indexing.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* p = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  // Zeroed pixels are fully transparent in premultiplied alpha, so whatever is not written later
  // stays see-through.
  if (b && p) ZeroMemory(p, static_cast<size_t>(w) * h * 4);
  if (bits) *bits = p;
  return b;
}

// Clears first, so a failure leaves an empty picture. COM is released only when this call's
// CoInitializeEx succeeded.
bool TPicture::LoadFromFile(const std::wstring& file) {
  Clear();
  HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool ok = false;
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* conv = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                   &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&conv)) &&
      SUCCEEDED(conv->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                 WICBitmapPaletteTypeCustom))) {
    UINT w = 0, h = 0;
    conv->GetSize(&w, &h);
    // The 16384 cap keeps w * h * 4 within UINT: 16384 * 16384 * 4 = 1,073,741,824.
    if (w > 0 && h > 0 && w <= 16384 && h <= 16384) {
      void* bits = nullptr;
      HBITMAP b = CreateDib32(static_cast<int>(w), static_cast<int>(h), &bits);
      // Stride is w * 4 bytes and the buffer w * h * 4 bytes, the layout CreateDib32 produces.
      if (b && SUCCEEDED(conv->CopyPixels(nullptr, w * 4, w * h * 4, static_cast<BYTE*>(bits)))) {
        bmp_ = b;
        w_ = static_cast<int>(w);
        h_ = static_cast<int>(h);
        ok = true;
      } else if (b) {
        DeleteObject(b);
      }
    }
  }
  if (conv) conv->Release();
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  if (factory) factory->Release();
  if (SUCCEEDED(co)) CoUninitialize();
  if (!ok) Log(L"** picture not loaded: " + file);
  return ok;
}

// Copies w * h 32-bit pixels from the caller's buffer into a new DIB; if the DIB can't be made,
// the result is an empty picture.
TPicture TPicture::FromPixels(int w, int h, const uint32_t* pixels) {
  TPicture p;
  void* bits = nullptr;
  HBITMAP b = CreateDib32(w, h, &bits);
  if (!b) return p;
  memcpy(bits, pixels, static_cast<size_t>(w) * h * 4);
  p.TakeBitmap(b);
  return p;
}

namespace {
// Only unsigned 8-, 16- and 32-bit values are read; a missing reader, a missing entry or any other
// type gives the fallback.
int MetaInt(IWICMetadataQueryReader* q, const wchar_t* name, int fallback) {
  if (!q) return fallback;
  PROPVARIANT v;
  PropVariantInit(&v);
  int r = fallback;
  if (SUCCEEDED(q->GetMetadataByName(name, &v))) {
    if (v.vt == VT_UI1) r = v.bVal;
    else if (v.vt == VT_UI2) r = v.uiVal;
    else if (v.vt == VT_UI4) r = static_cast<int>(v.ulVal);
  }
  PropVariantClear(&v);
  return r;
}
}  // namespace

// Composites the frames onto a canvas the size of the logical screen; each output frame is a full
// snapshot of the canvas after that frame is drawn.
bool LoadGifAnimation(const std::wstring& file, TAnimationFrames& out) {
  out = TAnimationFrames{};
  HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  bool ok = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                                   &decoder))) {
    UINT count = 0;
    decoder->GetFrameCount(&count);
    IWICMetadataQueryReader* gq = nullptr;
    decoder->GetMetadataQueryReader(&gq);
    // The logical screen size from the file's screen descriptor; without it W and H stay 0 and
    // nothing is loaded.
    int W = MetaInt(gq, L"/logscrdesc/Width", 0), H = MetaInt(gq, L"/logscrdesc/Height", 0);
    if (gq) gq->Release();
    // Sizes come from the file: keep them sane before allocating.
    if (count > 0 && count <= 2000 && W > 0 && H > 0 && W <= 4096 && H <= 4096) {
      std::vector<uint32_t> canvas(static_cast<size_t>(W) * H, 0), saved;
      for (UINT i = 0; i < count; ++i) {
        IWICBitmapFrameDecode* frame = nullptr;
        IWICFormatConverter* conv = nullptr;
        // Stops at the first frame that fails to decode; the frames gathered so far are kept, and
        // the load counts as done if there is at least one.
        if (FAILED(decoder->GetFrame(i, &frame))) break;
        IWICMetadataQueryReader* q = nullptr;
        frame->GetMetadataQueryReader(&q);
        int left = MetaInt(q, L"/imgdesc/Left", 0), top = MetaInt(q, L"/imgdesc/Top", 0);
        // GIF delays are in hundredths of a second; multiplying by ten gives milliseconds (Delay 5
        // gives 50 ms).
        int delay = MetaInt(q, L"/grctlext/Delay", 10) * 10;
        int disposal = MetaInt(q, L"/grctlext/Disposal", 0);
        if (q) q->Release();
        UINT fw = 0, fh = 0;
        frame->GetSize(&fw, &fh);
        std::vector<uint32_t> px(static_cast<size_t>(fw) * fh);
        bool got = fw > 0 && fh > 0 && fw <= 4096 && fh <= 4096 && SUCCEEDED(factory->CreateFormatConverter(&conv)) &&
                   SUCCEEDED(conv->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                              0, WICBitmapPaletteTypeCustom)) &&
                   SUCCEEDED(conv->CopyPixels(nullptr, fw * 4, fw * fh * 4, reinterpret_cast<BYTE*>(px.data())));
        if (conv) conv->Release();
        frame->Release();
        if (!got) break;
        // Disposal 3 (restore to previous) saves the canvas as it was before this frame is drawn.
        if (disposal == 3) saved = canvas;
        for (UINT y = 0; y < fh; ++y)
          for (UINT x = 0; x < fw; ++x) {
            int cx = left + static_cast<int>(x), cy = top + static_cast<int>(y);
            uint32_t p = px[static_cast<size_t>(y) * fw + x];
            // Pixels with alpha 0 leave the canvas as it is, so the layers below show through;
            // pixels past the right or bottom edge are clipped.
            if (cx < W && cy < H && (p >> 24) != 0) canvas[static_cast<size_t>(cy) * W + cx] = p;
          }
        out.Frames.push_back(TPicture::FromPixels(W, H, canvas.data()));
        // 1 (10 ms) and 0 both become 100 ms; a delay of 20 ms or more is kept.
        out.Delays.push_back(delay < 20 ? 100 : delay);  // 0 or 1 means "as fast as possible": browsers use 100 ms
        // Disposal 2 clears this frame's rectangle to transparent after the snapshot; disposal 3
        // restores the saved canvas; any other value keeps the drawn frame for the next one.
        if (disposal == 2) {
          for (UINT y = 0; y < fh; ++y)
            for (UINT x = 0; x < fw; ++x) {
              int cx = left + static_cast<int>(x), cy = top + static_cast<int>(y);
              if (cx < W && cy < H) canvas[static_cast<size_t>(cy) * W + cx] = 0;
            }
        } else if (disposal == 3 && !saved.empty()) {
          canvas = saved;
        }
      }
      ok = !out.Frames.empty();
    }
  }
  if (decoder) decoder->Release();
  if (factory) factory->Release();
  if (SUCCEEDED(co)) CoUninitialize();
  return ok;
}

// Takes ownership: Clear and the next load or assign delete the bitmap. The height is kept as an
// absolute value.
void TPicture::TakeBitmap(HBITMAP b) {
  Clear();
  if (!b) return;
  BITMAP bm{};
  GetObjectW(b, sizeof bm, &bm);
  bmp_ = b;
  w_ = bm.bmWidth;
  h_ = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
}

// A deep copy into a fresh 32-bit DIB, so both pictures own their own bitmap.
void TPicture::Assign(const TPicture& o) {
  Clear();
  if (o.Empty()) return;
  void* dst = nullptr;
  HBITMAP b = CreateDib32(o.w_, o.h_, &dst);
  if (!b) return;
  BITMAP src{};
  GetObjectW(o.bmp_, sizeof src, &src);
  // A 32-bit DIB section with reachable bits is copied byte for byte; anything else goes through a
  // BitBlt between two memory DCs.
  if (src.bmBits && src.bmBitsPixel == 32) {
    memcpy(dst, src.bmBits, static_cast<size_t>(o.w_) * o.h_ * 4);
  } else {
    HDC a = CreateCompatibleDC(nullptr), c = CreateCompatibleDC(nullptr);
    HGDIOBJ oa = SelectObject(a, o.bmp_), oc = SelectObject(c, b);
    BitBlt(c, 0, 0, o.w_, o.h_, a, 0, 0, SRCCOPY);
    SelectObject(a, oa);
    SelectObject(c, oc);
    DeleteDC(a);
    DeleteDC(c);
  }
  bmp_ = b;
  w_ = o.w_;
  h_ = o.h_;
}

// Deletes the owned bitmap and resets the size, so Empty() holds afterwards.
void TPicture::Clear() {
  if (bmp_) DeleteObject(bmp_);
  bmp_ = nullptr;
  w_ = h_ = 0;
}

// Stretches the whole picture onto w by h using per-pixel alpha, which expects premultiplied
// pixels such as those the loaders produce.
void TPicture::Draw(HDC dc, int x, int y, int w, int h) const {
  if (!bmp_ || w <= 0 || h <= 0) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bmp_);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  SetStretchBltMode(dc, HALFTONE);
  AlphaBlend(dc, x, y, w, h, mem, 0, 0, w_, h_, bf);
  SelectObject(mem, old);
  DeleteDC(mem);
}

// Returns the raw premultiplied BGRA value. Points outside the picture and bitmaps without
// reachable bits give 0.
uint32_t TPicture::PixelAt(int x, int y) const {
  if (!bmp_ || x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
  BITMAP bm{};
  GetObjectW(bmp_, sizeof bm, &bm);
  if (!bm.bmBits) return 0;
  // Row-major indexing with a stride of w_ pixels, which holds for the top-down 32-bit DIBs made
  // by CreateDib32.
  return static_cast<const uint32_t*>(bm.bmBits)[static_cast<size_t>(y) * w_ + x];
}

// ---- TControl ---------------------------------------------------------------------------------------
LRESULT CALLBACK LmControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // WM_NCCREATE carries the TControl passed to CreateWindowExW. Binding it here lets the messages
  // that follow reach the object; anything that arrives before it goes to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    auto* c = static_cast<TControl*>(cs->lpCreateParams);
    if (c) {
      c->hwnd_ = h;
      SetPropW(h, kProp, c);
    }
  }
  TControl* c = TControl::FromHandle(h);
  if (!c) return DefWindowProcW(h, msg, wp, lp);
  // WM_NCDESTROY is a window's last message. The property goes first, and hwnd_ is cleared only
  // after DefaultProc, which still needs the handle.
  if (msg == WM_NCDESTROY) {
    RemovePropW(h, kProp);
    LRESULT r = c->DefaultProc(msg, wp, lp);
    c->hwnd_ = nullptr;
    return r;
  }
  return c->WndProc(msg, wp, lp);
}

// Geometry is stored directly because there is no window yet. The control joins the parent's
// controls_ list, which is separate from the owner's component list. The concrete classes here
// call CreateHandle at the end of their own constructors, once their fields are set.
TControl::TControl(TComponent* owner, TWinControl* parent, const std::wstring& className, const std::wstring& name,
                   int left, int top, int width, int height)
    : TComponent(owner, className, name), parent_(parent) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (parent_) parent_->controls_.push_back(this);
  Publish(L"Hint", [this] { return Hint; }, [this](const std::wstring& v) { Hint = v; });
  // Visible and Enabled read as "TRUE"/"FALSE"; any text other than "TRUE" (in any case) sets
  // false.
  Publish(L"Visible", [this] { return std::wstring(visible_ ? L"TRUE" : L"FALSE"); },
          [this](const std::wstring& v) { SetVisible(ComponentSameText(v, L"TRUE")); });
  Publish(L"Enabled", [this] { return std::wstring(enabled_ ? L"TRUE" : L"FALSE"); },
          [this](const std::wstring& v) { SetEnabled(ComponentSameText(v, L"TRUE")); });
}

TControl::~TControl() {
  // DestroyComponents runs before the handle is destroyed.
  DestroyComponents();  // owned controls go first, while our window still exists
  if (parent_) {
    // Leaves the parent's layout list, so Realign and sibling searches no longer see this control.
    auto& l = parent_->controls_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    for (TControl* c : w->controls_) c->parent_ = nullptr;
  }
  // Destroying the window last also takes its remaining child windows with it.
  DestroyHandle();
}

// Null for a null handle and for windows that carry no property, such as a TEdit's inner edit
// field.
TControl* TControl::FromHandle(HWND h) { return h ? static_cast<TControl*>(GetPropW(h, kProp)) : nullptr; }

const wchar_t* TControl::WindowClass() const { return kControlClass; }

void TControl::CreateHandle() {
  // Returns without a window while the parent has none; SetParent calls this again once a parent
  // is set.
  if (hwnd_ || !parent_ || !parent_->hwnd_) return;
  RegisterControlClass();
  // Visibility and enablement are baked into the style, so a control hidden or disabled before
  // creation starts out that way.
  DWORD style = WindowStyle() | (visible_ ? WS_VISIBLE : 0) | (enabled_ ? 0 : WS_DISABLED);
  // Runs from the concrete constructor, so the virtual WindowClass and WindowStyle already resolve
  // to that class. Own-drawn windows bind in LmControlProc through the create parameter.
  if (std::wstring(WindowClass()) == kControlClass) {
    CreateWindowExW(WindowExStyle(), kControlClass, L"", style, left_, top_, width_, height_, parent_->hwnd_, nullptr,
                    Inst(), this);
  } else {
    // Native windows are created without a parameter, then bound and subclassed here, so messages
    // sent during their creation never reach WndProc.
    HWND h = CreateWindowExW(WindowExStyle(), WindowClass(), WindowText().c_str(), style, left_, top_, width_,
                             height_, parent_->hwnd_, nullptr, Inst(), nullptr);
    if (!h) return;
    hwnd_ = h;
    SetPropW(h, kProp, this);
    oldProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LmControlProc)));
    // Native controls get the UI font by message; own-drawn ones select it themselves in Paint.
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetUiFont(Font)), FALSE);
  }
}

void TControl::DestroyHandle() {
  if (hwnd_) {
    HWND h = hwnd_;
    DestroyWindow(h);
    hwnd_ = nullptr;
  }
}

// A subclassed native control continues in its old procedure, an own-drawn one in DefWindowProcW.
LRESULT TControl::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (oldProc_) return CallWindowProcW(oldProc_, hwnd_, msg, wp, lp);
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent_) {
    auto& l = parent_->controls_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
  parent_ = parent;
  if (parent_) parent_->controls_.push_back(this);
  // An existing window is moved under the new parent's window; a control without one gets it
  // created now.
  if (hwnd_ && parent_ && parent_->hwnd_) ::SetParent(hwnd_, parent_->hwnd_);
  else if (!hwnd_) CreateHandle();
}

// The stored values always change. How the window follows depends on whether it is a child or a
// top-level window.
void TControl::SetBounds(int left, int top, int width, int height) {
  int ow = width_, oh = height_;
  TComponent::SetBounds(left, top, width, height);
  if (hwnd_) {
    DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE));
    if (style & WS_CHILD) {
      MoveWindow(hwnd_, left, top, width, height, TRUE);
    } else if (ow != width || oh != height) {
      // A top-level form: the size is its client size; the frame is added around it.
      RECT r{0, 0, width, height};
      AdjustWindowRectEx(&r, style, FALSE, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)));
      SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // Windowed containers lay out their children from WM_SIZE. Only a container without a window is
  // laid out here, against its previous size.
  if (auto* w = dynamic_cast<TWinControl*>(this); w && !hwnd_ && (ow != width || oh != height)) w->Realign(ow, oh);
}

// With a window, this is the live client size, without frame or borders; without one, the stored
// width.
int TControl::ClientWidth() const {
  if (hwnd_) {
    RECT r;
    GetClientRect(hwnd_, &r);
    return r.right;
  }
  return width_;
}
int TControl::ClientHeight() const {
  if (hwnd_) {
    RECT r;
    GetClientRect(hwnd_, &r);
    return r.bottom;
  }
  return height_;
}

void TControl::SetVisible(bool v) {
  visible_ = v;
  // SW_SHOWNA shows the window without activating it, so showing a control never steals
  // activation.
  if (hwnd_) ShowWindow(hwnd_, v ? SW_SHOWNA : SW_HIDE);
}

void TControl::SetEnabled(bool e) {
  enabled_ = e;
  if (hwnd_) EnableWindow(hwnd_, e);
  // Repaints even own-drawn controls, which use disabled colours in Paint.
  Invalidate();
}

void TControl::BringToFront() {
  if (hwnd_) SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
void TControl::SendToBack() {
  if (hwnd_) SetWindowPos(hwnd_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
void TControl::Invalidate() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}
void TControl::Update() {
  if (hwnd_) UpdateWindow(hwnd_);
}

// Overrides such as TCheckBox::Click change state first and then come here, so OnClick sees the
// new state.
void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::HandleMouseEnter() {
  // mouseInside_ follows the cursor even while disabled, so hover state is right when the control
  // is enabled again; the events only fire when enabled.
  mouseInside_ = true;
  if (enabled_ && OnMouseEnter) OnMouseEnter(this);
}
void TControl::HandleMouseLeave() {
  mouseInside_ = false;
  if (enabled_ && OnMouseLeave) OnMouseLeave(this);
}
void TControl::HandleMouseDown(TMouseButton b, int x, int y) {
  if (!enabled_) return;
  // Only the left button arms a click; right and middle presses just raise OnMouseDown.
  if (b == TMouseButton::mbLeft) pressed_ = true;
  if (OnMouseDown) OnMouseDown(this, b, x, y);
}
void TControl::HandleMouseUp(TMouseButton b, int x, int y) {
  if (!enabled_) return;
  bool wasPressed = pressed_ && b == TMouseButton::mbLeft;
  pressed_ = false;
  if (OnMouseUp) OnMouseUp(this, b, x, y);
  // A click needs a left press and release on this control with the release inside it. Pressing
  // and dragging out to x = -5 before releasing gives OnMouseUp but no Click.
  if (wasPressed && x >= 0 && y >= 0 && x < Width() && y < Height()) Click();
}

// Emulates transparency: the parent's colour, then the parent's background picture shifted by this
// control's position, so for a control at (30, 20) the picture is drawn at (-30, -20). Last come
// the sibling images below this control.
void TControl::PaintParentBackground(HDC dc) {
  RECT r{0, 0, Width(), Height()};
  COLORREF c = parent_ ? parent_->Color : Color;
  FillColor(dc, r, c);
  if (parent_ && !parent_->BackgroundPicture.Empty())
    parent_->BackgroundPicture.Draw(dc, -Left(), -Top(), parent_->ClientWidth(), parent_->ClientHeight());
  if (!hwnd_ || !parent_) return;
  // Sibling images below this control (in z-order) show through, bottom-most first.
  std::vector<TImage*> below;
  // GW_HWNDNEXT walks down the z-order, so the list is collected top-down and painted in reverse,
  // and nearer images cover lower ones.
  for (HWND h = GetWindow(hwnd_, GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT)) {
    auto* img = dynamic_cast<TImage*>(FromHandle(h));
    if (!img || !img->Visible() || img->Picture.Empty()) continue;
    RECT a{Left(), Top(), Left() + Width(), Top() + Height()};
    RECT b{img->Left(), img->Top(), img->Left() + img->Width(), img->Top() + img->Height()};
    RECT i;
    if (IntersectRect(&i, &a, &b)) below.push_back(img);
  }
  for (auto it = below.rbegin(); it != below.rend(); ++it) {
    TImage* img = *it;
    int saved = SaveDC(dc);
    // The viewport shift makes the image's Paint, which draws at its own (0, 0), land where that
    // image sits relative to this control; the clip keeps it inside the image's bounds.
    SetViewportOrgEx(dc, img->Left() - Left(), img->Top() - Top(), nullptr);
    IntersectClipRect(dc, 0, 0, img->Width(), img->Height());
    img->Paint(dc);
    RestoreDC(dc, saved);
  }
}

LRESULT TControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Maps button messages to buttons; every other message maps to mbMiddle, which is right only for
  // the middle-button messages it is used with.
  auto btn = [](UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_LBUTTONUP ? TMouseButton::mbLeft
           : m == WM_RBUTTONDOWN || m == WM_RBUTTONUP ? TMouseButton::mbRight
                                                      : TMouseButton::mbMiddle;
  };
  switch (msg) {
    case WM_MOUSEMOVE:
      // TrackMouseEvent is requested once per entry, so WM_MOUSELEAVE arrives; the flag keeps
      // repeated moves from raising OnMouseEnter again.
      if (!mouseInside_) {
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd_, 0};
        TrackMouseEvent(&t);
        HandleMouseEnter();
      }
      break;
    case WM_MOUSELEAVE:
      if (mouseInside_) HandleMouseLeave();
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // Own-drawn controls capture the mouse on any press, so the release arrives even outside.
      // Casting to short keeps negative coordinates when the cursor is left of or above the
      // control.
      if (!IsNative()) {
        SetCapture(hwnd_);
        HandleMouseDown(btn(msg), static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (!IsNative()) {
        if (GetCapture() == hwnd_) ReleaseCapture();
        HandleMouseUp(btn(msg), static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
      }
      break;
    case WM_LBUTTONDBLCLK:
      // With CS_DBLCLKS the second press of a double click arrives as this message. Without an
      // OnDblClick handler it is treated as a press, so the following release completes a second
      // Click.
      if (!IsNative()) {
        if (OnDblClick) OnDblClick(this);
        else HandleMouseDown(TMouseButton::mbLeft, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
      }
      break;
    case WM_SETCURSOR:
      // Only in the client area; elsewhere the default sets the resize and frame cursors.
      // Returning TRUE stops the default from resetting the cursor.
      if (!IsNative() && LOWORD(lp) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, Cursor));
        return TRUE;
      }
      break;
    case WM_ERASEBKGND:
      // Erasing is skipped because WM_PAINT fills every pixel off-screen; erasing first would make
      // the control flicker.
      if (!IsNative()) return 1;
      break;
    case WM_PAINT:
      // Double buffering: background (emulated transparency or the control's colour) and Paint go
      // into a compatible bitmap, which is copied in one BitBlt. A zero-size client skips the
      // drawing, but BeginPaint/EndPaint still validate the window.
      if (!IsNative()) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        RECT r;
        GetClientRect(hwnd_, &r);
        if (r.right > 0 && r.bottom > 0) {
          HDC mem = CreateCompatibleDC(dc);
          HBITMAP bmp = CreateCompatibleBitmap(dc, r.right, r.bottom);
          HGDIOBJ old = SelectObject(mem, bmp);
          if (Transparent) PaintParentBackground(mem);
          else FillColor(mem, r, Color);
          Paint(mem);
          BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
          SelectObject(mem, old);
          DeleteObject(bmp);
          DeleteDC(mem);
        }
        EndPaint(hwnd_, &ps);
        return 0;
      }
      break;
    case WM_KEYDOWN:
      // Enter and Space press the button-like classes, named case-insensitively; the key is used
      // up even when the button is disabled and no click happens.
      if ((wp == VK_RETURN || wp == VK_SPACE) &&
          (IsClass(L"TTavoButton2") || IsClass(L"TButton") || IsClass(L"TAdvGlowButton"))) {
        if (enabled_) Click();
        return 0;
      }
      // Own-drawn controls claim every key through WM_GETDLGCODE, so Tab is handled here: focus
      // moves to the next tab stop of the top-level window, or the previous one with Shift held.
      if (wp == VK_TAB && parent_) {
        HWND next = GetNextDlgTabItem(GetAncestor(hwnd_, GA_ROOT), hwnd_, GetKeyState(VK_SHIFT) < 0);
        if (next) SetFocus(next);
        return 0;
      }
      break;
    case WM_GETDLGCODE:
      if (!IsNative()) return DLGC_WANTALLKEYS;
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Own-drawn controls repaint on focus change, because some of them draw a focus rectangle.
      if (!IsNative()) Invalidate();
      break;
  }
  return DefaultProc(msg, wp, lp);
}

// ---- TWinControl, TPanel, TShape ---------------------------------------------------------------------
void TWinControl::Realign(int oldWidth, int oldHeight) {
  // Children with no Align keep their place except for anchors; aligned children carve the free
  // client rectangle in controls_ order.
  int cw = ClientWidth(), ch = ClientHeight();
  RECT free{0, 0, cw, ch};
  for (TControl* c : controls_) {
    if (c->Align == TAlign::alNone) {
      // Without a known previous size (the first layout), anchored children are left where they
      // are.
      if (oldWidth <= 0 || oldHeight <= 0) continue;
      int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
      int dw = cw - oldWidth, dh = ch - oldHeight;
      // Anchors follow the size change: with the old client 400 wide and the new 500, a child
      // anchored only right moves from left 350 to 450, and one anchored left and right grows 100
      // wider.
      if (c->Anchors & akRight) {
        if (c->Anchors & akLeft) w += dw;
        else l += dw;
      }
      if (c->Anchors & akBottom) {
        if (c->Anchors & akTop) h += dh;
        else t += dh;
      }
      if (l != c->Left() || t != c->Top() || w != c->Width() || h != c->Height()) c->SetBounds(l, t, w, h);
      continue;
    }
    // Hidden aligned children take no room.
    if (!c->Visible()) continue;
    switch (c->Align) {
      case TAlign::alTop:
        // alTop and alBottom keep their own height and take the full free width, so earlier ones
        // sit nearer the edge.
        c->SetBounds(free.left, free.top, free.right - free.left, c->Height());
        free.top += c->Height();
        break;
      case TAlign::alBottom:
        c->SetBounds(free.left, free.bottom - c->Height(), free.right - free.left, c->Height());
        free.bottom -= c->Height();
        break;
      case TAlign::alLeft:
        c->SetBounds(free.left, free.top, c->Width(), free.bottom - free.top);
        free.left += c->Width();
        break;
      case TAlign::alRight:
        c->SetBounds(free.right - c->Width(), free.top, c->Width(), free.bottom - free.top);
        free.right -= c->Width();
        break;
      // alClient fills what is left but doesn't shrink the free rectangle, so an aligned control
      // after it lands over it.
      case TAlign::alClient:
        c->SetBounds(free.left, free.top, free.right - free.left, free.bottom - free.top);
        break;
      case TAlign::alNone:
        break;
    }
  }
}

void TWinControl::Paint(HDC dc) {
  // The background picture is stretched over the whole client area.
  if (!BackgroundPicture.Empty()) BackgroundPicture.Draw(dc, 0, 0, ClientWidth(), ClientHeight());
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      // Native children send WM_COMMAND to their parent; handing it to the sender's own Notify
      // lets every control handle its own notifications.
      if (lp) {
        if (TControl* c = FromHandle(reinterpret_cast<HWND>(lp))) return c->Notify(msg, wp, lp);
      }
      break;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (TControl* c = FromHandle(hdr->hwndFrom)) return c->Notify(msg, wp, lp);
      // A notification from an unbound window is passed to the object of that window's parent; a
      // sender whose parent window is this control is not sent back to this control's own Notify.
      if (HWND p = GetParent(hdr->hwndFrom)) {  // a list view's header
        if (TControl* c2 = FromHandle(p); c2 && c2 != this) return c2->Notify(msg, wp, lp);
      }
      break;
    }
    // Native static and button children draw transparent text in their own font colour on a brush
    // of this parent's colour. The cached brush outlives the message, as the system requires.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wp);
      SetBkMode(dc, TRANSPARENT);
      COLORREF textColor = 0;
      if (TControl* c = FromHandle(reinterpret_cast<HWND>(lp))) textColor = c->Font.Color;
      SetTextColor(dc, textColor);
      return reinterpret_cast<LRESULT>(CachedBrush(Color));
    }
    // Realign gets the size before this message from the cache, which then takes the new client
    // size. The containers' constructors and TForm::CreateHandle seed the cache, so the first
    // WM_SIZE anchors against the creation size.
    case WM_SIZE: {
      Realign(sizeCache_w_, sizeCache_h_);
      sizeCache_w_ = LOWORD(lp);
      sizeCache_h_ = HIWORD(lp);
      break;
    }
  }
  return TControl::WndProc(msg, wp, lp);
}

TPanel::TPanel(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h)
    : TWinControl(owner, parent, L"TPanel", name, l, t, w, h) {
  CreateHandle();
  sizeCache_w_ = w;
  sizeCache_h_ = h;
}

void TPanel::Paint(HDC dc) {
  TWinControl::Paint(dc);
  // CLR_NONE means no border. The pen is made for each paint and deleted once deselected;
  // NULL_BRUSH leaves the interior as it is.
  if (BorderColor != CLR_NONE) {
    HGDIOBJ op = SelectObject(dc, CreatePen(PS_SOLID, 1, BorderColor));
    HGDIOBJ ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, ClientWidth(), ClientHeight());
    SelectObject(dc, ob);
    DeleteObject(SelectObject(dc, op));
  }
}

TShape::TShape(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h)
    : TControl(owner, parent, L"TShape", name, l, t, w, h) {
  CreateHandle();
}
void TShape::Paint(HDC) {}  // the body is the control colour

// ---- TForm ----------------------------------------------------------------------------------------------
void ProcessMessagesOnce() {
  // Drains the queue without waiting. WM_QUIT is posted again, so the program's main loop still
  // sees it and ends.
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

TForm::TForm(TComponent* owner, const std::wstring& className, const std::wstring& name, int clientWidth,
             int clientHeight)
    : TWinControl(owner, nullptr, className, name, 0, 0, clientWidth, clientHeight), windowClass_(className) {
  // Forms start hidden; ShowForm or ShowModal shows them.
  visible_ = false;
  Publish(L"Caption", [this] { return caption_; }, [this](const std::wstring& v) { SetCaption(v); });
  // The window exists right after construction. BorderStyle and TopMost set later by a derived
  // form take effect through ApplyFormStyle when the form is shown.
  CreateHandle();
}

TForm::~TForm() {
  // Runs before the base destructors, so the form's controls still exist inside OnDestroy.
  if (OnDestroy) OnDestroy();
}

void TForm::SetCaption(const std::wstring& c) {
  caption_ = c;
  if (hwnd_) SetWindowTextW(hwnd_, c.c_str());
}

void TForm::CreateHandle() {
  if (hwnd_) return;
  RegisterControlClass();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // Each form class name is registered once, with resource 1 of the executable as the icon; later
  // forms of the same name reuse that registration.
  if (!GetClassInfoExW(Inst(), windowClass_.c_str(), &wc)) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = LmControlProc;
    wc.hInstance = Inst();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(Inst(), MAKEINTRESOURCEW(1));
    wc.lpszClassName = windowClass_.c_str();
    RegisterClassExW(&wc);
  }
  // WS_CLIPCHILDREN keeps the form's painting from drawing over its child controls.
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  DWORD ex = TopMost ? WS_EX_TOPMOST : 0;
  switch (BorderStyle) {
    case TBorderStyle::bsNone: break;
    case TBorderStyle::bsSingle: style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX; break;
    case TBorderStyle::bsDialog: style |= WS_CAPTION | WS_SYSMENU; ex |= WS_EX_DLGMODALFRAME; break;
    case TBorderStyle::bsSizeable: style |= WS_OVERLAPPEDWINDOW; break;
    case TBorderStyle::bsToolWindow: style |= WS_CAPTION | WS_SYSMENU; ex |= WS_EX_TOOLWINDOW; break;
  }
  // The stored size is the client size; AdjustWindowRectEx adds the frame for the chosen style.
  RECT r{0, 0, width_, height_};
  AdjustWindowRectEx(&r, style, FALSE, ex);
  CreateWindowExW(ex, windowClass_.c_str(), caption_.c_str(), style, 0, 0, r.right - r.left, r.bottom - r.top,
                  OwnerWindow, nullptr, Inst(), this);
  // The window is made at (0, 0); ShowForm positions it.
  createdTopLevel_ = true;
  sizeCache_w_ = width_;
  sizeCache_h_ = height_;
}

void TForm::CreateWindowNow() { CreateHandle(); }

// Re-applies the border style (the window exists from construction, before a derived form sets it).
static void ApplyFormStyle(HWND h, TBorderStyle bs, bool topMost, int cw, int ch) {
  // Rebuilds the styles from the border style, keeps the visible, maximised and minimised bits,
  // and resizes so the client area is cw by ch. SWP_FRAMECHANGED makes the new frame take effect.
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  DWORD ex = topMost ? WS_EX_TOPMOST : 0;
  switch (bs) {
    case TBorderStyle::bsNone: break;
    case TBorderStyle::bsSingle: style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX; break;
    case TBorderStyle::bsDialog: style |= WS_CAPTION | WS_SYSMENU; ex |= WS_EX_DLGMODALFRAME; break;
    case TBorderStyle::bsSizeable: style |= WS_OVERLAPPEDWINDOW; break;
    case TBorderStyle::bsToolWindow: style |= WS_CAPTION | WS_SYSMENU; ex |= WS_EX_TOOLWINDOW; break;
  }
  DWORD cur = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
  style |= cur & (WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
  SetWindowLongW(h, GWL_STYLE, static_cast<LONG>(style));
  SetWindowLongW(h, GWL_EXSTYLE, static_cast<LONG>(ex));
  RECT r{0, 0, cw, ch};
  AdjustWindowRectEx(&r, style, FALSE, ex);
  SetWindowPos(h, topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TForm::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent_) {
    auto& l = parent_->controls_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
  parent_ = parent;
  if (!hwnd_) return;
  // Embedding turns the form into a plain child: no caption or extended style, visibility kept,
  // and the frame recalculated without moving or resizing.
  if (parent_) {
    parent_->controls_.push_back(this);
    SetWindowLongW(hwnd_, GWL_STYLE,
                   static_cast<LONG>(WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS |
                                     (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE)));
    SetWindowLongW(hwnd_, GWL_EXSTYLE, 0);
    ::SetParent(hwnd_, parent_->hwnd_);
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  } else {
    ::SetParent(hwnd_, nullptr);
    ApplyFormStyle(hwnd_, BorderStyle, TopMost, width_, height_);
  }
}

void TForm::ShowForm() {
  if (!hwnd_) CreateHandle();
  // Top-level forms get their style re-applied. Centring happens only while the form is hidden:
  // with a work area 1920 wide and a window 800 wide, x = 560.
  if (!parent_) {
    ApplyFormStyle(hwnd_, BorderStyle, TopMost, width_, height_);
    RECT wr;
    GetWindowRect(hwnd_, &wr);
    if (CenterOnScreen && !IsWindowVisible(hwnd_)) {
      RECT work;
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      int w = wr.right - wr.left, h = wr.bottom - wr.top;
      SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - w) / 2,
                   work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  visible_ = true;
  // An embedded form is shown without activation, a top-level one normally.
  ShowWindow(hwnd_, parent_ ? SW_SHOWNA : SW_SHOW);
  // Focus goes to ActiveControl before OnShow, so the handler sees the focused control.
  if (ActiveControl && ActiveControl->Handle()) SetFocus(ActiveControl->Handle());
  if (OnShow) OnShow();
}

void TForm::Close() {
  // OnCloseQuery returning false cancels the close.
  if (OnCloseQuery && !OnCloseQuery()) return;
  if (modal_) {
    // A modal form isn't hidden here: a non-zero ModalResult ends the loop in ShowModal, which
    // hides it; a result already set is kept.
    if (ModalResult == 0) ModalResult = static_cast<int>(TModalResult::mrCancel);
    return;
  }
  // A non-modal form is hidden, not destroyed.
  visible_ = false;
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

int TForm::ShowModal() {
  ModalResult = 0;
  modal_ = true;
  // Without an OwnerWindow the active window is used, but never the form itself.
  HWND owner = OwnerWindow ? OwnerWindow : GetActiveWindow();
  if (owner == hwnd_) owner = nullptr;
  if (owner) {
    // GWLP_HWNDPARENT sets the owner of a top-level window, so the dialog stays above it while the
    // owner is disabled.
    SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    EnableWindow(owner, FALSE);
  }
  ShowForm();
  SetForegroundWindow(hwnd_);
  if (ActiveControl && ActiveControl->Handle()) SetFocus(ActiveControl->Handle());
  MSG m;
  // The loop runs until Close or code sets ModalResult, or the window is destroyed (hwnd_ is
  // cleared on WM_NCDESTROY).
  while (ModalResult == 0 && hwnd_) {
    BOOL r = GetMessageW(&m, nullptr, 0, 0);
    if (r <= 0) {
      // WM_QUIT is posted again, so the outer loop also ends; a GetMessage error (-1) just leaves
      // the modal loop.
      if (r == 0) PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // The owner is enabled again before this window is hidden, so activation can return to it.
  if (owner) EnableWindow(owner, TRUE);
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
  visible_ = false;
  modal_ = false;
  if (owner) SetForegroundWindow(owner);
  return ModalResult;
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      // WM_CLOSE never reaches the default handler, which would destroy the window: the close
      // button only runs Close.
      Close();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
      DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE));
      RECT r{0, 0, 0, 0};
      AdjustWindowRectEx(&r, style & ~WS_CAPTION, FALSE, 0);
      // Track limits in window pixels; a zero limit leaves the system's value. A maximum height
      // also caps the maximised height.
      if (minW_ > 0) mm->ptMinTrackSize.x = minW_;
      if (minH_ > 0) mm->ptMinTrackSize.y = minH_;
      if (maxH_ > 0) {
        mm->ptMaxTrackSize.y = maxH_;
        if (mm->ptMaxSize.y > maxH_) mm->ptMaxSize.y = maxH_;
      }
      if (maxW_ > 0) mm->ptMaxTrackSize.x = maxW_;
      return 0;
    }
    case WM_SIZE: {
      // The base realigns first, against the previous size, then the client size is stored, so
      // OnResize sees the children already laid out.
      LRESULT r = TWinControl::WndProc(msg, wp, lp);
      width_ = LOWORD(lp);
      height_ = HIWORD(lp);
      if (OnResize) OnResize();
      return r;
    }
    case WM_ACTIVATE:
      // On activation, focus returns to ActiveControl; returning 0 skips the default focus
      // handling.
      if (LOWORD(wp) != WA_INACTIVE && ActiveControl && ActiveControl->Handle()) {
        SetFocus(ActiveControl->Handle());
        return 0;
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // OnKeyDown gets the virtual key and whether Alt was held (WM_SYSKEYDOWN); returning true
      // swallows the key.
      if (OnKeyDown && OnKeyDown(static_cast<WORD>(wp), msg == WM_SYSKEYDOWN)) return 0;
      break;
  }
  return TWinControl::WndProc(msg, wp, lp);
}

// ---- TLabel, TImage, TPellamMouseImage3State ---------------------------------------------------------------
TLabel::TLabel(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
               const std::wstring& caption, const std::wstring& className)
    : TControl(owner, parent, className, name, l, t, w, h), Caption(caption) {
  // Transparent, so WM_PAINT draws the parent's background under the text. AutoSize here is only a
  // stored flag.
  Transparent = true;
  Publish(L"Caption", [this] { return Caption; }, [this](const std::wstring& v) { SetCaption(v); });
  Publish(L"AutoSize", [this] { return std::wstring(AutoSize ? L"TRUE" : L"FALSE"); },
          [this](const std::wstring& v) { AutoSize = ComponentSameText(v, L"TRUE"); });
  CreateHandle();
}

void TLabel::Paint(HDC dc) {
  HGDIOBJ old = SelectObject(dc, GetUiFont(Font));
  SetBkMode(dc, TRANSPARENT);
  // A disabled label paints in the system gray text colour instead of its font colour.
  SetTextColor(dc, enabled_ ? Font.Color : GetSysColor(COLOR_GRAYTEXT));
  RECT r{0, 0, Width(), Height()};
  // Alignment 1 is right, 2 is centred, anything else left. DT_VCENTER only works with
  // DT_SINGLELINE, so vertical centring is dropped for wrapped text.
  UINT fmt = DT_NOPREFIX | (WordWrap ? DT_WORDBREAK : DT_SINGLELINE) |
             (Alignment == 1 ? DT_RIGHT : Alignment == 2 ? DT_CENTER : DT_LEFT) | (VCenter && !WordWrap ? DT_VCENTER : 0);
  DrawTextW(dc, Caption.c_str(), -1, &r, fmt);
  SelectObject(dc, old);
}

TImage::TImage(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
               const std::wstring& className)
    : TControl(owner, parent, className, name, l, t, w, h) {
  // Transparent, so areas the picture doesn't cover show the parent background and the images
  // below.
  Transparent = true;
  CreateHandle();
}

void TImage::SetPicture(const TPicture& p) {
  Picture = p;
  // With AutoSize the control takes the picture's pixel size.
  if (AutoSize && !Picture.Empty()) SetBounds(Left(), Top(), Picture.Width(), Picture.Height());
  Invalidate();
}

bool TImage::LoadFromFile(const std::wstring& file, bool animate) {
  // Timer 1 is the animation; it is stopped and the frames are dropped before any new load.
  if (hwnd_) KillTimer(hwnd_, 1);
  anim_ = TAnimationFrames{};
  frame_ = 0;
  std::wstring ext = file.size() >= 4 ? file.substr(file.size() - 4) : L"";
  // A GIF is recognised by its last four characters, compared without case. A failed animated
  // decode falls through to the single-picture load below.
  if (ComponentSameText(ext, L".gif") && LoadGifAnimation(file, anim_)) {
    SetPicture(anim_.Frames[0]);
    // Animates only with more than one frame and an existing window; without animate, only the
    // first frame is kept.
    if (animate && anim_.Frames.size() > 1 && hwnd_) SetTimer(hwnd_, 1, static_cast<UINT>(anim_.Delays[0]), nullptr);
    else if (!animate) anim_.Frames.resize(1);
    return true;
  }
  TPicture p;
  bool ok = p.LoadFromFile(file);
  // A failed load still sets the empty picture, so the old image disappears, and returns false.
  SetPicture(p);
  return ok;
}

void TImage::NextFrame() {
  if (anim_.Frames.size() < 2) return;
  // Wraps around: with 3 frames, frame 2 is followed by frame 0.
  frame_ = (frame_ + 1) % static_cast<int>(anim_.Frames.size());
  Picture = anim_.Frames[static_cast<size_t>(frame_)];
  Invalidate();
  // SetTimer with the same id replaces the interval, so each frame waits for its own delay.
  if (hwnd_) SetTimer(hwnd_, 1, static_cast<UINT>(anim_.Delays[static_cast<size_t>(frame_)]), nullptr);
}

LRESULT TImage::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Timer 1 is the animation; other timers go on to the base.
  if (msg == WM_TIMER && wp == 1) {
    NextFrame();
    return 0;
  }
  return TControl::WndProc(msg, wp, lp);
}

void TImage::Paint(HDC dc) {
  if (Picture.Empty()) return;
  // Stretch wins over Center; otherwise the picture is drawn at natural size in the top-left
  // corner.
  if (Stretch) Picture.Draw(dc, 0, 0, Width(), Height());
  else if (Center) Picture.Draw(dc, (Width() - Picture.Width()) / 2, (Height() - Picture.Height()) / 2);
  else Picture.Draw(dc, 0, 0);
}

TPellamMouseImage3State::TPellamMouseImage3State(TComponent* owner, TWinControl* parent, const std::wstring& name,
                                                 int l, int t, int w, int h)
    : TImage(owner, parent, name, l, t, w, h, L"TPellamMouseImage3State") {
  // The state pictures are stretched to the control's size.
  Stretch = true;
}

void TPellamMouseImage3State::SetPicture_Normal(const TPicture& p) {
  Picture_Normal = p;
  ShowState(0);
}

void TPellamMouseImage3State::ShowState(int s) {
  shown_ = s;
  // 0 is normal and 1 highlight; any other value shows the pressed picture.
  Picture = s == 0 ? Picture_Normal : s == 1 ? Picture_Highlight : Picture_Pressed;
  Invalidate();
}

void TPellamMouseImage3State::HandleMouseEnter() {
  mouseInside_ = true;
  if (!enabled_) return;
  if (OnMouseEnter) OnMouseEnter(this);
  ShowState(1);
}
void TPellamMouseImage3State::HandleMouseLeave() {
  mouseInside_ = false;
  if (!enabled_) return;
  if (OnMouseLeave) OnMouseLeave(this);
  ShowState(0);
}
void TPellamMouseImage3State::HandleMouseDown(TMouseButton b, int x, int y) {
  if (!enabled_) return;
  // Move_If_MousePressed nudges the image one pixel down and right on press; the release moves it
  // back.
  if (Move_If_MousePressed) SetBounds(Left() + 1, Top() + 1, Width(), Height());
  ShowState(2);
  TControl::HandleMouseDown(b, x, y);
}
void TPellamMouseImage3State::HandleMouseUp(TMouseButton b, int x, int y) {
  if (!enabled_) return;
  if (Move_If_MousePressed) SetBounds(Left() - 1, Top() - 1, Width(), Height());
  // While the cursor is still over the image it returns to the highlight picture; the base then
  // decides whether the release was a click.
  if (mouseInside_) ShowState(1);
  else Invalidate();
  TControl::HandleMouseUp(b, x, y);
}

// ---- TTavoButton2 ---------------------------------------------------------------------------------------------
TTavoButton2Layout CalcTavoButton2Layout(int width, int height, int tw, int fontPixelHeight, bool autoWidth,
                                         int autoWidthMin, bool hasCaption, int glyphW, int glyphH, bool arrow,
                                         bool arrowUp, int imageW, int imageH) {
  TTavoButton2Layout L;
  // Without a caption the text width counts as 0 everywhere below.
  if (!hasCaption) tw = 0;
  // Centres the font's character height with a 2-pixel lift: height 24 with 13-pixel text gives
  // TextY = 5 - 2 = 3.
  L.TextY = (height - (fontPixelHeight < 0 ? -fontPixelHeight : fontPixelHeight)) / 2 - 2;
  // The arrow's room counts towards the minimum: "Filter" with an arrow stays 80 wide.
  if (autoWidth) width = std::max(autoWidthMin, tw + glyphW + 4 + 16 + (arrow ? 16 : 0));
  L.Width = width;
  // Centres the caption, then shifts: 8 left with an arrow, and right by half a glyph or image.
  // Width 80 with text 40 gives 20, or 12 with an arrow.
  int x = (width - tw) / 2;
  if (arrow) x -= 8;
  if (glyphW > 0) {
    if (hasCaption) x += glyphW / 2;
    else x = (width - glyphW) / 2;
  }
  if (imageW > 0) {
    if (hasCaption) x += imageW / 2;
    else x = (width - imageW) / 2;
  }
  // Never left of the button's edge, even when the content is wider than the button.
  if (x < 0) x = 0;
  int gx = x;
  if (!hasCaption && arrow) gx -= 8;
  L.GlyphX = gx;
  L.GlyphY = (height - glyphH) / 2;
  int ix = gx;
  if (imageW > 0 && !hasCaption && arrow) ix -= 8;
  L.ImageX = ix;
  L.ImageY = (height - imageH) / 2;
  L.CaptionX = x;
  // The arrow follows the text (52 in the arrow example above); without a caption it sits at a
  // fixed place after the glyph.
  L.ArrowX = hasCaption ? x + tw : glyphW + 2;
  int m = height / 2;
  // Four rows around the middle: height 24 gives rows 11 to 14 pointing down, or 15 to 12 pointing
  // up.
  for (int i = 0; i < 4; ++i) L.ArrowRows[i] = arrowUp ? m + 3 - i : m - 1 + i;
  return L;
}

TTavoButton2::TTavoButton2(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w,
                           int h, const std::wstring& caption, const std::wstring& className)
    : TControl(owner, parent, className, name, l, t, w, h), caption_(caption) {
  // The button's own font replaces the default, and the hand cursor shows over it.
  Font = TFontSpec{L"Segeo UI", 10, 0, 0};
  Cursor = IDC_HAND;
  Transparent = true;
  Publish(L"Caption", [this] { return caption_; }, [this](const std::wstring& v) { SetCaption(v); });
  CreateHandle();
}

void TTavoButton2::SetCaption(const std::wstring& c) {
  if (c == caption_) return;
  caption_ = c;
  Invalidate();
}

void TTavoButton2::SetEnabled(bool e) { TControl::SetEnabled(e); }

// Draws the whole button at (left, top), so it can also be drawn into another DC at an offset. The
// text height excludes internal leading, matching the caption's visible height.
void TTavoButton2::PaintTo(HDC dc, int left, int top) {
  HGDIOBJ oldFont = SelectObject(dc, GetUiFont(Font));
  SetBkMode(dc, TRANSPARENT);
  SIZE ts{0, 0};
  GetTextExtentPoint32W(dc, caption_.c_str(), static_cast<int>(caption_.size()), &ts);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  int imgW = 0, imgH = 0;
  const TPicture* img = nullptr;
  // The image comes from the shared list only for an index inside it; otherwise none is drawn and
  // no room is kept.
  if (ImageList && ImageIndex >= 0 && ImageIndex < static_cast<int>(ImageList->size())) {
    img = &(*ImageList)[static_cast<size_t>(ImageIndex)];
    imgW = img->Width();
    imgH = img->Height();
  }
  TTavoButton2Layout L = CalcTavoButton2Layout(Width(), Height(), ts.cx, tm.tmHeight - tm.tmInternalLeading, AutoWidth,
                                               AutoWidthMin, !caption_.empty(), Glyph.Width(), Glyph.Height(),
                                               DropDownArrow, DropDownArrowUp, imgW, imgH);
  // AutoWidth resizes the control only when painting its own window at the origin, not when drawn
  // elsewhere at an offset.
  if (L.Width != Width() && left == 0 && top == 0) SetBounds(Left(), Top(), L.Width, Height());
  COLORREF pen, brush, text;
  // Disabled colours win over action-button colours, which win over normal ones; hover variants
  // follow mouseInside_. An action button's border is its face colour.
  if (!enabled_) {
    pen = BorderColorDisabled;
    brush = FaceColor_Disabled;
    text = FontColor_NormalDisabled;
  } else if (ActionButton) {
    pen = brush = mouseInside_ ? FaceColor_ActionButton_Hover : FaceColor_ActionButton;
    text = FontColor_ActionButtonEnabled;
  } else {
    pen = mouseInside_ ? BorderColor_Hover : BorderColor;
    brush = mouseInside_ ? FaceColor_Normal_Hover : FaceColor_Normal;
    text = FontColor_NormalEnabled;
  }
  HPEN hp = CreatePen(PS_SOLID, 1, pen);
  HBRUSH hb = CreateSolidBrush(brush);
  HGDIOBJ op = SelectObject(dc, hp), ob = SelectObject(dc, hb);
  RoundRect(dc, left, top, left + L.Width, top + Height(), RoundingX, RoundingY);
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(hp);
  DeleteObject(hb);
  if (!Glyph.Empty()) Glyph.Draw(dc, left + L.GlyphX, top + L.GlyphY);
  if (img) img->Draw(dc, left + L.ImageX, top + L.ImageY);
  SetTextColor(dc, text);
  if (!caption_.empty()) TextOutW(dc, left + L.CaptionX, top + L.TextY, caption_.c_str(), static_cast<int>(caption_.size()));
  if (DropDownArrow) {
    HPEN ap = CreatePen(PS_SOLID, 1, text);
    HGDIOBJ oap = SelectObject(dc, ap);
    for (int i = 0; i < 4; ++i) {
      // LineTo leaves out its end point, so the rows are 8, 6, 4 and 2 pixels wide and form a
      // triangle.
      MoveToEx(dc, left + L.ArrowX + 8 + i, top + L.ArrowRows[i], nullptr);
      LineTo(dc, left + L.ArrowX + 16 - i, top + L.ArrowRows[i]);
    }
    SelectObject(dc, oap);
    DeleteObject(ap);
  }
  // A focus rectangle inset 3 pixels is drawn only while this button's window has focus.
  if (hwnd_ && GetFocus() == hwnd_) {
    RECT fr{left + 3, top + 3, left + L.Width - 3, top + Height() - 3};
    DrawFocusRect(dc, &fr);
  }
  SelectObject(dc, oldFont);
}

void TTavoButton2::Paint(HDC dc) {
  // Paints nothing while hidden, leaving only the background.
  if (visible_) PaintTo(dc, 0, 0);
}

void TTavoButton2::HandleMouseEnter() {
  mouseInside_ = true;
  if (!enabled_) return;
  if (OnMouseEnter) OnMouseEnter(this);
  // Hovering changes border and face colours, so the button repaints on enter and leave.
  Invalidate();
}
void TTavoButton2::HandleMouseLeave() {
  mouseInside_ = false;
  if (!enabled_) return;
  if (OnMouseLeave) OnMouseLeave(this);
  Invalidate();
}
void TTavoButton2::HandleMouseUp(TMouseButton b, int x, int y) { TControl::HandleMouseUp(b, x, y); }

// ---- TTavoUnicodeSTButton ------------------------------------------------------------------------------------
TTavoUnicodeSTButton::TTavoUnicodeSTButton(TComponent* owner, TWinControl* parent, const std::wstring& name, int l,
                                           int t, int w, int h, const std::wstring& caption)
    : TControl(owner, parent, L"TTavoUnicodeSTButton", name, l, t, w, h), Caption(caption) {
  Cursor = IDC_HAND;
  Transparent = true;
  // FontHOT is a copy taken now; later changes to Font don't carry over to the hover font.
  FontHOT = Font;
  Publish(L"Caption", [this] { return Caption; }, [this](const std::wstring& v) { Caption = v; Invalidate(); });
  CreateHandle();
}

// Hovering switches to FontHOT. Shadow draws the caption first, one pixel down-right in
// ShadowColor, and adds a pixel to the text width.
void TTavoUnicodeSTButton::Paint(HDC dc) {
  const TFontSpec& f = mouseInside_ ? FontHOT : Font;
  HGDIOBJ old = SelectObject(dc, GetUiFont(f));
  SetBkMode(dc, TRANSPARENT);
  SIZE ts{0, 0};
  GetTextExtentPoint32W(dc, Caption.c_str(), static_cast<int>(Caption.size()), &ts);
  int tw = ts.cx + (Shadow ? 1 : 0);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  int ty = (Height() - (tm.tmHeight - tm.tmInternalLeading)) / 2 - 2;
  int gw = Glyph.Width();
  // AutoWidth fits the control to text, glyph and 4 pixels.
  if (AutoWidth && Width() != tw + gw + 4) SetBounds(Left(), Top(), tw + gw + 4, Height());
  // Left alignment puts the glyph at 0 and the text after it; right alignment ends the text at the
  // right edge. Centred, width 100, text 40 and glyph 16 give x = 30 + 8 = 38 and the glyph at 18.
  int x = gw + 4;
  if (Alignment == 1) x = Width() - tw;
  else if (Alignment == 2) x = std::max(0, (Width() - tw) / 2 + gw / 2);
  if (!Glyph.Empty()) Glyph.Draw(dc, x - gw - 4, (Height() - Glyph.Height()) / 2);
  // The right-side glyph uses its fixed offsets, independent of the caption.
  if (!GlyphRightSide.Empty()) GlyphRightSide.Draw(dc, GlyphRightSide_OffsetX, GlyphRightSide_OffsetY);
  if (!Caption.empty()) {
    if (Shadow) {
      SetTextColor(dc, ShadowColor);
      TextOutW(dc, x + 1, ty + 1, Caption.c_str(), static_cast<int>(Caption.size()));
    }
    SetTextColor(dc, f.Color);
    TextOutW(dc, x, ty, Caption.c_str(), static_cast<int>(Caption.size()));
  }
  SelectObject(dc, old);
}

void TTavoUnicodeSTButton::HandleMouseEnter() {
  mouseInside_ = true;
  if (!enabled_) return;
  if (OnMouseEnter) OnMouseEnter(this);
  Invalidate();
}
void TTavoUnicodeSTButton::HandleMouseLeave() {
  mouseInside_ = false;
  if (!enabled_) return;
  if (OnMouseLeave) OnMouseLeave(this);
  Invalidate();
}

// ---- TCheckBox / TRadioButton / TButton ------------------------------------------------------------------------
TCheckBox::TCheckBox(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
                     const std::wstring& caption, bool radio)
    : TControl(owner, parent, radio ? L"TRadioButton" : L"TCheckBox", name, l, t, w, h), radio_(radio),
      caption_(caption) {
  // The class name decides between check box and radio button, both for IsClass checks and for
  // form translation.
  Publish(L"Caption", [this] { return caption_; }, [this](const std::wstring& v) { SetCaption(v); });
  Publish(L"Checked", [this] { return std::wstring(checked_ ? L"TRUE" : L"FALSE"); },
          [this](const std::wstring& v) { SetChecked(ComponentSameText(v, L"TRUE")); });
  CreateHandle();
}

DWORD TCheckBox::WindowStyle() const {
  // BS_CHECKBOX and BS_RADIOBUTTON are non-automatic styles: the button never changes its own
  // check, and Click does it through SetChecked.
  return WS_CHILD | WS_TABSTOP | (radio_ ? BS_RADIOBUTTON : BS_CHECKBOX) | BS_MULTILINE;
}

void TCheckBox::CreateHandle() {
  TControl::CreateHandle();
  // Pushes the state stored before creation into the new window.
  if (hwnd_) SendMessageW(hwnd_, BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TCheckBox::Checked() const { return checked_; }

void TCheckBox::SetChecked(bool c) {
  // OnChange fires only when the value changes; unchecked siblings raise their own OnChange.
  bool changed = c != checked_;
  checked_ = c;
  if (hwnd_) SendMessageW(hwnd_, BM_SETCHECK, c ? BST_CHECKED : BST_UNCHECKED, 0);
  // Checking a radio button unchecks the others with the same GroupIndex under the same parent;
  // those calls only uncheck, so they cascade no further.
  if (radio_ && c && parent_) {
    for (TControl* s : parent_->Controls()) {
      auto* r = dynamic_cast<TCheckBox*>(s);
      if (r && r != this && r->radio_ && r->GroupIndex == GroupIndex && r->checked_) r->SetChecked(false);
    }
  }
  if (changed && OnChange) OnChange(this);
}

void TCheckBox::SetCaption(const std::wstring& c) {
  caption_ = c;
  if (hwnd_) SetWindowTextW(hwnd_, c.c_str());
}

void TCheckBox::Click() {
  if (!enabled_) return;
  // A radio button only ever becomes checked by a click; a check box toggles.
  SetChecked(radio_ ? true : !checked_);
  TControl::Click();
}

LRESULT TCheckBox::Notify(UINT msg, WPARAM wp, LPARAM) {
  // Any BN_CLICKED from the native button, whether mouse or keyboard, goes through Click.
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) Click();
  return 0;
}

TButton::TButton(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
                 const std::wstring& caption)
    : TControl(owner, parent, L"TButton", name, l, t, w, h), caption_(caption) {
  Publish(L"Caption", [this] { return caption_; }, [this](const std::wstring& v) { SetCaption(v); });
  CreateHandle();
}
void TButton::SetCaption(const std::wstring& c) {
  caption_ = c;
  if (hwnd_) SetWindowTextW(hwnd_, c.c_str());
}
LRESULT TButton::Notify(UINT msg, WPARAM wp, LPARAM) {
  // A disabled button ignores BN_CLICKED.
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED && enabled_) Click();
  return 0;
}

// ---- TListView -------------------------------------------------------------------------------------------------
TListView::TListView(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h)
    : TControl(owner, parent, L"TListView", name, l, t, w, h) {
  CreateHandle();
}
const wchar_t* TListView::WindowClass() const { return WC_LISTVIEWW; }
void TListView::CreateHandle() {
  TControl::CreateHandle();
  // Full-row selection and the list view's own double buffering.
  if (hwnd_) ListView_SetExtendedListViewStyle(hwnd_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
}
// The column is always kept in the list; it is inserted into the window only when one exists. The
// index of the new column is returned.
int TListView::AddColumn(const std::wstring& caption, int width) {
  columns_.push_back({caption, width});
  int i = static_cast<int>(columns_.size()) - 1;
  if (hwnd_) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = const_cast<wchar_t*>(columns_.back().text.c_str());
    c.cx = width;
    ListView_InsertColumn(hwnd_, i, &c);
  }
  return i;
}
std::wstring TListView::ColumnText(int i) const {
  return i >= 0 && i < ColumnCount() ? columns_[static_cast<size_t>(i)].text : L"";
}
void TListView::SetColumnText(int i, const std::wstring& t) {
  if (i < 0 || i >= ColumnCount()) return;
  columns_[static_cast<size_t>(i)].text = t;
  if (hwnd_) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT;
    c.pszText = const_cast<wchar_t*>(columns_[static_cast<size_t>(i)].text.c_str());
    ListView_SetColumn(hwnd_, i, &c);
  }
}
// Appends a row: the first text is the item, the rest fill columns 1 and up. Rows live only in the
// window, so without one, or with no texts, the result is -1.
int TListView::AddItem(const std::vector<std::wstring>& texts) {
  if (!hwnd_ || texts.empty()) return -1;
  LVITEMW it{};
  it.mask = LVIF_TEXT;
  it.iItem = ItemCount();
  it.pszText = const_cast<wchar_t*>(texts[0].c_str());
  int idx = ListView_InsertItem(hwnd_, &it);
  for (size_t s = 1; s < texts.size(); ++s)
    ListView_SetItemText(hwnd_, idx, static_cast<int>(s), const_cast<wchar_t*>(texts[s].c_str()));
  return idx;
}
void TListView::ClearItems() {
  if (hwnd_) ListView_DeleteAllItems(hwnd_);
}
int TListView::ItemCount() const { return hwnd_ ? ListView_GetItemCount(hwnd_) : 0; }
int TListView::Selected() const { return hwnd_ ? ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED) : -1; }
void TListView::SetSelected(int index) {
  if (!hwnd_) return;
  // Index -1 clears selected and focused state on every item before the new one is set; a negative
  // index just clears.
  ListView_SetItemState(hwnd_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (index >= 0) {
    ListView_SetItemState(hwnd_, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(hwnd_, index, FALSE);
  }
}
LRESULT TListView::Notify(UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    // OnSelectItem fires only when an item becomes selected, not on deselection or other state
    // changes.
    if (hdr->code == LVN_ITEMCHANGED) {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
      if ((nm->uChanged & LVIF_STATE) && (nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED) &&
          OnSelectItem)
        OnSelectItem(this);
    }
  }
  return 0;
}

// ---- TAdvOfficeTabSet ----------------------------------------------------------------------------------------
TAdvOfficeTabSet::TAdvOfficeTabSet(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t,
                                   int w, int h)
    : TControl(owner, parent, L"TAdvOfficeTabSet", name, l, t, w, h) {
  Cursor = IDC_HAND;
  CreateHandle();
}
std::wstring TAdvOfficeTabSet::TabText(int i) const {
  // Reads the public Tabs list; out-of-range indexes give an empty text.
  return i >= 0 && i < TabCount() ? Tabs[static_cast<size_t>(i)] : L"";
}
void TAdvOfficeTabSet::SetTabText(int i, const std::wstring& t) {
  if (i < 0 || i >= TabCount()) return;
  Tabs[static_cast<size_t>(i)] = t;
  Invalidate();
}
void TAdvOfficeTabSet::SetActiveTabIndex(int i) {
  // Out-of-range and repeated indexes change nothing and raise no OnChange.
  if (i < 0 || i >= TabCount() || i == ActiveTabIndex) return;
  ActiveTabIndex = i;
  Invalidate();
  if (OnChange) OnChange(this);
}
// Tabs run left to right from x = 4, each its text width + 24 wide with a 2-pixel gap. Text widths
// 50 and 70 give {4, 2, 78, H} and {80, 2, 174, H}.
RECT TAdvOfficeTabSet::TabRect(int i) const {
  int x = 4;
  for (int k = 0; k < TabCount(); ++k) {
    // A tab without a TabVisible entry counts as visible; hidden tabs take no room and get an
    // empty rectangle.
    bool vis = k >= static_cast<int>(TabVisible.size()) || TabVisible[static_cast<size_t>(k)];
    if (!vis) {
      if (k == i) return RECT{0, 0, 0, 0};
      continue;
    }
    int w = MeasureText(Font, Tabs[static_cast<size_t>(k)]).cx + 24;
    if (k == i) return RECT{x, 2, x + w, Height()};
    x += w + 2;
  }
  return RECT{0, 0, 0, 0};
}
void TAdvOfficeTabSet::Paint(HDC dc) {
  HGDIOBJ old = SelectObject(dc, GetUiFont(Font));
  SetBkMode(dc, TRANSPARENT);
  // A 2-pixel line in the selected colour runs along the bottom under all tabs.
  RECT line{0, Height() - 2, Width(), Height()};
  FillColor(dc, line, SelectedColor);
  for (int i = 0; i < TabCount(); ++i) {
    RECT r = TabRect(i);
    if (r.right <= r.left) continue;
    bool sel = i == ActiveTabIndex;
    FillColor(dc, r, sel ? SelectedColor : RGB(240, 240, 240));
    SetTextColor(dc, sel ? TextColorSelected : Font.Color);
    DrawTextW(dc, Tabs[static_cast<size_t>(i)].c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, old);
}
void TAdvOfficeTabSet::HandleMouseDown(TMouseButton b, int x, int y) {
  TControl::HandleMouseDown(b, x, y);
  for (int i = 0; i < TabCount(); ++i) {
    RECT r = TabRect(i);
    POINT p{x, y};
    // Hidden tabs have empty rectangles, so a click never selects them.
    if (PtInRect(&r, p)) SetActiveTabIndex(i);
  }
}

// ---- TProgressBar ------------------------------------------------------------------------------------------
TProgressBar::TProgressBar(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w,
                           int h)
    : TControl(owner, parent, L"TAdvProgressBar", name, l, t, w, h) {
  Color = RGB(230, 230, 230);
  CreateHandle();
}
void TProgressBar::Paint(HDC dc) {
  int range = Max - Min;
  int pos = std::clamp(Position, Min, Max) - Min;
  // Position is clamped to [Min, Max] and the bar scales to the width; the 64-bit product avoids
  // overflow. Min 0, Max 200, Position 50 and Width 300 give 75 pixels. An empty or inverted range
  // draws nothing.
  int w = range > 0 ? static_cast<int>(static_cast<long long>(Width()) * pos / range) : 0;
  RECT r{0, 0, w, Height()};
  FillColor(dc, r, BarColor);
}

// ---- TPopupMenu ----------------------------------------------------------------------------------------------
void TPopupMenu::Popup(HWND owner, int x, int y) {
  HMENU m = CreatePopupMenu();
  for (size_t i = 0; i < Items.size(); ++i) {
    const TMenuItem& it = Items[i];
    // A caption of exactly "-" becomes a separator.
    if (it.Caption == L"-") {
      AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_FTYPE | (it.Picture.Empty() ? 0 : MIIM_BITMAP);
    mi.hbmpItem = it.Picture.Bitmap();  // premultiplied 32-bit: the menu draws it with its alpha
    mi.fType = MFT_STRING | (it.RadioItem ? MFT_RADIOCHECK : 0);
    mi.fState = (it.Checked ? MFS_CHECKED : 0) | (it.Enabled ? 0 : MFS_DISABLED);
    // Ids start at 1 because TrackPopupMenu returns 0 when nothing is chosen.
    mi.wID = static_cast<UINT>(i + 1);
    mi.dwTypeData = const_cast<wchar_t*>(it.Caption.c_str());
    InsertMenuItemW(m, static_cast<UINT>(i), TRUE, &mi);
  }
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, so the handler runs here
  // after the menu is destroyed.
  UINT cmd = static_cast<UINT>(TrackPopupMenu(m, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0, owner, nullptr));
  DestroyMenu(m);
  if (cmd >= 1 && cmd <= Items.size()) {
    TMenuItem& it = Items[cmd - 1];
    if (it.OnClick) it.OnClick(it);
  }
}

// ---- TEdit ---------------------------------------------------------------------------------------------------
namespace {
LRESULT CALLBACK EditSubclass(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* owner = static_cast<TEdit*>(GetPropW(h, L"LumentraEditOwner"));
  auto old = reinterpret_cast<WNDPROC>(GetPropW(h, L"LumentraEditProc"));
  // The edit's own procedure runs first; afterwards a focus change repaints the host, so its frame
  // and empty-text hint are redrawn.
  LRESULT r = CallWindowProcW(old, h, msg, wp, lp);
  if (owner && (msg == WM_SETFOCUS || msg == WM_KILLFOCUS)) owner->Invalidate();
  return r;
}
}  // namespace

// A windowed host that draws the rounded frame and icon, with a native EDIT field placed inside
// it. The field exists only if the host got a window.
TEdit::TEdit(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h)
    : TWinControl(owner, parent, L"TEdit", name, l, t, w, h) {
  Publish(L"Text", [this] { return Text(); }, [this](const std::wstring& v) { SetText(v); });
  CreateHandle();
  if (hwnd_) {
    edit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 10, 10, hwnd_,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(GetUiFont(Font)), FALSE);
    SetPropW(edit_, L"LumentraEditOwner", this);
    SetPropW(edit_, L"LumentraEditProc",
             reinterpret_cast<HANDLE>(SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditSubclass))));
    Place();
  }
}

void TEdit::Place() {
  if (!edit_) return;
  // The text starts 4 pixels in, or after the icon plus 8 pixels.
  int left = Icon.Empty() ? 4 : Icon.Width() + 8;
  int h = MeasureText(Font, L"Ag").cy + 2;
  // The field is one line high ("Ag" + 2) and centred vertically: host height 28 with h = 15 gives
  // top 6. Width and top are at least 1.
  MoveWindow(edit_, left, std::max(1, (Height() - h) / 2), std::max(1, Width() - left - 4), h, TRUE);
}

std::wstring TEdit::Text() const {
  if (!edit_) return L"";
  int n = GetWindowTextLengthW(edit_);
  // Room for the terminator, which is trimmed off afterwards.
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(edit_, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

void TEdit::SetText(const std::wstring& t) {
  // Setting a single-line edit's text raises EN_CHANGE, so OnChange also runs for changes made by
  // code.
  if (edit_) SetWindowTextW(edit_, t.c_str());
  Invalidate();
}

void TEdit::Paint(HDC dc) {
  RECT r{0, 0, Width(), Height()};
  // The pen is made for each paint and deleted when deselected; the brush comes from the shared
  // cache and is never deleted.
  HGDIOBJ op = SelectObject(dc, CreatePen(PS_SOLID, 1, RGB(204, 204, 204)));
  HGDIOBJ ob = SelectObject(dc, CachedBrush(Color));
  RoundRect(dc, r.left, r.top, r.right, r.bottom, 6, 6);
  SelectObject(dc, ob);
  DeleteObject(SelectObject(dc, op));
  if (!Icon.Empty()) Icon.Draw(dc, 4, (Height() - Icon.Height()) / 2);
}

LRESULT TEdit::Notify(UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && HIWORD(wp) == EN_CHANGE) {
    // The field is erased and repainted on change, so a stale empty-text hint disappears.
    if (edit_) InvalidateRect(edit_, nullptr, TRUE);
    if (OnChange) OnChange(this);
  }
  return 0;
}

LRESULT TEdit::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      // The edit field is this host's child and isn't bound to any control, so its notifications
      // are picked out here rather than by the base's forwarding.
      if (reinterpret_cast<HWND>(lp) == edit_) return Notify(msg, wp, lp);
      break;
    case WM_SIZE:
      Place();
      break;
    case WM_SETFOCUS:
      // Focus given to the host passes on to the field.
      if (edit_) SetFocus(edit_);
      return 0;
    // The field paints on this control's colour, so it blends with the frame.
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wp);
      SetBkColor(dc, Color);
      SetTextColor(dc, Font.Color);
      return reinterpret_cast<LRESULT>(CachedBrush(Color));
    }
    case WM_PAINT: {
      LRESULT r = TWinControl::WndProc(msg, wp, lp);
      // The empty-text hint is drawn over the empty edit field.
      if (edit_ && GetWindowTextLengthW(edit_) == 0 && GetFocus() != edit_ && !EmptyText.empty()) {
        HDC dc = GetDC(edit_);
        RECT er;
        GetClientRect(edit_, &er);
        HGDIOBJ old = SelectObject(dc, GetUiFont(Font));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(160, 160, 160));
        DrawTextW(dc, EmptyText.c_str(), -1, &er, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(edit_, dc);
      }
      return r;
    }
  }
  return TWinControl::WndProc(msg, wp, lp);
}

// ---- TComboBox ---------------------------------------------------------------------------------------------
TComboBox::TComboBox(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h)
    : TControl(owner, parent, L"TComboBox", name, l, t, w, h) {
  CreateHandle();
}
void TComboBox::AddItem(const std::wstring& text) {
  if (hwnd_) SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
void TComboBox::ClearItems() {
  if (hwnd_) SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
}
int TComboBox::ItemCount() const { return hwnd_ ? static_cast<int>(SendMessageW(hwnd_, CB_GETCOUNT, 0, 0)) : 0; }
int TComboBox::ItemIndex() const { return hwnd_ ? static_cast<int>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0)) : -1; }
void TComboBox::SetItemIndex(int i) {
  if (hwnd_) SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}
// Returns the selected item's text, or an empty string when nothing is selected.
std::wstring TComboBox::Text() const {
  int i = ItemIndex();
  if (i < 0) return L"";
  int n = static_cast<int>(SendMessageW(hwnd_, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0));
  if (n <= 0) return L"";
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  SendMessageW(hwnd_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}
LRESULT TComboBox::Notify(UINT msg, WPARAM wp, LPARAM) {
  // CBN_SELCHANGE comes from user selection; CB_SETCURSEL doesn't send it, so SetItemIndex raises
  // no OnChange.
  if (msg == WM_COMMAND && HIWORD(wp) == CBN_SELCHANGE && OnChange) OnChange(this);
  return 0;
}

// ---- TListBox ------------------------------------------------------------------------------------------------
TListBox::TListBox(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h)
    : TControl(owner, parent, L"TListBox", name, l, t, w, h) {
  CreateHandle();
}
void TListBox::SetItems(const std::vector<std::wstring>& items) {
  Items = items;
  // A selection beyond the new items is dropped, and scrolling starts at the top.
  if (ItemIndex >= static_cast<int>(Items.size())) ItemIndex = -1;
  TopIndex = 0;
  Invalidate();
}
void TListBox::Paint(HDC dc) {
  HGDIOBJ old = SelectObject(dc, GetUiFont(Font));
  SetBkMode(dc, TRANSPARENT);
  int ih = std::max(1, ItemHeight);
  // Rows of ItemHeight (at least 1) from TopIndex until the control's height is filled.
  // OnDrawItem, when set, draws each row instead of the default.
  for (int i = TopIndex, y = 0; i < static_cast<int>(Items.size()) && y < Height(); ++i, y += ih) {
    RECT r{0, y, Width(), y + ih};
    bool sel = i == ItemIndex;
    if (OnDrawItem) {
      OnDrawItem(*this, dc, i, r, sel);
      continue;
    }
    if (sel) FillColor(dc, r, RGB(204, 232, 255));
    SetTextColor(dc, Font.Color);
    RECT tr{r.left + 4, r.top, r.right - 2, r.bottom};
    DrawTextW(dc, Items[static_cast<size_t>(i)].c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, old);
}
void TListBox::HandleMouseDown(TMouseButton b, int x, int y) {
  TControl::HandleMouseDown(b, x, y);
  // The row under the cursor: ItemHeight 20, TopIndex 5 and y = 47 give item 7. Clicks below the
  // last item and on the selected one change nothing.
  int i = TopIndex + y / std::max(1, ItemHeight);
  if (i >= 0 && i < static_cast<int>(Items.size()) && i != ItemIndex) {
    ItemIndex = i;
    Invalidate();
    if (OnChange) OnChange(this);
  }
}
LRESULT TListBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MOUSEWHEEL) {
    int rows = std::max(1, Height() / std::max(1, ItemHeight));
    int maxTop = std::max(0, static_cast<int>(Items.size()) - rows);
    // Three rows per wheel notch of 120, scrolling down for negative deltas; the clamp keeps the
    // last page full.
    TopIndex = std::clamp(TopIndex - GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 3, 0, maxTop);
    Invalidate();
    return 0;
  }
  return TControl::WndProc(msg, wp, lp);
}

// ---- TTabSheet / TPageControl ----------------------------------------------------------------------------------
TTabSheet::TTabSheet(TComponent* owner, TWinControl* parent, const std::wstring& name, const std::wstring& caption,
                     int l, int t, int w, int h)
    : TWinControl(owner, parent, L"TTabSheet", name, l, t, w, h), Caption(caption) {
  // Caption is a plain field: changing it doesn't repaint anything.
  Publish(L"Caption", [this] { return Caption; }, [this](const std::wstring& v) { Caption = v; });
  CreateHandle();
  // Seeds the size cache, so the first WM_SIZE anchors children against the creation size.
  sizeCache_w_ = w;
  sizeCache_h_ = h;
}

TPageControl::TPageControl(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w,
                           int h)
    : TWinControl(owner, parent, L"TPageControl", name, l, t, w, h) {
  CreateHandle();
  sizeCache_w_ = w;
  sizeCache_h_ = h;
}

TTabSheet* TPageControl::AddPage(const std::wstring& name, const std::wstring& caption) {
  // The page belongs to the page control's owner when there is one, so that owner frees it; its
  // parent is always this control.
  auto* p = new TTabSheet(Owner() ? Owner() : this, this, name, caption, 0, 0, Width(), Height());
  p->Align = TAlign::alClient;
  p->Color = Color;
  pages_.push_back(p);
  // A new page is visible only if its index equals the active index (0 when none is active yet),
  // so only the first page added shows.
  p->SetVisible(PageCount() - 1 == (active_ < 0 ? 0 : active_));
  if (active_ < 0) active_ = 0;
  return p;
}

void TPageControl::SetActivePageIndex(int i) {
  // Out-of-range and repeated indexes change nothing; otherwise only the chosen page stays visible
  // and OnChange fires.
  if (i < 0 || i >= PageCount() || i == active_) return;
  active_ = i;
  for (int k = 0; k < PageCount(); ++k) pages_[static_cast<size_t>(k)]->SetVisible(k == i);
  if (OnChange) OnChange(this);
}
