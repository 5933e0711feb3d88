/*
 * Builds the options sheet from pages it owns and writes their settings when OK is pressed. The
 * constructor adds the general and import pages, then either the storage page or the library page,
 * so ApplyChanges has to test those two pointers. The pages refer to the sheet's own copy of the
 * context, not to the caller's object.
 */
#include "shell/sheets/OptionSheet.h"

#include "platform/base/Resources.h"
#include "platform/ui/Afx.h"
#include "shell/app/WaitCursorScope.h"

namespace {

constexpr UINT kCaptionString = 112;

}  // namespace

std::string OptionSheetCaption() {
    char text[260] = {};
    if (HINSTANCE module = AfxGetResourceHandle()) ::LoadStringA(module, kCaptionString, text, sizeof(text));
    return text[0] ? text : "Options";
}

COptionPropertySheet::COptionPropertySheet(const OptionSheetContext& context, CWnd* parent)
    : CPropertySheet(OptionSheetCaption().c_str(), parent), context_(context) {
    general_ = std::make_unique<CGeneralOptionPage>(context_);
    import_ = std::make_unique<CImportOptionPage>(context_);
    AddPage(general_.get());
    AddPage(import_.get());
    if (context_.cloudMode) {
        storage_ = std::make_unique<CS3OptionPage>(context_);
        AddPage(storage_.get());
    } else {
        library_ = std::make_unique<CLibraryOptionPage>(context_);
        AddPage(library_.get());
    }
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
}

COptionPropertySheet::~COptionPropertySheet() {
    if (m_hWnd) DestroyWindow();  // the pages' windows go before the pages
}

void COptionPropertySheet::ApplyChanges() {
    CWaitCursorScope wait;
    if (library_) library_->Apply();
    import_->Apply();
    general_->Apply();
    if (storage_) storage_->Apply();
}

void COptionPropertySheet::OnOK() {
    // The changes are applied before the base class ends the sheet, while the pages can still be
    // read.
    ApplyChanges();
    CPropertySheet::OnOK();
}
