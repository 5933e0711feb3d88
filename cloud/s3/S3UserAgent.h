// The user agent of every storage request: this program and the system it runs on.
#pragma once

#include <string>

namespace cloud::s3 {

std::string S3UserAgent();

}  // namespace cloud::s3
