// Interim skin functions so that the GUI layer links on its own; the skin work replaces this file.
#include "ui/Skin.h"

COLORREF ReadSkinColor(const std::wstring&, const std::wstring&, const std::wstring&) { return 0; }
COLORREF SkinColor(const std::wstring&, const std::wstring&) { return 0; }
std::wstring FormatByteSize(int64_t bytes) { return std::to_wstring(bytes); }
TTavoButtonColors ReadTavoButtonColors(const std::wstring&) { return {}; }

struct TStripeSkinner::Impl {};
TStripeSkinner::TStripeSkinner() : impl_(nullptr) {}
TStripeSkinner::~TStripeSkinner() = default;
bool TStripeSkinner::LoadFromStripeFile(const std::wstring&) { return false; }
int TStripeSkinner::IconCount() const { return 0; }
HBITMAP TStripeSkinner::GetOnePngImage(int, int, bool, double) { return nullptr; }
HBITMAP TStripeSkinner::CombineToPicture(int, int, int, bool, double, int, int) { return nullptr; }
TStripeSkinner& StripeSkinner() {
  static TStripeSkinner s;
  return s;
}
