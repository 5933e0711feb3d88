// The bucket-name rules: stricter in virtual-host style, where the name is part of a DNS host name.
#pragma once

#include <string_view>

#include "cloud/s3/S3Access.h"
#include "cloud/s3/S3Status.h"

namespace cloud::s3 {

S3Status ValidateBucketName(std::string_view name, S3UriStyle style);

}  // namespace cloud::s3
