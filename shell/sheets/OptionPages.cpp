/*
 * Runs four pages of the options sheet: autostart, minimum import sizes, library drive and secure
 * transfer. Each page fills its controls from the shared context when its dialog is created, and
 * Apply acts only where the choice differs from the current value. On the library page Apply calls
 * MoveLibrary, which calls back into RunBusy; there the popup's start message launches the copy
 * thread, and the thread's report closes the popup. These steps share startMove_, popup_ and
 * moveReported_.
 */
#include "shell/sheets/OptionPages.h"

#include <cstdlib>

#include "core/db/MediaDb.h"
#include "core/services/IniSettings.h"
#include "platform/base/Profile.h"
#include "shell/app/OptionConfig.h"
#include "shell/app/UIConfig.h"
#include "shell/app/WaitCursorScope.h"
#include "shell/popups/TipPopupWnd.h"
#include "shell/sheets/LibraryDrives.h"
#include "shell/sheets/RunAtStartup.h"

namespace {

bool Checked(const CWnd& page, int id) {
    return ::IsDlgButtonChecked(page.m_hWnd, id) == BST_CHECKED;
}

std::string ItemText(const CWnd& page, int id) {
    char text[64] = {};
    ::GetWindowTextA(::GetDlgItem(page.m_hWnd, id), text, sizeof(text));
    return text;
}

// The C library's decimal reading: what is not a number reads 0, negatives become 0.
int ReadSize(const std::string& text) {
    // Leading digits count and the rest is ignored: "640px" gives 640, "abc" and "-5" give 0, and
    // "2000000" gives 1000000. The limits are checked before the cast, so the value fits an int.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value < 0 ? 0 : value > 1'000'000 ? 1'000'000 : static_cast<int>(value);
}

// Ties an edit control to its ini key and, through a pointer to member, to the MediaDb value it
// shows. Loading and applying walk the same table.
struct SizeField {
    int edit;
    const char* key;
    int MediaDb::*value;
};

constexpr SizeField kSizeFields[] = {
    {2006, "MinWidth", &MediaDb::m_minPictureWidth},
    {2007, "MinHeight", &MediaDb::m_minPictureHeight},
    {2008, "MinVideoWidth", &MediaDb::m_minVideoWidth},
    {2009, "MinVideoHeight", &MediaDb::m_minVideoHeight},
};

}  // namespace

// ---- general
// -------------------------------------------------------------------------------------------------

BOOL CGeneralOptionPage::OnInitDialog() {
    // Kept for comparison, so that Apply touches the autostart entry only when the box was
    // switched.
    runAtStart_ = ReadRunAtStartup();
    ::CheckDlgButton(m_hWnd, kRunAtStartBox, runAtStart_ ? BST_CHECKED : BST_UNCHECKED);
    return CPropertyPage::OnInitDialog();
}

void CGeneralOptionPage::Apply() {
    // A property sheet creates a page's window when the page is first shown, so an unvisited page
    // has no controls to read.
    if (!m_hWnd) return;
    const bool wanted = Checked(*this, kRunAtStartBox);
    if (wanted == runAtStart_) return;
    runAtStart_ = wanted;
    SetRunAtStartup(wanted, context_.startupCommand);
}

// ---- import
// --------------------------------------------------------------------------------------------------

BOOL CImportOptionPage::OnInitDialog() {
    if (context_.library)
        for (const SizeField& field : kSizeFields)
            ::SetWindowTextA(::GetDlgItem(m_hWnd, field.edit),
                             std::to_string(context_.library->*field.value).c_str());
    return CPropertyPage::OnInitDialog();
}

void CImportOptionPage::Apply() {
    if (!m_hWnd || !context_.library) return;
    for (const SizeField& field : kSizeFields) {
        const int value = ReadSize(ItemText(*this, field.edit));
        if (value == context_.library->*field.value) continue;
        context_.library->*field.value = value;
        // The open library has the new size already; without an ini path the change stays in
        // memory only.
        if (context_.options && !context_.options->m_iniPath.empty())
            WriteIniInt(context_.options->m_iniPath.c_str(), "FileType", field.key, value);
    }
}

// ---- library
// -------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLibraryOptionPage, CPropertyPage)
ON_CONTROL(CBN_SELCHANGE, CLibraryOptionPage::kDriveCombo, OnDriveChanged)
ON_MESSAGE(WM_TIPPOPUP_START, OnPopupStart)
ON_MESSAGE(WM_LIBRARY_MOVED, OnLibraryMoved)
END_MESSAGE_MAP()

CLibraryOptionPage::CLibraryOptionPage(const OptionSheetContext& context)
    : CPropertyPage(kTemplate), context_(context) {}

CLibraryOptionPage::~CLibraryOptionPage() = default;

BOOL CLibraryOptionPage::OnInitDialog() {
    CWaitCursorScope wait;
    const int current = context_.libraryHost ? context_.libraryHost->LibraryDrive() : 0;
    HWND combo = ::GetDlgItem(m_hWnd, kDriveCombo);
    int selected = -1;
    // Each entry carries its drive letter as item data, so the choice is read back without parsing
    // the text.
    for (const LibraryDriveChoice& choice : ListLibraryDrives(context_.isUsbDrive, context_.freeSpace)) {
        const auto index =
            ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.text.c_str()));
        ::SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), choice.letter);
        if (choice.letter == current) selected = static_cast<int>(index);
    }
    if (selected < 0 && ::SendMessageA(combo, CB_GETCOUNT, 0, 0) > 0) selected = 0;
    if (selected >= 0) {
        ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        // CB_SETCURSEL sends no CBN_SELCHANGE, so OnDriveChanged does not run for this first
        // selection and the letter is fetched here.
        chosen_ = static_cast<int>(::SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    }
    return CPropertyPage::OnInitDialog();
}

void CLibraryOptionPage::OnDriveChanged() {
    HWND combo = ::GetDlgItem(m_hWnd, kDriveCombo);
    const auto index = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (index >= 0)
        chosen_ = static_cast<int>(::SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

void CLibraryOptionPage::Apply() {
    ILibraryHost* host = context_.libraryHost;
    // Zero or less means no drive was chosen. The drive in use ends here too, or the library would
    // be copied onto itself.
    if (!m_hWnd || !host || chosen_ <= 0 || chosen_ == host->LibraryDrive()) return;
    // The destructor joins, so the copy thread cannot outlive this call.
    LibraryMoveThread thread;
    std::string error;
    const LibraryMoveOutcome outcome = MoveLibrary(
        *host, chosen_, m_hWnd, [this](const std::function<void()>& start) { RunBusy(start); }, thread,
        error);
    if (outcome == LibraryMoveOutcome::CopyFailed) {
        const std::string text = "The library could not be moved and stays where it was.\n\n" + error;
        ::MessageBoxA(m_hWnd, text.c_str(), "Vistrelle", MB_OK | MB_ICONWARNING);
    } else if (outcome == LibraryMoveOutcome::ReopenFailed) {
        ::MessageBoxA(m_hWnd, kInternalErrorText, "Vistrelle", MB_OK | MB_ICONERROR);
        if (context_.endProgram) context_.endProgram();
    }
}

void CLibraryOptionPage::RunBusy(const std::function<void()>& start) {
    startMove_ = start;
    // Cleared before the popup runs, because the report can arrive inside DoModal; clearing it
    // later could lose that report.
    moveReported_ = false;
    CTipPopupWnd popup;
    int result = -1;
    if (popup.LoadImage("zemwait")) {
        // Points to a local object, so it is set only while DoModal runs and must be null before
        // the popup is destroyed.
        popup_ = &popup;
        result = popup.DoModal(this, m_hWnd, FALSE);
        popup_ = nullptr;
    }
    if (result < 0) {
        // No popup could run: start the thread here and wait for its report all the same.
        OnPopupStart(0, 0);
        MSG msg;
        while (!moveReported_ && ::GetMessageA(&msg, nullptr, 0, 0) > 0) {
            // The report is caught before dispatch. If another message loop dispatches it first,
            // OnLibraryMoved sets the flag and the loop condition ends the wait.
            if (msg.hwnd == m_hWnd && msg.message == WM_LIBRARY_MOVED) {
                moveReported_ = true;
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    startMove_ = nullptr;
}

LRESULT CLibraryOptionPage::OnPopupStart(WPARAM, LPARAM) {
    if (startMove_) {
        // A moved-from std::function has an unspecified state, so the member is cleared
        // explicitly. Clearing it before the call makes a second start message do nothing.
        auto start = std::move(startMove_);
        startMove_ = nullptr;
        start();
    }
    return 0;
}

LRESULT CLibraryOptionPage::OnLibraryMoved(WPARAM wParam, LPARAM) {
    moveReported_ = true;
    // Both codes are positive, because RunBusy takes a negative result to mean that no popup ran.
    if (popup_) popup_->EndModalLoop(wParam ? 1 : 2);
    return 0;
}

// ---- storage
// -------------------------------------------------------------------------------------------------

BOOL CS3OptionPage::OnInitDialog() {
    const bool secure = !context_.uiConfig || context_.uiConfig->m_s3Https;
    ::CheckDlgButton(m_hWnd, kSecureBox, secure ? BST_CHECKED : BST_UNCHECKED);
    return CPropertyPage::OnInitDialog();
}

void CS3OptionPage::Apply() {
    if (!m_hWnd || !context_.uiConfig) return;
    const bool secure = Checked(*this, kSecureBox);
    // The stored value is an integer, and any nonzero value counts as switched on.
    if (secure == (context_.uiConfig->m_s3Https != 0)) return;
    context_.uiConfig->m_s3Https = secure ? 1 : 0;
    if (!context_.uiConfig->IniPath().empty())
        ::WritePrivateProfileStringA("Main", "S3HTTPS", secure ? "1" : "0",
                                     context_.uiConfig->IniPath().c_str());
    // Called last, so a listener that reads the configuration finds the new value in place.
    if (context_.secureTransferChanged) context_.secureTransferChanged(secure);
}
