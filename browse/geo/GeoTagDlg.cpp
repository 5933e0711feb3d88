/*
 * Asks for the name of a map position and ends with IDOK only when the name passes the checks in
 * OnOK. SetInitial has to run before the dialog opens, since OnInitDialog reads the position and
 * the starting name from the members. While the user types, OnNameChange keeps the OK button in
 * step with whether the trimmed text is empty.
 */
#include "browse/geo/GeoTagDlg.h"

#include "browse/AutoCompleteEdit.h"
#include "core/db/LibraryContext.h"
#include "core/db/MediaRecord.h"
#include "core/db/TagTable.h"
#include "core/services/TextFormat.h"
#include "platform/base/MessageBox.h"
#include "shell/app/LibraryMode.h"

BEGIN_MESSAGE_MAP(CGeoTagDlg, CDialog)
ON_EN_CHANGE(CGeoTagDlg::kNameEdit, OnNameChange)
END_MESSAGE_MAP()

CGeoTagDlg::CGeoTagDlg(CLibraryContext& library, CWnd* parent)
    : CDialog(kTemplate, parent), m_library(library) {}

void CGeoTagDlg::SetInitial(double longitude, double latitude, int zoomLevel, const char* name) {
    // Cut here because EM_LIMITTEXT limits what the user types, not text set by the program.
    if (name) m_presetName = CutUtf8(name, kMaxName);
    m_longitude = longitude;
    m_latitude = latitude;
    m_zoomLevel = zoomLevel;
}

std::string CGeoTagDlg::TitleFor(double longitude, double latitude) {
    return "Point: " + FormatCoordinatesText(longitude, latitude);
}

BOOL CGeoTagDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(TitleFor(m_longitude, m_latitude).c_str());
    const HWND edit = ::GetDlgItem(m_hWnd, kNameEdit);
    ::SendMessageA(edit, EM_LIMITTEXT, kMaxName, 0);
    if (!m_presetName.empty())
        ::SetWindowTextA(edit, m_presetName.c_str());
    else
        ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
    return TRUE;
}

std::string CGeoTagDlg::EditText() const {
    const HWND edit = ::GetDlgItem(m_hWnd, kNameEdit);
    // One more than the reported length leaves room for the terminating null; the string is then
    // shortened to the characters actually copied.
    std::string text(static_cast<size_t>(::GetWindowTextLengthA(edit)) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
    return TrimmedText(text);
}

void CGeoTagDlg::OnNameChange() {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), EditText().empty() ? FALSE : TRUE);
}

void CGeoTagDlg::Tell(const char* text) const {
    MessageBoxA(m_hWnd, text, "Vistrelle", MB_OK);
}

void CGeoTagDlg::OnOK() {
    // m_name is filled before the checks, so it also holds a refused name; use it only after IDOK.
    // Each refusal returns without EndDialog, which leaves the dialog open for another try.
    m_name = EditText();
    if (m_name.empty()) {
        Tell("Please enter a valid GeoTag Name first.");
        return;
    }
    auto* places = dynamic_cast<CTagTable*>(m_library.GetTable("Tbl_Place", IsCloudLibraryShown()));
    if (places && places->GetIdByName(m_name.c_str()) > 0) {
        Tell("The Tag Name already exists.");
        return;
    }
    EndDialog(IDOK);
}
