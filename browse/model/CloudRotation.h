// Turning a photo of the cloud library: its file is checked when the viewer holds it, then the rotate window
// downloads, turns and uploads it again over the main frame. An upload that failed after the turn leaves the
// cloud library marked as changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CWnd;
namespace cloud::ui {
struct CloudTransfers;
}  // namespace cloud::ui

struct CloudRotationRequest {
    std::int64_t mediaId = 0;
    bool counterClockwise = false;
    // The photo's cached file when the viewer shows it (checked before any transfer), else empty.
    std::string cachedPath;
    // The window the rotate window runs over (the main frame).
    CWnd* owner = nullptr;
    // Shows a refusal ("This is an Animated GIF Image, could not be rotated." ...).
    std::function<void(const std::string&)> tell;
};

// Result of the rotate window: 1 turned and uploaded; anything else failed, was refused or cancelled. The
// window takes the host and the re-upload worker maker of `transfers`, and the account's key mode.
int RotateCloudPhoto(const CloudRotationRequest& request, const cloud::ui::CloudTransfers& transfers);
