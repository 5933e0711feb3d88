/*
 * Turns command ids, help numbers and category kinds into plain results that the caller acts on.
 * An input with no match gives a default route, look or action, or an empty address, and not an
 * error. Opening the browser is the one step here that acts on the system.
 */
#include "frame/FrameCommands.h"

#include "platform/system/OpenWith.h"
#include "platform/ui/WinUser.h"

namespace {

constexpr const char* kFeedbackPage = "/feedback/";

std::string WithScheme(const std::string& site) {
    return site.find("://") == std::string::npos ? "https://" + site : site;
}

}  // namespace

FrameCommandRoute RouteFrameCommand(UINT id) {
    // The grid block is shifted down by 10000, so 16005 becomes grid command 6005; 16003 is taken
    // out of it first.
    if (id >= 16000 && id <= 16099)
        return id == 16003 ? FrameCommandRoute{FrameRoute::kEnterToEdit, 0}
                           : FrameCommandRoute{FrameRoute::kGridCommand, id - 10000};
    switch (id) {
        case 16100:
            return {FrameRoute::kFrameCommand, 201};
        case 16101:
            return {FrameRoute::kFrameCommand, 202};
        case 16103:
            return {FrameRoute::kFrameCommand, 103};
        case 16104:
            return {FrameRoute::kFrameCommand, 104};
        case 16105:
            return {FrameRoute::kFrameCommand, 105};
        case 16110:
        case 16111:
        case 16112:
            return {FrameRoute::kImport, id - 16110};
        case 16120:
            return {FrameRoute::kFrameCommand, 120};
        case 16150:
            return {FrameRoute::kOptions, 0};
        default:
            break;
    }
    // The argument is the offset in the block, so 16280 gives tray command 30. Offsets are passed
    // on without a check that such a command exists.
    if (id >= 16200 && id <= 16204) return {FrameRoute::kHelp, id - 16200};
    if (id >= 16250 && id <= 16299) return {FrameRoute::kTray, id - 16250};
    return {};
}

std::string HelpAddress(int help, const std::string& companySite) {
    // Tested before the scheme is added, since an empty site would otherwise yield an address with
    // no host.
    if (companySite.empty()) return {};
    const std::string site = WithScheme(companySite);
    switch (help) {
        case 0:
            return site + "/help/";
        case 1:
            return site + "/tour/";
        case 2:
            return site + kFeedbackPage;
        case 4:
            return site;
        default:
            return {};
    }
}

bool OpenInBrowser(const std::string& address) {
    // SetCursor returns the cursor it replaces, which is put back whether or not the browser
    // opened.
    const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const bool opened = platform::OpenWithDefaultApplication(address) == 0;
    SetCursor(previous);
    return opened;
}

LayoutButtonLook LayoutButtonsFor(int kind, bool mapOpen, int dateOrder) {
    LayoutButtonLook look;
    if (kind == 2) {
        look = LayoutButtonLook{{"EarthMode", "ListMode"}, {124, 125}, {mapOpen, !mapOpen}};
    } else if (kind == 3) {
        // An order other than 0 or 1 leaves both buttons unchecked.
        look = LayoutButtonLook{{"MediaDate", "IptDate"}, {126, 127}, {dateOrder == 0, dateOrder == 1}};
    }
    return look;
}

FirstTrayShow FirstTrayShowAction(int n, int location) {
    // Location 1 opens the cloud library for command 0 alone: (0, 1) opens it, (1, 1) does
    // nothing, and (3, 0) shows the local totals.
    if (n != 0 && n != 1 && n != 3) return FirstTrayShow::kNothing;
    if (n == 0 && location == 1) return FirstTrayShow::kOpenCloudLibrary;
    return location == 0 ? FirstTrayShow::kLocalTotals : FirstTrayShow::kNothing;
}
