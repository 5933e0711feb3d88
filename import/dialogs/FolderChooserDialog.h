// The folder chooser of the Browse buttons (template 1040): the folder shown with its sub-folders; a double
// click or Enter opens one, Up goes to the parent, OK gives the selected sub-folder or the folder shown.
#pragma once

#include <string>

#include "import/dialogs/ChooserList.h"
#include "platform/ui/Afx.h"

class CFolderChooserDialog : public CDialog {
  public:
    static constexpr UINT kTemplate = 1040;
    static constexpr UINT kList = 1121;
    static constexpr UINT kUpButton = 1090;
    static constexpr UINT kFolderText = 1091;

    // Opens on `preselected` (see InitialChooserFolder); `title` replaces the caption when not empty.
    CFolderChooserDialog(CWnd* parent, std::string title, const std::string& preselected);

    BOOL OnInitDialog() override;
    void OnOK() override;

    void OpenFolder(const std::string& folder);
    CChooserList& List() { return m_list; }
    // After IDOK: the chosen folder.
    const std::string& Chosen() const { return m_chosen; }

  protected:
    afx_msg void OnUp();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

  private:
    std::string m_title;
    std::string m_initialFolder;
    std::string m_chosen;
    CChooserList m_list;
};

// Runs the chooser modally: the chosen folder, or "" when it was cancelled.
std::string ChooseFolder(CWnd* parent, const std::string& title, const std::string& preselected);
