// The pages of the options sheet: general (start at log-in), import (minimum sizes), library (the drive that
// holds the library, moving it there) and storage (secure transfer). Each applies its own changes when the
// sheet ends with OK (COptionPropertySheet::ApplyChanges calls them in order).
#pragma once

#include <functional>
#include <string>

#include "platform/ui/PropertySheet.h"
#include "shell/sheets/LibraryMove.h"
#include "shell/sheets/OptionContext.h"

class CTipPopupWnd;

class CGeneralOptionPage : public CPropertyPage {
  public:
    static constexpr UINT kTemplate = 1037;
    static constexpr int kRunAtStartBox = 2071;
    explicit CGeneralOptionPage(const OptionSheetContext& context)
        : CPropertyPage(kTemplate), context_(context) {}
    BOOL OnInitDialog() override;
    void Apply();

  private:
    const OptionSheetContext& context_;
    bool runAtStart_ = false;
};

class CImportOptionPage : public CPropertyPage {
  public:
    static constexpr UINT kTemplate = 105;
    static constexpr int kMinWidthEdit = 2006;  // 2007 MinHeight, 2008 MinVideoWidth, 2009 MinVideoHeight
    explicit CImportOptionPage(const OptionSheetContext& context)
        : CPropertyPage(kTemplate), context_(context) {}
    BOOL OnInitDialog() override;
    void Apply();

  private:
    const OptionSheetContext& context_;
};

class CLibraryOptionPage : public CPropertyPage {
  public:
    static constexpr UINT kTemplate = 107;
    static constexpr int kDriveCombo = 2007;
    explicit CLibraryOptionPage(const OptionSheetContext& context);
    ~CLibraryOptionPage() override;
    BOOL OnInitDialog() override;
    // Moves the library when another drive was chosen.
    void Apply();
    int ChosenDrive() const { return chosen_; }

  protected:
    afx_msg void OnDriveChanged();
    afx_msg LRESULT OnPopupStart(WPARAM, LPARAM);
    afx_msg LRESULT OnLibraryMoved(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    // Runs the busy popup until the move thread reports; without the popup's picture, a plain wait.
    void RunBusy(const std::function<void()>& start);

    const OptionSheetContext& context_;
    int chosen_ = 0;
    std::function<void()> startMove_;
    CTipPopupWnd* popup_ = nullptr;
    bool moveReported_ = false;
};

class CS3OptionPage : public CPropertyPage {
  public:
    static constexpr UINT kTemplate = 1029;
    static constexpr int kSecureBox = 2056;
    explicit CS3OptionPage(const OptionSheetContext& context) : CPropertyPage(kTemplate), context_(context) {}
    BOOL OnInitDialog() override;
    void Apply();

  private:
    const OptionSheetContext& context_;
};

// "Vistrelle encountered an internal error.": the library could be opened on neither drive.
inline constexpr const char* kInternalErrorText = "Vistrelle encountered an internal error.";
