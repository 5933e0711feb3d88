/*
 * Answers a lost storage connection with one modal box and then a command to the frame, with an
 * atomic flag dropping reports that arrive meanwhile.
 */
#include "cloud/client/ConnectionLost.h"

#include <atomic>

#include "cloud/client/CloudTexts.h"
#include "platform/base/MessageBox.h"

namespace cloud {
namespace {

// The box pumps messages, so a second report could arrive while the first is shown.
std::atomic<bool> reportShown{false};

}  // namespace

std::string ConnectionLostText(s3::S3Status status) {
    if (IsNoConnection(status))
        return std::string(kTextNoConnection) + "\nVistrelle will switch to Local mode.";
    return "Cloud server encountered a connection error. Vistrelle will switch to Local mode.";
}

LRESULT OnCloudConnectionLost(HWND frame, bool showsCloudLibrary, WPARAM status) {
    // Outside the cloud library the exchange is not reached, so the flag stays untouched for a
    // later report.
    if (!showsCloudLibrary || reportShown.exchange(true)) return 0;
    const std::string text = ConnectionLostText(static_cast<s3::S3Status>(status));
    MessageBoxA(frame, text.c_str(), "Vistrelle", MB_OK | MB_ICONERROR);
    // SendMessageA returns only after the frame has handled the command, so the flag still blocks
    // reports during the switch.
    SendMessageA(frame, WM_COMMAND, kCommandShowLocalLibrary, 0);
    reportShown.store(false);
    return 0;
}

}  // namespace cloud
