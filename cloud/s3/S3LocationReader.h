// Reader of the bucket-location reply (<LocationConstraint>EU</LocationConstraint>).
#pragma once

#include <string>

#include "cloud/s3/S3XmlPathParser.h"

namespace cloud::s3 {

inline constexpr size_t kMaxLocationCollectCharacters = 256;
inline constexpr size_t kMaxLocationCharacters = 63;

class S3LocationReader {
  public:
    S3LocationReader();
    S3Status Feed(const char* bytes, size_t count) { return parser_.Feed(bytes, count); }
    // Ends the reply; a malformed or truncated one gives XmlParseFailure.
    S3Status Finish() { return parser_.Finish(); }
    // The constraint, cut to kMaxLocationCharacters.
    std::string location() const { return collected_.substr(0, kMaxLocationCharacters); }

  private:
    std::string collected_;
    S3XmlPathParser parser_;
};

}  // namespace cloud::s3
