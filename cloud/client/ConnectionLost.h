// The main frame's answer to a lost connection to the storage service in the cloud library: one error box,
// then the frame shows the local library. The frame's message map routes WM_CLOUD_CONNECTION_LOST here.
#pragma once

#include <string>

#include "cloud/s3/S3Status.h"
#include "platform/ui/WinUser.h"

namespace cloud {

inline constexpr UINT WM_CLOUD_CONNECTION_LOST = WM_USER + 103;  // wParam: the storage status
inline constexpr WPARAM kCommandShowLocalLibrary = 201;

std::string ConnectionLostText(s3::S3Status status);

// Does nothing outside the cloud library or while an earlier report is still on screen; otherwise shows the
// text in an error box and sends the frame the command that shows the local library. Returns 0.
LRESULT OnCloudConnectionLost(HWND frame, bool showsCloudLibrary, WPARAM status);

}  // namespace cloud
