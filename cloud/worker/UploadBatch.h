// The checks an upload batch passes before anything is parsed or sent: it holds at least one medium, it
// fits the account's storage quota together with what the cloud library holds, and it has at most 100
// videos (the parse window's limit).
#pragma once

#include <cstdint>
#include <string>

#include "cloud/worker/UploadEntry.h"

namespace cloud {

class CAccountInfo;

inline constexpr size_t kMaxUploadVideos = 100;

inline constexpr const char* kTextNothingToUpload = "The selected media does not exist.";
inline constexpr const char* kTextNoCloudSpace =
    "There is not enough free space available on your Cloud to upload all selected photos.";
inline constexpr const char* kTextTooManyVideos = "Too many video files upload. The limit is 100.";

// Empty when the batch may go on, else the text that tells why not. `cloudBytes`: what the cloud library
// holds already.
std::string CheckUploadBatch(const UploadList& batch, uint64_t cloudBytes, const CAccountInfo& account);

}  // namespace cloud
