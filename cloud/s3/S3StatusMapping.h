// Statuses from an HTTP response code and from a libcurl result.
#pragma once

#include <curl/curl.h>

#include "cloud/s3/S3Status.h"

namespace cloud::s3 {

// For a request that ended without a status of its own: 2xx and 100 give OK, no response at all
// ConnectionFailed, 404 ErrorNoSuchKey (a HEAD's reply has no body to name the code) and 403
// HttpErrorForbidden: a refusal never passes for a missing object.
S3Status RequestHttpStatus(long httpCode);

// The general mapping (the shell's update check): as above, but 403 HttpErrorForbidden, 404
// HttpErrorNotFound and 0 HttpErrorUnknown.
S3Status HttpStatusToS3Status(long httpCode);

// A failed transfer's libcurl result. A partial transfer is a broken connection, never a success.
S3Status CurlCodeToS3Status(CURLcode code);

}  // namespace cloud::s3
