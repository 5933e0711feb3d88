// The dialog that names a new place when a map position is saved as a geotag (template 1002): its title
// shows the position, its one edit takes the name, and OK accepts only a name that is not blank and that no
// place of the library shown has yet.
#pragma once

#include <string>

#include "platform/ui/Afx.h"

class CLibraryContext;

class CGeoTagDlg : public CDialog {
  public:
    static constexpr UINT kTemplate = 1002;
    static constexpr int kNameEdit = 2006;
    static constexpr size_t kMaxName = 200;

    // The names are looked up in the place table of the library shown (the cloud one while it is shown).
    explicit CGeoTagDlg(CLibraryContext& library, CWnd* parent = nullptr);

    // The position shown in the title and the name the edit starts with (null: none; cut to kMaxName bytes).
    void SetInitial(double longitude, double latitude, int zoomLevel, const char* name);

    // "Point: " and the position, or "Point: " alone for a position outside the valid ranges.
    static std::string TitleFor(double longitude, double latitude);

    double m_longitude = 360.0;
    double m_latitude = 360.0;
    int m_zoomLevel = -1;
    // After IDOK: the name entered, trimmed at both ends.
    std::string m_name;

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnNameChange();
    DECLARE_MESSAGE_MAP()

  private:
    std::string EditText() const;
    void Tell(const char* text) const;

    CLibraryContext& m_library;
    std::string m_presetName;
};
