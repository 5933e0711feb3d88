// The options sheet of the main menu and the properties sheet of the grid's command 6009.
#include "frame/FrameSheets.h"

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "cloud/client/SecureTransfer.h"
#include "cloud_ui/CloudObjectHead.h"
#include "core/db/MediaDb.h"
#include "core/db/MediaTable.h"
#include "frame/MainFrame.h"
#include "platform/base/Paths.h"
#include "platform/base/Profile.h"
#include "platform/devices/RemovableVolumes.h"
#include "playback/VideoItem.h"
#include "shell/app/LibraryMode.h"
#include "shell/app/MyApp.h"
#include "shell/app/SharedLibrary.h"
#include "shell/sheets/OptionSheet.h"
#include "shell/sheets/PropertySheetPages.h"

namespace {

// Presents a CVideoItem as the stream texts of the properties sheet. Open has to succeed before
// Text is asked, which OpenVideoInfo ensures by handing out opened items only.
class VideoItemInfo : public IVideoInfo {
  public:
    explicit VideoItemInfo(const std::string& path) : item_(path.c_str()) {}
    bool Open() { return item_.OpenSource(false); }
    std::string Text(int index) override { return item_.GetInfoText(index); }

  private:
    CVideoItem item_;
};

// Runs a sheet modally over the frame. The program may be told to end meanwhile (a signal closes the
// frame): then the frame is gone when the sheet returns and nothing of it may be touched.
template <typename Sheet>
void RunOverFrame(CMyFrameWnd& frame, Sheet& sheet) {
    // The handle is copied before the sheet runs, because reading it from a destroyed frame
    // afterwards would itself touch freed memory.
    const HWND window = frame.m_hWnd;
    frame.SetPopupActive(TRUE);
    sheet.DoModal();
    if (!::IsWindow(window)) return;
    frame.SetPopupActive(FALSE);
    frame.FocusCurrentView();
}

// The program path is quoted so that a folder name with spaces stays one argument before /tray.
std::string StartupCommand() {
    char program[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, program, sizeof(program));
    return std::string("\"") + program + "\" /tray";
}

}  // namespace

int AppLibraryHost::LibraryDrive() const {
    return app_.OptionConfig().m_driveLetter;
}

bool AppLibraryHost::CloseLibrary() {
    SharedLibrary library;
    // Close reports success as a non-zero number.
    return library.Library().Close() != 0;
}

bool AppLibraryHost::SaveLibraryDrive(int driveLetter, std::string& error) {
    return WriteLibraryDriveSetting(app_.OptionConfig().m_iniPath, driveLetter, error);
}

bool AppLibraryHost::OpenLibraryOn(int driveLetter) {
    // The letter must be in the option settings before the library is reopened. This sets it in
    // memory; SaveLibraryDrive is the call that writes the ini file.
    app_.OptionConfig().m_driveLetter = driveLetter;
    return app_.ReopenLibrary() != 0;
}

AVNames DecoderNames() {
    AVNames names;
    names.codec = [](int codecId) -> std::pair<std::string, std::string> {
        const AVCodec* decoder = avcodec_find_decoder(static_cast<AVCodecID>(codecId));
        // An id without a decoder gives two empty texts. Null names are replaced below because a
        // std::string must not be built from a null pointer.
        if (!decoder) return {};
        return {decoder->name ? decoder->name : "", decoder->long_name ? decoder->long_name : ""};
    };
    names.channelLayout = [](std::int64_t layout, int channels) -> std::string {
        AVChannelLayout described{};
        // The stored mask counts only if it describes as many channels as the stream has. Mask 3
        // (left and right) with 6 channels falls back to the default six-channel layout, and mask
        // 0 is refused by the library and ends there too.
        if (av_channel_layout_from_mask(&described, static_cast<std::uint64_t>(layout)) < 0 ||
            described.nb_channels != channels)
            av_channel_layout_default(&described, channels);
        char text[64] = {};
        const int length = av_channel_layout_describe(&described, text, sizeof text);
        av_channel_layout_uninit(&described);
        // The length is negative on failure, which gives an empty text; a description longer than
        // the buffer is cut but still terminated.
        return length > 0 ? text : "";
    };
    return names;
}

std::unique_ptr<IVideoInfo> OpenVideoInfo(const std::string& path) {
    auto video = std::make_unique<VideoItemInfo>(path);
    // A file that does not open gives null instead of an object with no texts.
    if (!video->Open()) return nullptr;
    return video;
}

// ---- options ----
void CMyFrameWnd::OnOptionsCommand() {
    // The sheet's context points to these locals. They outlive it because RunOverFrame returns
    // only after the modal sheet has ended.
    SharedLibrary library;
    AppLibraryHost host(m_app);
    OptionSheetContext context;
    context.cloudMode = IsCloudLibraryShown();
    context.library = &library.Library();
    context.options = &m_app.OptionConfig();
    context.uiConfig = m_app.UIConfig();
    context.libraryHost = &host;
    context.isUsbDrive = [](const std::string& root) { return platform::devices::IsUsbVolume(root); };
    // New transfers (the grid's thumbnail downloads among them) take the protocol when they start.
    context.secureTransferChanged = [](bool secure) { cloud::SetSecureTransfer(secure); };
    // The exit is requested first, since ClosesToTray answers false only once that is noted. The
    // close is posted, not sent, so this callback returns to the sheet before the frame handles
    // it.
    context.endProgram = [this] {
        RequestExit();
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    context.startupCommand = StartupCommand();
    COptionPropertySheet sheet(context, this);
    // This stays the last statement: the frame may be destroyed by the time it returns, and no
    // member may be used after it.
    RunOverFrame(*this, sheet);
}

// ---- properties ----
void CMyFrameWnd::ShowMediaProperties(std::int64_t mediaId) {
    SharedLibrary library;
    const bool cloud = IsCloudLibraryShown();
    auto* media = dynamic_cast<CMediaTable*>(library.Library().GetTable("Tbl_Media", cloud ? TRUE : FALSE));
    CMediaRecord medium;
    // A table of another type or a medium that cannot be loaded ends the command without a sheet.
    if (!media || !media->LoadMediaItemById(mediaId, &medium)) return;
    PropertySheetContext context;
    context.cloudMode = cloud;
    context.library = &library.Library();
    context.openVideo = OpenVideoInfo;
    // Only a cloud medium gets access to details from the cloud, with codec and channel texts
    // looked up by DecoderNames.
    if (cloud) context.cloud = cloud::ui::MakeCloudDetailsAccess(DecoderNames());
    CMyPropertySheet sheet(medium, context, this);
    RunOverFrame(*this, sheet);
}
