// The options sheet of the main menu: general, import, then the storage page in the cloud library or the
// library page in the local one. Changes take effect only with OK; there is no Apply button.
#pragma once

#include <memory>

#include "platform/ui/PropertySheet.h"
#include "shell/sheets/OptionContext.h"
#include "shell/sheets/OptionPages.h"

class COptionPropertySheet : public CPropertySheet {
  public:
    // The sheet keeps a copy of the context for its pages.
    COptionPropertySheet(const OptionSheetContext& context, CWnd* parent);
    ~COptionPropertySheet() override;

    // In this order: the library move, the import sizes, the run-at-start entry, secure transfer.
    void ApplyChanges();
    void OnOK() override;

    CGeneralOptionPage& GeneralPage() { return *general_; }
    CImportOptionPage& ImportPage() { return *import_; }
    CLibraryOptionPage* LibraryPage() { return library_.get(); }
    CS3OptionPage* StoragePage() { return storage_.get(); }

  private:
    OptionSheetContext context_;
    std::unique_ptr<CGeneralOptionPage> general_;
    std::unique_ptr<CImportOptionPage> import_;
    std::unique_ptr<CLibraryOptionPage> library_;
    std::unique_ptr<CS3OptionPage> storage_;
};

// The sheet's caption: string 112 of the language module ("Options").
std::string OptionSheetCaption();
