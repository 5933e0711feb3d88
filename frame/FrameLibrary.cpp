// The frame's library and layout buttons: the local and cloud library buttons (201, 202) and the account
// button (504), the layout buttons (600, 601) with the images and checks of each category, and the about box.
// The cloud library needs a logged-in cloud account: switching to it runs the login window first.
#include <memory>

#include "browse/grid/MediaGridView.h"
#include "browse/host/EarthPane.h"
#include "browse/host/MediaBrowserWnd.h"
#include "browse/lists/DateListView.h"
#include "browse/lists/TagNavList.h"
#include "browse/model/CategoryView.h"
#include "browse/model/ModelHandle.h"
#include "browse/model/TagModel.h"
#include "browse/web/ContactPageWnd.h"
#include "cloud/client/AccountInfo.h"
#include "cloud_ui/LoginWnd.h"
#include "cloud_ui/PasswordDialogs.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "frame/ModalLoops.h"
#include "media/image/ImgBlock.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MyApp.h"
#include "shell/app/SharedLibrary.h"
#include "shell/app/Splash.h"
#include "shell/app/UIConfig.h"
#include "shell/popups/SkinMessageBox.h"
#include "shell/skin/GraphButton.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinLayout.h"

namespace {

constexpr int kLocalButton = 201;
constexpr int kCloudButton = 202;
constexpr int kUploadButton = 120;
constexpr UINT kTagsCommand = 103, kPlacesCommand = 104, kDatesCommand = 105;
constexpr int kStatusLibraryTotals = 1;
constexpr int kLayoutButtons[2] = {600, 601};
constexpr UINT_PTR kReloadTimer = 1;
constexpr UINT kReloadRetryMs = 250;

UINT CategoryCommand(int kind) {
    return kind == kPlaceCategory ? kPlacesCommand : kind == kDateCategory ? kDatesCommand : kTagsCommand;
}

// A set holding copies of the images the layout gave the button.
std::unique_ptr<ButtonImageSet> CopyLayoutImages(const CGraphButton& button) {
    auto set = std::make_unique<ButtonImageSet>();
    for (size_t i = 0; i < button.images.size() && i < set->images.size(); ++i)
        if (CDIB* image = button.images[i].get()) set->images[i] = CloneBlock(image);
    return set;
}

}  // namespace

void CMyFrameWnd::OnLibraryButton(UINT id) {
    SwitchLibrary(static_cast<int>(id));
}

void CMyFrameWnd::OnAccountButton() {
    const cloud::CAccountInfo* account = cloud::CAccountInfo::Current();
    if (!account || !account->IsLoggedIn()) {
        // Without a logged-in account the button asks for the cloud library.
        SwitchLibrary(kCloudButton);
        return;
    }
    SharedLibrary library;
    cloud::ui::CAccountDlg dialog(this, &library.Library());
    SetPopupActive(TRUE);
    dialog.DoModal();
    SetPopupActive(FALSE);
    FocusCurrentView();
}

void CMyFrameWnd::SwitchLibrary(int button) {
    auto* pressed = dynamic_cast<CGraphButton*>(m_layout->GetControl(button));
    if (pressed && pressed->IsChecked()) return;
    const bool toCloud = button == kCloudButton;
    if (toCloud) {
        // The login runs over the frame, dimmed unless the single-media view shows a medium.
        SharedLibrary library;
        SetPopupActive(TRUE);
        const int loggedIn = cloud::ui::EnsureLogin(
            this, &library.Library(), [this] { return IsWebDbDirty() != FALSE; }, SingleBrowserMediaId() <= 0,
            InviteSiteContactPages());
        SetPopupActive(FALSE);
        FocusCurrentView();
        if (!loggedIn) return;
        // The cloud library's thumbnails come through the web thumbnail cache; without it the switch ends.
        ModelHandle model(nullptr);
        if (!model->OpenWebThumbCache()) return;
    } else {
        // A pending cloud library upload goes up before the local library is shown.
        SyncWebDb();
    }
    const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ModelHandle model(nullptr);
    CUIConfig* config = m_app.UIConfig();
    // The category of the library being left is remembered for when it is shown again.
    const int leftKind = model->CurrentKind();
    if (config && leftKind != kNoCategory) (toCloud ? config->m_tagMode0 : config->m_tagMode1) = leftKind;
    if (CMediaBrowserWnd* browser = GetMediaBrowser()) browser->SwitchLibraryView();
    // The date list lets go of the lists about to be freed; it shows the new library's once dates show.
    if (CDateListView* dates = GetDateListView()) dates->Reset();
    model->FreeLists();
    SetCloudLibraryShown(toCloud);
    // The reminder of a pending cloud library upload shows only over the cloud library.
    ShowWebDbReminder(toCloud ? TRUE : FALSE);
    const int shownKind = config ? (toCloud ? config->m_tagMode1 : config->m_tagMode0) : kTagCategory;
    SendMessage(WM_COMMAND, CategoryCommand(shownKind));
    UpdateLibraryTotals();
    UpdateStatusText(kStatusLibraryTotals);
    // The size slider and the upload button serve the local library only.
    EnableSizeSlider(toCloud ? FALSE : TRUE);
    if (CWnd* upload = m_layout->GetControl(kUploadButton)) upload->EnableWindow(toCloud ? FALSE : TRUE);
    if (auto* other =
            dynamic_cast<CGraphButton*>(m_layout->GetControl(toCloud ? kLocalButton : kCloudButton)))
        other->SetCheck(FALSE);
    if (pressed) pressed->SetCheck(TRUE);
    SetCursor(previous);
}

void CMyFrameWnd::ReloadShownLibrary() {
    // Never under a modal loop: the window running it may stand on the views about to go (the editor's save
    // popup, the rotate window). The reload waits until the loops have ended, and is dropped when the other
    // library shows by then (its lists are read anew anyway).
    if (!m_reloadPending) m_reloadCloud = IsCloudLibraryShown();
    if (ModalLoopRunning() || !IsWindowEnabled()) {
        m_reloadPending = true;
        SetTimer(kReloadTimer, kReloadRetryMs, nullptr);
        return;
    }
    KillTimer(kReloadTimer);
    m_reloadPending = false;
    if (m_reloadCloud != IsCloudLibraryShown()) return;
    // As a switch of libraries does, without the switch: the views let go of the lists, which are read anew
    // when the category shown is shown again.
    const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ModelHandle model(nullptr);
    const int kind = model->CurrentKind();
    if (CMediaBrowserWnd* browser = GetMediaBrowser()) browser->DropLibraryViews();
    if (CDateListView* dates = GetDateListView()) dates->Reset();
    model->FreeLists();
    SendMessage(WM_COMMAND, CategoryCommand(kind));
    UpdateLibraryTotals();
    UpdateStatusText(kStatusLibraryTotals);
    SetCursor(previous);
}

void CMyFrameWnd::OnTimer(UINT_PTR id) {
    if (id != kReloadTimer) return CFrameWnd::OnTimer(id);
    if (m_reloadPending) ReloadShownLibrary();
}

void CMyFrameWnd::SetLayoutButtons(int kind) {
    ModelHandle model(nullptr);
    const CCategoryView* view = model->CurrentView();
    const LayoutButtonLook look =
        LayoutButtonsFor(kind, view && view->placesLayout == 1, view ? view->dateOrder : 0);
    const std::string folder = GetSkinFolder();
    for (int i = 0; i < 2; ++i) {
        auto* button = dynamic_cast<CGraphButton*>(m_layout->GetControl(kLayoutButtons[i]));
        if (!button) continue;
        if (!m_layoutImages[i]) m_layoutImages[i] = CopyLayoutImages(*button);
        if (!look.sets[i]) {
            button->SetImageSet(m_layoutImages[i].get());
            continue;
        }
        std::unique_ptr<ButtonImageSet>& set = m_categoryImages[look.sets[i]];
        if (!set) {
            set = std::make_unique<ButtonImageSet>();
            LoadButtonImageSet(set.get(), folder.c_str(), look.sets[i]);
        }
        button->SetImageSet(set.get());
        if (look.tooltips[i] > 0) button->SetTooltip(look.tooltips[i]);
    }
    UpdateLayoutButtons();
}

void CMyFrameWnd::UpdateLayoutButtons() {
    ModelHandle model(nullptr);
    const CCategoryView* view = model->CurrentView();
    if (!view || (view->kind != kPlaceCategory && view->kind != kDateCategory)) return;
    const LayoutButtonLook look = LayoutButtonsFor(view->kind, view->placesLayout == 1, view->dateOrder);
    for (int i = 0; i < 2; ++i)
        if (auto* button = dynamic_cast<CGraphButton*>(m_layout->GetControl(kLayoutButtons[i])))
            button->SetCheck(look.checked[i] ? TRUE : FALSE);
}

void CMyFrameWnd::OnLayoutCommand(UINT id) {
    ModelHandle model(nullptr);
    CCategoryView* view = model->CurrentView();
    if (!view || !GetMediaGrid()) return;
    if (view->kind == kDateCategory) {
        CDateListView* dates = GetDateListView();
        const HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        if (dates && dates->SetDateOrder(id == 600 ? 0 : 1)) GetMediaGrid()->SyncWithCurrentView(true);
        SetCursor(cursor);
    } else if (view->kind == kPlaceCategory && id == 600 && view->placesLayout != 1) {
        if (!OpenPlacesMap(*view)) return;
    } else if (view->kind == kPlaceCategory && id == 601 && view->placesLayout == 1) {
        // Back from the map to the list of places: the map view is left while the flag still says so.
        if (CMediaBrowserWnd* browser = GetMediaBrowser()) browser->ShowGridView(FALSE);
        view->placesLayout = 0;
        if (CMediaBrowserWnd* browser = GetMediaBrowser()) browser->ShowGridView(TRUE);
        if (CTagNavList* list = GetTagNavList()) list->ClearSelection(true);
    }
    UpdateLayoutButtons();
}

bool CMyFrameWnd::OpenPlacesMap(CCategoryView& view) {
    CMediaBrowserWnd* browser = GetMediaBrowser();
    if (!browser) return false;
    if (CEarthPane* earth = GetEarthPane(); earth && !earth->EnsureGeoView()) return false;
    if (view.singleViewLayout) {
        browser->ShowGridPanel(FALSE);
        SetThumbSizeSlider(view.thumbSize);
    }
    view.placesLayout = 1;
    if (!browser->ShowGridView(TRUE)) {
        view.placesLayout = 0;
        browser->ShowGridView(TRUE);
        return false;
    }
    if (CTagNavList* list = GetTagNavList()) list->ClearSelection(true);
    return true;
}

void CMyFrameWnd::ShowAboutBox() {
    CSplashDlg about(CSplashDlg::kAboutMode, m_app);
    about.SetText(kAboutHostName);
    SetPopupActive(TRUE);
    about.RunAbout(this);
    SetPopupActive(FALSE);
    FocusCurrentView();
}
