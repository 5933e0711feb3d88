// Property sheets: a modal window with a row of tabs, one page at a time below them and the OK, Cancel (and
// Apply) buttons. Each page is a child dialog made from a template of the language module the first time it
// is shown, so a page nobody opens costs nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/AfxControls.h"

// Sheet flags (CPropertySheet::m_psh.dwFlags).
#define PSH_NOAPPLYNOW 0x00000080
#define ID_APPLY_NOW 0x3021

class CPropertySheet;

class CPropertyPage : public CDialog {
  public:
    explicit CPropertyPage(UINT templateId) : CDialog(templateId, nullptr) {}

    // The page becomes the shown one: FALSE keeps the one shown before.
    virtual BOOL OnSetActive() { return TRUE; }
    // The page is left (another tab, OK): FALSE keeps it shown.
    virtual BOOL OnKillActive() { return TRUE; }
    // The sheet closes with OK (every page whose window was made) or Cancel.
    void OnOK() override {}
    void OnCancel() override {}
    // Keys go to the sheet, which gives Enter and Escape to OK and Cancel.
    BOOL PreTranslateMessage(MSG*) override { return FALSE; }

    // The tab's text: the template's caption.
    const std::string& Title() const { return title_; }
    CPropertySheet* GetSheet() const { return sheet_; }
    // Makes the page's window inside the sheet at `area` (sheet client coordinates); false when its template
    // is missing.
    bool CreatePage(CPropertySheet* sheet, const RECT& area);
    // The page's template size, read once; false when the template is missing.
    bool ReadTemplate();
    SIZE TemplateSize() const { return size_; }
    UINT TemplateId() const { return m_nIDTemplate; }

  private:
    CPropertySheet* sheet_ = nullptr;
    std::string title_;
    SIZE size_{0, 0};
    bool templateRead_ = false;
};

struct PROPSHEETHEADERA {
    DWORD dwFlags = 0;
    UINT nStartPage = 0;
};

class CPropertySheet : public CWnd {
  public:
    explicit CPropertySheet(LPCSTR caption = "", CWnd* parent = nullptr, UINT startPage = 0);

    // Pages stay the caller's (or the derived sheet's); they are shown in the order added.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return active_; }
    CPropertyPage* GetActivePage() const { return GetPage(active_); }
    // Shows the page (making its window the first time); FALSE when the shown page refused to be left, the
    // new one refused to be shown, or the index is out of range.
    BOOL SetActivePage(int index);
    void SetTitle(LPCSTR caption);

    // Runs the sheet modally over its owner: IDOK, IDCANCEL, or -1 when it could not be made.
    virtual INT_PTR DoModal();
    // After the window, its buttons and the start page exist.
    virtual BOOL OnInitDialog() { return TRUE; }
    // OK: the shown page is left, every made page's OnOK runs, the sheet ends with IDOK.
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* msg) override;

    PROPSHEETHEADERA m_psh;

    // The tab row's rectangle of page `index` (client coordinates).
    RECT TabRect(int index) const;

  protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnClose();
    afx_msg void HandleOK() { OnOK(); }
    afx_msg void HandleCancel() { OnCancel(); }
    afx_msg void HandleApply();

  private:
    bool CreateSheetWindow(HWND owner);
    RECT PageArea() const;
    // Ends the modal run, also when OnInitDialog ends it before the loop starts.
    void EndSheet(int result);
    void FocusFirstControl();

    std::string caption_;
    CWnd* parent_ = nullptr;
    std::vector<CPropertyPage*> pages_;
    int active_ = -1;
    SIZE pageSize_{0, 0};
    bool ended_ = false;
    CButton ok_, cancel_, apply_;
    CFont font_;

    DECLARE_MESSAGE_MAP()
};
