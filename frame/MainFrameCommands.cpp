// The main frame's commands: the dispatcher of the menu, accelerator and tray ids, the category and left
// view buttons, the button menus, the help pages and the attach-tag popup.
#include "browse/grid/MediaGridView.h"
#include "browse/host/MediaBrowserWnd.h"
#include "browse/lists/AttachTagPopup.h"
#include "browse/lists/DateListView.h"
#include "browse/lists/LeftViewWnd.h"
#include "browse/lists/SearchBar.h"
#include "browse/lists/TagNavList.h"
#include "browse/model/LibraryOps.h"
#include "browse/model/ModelHandle.h"
#include "frame/FrameCommands.h"
#include "frame/FrameMenus.h"
#include "frame/MainFrame.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MyApp.h"
#include "shell/app/SiteSettings.h"
#include "shell/app/UIConfig.h"
#include "shell/popups/SkinMessageBox.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/GraphSplitWnd.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinLayout.h"

namespace {

constexpr int kFirstCategoryButton = 103;  // 103 tags, 104 places, 105 dates
constexpr int kTaggingButton = 106;

// Shows a message with the OK button over the owner.
void TellUser(CWnd* owner, const char* text) {
    CSkinMessageBox box;
    box.m_message = text;
    box.m_buttonSet = CSkinMessageBox::kOkCancel;
    box.DoModal(owner);
}

// Falls back to kDefaultCompanySite both when there is no UI configuration and when its site is
// empty, so OnHelpCommand always has a site to hand to HelpAddress.
std::string CompanySite(const CMyApp& app) {
    return app.UIConfig() && !app.UIConfig()->m_companySite.empty() ? app.UIConfig()->m_companySite
                                                                    : std::string(kDefaultCompanySite);
}

}  // namespace

// RouteFrameCommand turns the id into a route and an argument, and the switch only carries the
// route out. A route without work ends silently.
void CMyFrameWnd::OnFrameCommand(UINT id) {
    const FrameCommandRoute route = RouteFrameCommand(id);
    switch (route.route) {
        case FrameRoute::kGridCommand:
            // The command is dropped unless the grid has a window that is both visible and
            // enabled, so an accelerator cannot act on a hidden grid.
            if (CMediaGridView* grid = GetMediaGrid();
                grid && grid->GetSafeHwnd() && grid->IsWindowVisible() && grid->IsWindowEnabled())
                grid->OnMediaCommand(route.argument);
            break;
        case FrameRoute::kEnterToEdit: {
            HWND focus = ::GetFocus();
            char className[16] = {};
            // The Enter key is passed on as character 13 only when the focused window is of class
            // "edit", compared without case. A longer class name is cut to the 16-byte buffer and
            // still cannot match.
            if (focus && ::GetClassNameA(focus, className, sizeof(className)) > 0 &&
                ::lstrcmpiA(className, "edit") == 0)
                ::SendMessage(focus, WM_CHAR, 13, 0);
            break;
        }
        case FrameRoute::kFrameCommand:
            // SendMessage is synchronous: the translated command has been handled by the time this
            // case ends.
            SendMessage(WM_COMMAND, route.argument);
            break;
        case FrameRoute::kHelp:
            OnHelpCommand(static_cast<int>(route.argument));
            break;
        case FrameRoute::kTray:
            OnTrayCommand(static_cast<int>(route.argument));
            break;
        // options
        case FrameRoute::kOptions:
            OnOptionsCommand();
            break;
        case FrameRoute::kImport:  // the import's commands come with the import window
        case FrameRoute::kNone:
            break;
    }
}

void CMyFrameWnd::OnCategoryButton(UINT id) {
    // Button ids map to kinds counted from 1: id 104 gives 104 - 103 + 1 = 2. SwitchCategory
    // rejects results outside the tag to date range.
    SwitchCategory(static_cast<int>(id) - kFirstCategoryButton + 1);
}

bool CMyFrameWnd::LeftViewShown() const {
    // IsWindowVisible also looks at the parents, so the view counts as not shown while the frame
    // itself is hidden.
    return m_leftView && m_leftView->GetSafeHwnd() && m_leftView->IsWindowVisible();
}

void CMyFrameWnd::ToggleLeftView() {
    ShowLeftView(!LeftViewShown());
}

CDateListView* CMyFrameWnd::GetDateListView() {
    auto* left = dynamic_cast<CLeftViewWnd*>(m_leftView.get());
    return left ? left->DateList() : nullptr;
}

CSearchBar* CMyFrameWnd::GetSearchBar() {
    return dynamic_cast<CSearchBar*>(m_searchBar.get());
}

void CMyFrameWnd::SwitchCategory(int kind, std::int64_t requestedItem) {
    if (kind < kTagCategory || kind > kDateCategory) return;
    ModelHandle model(nullptr);
    const int previous = model->CurrentKind();
    // Choosing the current category again never hides the left view; it only brings a hidden one
    // back.
    if (kind == previous) {
        if (!LeftViewShown()) ToggleLeftView();
        return;
    }
    const HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // The frame takes no mouse or keyboard input while model, left view and grid are out of step.
    // Every return below must go through finish, or the frame stays disabled.
    EnableWindow(FALSE);
    CMediaBrowserWnd* browser = GetMediaBrowser();
    // Enabling comes before focusing because a window whose parent is disabled cannot take the
    // focus.
    const auto finish = [&] {
        EnableWindow(TRUE);
        SetCursor(cursor);
        FocusCurrentView();
    };
    // The grid is put away before the model changes category. If that is refused, the switch stops
    // here with the model still on the previous category.
    if (previous != kNoCategory && browser && !browser->ShowGridView(FALSE)) return finish();
    CCategoryView* view = model->SetCurrentView(kind);
    // Set before the left view is laid out, so the request is already on the category view when
    // the lists are built.
    if (view && requestedItem > 0) view->pendingItem = requestedItem;
    if (kind == kDateCategory) model->GetCategoryList(kDateCategory, true);
    auto* left = dynamic_cast<CLeftViewWnd*>(m_leftView.get());
    const bool laidOut = left && left->SetLayoutMode(previous, kind);
    // Without a browser there is no grid to show, and that counts as success.
    const bool shown = !browser || browser->ShowGridView(TRUE);
    // A tag or place asked for is selected in the navigation list (a day is the date list's, done above).
    if (laidOut && shown && kind != kDateCategory && view && view->pendingItem > 0) {
        if (CTagNavList* list = GetTagNavList())
            list->SelectTag(model->FindInCurrentCategory(view->pendingItem));
        // Cleared even when there is no navigation list, so the request is not applied again at a
        // later switch. If the layout or the grid failed, it stays pending.
        view->pendingItem = 0;
    }
    SetLayoutButtons(kind);
    // Checks the button of the new category and unchecks the other two: kind 2 matches index 1,
    // which is control 104. Controls missing from the layout are skipped.
    for (int button = 0; button < 3; ++button)
        if (auto* b = dynamic_cast<CGraphButton*>(m_layout->GetControl(kFirstCategoryButton + button)))
            b->SetCheck(button == kind - 1 ? TRUE : FALSE);
    if (CSearchBar* bar = GetSearchBar()) bar->UpdateCueText();
    UpdateStatusText(1);
    finish();
}

bool CMyFrameWnd::OpenPage(const std::string& address) {
    // An empty address fails quietly; the message is kept for a browser that could not be opened.
    if (address.empty()) return false;
    if (OpenInBrowser(address)) return true;
    TellUser(this, "Web browser has stopped working.");
    return false;
}

void CMyFrameWnd::OnHelpCommand(int n) {
    // Number 3 is the about box and needs no address; other numbers become a page address built on
    // the company site.
    if (n == 3) {
        ShowAboutBox();
        return;
    }
    OpenPage(HelpAddress(n, CompanySite(m_app)));
}

void CMyFrameWnd::OnWebSiteButton() {
    OnHelpCommand(4);
}

bool CMyFrameWnd::ShowButtonMenu(int button, int dx, SkinMenuItems items) {
    CWnd* control = m_layout->GetControl(button);
    if (!control || !control->GetSafeHwnd()) return false;
    CRect r;
    control->GetWindowRect(&r);
    const std::string folder = GetSkinFolder();
    // The menu opens under the button, in screen coordinates: with the button's left edge at 500
    // and dx -8 it starts at 492. The folder is held in a local so that its characters outlive the
    // call.
    TrackSkinMenu(m_hWnd, r.left + dx, r.bottom, std::move(items), folder.c_str());
    return true;
}

void CMyFrameWnd::OnMainMenu() {
    ShowButtonMenu(500, -8, ToSkinMenuItems(MainMenu(IsCloudLibraryShown())));
}

void CMyFrameWnd::OnHelpMenu() {
    ShowButtonMenu(501, -50, ToSkinMenuItems(HelpMenu()));
}

void CMyFrameWnd::OnImportMenu() {
    ShowButtonMenu(101, 0, ToSkinMenuItems(ImportMenu()));
}

void CMyFrameWnd::OnTagging() {
    if (GridSelectionCount() <= 0) {
        MessageBeep(MB_OK);
        return;
    }
    ModelHandle model(nullptr);
    const CTagTable::NodeList* tags = model->GetCategoryList(kTagCategory, true);
    if (!tags || tags->empty()) {
        TellUser(this, "There is no Tag in your Tag Cloud.");
        return;
    }
    CRect anchor;
    if (CWnd* button = m_layout->GetControl(kTaggingButton); button && button->GetSafeHwnd())
        button->GetWindowRect(&anchor);
    CLibraryOps* ops = CLibraryOps::Acquire();
    // Paired with the FALSE below, as Acquire is with Release; a return added in between would
    // have to undo both.
    SetPopupActive(TRUE);
    {
        // The inner block destroys the popup, which was given the operations object, before that
        // object is released.
        CAttachTagPopup popup(*model, *ops, m_listsHost, anchor);
        popup.Run(this);
    }
    SetPopupActive(FALSE);
    CLibraryOps::Release();
    if (!IsWindowEnabled()) EnableWindow(TRUE);
    UpdateWindow();
}
