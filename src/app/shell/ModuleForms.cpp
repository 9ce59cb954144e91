#include "app/shell/ModuleForms.h"

#include <algorithm>
#include <exception>

#include "app/Log.h"
#include "app/Str.h"
#include "ui/Controls.h"

namespace {

std::vector<TModuleForm>& Table() {
  static std::vector<TModuleForm> t;
  return t;
}

// Module area content for a module whose view this build does not have (or could not make).
class TEmptyModuleForm : public TForm {
 public:
  TEmptyModuleForm(TComponent* owner, const std::wstring& cls)
      : TForm(owner, cls, cls.size() > 1 && cls[0] == L'T' ? cls.substr(1) : cls, 894, 673) {
    BorderStyle = TBorderStyle::bsNone;
    Color = RGB(255, 255, 255);
    DoCreate();
  }
};

std::vector<TModuleForm> RowsBy(int TModuleForm::*position) {
  std::vector<TModuleForm> rows;
  for (const TModuleForm& f : Table())
    if (f.*position > 0) rows.push_back(f);
  std::stable_sort(rows.begin(), rows.end(),
                   [position](const TModuleForm& a, const TModuleForm& b) { return a.*position < b.*position; });
  return rows;
}

}  // namespace

void SetModuleForms(std::vector<TModuleForm> forms) { Table() = std::move(forms); }

const std::vector<TModuleForm>& ModuleForms() { return Table(); }

const TModuleForm* FindModuleForm(const std::wstring& formClass) {
  for (const TModuleForm& f : Table())
    if (f.FormClass && formClass == f.FormClass) return &f;
  return nullptr;
}

std::vector<TModuleForm> NavigationEntries() { return RowsBy(&TModuleForm::NaviPosition); }

std::vector<TModuleForm> DumpOrder() { return RowsBy(&TModuleForm::DumpPosition); }

TForm* CreateModuleForm(const std::wstring& formClass, TComponent* owner) {
  const TModuleForm* row = FindModuleForm(formClass);
  if (row && row->Create) {
    std::wstring why = L"no form";
    try {
      if (TForm* f = row->Create(owner)) return f;
    } catch (const std::exception& e) {
      why = str::Utf8ToWide(e.what());
    } catch (...) {
      why = L"unknown error";
    }
    Log(L"*** ERROR: cannot create " + formClass + L" (" + why + L"); showing an empty panel");
  }
  return new TEmptyModuleForm(owner, formClass);
}
