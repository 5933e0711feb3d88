// Composition of one request, everything before the transfer: bucket-name check, x-amz and standard
// headers, encoded key, signature and URI. The result is what goes on the wire, in sending order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cloud/s3/S3Access.h"
#include "cloud/s3/S3Status.h"

namespace cloud::s3 {

struct S3ComposedRequest {
    S3Status status = S3Status::OK;  // the first composition failure; nothing else is set then
    std::string uri;
    // Content-Length and Transfer-Encoding (PUT), the standard lines, Authorization, then the x-amz lines.
    std::vector<std::string> headerLines;
    std::string stringToSign;  // kept for diagnosis of a signature mismatch; holds no secret
};

S3ComposedRequest ComposeRequest(const S3RequestSpec& spec, int64_t nowSeconds);

}  // namespace cloud::s3
