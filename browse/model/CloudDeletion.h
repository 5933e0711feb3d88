// Deleting media of the cloud library: after the question, the delete window removes each medium's objects
// from cloud storage, and the media whose objects are all gone leave the library; the changed library
// database then goes up under the library update window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CWnd;
class MediaDb;
namespace cloud::ui {
struct CloudTransfers;
}  // namespace cloud::ui

// (text, caption) -> yes.
using CloudDeleteQuestion = std::function<bool(const std::string&, const std::string&)>;

// The ids of the media whose objects were deleted (empty when none had objects or the user said no);
// nothing when the delete window could not run. The window takes the host of `transfers`.
std::optional<std::vector<std::int64_t>> DeleteCloudObjects(MediaDb& library,
                                                            const std::vector<std::int64_t>& ids, CWnd* owner,
                                                            const CloudDeleteQuestion& ask,
                                                            const cloud::ui::CloudTransfers& transfers);

// The cloud library database put under the library update window over the owner; any end but success leaves
// the library marked as changed (the host and the account's key prefix of `transfers`).
void UploadCloudLibrary(MediaDb& library, CWnd* owner, const cloud::ui::CloudTransfers& transfers);
