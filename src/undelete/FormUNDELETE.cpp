#include "undelete/FormUNDELETE.h"

#include <shlobj.h>

#include <algorithm>
#include <cmath>

#include "app/AppContext.h"
#include "app/HtmlText.h"
#include "app/Log.h"
#include "app/Options.h"
#include "app/Stats.h"
#include "app/Str.h"
#include "app/shell/Dialogs.h"
#include "app/shell/MainForm.h"
#include "app/shell/Options.h"
#include "app/shell/SkinButtons.h"
#include "app/shell/ToolTips.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "ui/SizeGrip.h"
#include "ui/Skin.h"
#include "ui/Synchronize.h"
#include "undelete/FormUNDELETE_Drive.h"

namespace {

constexpr int kW = 878, kH = 569, kBottomH = 58, kRightW = 200, kMargin = 12;
constexpr int kNothingW = 500, kNothingH = 160;

std::wstring Msg(const std::wstring& text, const wchar_t* fallback) { return text.empty() ? fallback : text; }

TPicture StripePicture(int size, int index) {
  TPicture p;
  p.TakeBitmap(StripeSkinner().GetOnePngImage(size, index, false, 1.0));
  return p;
}

int ButtonWidth(const TTavoButton2& b) {
  if (b.Caption().empty()) return b.Width();
  return std::max(b.AutoWidthMin, (int)MeasureText(b.Font, b.Caption()).cx + 24);
}

// The user's separators for the counters' numbers.
void NumberSeparators(std::wstring& decimal, std::wstring& thousands) {
  wchar_t d[8] = {}, t[8] = {};
  decimal = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, d, 8) ? d : L".";
  thousands = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, t, 8) ? t : L",";
}

std::wstring GroupThousands(const std::wstring& digits, const std::wstring& sep) {
  std::wstring out;
  int n = (int)digits.size();
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += sep;
    out += digits[(size_t)i];
  }
  return out;
}

// The four condition pictures (lost, poor, fair, good): a small bar of the condition's colour
// with as many segments lit as the condition is good.
HIMAGELIST MakeConditionPictures() {
  HIMAGELIST list = ImageList_Create(15, 12, ILC_COLOR32, 4, 0);
  if (!list) return nullptr;
  static const COLORREF kColors[4] = {RGB(200, 40, 40), RGB(230, 120, 30), RGB(220, 190, 30), RGB(40, 160, 60)};
  HDC screen = GetDC(nullptr);
  for (int i = 0; i < 4; ++i) {
    void* bits = nullptr;
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 15, -12, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp || !bits) continue;
    auto* px = static_cast<uint32_t*>(bits);
    const COLORREF c = kColors[i];
    const uint32_t lit = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    const uint32_t dim = 0xFFD8D8D8u;
    for (int y = 2; y < 10; ++y)
      for (int seg = 0; seg < 4; ++seg)
        for (int x = seg * 4; x < seg * 4 + 3 && x < 15; ++x) px[y * 15 + x] = seg <= i ? lit : dim;
    ImageList_Add(list, bmp, nullptr);
    DeleteObject(bmp);
  }
  ReleaseDC(nullptr, screen);
  return list;
}

}  // namespace

namespace undelete_view {
std::wstring StatusStarted() {
  return Msg(MESSAGEHTML_UNDELETER_STARTED_KV15, L"Wählen Sie ein Laufwerk und klicken Sie auf <B>Suchen</B>.");
}
std::wstring StatusSearching() { return Msg(MESSAGEHTML_UNDELETER_SEARCHING_KV15, L"Gelöschte Dateien werden gesucht …"); }
std::wstring StatusSelect() {
  return Msg(MESSAGEHTML_UNDELETER_SELECTFILES_KV15, L"Markieren Sie die Dateien, die Sie <B>wiederherstellen</B> möchten.");
}
std::wstring StatusUndeleting() { return Msg(MESSAGEHTML_UNDELETER_UNDELETING_KV15, L"Dateien werden wiederhergestellt …"); }
}  // namespace undelete_view

using namespace undelete_view;

// ---- pure helpers ------------------------------------------------------------------------------------

std::vector<wchar_t> UndeleteDriveLetters(const std::vector<std::pair<wchar_t, unsigned>>& types) {
  std::vector<wchar_t> out;
  for (const auto& [letter, type] : types) {
    if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_REMOTE || type == DRIVE_CDROM || type == DRIVE_RAMDISK) continue;
    out.push_back((wchar_t)towupper(letter));
  }
  return out;
}

std::vector<TUndeleteDrive> ListUndeleteDrives() {
  // Removable drives without a medium must not bring up the system's "no disk" box.
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  std::vector<std::pair<wchar_t, unsigned>> types;
  DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const wchar_t root[4] = {(wchar_t)(L'A' + i), L':', L'\\', 0};
    types.emplace_back(root[0], GetDriveTypeW(root));
  }
  std::vector<TUndeleteDrive> drives;
  for (wchar_t letter : UndeleteDriveLetters(types)) {
    std::wstring root = std::wstring(1, letter) + L":\\";
    drives.push_back({root, root});
  }
  SetErrorMode(oldMode);
  return drives;
}

void NameUndeleteDrives(std::vector<TUndeleteDrive>& drives) {
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  for (TUndeleteDrive& d : drives) {
    wchar_t label[MAX_PATH + 1] = {}, fs[64] = {};
    d.Text = d.Root;
    if (GetVolumeInformationW(d.Root.c_str(), label, MAX_PATH, nullptr, nullptr, nullptr, fs, 64)) {
      if (*label) d.Text += L" " + std::wstring(label);
      if (*fs) d.Text += L" (" + std::wstring(fs) + L")";
    }
  }
  SetErrorMode(oldMode);
}

std::wstring UndeleteCounterSizeText(int64_t bytes) {
  std::wstring decimal, thousands;
  NumberSeparators(decimal, thousands);
  double value;
  int decimals;
  const wchar_t* unit;
  if (bytes < 1048576) {
    value = (double)bytes / 1024.0, decimals = 1, unit = L" KB";
  } else if (bytes < 1048576000LL) {
    value = (double)bytes / 1048576.0, decimals = 2, unit = L" MB";
  } else {
    value = (double)bytes / 1073741824.0, decimals = 2, unit = L" GB";
  }
  if (value < 0) value = 0;
  // At most six significant digits: large amounts give up their decimals first.
  int whole = value < 1 ? 1 : (int)std::floor(std::log10(value)) + 1;
  decimals = std::max(0, std::min(decimals, 6 - whole));
  wchar_t buf[64];
  swprintf(buf, 64, L"%.*f", decimals, value);
  std::wstring s = buf;
  size_t dot = s.find(L'.');
  std::wstring intPart = dot == std::wstring::npos ? s : s.substr(0, dot);
  std::wstring frac = dot == std::wstring::npos ? L"" : s.substr(dot + 1);
  std::wstring out = GroupThousands(intPart, thousands);
  if (!frac.empty()) out += decimal + frac;
  return out + unit;
}

wchar_t FreeImageSlot() {
  DWORD mask = GetLogicalDrives();
  for (int i = 25; i >= 2; --i)
    if (!(mask & (1u << i))) return (wchar_t)(L'A' + i);
  return L'Z';
}

// ---- the program's answers ----------------------------------------------------------------------

std::wstring TUndeleteViewUi::ChooseSource(TForm_UNDELETE& view) {
  // The volumes' names are read now, when they are shown, not with the list of drives.
  std::vector<TUndeleteDrive> drives = view.Drives;
  NameUndeleteDrives(drives);
  TForm_UNDELETE_Drive dialog(nullptr);
  dialog.SetDrives(drives, view.CurrentDrive);
  dialog.OwnerWindow = GetAncestor(view.Handle(), GA_ROOT);
  // Centred on the main window.
  RECT owner{}, own{};
  if (dialog.OwnerWindow && GetWindowRect(dialog.OwnerWindow, &owner) && GetWindowRect(dialog.Handle(), &own)) {
    dialog.CenterOnScreen = false;
    int w = own.right - own.left, h = own.bottom - own.top;
    SetWindowPos(dialog.Handle(), nullptr, owner.left + (owner.right - owner.left - w) / 2,
                 owner.top + (owner.bottom - owner.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  dialog.ShowModal();
  return dialog.OK ? dialog.Choice() : L"";
}

void TUndeleteViewUi::ShowViewMessage(const std::wstring& text, TIcon icon) {
  if (icon == icInformation) Show_Info(text);
  else Show_Error(text);
}

bool TUndeleteViewUi::AskViewYesNo(const std::wstring& text, TIcon) { return ::AskYesOrNo(text, 7) == 6; }

void TUndeleteViewUi::ShowMessage(const std::wstring& text, TIcon icon, const std::wstring&) {
  ShowViewMessage(PlainTextAsHtml(text, true), icon);
}

// Overwriting a file is never the default answer.
bool TUndeleteViewUi::AskYesNo(const std::wstring& text, TIcon icon, const std::wstring&) {
  return AskViewYesNo(PlainTextAsHtml(text, true), icon);
}

std::wstring TUndeleteViewUi::AskFilterFolder(const std::wstring& start) { return AskFolder(L"", start); }

bool TUndeleteViewUi::FreeBytes(const std::wstring& path, uint64_t& freeBytes) { return FreeBytesForCaller(path, freeBytes); }

bool TUndeleteViewUi::SupportsEncryption(const std::wstring& path) {
  std::wstring root = VolumeRootOf(path);
  if (root.empty()) root = path.substr(0, 3);
  DWORD flags = 0;
  return GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
         (flags & FILE_SUPPORTS_ENCRYPTION);
}

void TUndeleteViewUi::ShowMainmenu() {
  if (TForm_KV7* m = MainForm()) m->ShowMainmenu();
}

void TUndeleteViewUi::OpenOptions() {
  if (TForm_KV7* m = MainForm()) m->OpenOptionsDialog();
}

void TUndeleteViewUi::EnableModuleSwitch(bool enable) {
  if (TForm_KV7* m = MainForm()) m->EnableDisable_Modulwechsel(enable);
}

bool TUndeleteViewUi::OptionChecked(const std::wstring& name, bool fallback) {
  if (TForm_Options* o = OptionsDialog()) return o->IsChecked(name);
  TOptionValues v = DefaultOptionValues();
  LoadOptionValues(v);
  return v.Checked.count(name) ? v.Get(name) : fallback;
}

std::vector<TUndeleteDrive> TUndeleteViewUi::ListDrives() { return ListUndeleteDrives(); }

void TUndeleteViewUi::ProcessMessages() { ProcessMessagesOnce(); }

// What the wrapper asks from the worker is asked on the GUI thread; pumping happens there only.
class TForm_UNDELETE::TGuiThreadUi : public TUndeleterUi {
 public:
  explicit TGuiThreadUi(TUndeleteViewUi& ui) : ui_(ui), gui_(GetCurrentThreadId()) {}
  void ShowMessage(const std::wstring& text, TIcon icon, const std::wstring& caption) override {
    OnGui([&] { ui_.ShowMessage(text, icon, caption); });
  }
  bool AskYesNo(const std::wstring& text, TIcon icon, const std::wstring& caption) override {
    bool answer = false;
    OnGui([&] { answer = ui_.AskYesNo(text, icon, caption); });
    return answer;
  }
  std::wstring AskFolder(const std::wstring& title, const std::wstring& start) override {
    std::wstring folder;
    OnGui([&] { folder = ui_.AskFolder(title, start); });
    return folder;
  }
  void ProcessMessages() override {
    if (GetCurrentThreadId() == gui_) ui_.ProcessMessages();
  }
  void Terminate(const std::wstring& text) override {
    OnGui([&] { ui_.Terminate(text); });
  }

 private:
  template <typename F>
  void OnGui(F f) {
    if (GetCurrentThreadId() == gui_) f();
    else if (!Synchronize(f)) Log(L"** Undeleter: no GUI thread to ask");
  }
  TUndeleteViewUi& ui_;
  DWORD gui_;
};

// ---- the view -------------------------------------------------------------------------------------

TForm_UNDELETE::TForm_UNDELETE(TComponent* owner, TUndeleteViewUi* ui, std::wstring engine)
    : TForm(owner, L"TForm_UNDELETE", L"Form_UNDELETE", kW, kH), engine_(std::move(engine)) {
  if (!ui) {
    ownUi_ = std::make_unique<TUndeleteViewUi>();
    ui = ownUi_.get();
  }
  ui_ = ui;
  guiUi_ = std::make_unique<TGuiThreadUi>(*ui_);
  BorderStyle = TBorderStyle::bsDialog;
  Color = RGB(255, 255, 255);
  Tag = 1;  // the window's caption is translated like its controls
  SetCaption(L"Gelöschte Dateien");
  TavoThreadTimer_ContextCheck = nullptr;
  TavoThreadTimer1 = nullptr;
  ONSHOW_DONE = false;
  SPECIAL_RECYCLER_MODE = false;
  BuildControls();
  LOAD_TRANSLATION_TO_FORM(*this);
  SkinButtonsOnPanel(*Panel_Unten);
  SkinButtonsOnPanel(*Panel_Rechts);
  ToolTipManager().AddToList(TavoButton_MainMenu, Msg(MESSAGE_UNDELETER_MAINMENU, L"Übersicht"),
                             Msg(MESSAGE_UNDELETER_MAINMENU, L"Übersicht"));
  TavoButton_MainMenu->SetAccessibleName(Msg(MESSAGE_UNDELETER_MAINMENU, L"Übersicht"));
  Label_Filter->SetCaption(Msg(MESSAGE_UNDELETER_FILTERBOX_LABEL_KV15, L"Filter:"));
  AdvDirectoryEdit_Filter->EmptyText = Msg(MESSAGE_UNDELETER_FILTERBOX_EMPTY_NOTSTARTED_KV15, L"");
  AdvDirectoryEdit_Filter->SetEnabled(false);
  AdvDirectoryEdit_Filter_Browse->SetEnabled(false);
  SetStatus(StatusStarted(), 2);
  ArrangeControls();
  OnShow = [this] { FormShow(); };
  OnResize = [this] { FormResize(); };
  DoCreate();
}

TForm_UNDELETE::~TForm_UNDELETE() {
  *alive_ = false;
  // The list's rows point into the wrapper's snapshots: they go first, then the wrapper.
  Tree().Clear();
  undeleter_.reset();
  if (statusPictures_) ImageList_Destroy(statusPictures_);
}

void TForm_UNDELETE::BuildControls() {
  // Creation order is the order of alignment: bottom bar, right column, list.
  Panel_Unten = new TPanel(this, this, L"Panel_Unten", 0, kH - kBottomH, kW, kBottomH);
  Panel_Unten->Align = TAlign::alBottom;
  Panel_Unten->Color = RGB(241, 243, 246);
  Panel_Unten->BorderColor = RGB(220, 224, 230);
  auto button = [this](const wchar_t* name, const wchar_t* caption) {
    auto* b = new TTavoButton2(this, Panel_Unten, name, 0, 12, 100, 33, caption);
    b->Tag = 1;
    b->AutoWidth = false;
    return b;
  };
  TavoButton_MainMenu = new TTavoButton2(this, Panel_Unten, L"TavoButton_MainMenu", kMargin, 12, 40, 33, L"");
  TavoButton_MainMenu->AutoWidth = false;
  TavoButton_MainMenu->Glyph = StripePicture(24, 227);
  TavoButton_Options = button(L"TavoButton_Options", L"Optionen");
  TavoButton_Search = button(L"TavoButton_Search", L"Gelöschte Dateien suchen");
  TavoButton_Stop = button(L"TavoButton_Stop", L"Abbrechen");
  TavoButton_Undelete = button(L"TavoButton_Undelete", L"Wiederherstellen");
  TavoButton_Undelete->ActionButton = true;
  TavoButton_Stop->SetEnabled(false);
  TavoButton_Undelete->SetEnabled(false);
  DriveComboBoxEx1 = new TComboBox(this, Panel_Unten, L"DriveComboBoxEx1", 0, 12, 120, 200);
  DriveComboBoxEx1->SetVisible(false);
  ButtonTest = button(L"ButtonTest", L"Papierkorb");
  ButtonTest->SetVisible(false);
  TavoButton_MainMenu->OnClick = [this](TComponent*) { AdvGlowButton_MainmenuClick(); };
  TavoButton_Options->OnClick = [this](TComponent*) { AdvGlowButton_OptionsClick(); };
  TavoButton_Search->OnClick = [this](TComponent*) { AdvToolBarButton_RefreshClick(); };
  TavoButton_Stop->OnClick = [this](TComponent*) { AdvToolBarButton_StopClick(); };
  TavoButton_Undelete->OnClick = [this](TComponent*) { AdvToolBarButton_UndeleteClick(); };
  ButtonTest->OnClick = [this](TComponent*) { ButtonTestClick(); };
  if (TForm_KV7* m = MainForm(); m && m->Image_SizeGrip) AddSizeGrip(*Panel_Unten, *m->Image_SizeGrip);

  Panel_Rechts = new TPanel(this, this, L"Panel_Rechts", kW - kRightW, 0, kRightW, kH - kBottomH);
  Panel_Rechts->Align = TAlign::alRight;
  Panel_Rechts->Color = RGB(247, 248, 250);
  Panel_Rechts->BorderColor = RGB(225, 228, 233);
  const int w = kRightW - 2 * kMargin;
  auto heading = [this, w](const wchar_t* name, const wchar_t* caption, int top) {
    auto* l = new TLabel(this, Panel_Rechts, name, kMargin, top, w, 20, caption);
    l->Tag = 1;
    l->Transparent = true;
    l->Font = TFontSpec{L"Segoe UI", 10, 0, RGB(0, 84, 153), true};
    return l;
  };
  Label_Small1 = heading(L"Label_Small1", L"Beschreibung", 12);
  HTMLabel_Status = new THTMLabel(this, Panel_Rechts, L"HTMLabel_Status", kMargin, 36, w, 84);
  HTMLabel_Status->Transparent = true;
  Image_InfoBar = new TImage(this, Panel_Rechts, L"Image_InfoBar", kMargin, 36, 48, 48);
  Image_InfoBar->SetVisible(false);
  Label_Small2 = heading(L"Label_Small2", L"Ergebnis", 128);
  Label_Source = new TLabel(this, Panel_Rechts, L"Label_Source", kMargin, 150, w, 18, L"");
  Label_Source->Transparent = true;
  Label_Source->Font = TFontSpec{L"Tahoma", 8, 0, RGB(90, 90, 90)};
  ProgressBar1 = new TProgressBar(this, Panel_Rechts, L"ProgressBar1", kMargin, 172, w, 14);
  ProgressBar1->SetVisible(false);
  Label_Filter = new TLabel(this, Panel_Rechts, L"Label_Filter", kMargin, 194, w, 18, L"Filter:");
  Label_Filter->Transparent = true;
  AdvDirectoryEdit_Filter = new TEdit(this, Panel_Rechts, L"AdvDirectoryEdit_Filter", kMargin, 212, w - 30, 24);
  AdvDirectoryEdit_Filter->OnChange = [this](TComponent*) { AdvDirectoryEdit_FilterChange(); };
  AdvDirectoryEdit_Filter_Browse =
      new TTavoButton2(this, Panel_Rechts, L"AdvDirectoryEdit_Filter_Browse", kMargin + w - 26, 212, 26, 24, L"…");
  AdvDirectoryEdit_Filter_Browse->AutoWidth = false;
  AdvDirectoryEdit_Filter_Browse->AutoWidthMin = 20;
  AdvDirectoryEdit_Filter_Browse->OnClick = [this](TComponent*) { AdvDirectoryEdit_FilterShowDirectoryDialog(); };
  struct Row {
    int icon;
    const wchar_t *name, *caption, *value;
    TLabel** label;
  } rows[] = {{59, L"Label_Caption_Total", L"Gefunden:", L"Label_Status_Total", &Label_Status_Total},
              {60, L"Label_Caption_Visible", L"Sichtbar:", L"Label_Status_Visible", &Label_Status_Visible},
              {20, L"Label_Caption_Selected", L"Ausgewählt:", L"Label_Status_Selected", &Label_Status_Selected},
              {61, L"Label_Caption_SelectedMB", L"Größe:", L"Label_Status_SelectedMB", &Label_Status_SelectedMB}};
  int top = 250;
  for (const Row& r : rows) {
    auto* icon = new TImage(this, Panel_Rechts, std::wstring(r.name) + L"_Icon", kMargin, top + 1, 16, 16);
    icon->Transparent = true;
    icon->SetPicture(StripePicture(16, r.icon));
    auto* caption = new TLabel(this, Panel_Rechts, r.name, kMargin + 22, top, 90, 18, r.caption);
    caption->Tag = 1;
    caption->Transparent = true;
    auto* value = new TLabel(this, Panel_Rechts, r.value, kMargin + 96, top, w - 96, 18, L"0");
    value->Alignment = 1;
    value->Transparent = true;
    value->Font = TFontSpec{L"Tahoma", 8, 0, RGB(30, 40, 55), true};
    *r.label = value;
    top += 24;
  }

  VirtualDrawTree_Undeleter =
      new TDrawTreeControl(this, this, L"VirtualDrawTree_Undeleter", 4, 0, kW - kRightW - 4, kH - kBottomH);
  VirtualDrawTree_Undeleter->Tag = 1;
  TVirtualDrawTree& tree = Tree();
  tree.Header.AddColumn(L"Datei/Ordner", 516);
  tree.Header.AddColumn(L"Endung", 64);
  tree.Header.AddColumn(L"Größe", 80);
  tree.Header.AddColumn(L"Status", 100);
  tree.Header.Height = 20;
  tree.Header.SortColumn = 0;
  tree.OnChecking = [this](TVirtualDrawTree&, TVirtualNode* n, TCheckState s) {
    return VirtualDrawTree_UndeleterChecking(n, s);
  };
  tree.OnDblClick = [this](TVirtualDrawTree& t, TVirtualNode* n) {
    if (!n || busy_) return;
    t.SetCheckState(n, t.IsChecked(n) ? TCheckState::csUncheckedNormal : TCheckState::csCheckedNormal);
    VirtualDrawTree_Undeleter->Invalidate();
  };
  VirtualDrawTree_Undeleter->OnMouseUp = [this](TComponent*, TMouseButton b, int x, int y) {
    if (b != TMouseButton::mbRight) return;
    POINT p{x, y};
    ClientToScreen(VirtualDrawTree_Undeleter->Handle(), &p);
    ShowPopupAt(p.x, p.y);
  };

  Panel_NothingDoneYet = new TPanel(this, this, L"Panel_NothingDoneYet", 0, 0, kNothingW, kNothingH);
  Panel_NothingDoneYet->Color = RGB(255, 255, 255);
  Image_NothingDoneYet = new TImage(this, Panel_NothingDoneYet, L"Image_NothingDoneYet", (kNothingW - 64) / 2, 8, 64, 64);
  Image_NothingDoneYet->SetPicture(StripePicture(64, 73));
  HTMLabel_NothingDoneYet_KV15 =
      new THTMLabel(this, Panel_NothingDoneYet, L"HTMLabel_NothingDoneYet_KV15", 10, 84, kNothingW - 20, 64);
  HTMLabel_NothingDoneYet_KV15->Tag = 1;
  HTMLabel_NothingDoneYet_KV15->SetHTMLText(
      L"<P align=\"center\">Noch keine Suche durchgeführt.<br>Bitte verwenden Sie die Schaltflächen unten im "
      L"Fenster.</P>");
  Panel_NothingDoneYet->BringToFront();

  AdvPopupMenu_Undelete = new TPopupMenu(this, L"AdvPopupMenu_Undelete");
  struct Item {
    const wchar_t* caption;
    int icon;
    void (TForm_UNDELETE::*handler)();
  } items[] = {{L"Markierte Dateien auswählen", 20, &TForm_UNDELETE::PopUp_MarkSelectedClick},
               {L"Markierte Dateien nicht auswählen", 21, &TForm_UNDELETE::PopUp_UnmarkSelectedClick},
               {L"Alle Dateien markieren", 20, &TForm_UNDELETE::PopUp_MarkAllClick},
               {L"Keine Datei markieren", 21, &TForm_UNDELETE::PopUp_MarkNoneClick},
               {L"-", -1, nullptr},
               {L"Nur Dateien aus diesem Ordner zeigen", 48, &TForm_UNDELETE::PopUp_SetAsFilterClick}};
  for (const Item& it : items) {
    TMenuItem m;
    m.Caption = it.caption;
    if (it.icon >= 0) m.Picture = StripePicture(16, it.icon);
    auto handler = it.handler;
    if (handler) m.OnClick = [this, handler](TMenuItem&) { (this->*handler)(); };
    AdvPopupMenu_Undelete->Items.push_back(std::move(m));
  }
}

// The popup's captions are not components: they follow the catalogue.
namespace {
const std::wstring* const kPopupTexts[6] = {&MESSAGE_UNDELETER_POPUP_MARKSELECTED, &MESSAGE_UNDELETER_POPUP_UNMARKSELECTED,
                                            &MESSAGE_UNDELETER_POPUP_MARKALL,      &MESSAGE_UNDELETER_POPUP_MARKNONE,
                                            nullptr,                               &MESSAGE_UNDELETER_POPUP_SETASFILTER};
}  // namespace

void TForm_UNDELETE::ArrangeControls() {
  // Bottom bar: main menu, options and search from the left; stop and restore flush right.
  int x = kMargin + 40 + 8;
  for (TTavoButton2* b : {TavoButton_Options, TavoButton_Search}) {
    int bw = ButtonWidth(*b);
    b->SetBounds(x, 12, bw, 33);
    x += bw + 8;
  }
  int right = Panel_Unten->ClientWidth() - kMargin - 24;  // room for the size grip
  for (TTavoButton2* b : {TavoButton_Undelete, TavoButton_Stop}) {
    int bw = ButtonWidth(*b);
    right -= bw;
    b->SetBounds(right, 12, bw, 33);
    right -= 8;
  }
  VirtualDrawTree_Undeleter->SetBounds(4, 0, std::max(100, ClientWidth() - Panel_Rechts->Width() - 4),
                                       std::max(60, ClientHeight() - Panel_Unten->Height()));
  StretchColumnsAll(Tree(), {0});
  VirtualDrawTree_Undeleter->Invalidate();
  CenterNothingDoneYet();
}

void TForm_UNDELETE::CenterNothingDoneYet() {
  TControl* list = VirtualDrawTree_Undeleter;
  Panel_NothingDoneYet->SetBounds(list->Left() + list->Width() / 2 - kNothingW / 2,
                                  list->Top() + list->Height() / 2 - kNothingH / 2, kNothingW, kNothingH);
}

void TForm_UNDELETE::FormResize() { ArrangeControls(); }

void TForm_UNDELETE::SetStatus(const std::wstring& html, int infoPicture) {
  HTMLabel_Status->SetHTMLText(html);
  Image_InfoBar->SetPicture(StripePicture(48, infoPicture));
}

TUndeleter& TForm_UNDELETE::Undeleter() {
  if (!undeleter_) {
    statusPictures_ = MakeConditionPictures();
    undeleter_ = std::make_unique<TUndeleter>(&Tree(), guiUi_.get(), engine_);
    undeleter_->ImageList_Status = statusPictures_;
    undeleter_->ProgressBar = &progress_;
  }
  return *undeleter_;
}

// ---- showing and the automatic first search -----------------------------------------------------

void TForm_UNDELETE::FormShow() {
  if (ONSHOW_DONE) return;
  FillDrives();
  ONSHOW_DONE = true;
  // The work begins once the view is painted: both timers fire once after 150 ms.
  TavoThreadTimer_ContextCheck = new TTavoThreadTimer(this, L"TavoThreadTimer_ContextCheck", 150);
  TavoThreadTimer1 = new TTavoThreadTimer(this, L"TavoThreadTimer1", 150);
  TavoThreadTimer_ContextCheck->OnTimer = [this](TComponent*) { TavoThreadTimer_ContextCheckTimer(); };
  TavoThreadTimer1->OnTimer = [this](TComponent*) { TavoThreadTimer1Timer(); };
  TavoThreadTimer_ContextCheck->SetEnabled(true);
  TavoThreadTimer1->SetEnabled(true);
}

void TForm_UNDELETE::FillDrives() {
  Drives = ui_->ListDrives();
  DriveComboBoxEx1->ClearItems();
  for (const TUndeleteDrive& d : Drives) DriveComboBoxEx1->AddItem(d.Text);
  if (!Drives.empty()) {
    DriveComboBoxEx1->SetItemIndex(0);
    CurrentDrive = Drives[0].Root;
  }
}

// Only while the view is the one shown in the module area (or stands alone) does a tick start
// anything: a view on its way out never opens the drive dialog. That includes the main window's
// teardown, which serves messages while its switcher thread stops.
static bool ViewIsCurrent(TForm_UNDELETE* view) {
  if (AppContext().TerminateNow || !view->Handle() || !IsWindowVisible(view->Handle())) return false;
  TForm_KV7* m = MainForm();
  if (!m) return !view->Parent();
  return m->CurrentModuleForm == view && m->Switcher && m->Switcher->MainForm == m;
}

// A timer of the first showing acts on its second tick: the first one only arms it. Ticks are
// delivered whenever messages are served, also by a short pump in the middle of a module change;
// the second tick cannot come from the same pump, so a view that is freed right after being
// shown never opens its drive dialog.
static bool SecondTick(TTavoThreadTimer* timer, bool& armed) {
  if (!armed) {
    armed = true;
    timer->SetInterval(50);
    return false;
  }
  timer->SetEnabled(false);
  return true;
}

void TForm_UNDELETE::TavoThreadTimer1Timer() {
  if (!ViewIsCurrent(this)) {
    TavoThreadTimer1->SetEnabled(false);
    return;
  }
  if (!SecondTick(TavoThreadTimer1, searchArmed_)) return;
  // Started for the recycle bin, the other timer's search is the first one.
  if (FirstArgumentUpper() == L"-CONTEXTUNDELETERECYCLE") return;
  if (busy_ || searchedOnce_) return;
  TavoButton_Search->Click();
}

void TForm_UNDELETE::TavoThreadTimer_ContextCheckTimer() {
  if (FirstArgumentUpper() != L"-CONTEXTUNDELETERECYCLE" || !ViewIsCurrent(this)) {
    TavoThreadTimer_ContextCheck->SetEnabled(false);
    return;
  }
  if (SecondTick(TavoThreadTimer_ContextCheck, contextArmed_)) ButtonTest->Click();
}

void TForm_UNDELETE::ButtonTestClick() {
  ButtonTest->SetEnabled(false);
  SPECIAL_RECYCLER_MODE = true;
  // When the automatic search has its drive dialog open already, the mode applies to it.
  if (!busy_) AdvToolBarButton_RefreshClick();
}

// ---- counters, checks and the filter ---------------------------------------------------------------

void TForm_UNDELETE::Update_Labels(int Offset_Selected, int64_t Offset_SelectedMB) {
  TVirtualDrawTree& tree = Tree();
  int64_t found = tree.RootNodeCount(), visible = 0, selected = Offset_Selected, bytes = Offset_SelectedMB;
  tree.ForEach([&](TVirtualNode* n) {
    if (n->Visible) ++visible;
    if (tree.IsChecked(n))
      if (auto* d = tree.GetNodeData<TUndeleteNodeData>(n)) ++selected, bytes += d->FileSize;
  });
  Label_Status_Total->SetCaption(str::IntToStr(found));
  Label_Status_Visible->SetCaption(str::IntToStr(visible));
  Label_Status_Selected->SetCaption(str::IntToStr(selected));
  Label_Status_SelectedMB->SetCaption(UndeleteCounterSizeText(std::max<int64_t>(0, bytes)));
  TavoButton_Undelete->SetEnabled(selected > 0 && !busy_);
}

bool TForm_UNDELETE::VirtualDrawTree_UndeleterChecking(TVirtualNode* node, TCheckState) {
  auto* d = Tree().GetNodeData<TUndeleteNodeData>(node);
  int64_t size = d ? d->FileSize : 0;
  if (node->CheckState == TCheckState::csUncheckedNormal) Update_Labels(1, size);
  else if (node->CheckState == TCheckState::csCheckedNormal) Update_Labels(-1, -size);
  else Update_Labels(0, 0);
  return true;
}

void TForm_UNDELETE::Apply_Filter() {
  TVirtualDrawTree& tree = Tree();
  if (!tree.GetFirst()) return;
  const std::wstring filter = str::Upper(AdvDirectoryEdit_Filter->Text());
  tree.BeginUpdate();
  for (TVirtualNode* n = tree.GetFirst(); n; n = tree.GetNextSibling(n)) {
    auto* d = tree.GetNodeData<TUndeleteNodeData>(n);
    bool show = filter.empty() || (d && str::Upper(d->FullPath).find(filter) != std::wstring::npos);
    if (n->Visible != show) tree.SetVisible(n, show);
  }
  tree.EndUpdate();
  VirtualDrawTree_Undeleter->Invalidate();
  Update_Labels(0, 0);
}

void TForm_UNDELETE::AdvDirectoryEdit_FilterChange() {
  if (AdvDirectoryEdit_Filter->Enabled()) Apply_Filter();
}

void TForm_UNDELETE::AdvDirectoryEdit_FilterShowDirectoryDialog() {
  std::wstring text = AdvDirectoryEdit_Filter->Text();
  std::wstring start = text.size() <= 2 || text.substr(1, 2) != L":\\" ? (showsImage_ ? L"" : CurrentDrive) : text;
  std::wstring folder = ui_->AskFilterFolder(start);
  if (!folder.empty()) AdvDirectoryEdit_Filter->SetText(str::IncludeTrailingBackslash(folder));
}

// ---- the popup menu --------------------------------------------------------------------------------------

void TForm_UNDELETE::AdvPopupMenu_UndeletePopup() {
  TVirtualDrawTree& tree = Tree();
  bool anySelected = false, anyVisible = false;
  uint32_t selected = 0;
  tree.ForEach([&](TVirtualNode* n) {
    if (n->Visible) anyVisible = true;
    if (n->Selected) anySelected = true, ++selected;
  });
  auto& items = AdvPopupMenu_Undelete->Items;
  for (size_t i = 0; i < items.size() && i < 6; ++i)
    if (kPopupTexts[i] && !kPopupTexts[i]->empty()) items[i].Caption = *kPopupTexts[i];
  items[0].Enabled = items[1].Enabled = anySelected && !busy_;
  items[2].Enabled = items[3].Enabled = anyVisible && !busy_;
  items[5].Enabled = selected == 1 && AdvDirectoryEdit_Filter->Enabled();
}

void TForm_UNDELETE::ShowPopupAt(int x, int y) {
  AdvPopupMenu_UndeletePopup();
  AdvPopupMenu_Undelete->Popup(Handle(), x, y);
}

void TForm_UNDELETE::PopUp_MarkSelectedClick() {
  CheckVisibleNodes(Tree(), true);
  VirtualDrawTree_Undeleter->Invalidate();
  Update_Labels(0, 0);
}

void TForm_UNDELETE::PopUp_UnmarkSelectedClick() {
  UncheckVisibleNodes(Tree(), true);
  VirtualDrawTree_Undeleter->Invalidate();
  Update_Labels(0, 0);
}

void TForm_UNDELETE::PopUp_MarkAllClick() {
  CheckVisibleNodes(Tree(), false);
  VirtualDrawTree_Undeleter->Invalidate();
  Update_Labels(0, 0);
}

void TForm_UNDELETE::PopUp_MarkNoneClick() {
  UncheckVisibleNodes(Tree(), false);
  VirtualDrawTree_Undeleter->Invalidate();
  Update_Labels(0, 0);
}

void TForm_UNDELETE::PopUp_SetAsFilterClick() {
  TVirtualNode* n = Tree().GetFirstSelected();
  auto* d = n ? Tree().GetNodeData<TUndeleteNodeData>(n) : nullptr;
  if (!d) return;
  size_t slash = d->FullPath.rfind(L'\\');
  AdvDirectoryEdit_Filter->SetText(slash == std::wstring::npos ? d->FullPath : d->FullPath.substr(0, slash + 1));
}

// ---- the rest ----------------------------------------------------------------------------------------------

void TForm_UNDELETE::AdvGlowButton_OptionsClick() { ui_->OpenOptions(); }

void TForm_UNDELETE::AdvGlowButton_MainmenuClick() { ui_->ShowMainmenu(); }

LRESULT TForm_UNDELETE::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // The context-menu key over the list: the menu opens at the focused row.
  if (msg == WM_CONTEXTMENU && (HWND)wp == VirtualDrawTree_Undeleter->Handle() && lp == -1) {
    RECT r{};
    GetWindowRect(VirtualDrawTree_Undeleter->Handle(), &r);
    int row = Tree().FocusedNode ? VirtualDrawTree_Undeleter->RowOfNode(Tree().FocusedNode) : -1;
    int y = row >= 0 ? VirtualDrawTree_Undeleter->RowParts(row).Text.bottom : 24;
    ShowPopupAt(r.left + 24, r.top + std::max(0, (int)y));
    return 0;
  }
  if (msg == WM_HELP) return TRUE;  // nothing to show; the request counts as handled
  return TForm::WndProc(msg, wp, lp);
}
