// The texts the cloud code gives windows for a failure. Windows show them as they are.
#pragma once

#include <string>

#include "cloud/s3/S3Status.h"

namespace cloud {

inline constexpr const char* kTextNoConnection =
    "Could not connect to server, please check your internet connection.";
inline constexpr const char* kTextServerInternal = "Cloud server encountered an internal error.";
inline constexpr const char* kTextLocalInternal = "Vistrelle encountered an internal error.";
inline constexpr const char* kTextAccessDisabled = "All access to this object has been disabled.";
inline constexpr const char* kTextMediaIncomplete = "The media on cloud is incomplete.";
inline constexpr const char* kTextMediaMissing = "The media on cloud is missing.";
inline constexpr const char* kTextCloudKeyInvalid = "Cloud Key is invalid.";
inline constexpr const char* kTextCloudAccessKeyInvalid = "Cloud Access Key is invalid.";
inline constexpr const char* kTextLibraryRefused = "Cloud server refused access to your media library.";
inline constexpr const char* kTextLibraryDamaged =
    "The media library downloaded from the cloud is damaged. Please try again.";

// NameLookupError and FailedToConnect: the machine is not online.
bool IsNoConnection(s3::S3Status status);

// A job's error text from its error status: the connection text, the disabled-access text for ErrorUnknown,
// the server text for any other failure, and nothing for OK.
std::string JobErrorText(s3::S3Status status);

// As JobErrorText, and the two "media" texts for a missing object (ErrorNoSuchKey) or a missing shared
// bucket (InvalidBucketNameTooShort): the texts of a medium's download.
std::string MediaDownloadErrorText(s3::S3Status status);

}  // namespace cloud
