// Reader of the service's error reply (<Error><Code>..</Code><Message>..</Message>...</Error>).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cloud/s3/S3Status.h"
#include "cloud/s3/S3XmlPathParser.h"

namespace cloud::s3 {

inline constexpr size_t kMaxErrorTextCharacters = 1024;
inline constexpr size_t kMaxErrorExtraDetails = 64;
inline constexpr size_t kMaxErrorExtraDetailCharacters = 8192;

struct S3NameValue {
    std::string name;
    std::string value;
};

// What an error reply told; texts stay empty until their element arrives.
struct S3ErrorInfo {
    std::optional<std::string> message;
    std::optional<std::string> resource;
    std::optional<std::string> furtherDetails;
    std::vector<S3NameValue> extraDetails;  // at most kMaxErrorExtraDetails
};

class S3ErrorReader {
  public:
    S3ErrorReader();

    // Never fails because of the reply's contents, only when the XML itself is malformed.
    S3Status Feed(const char* bytes, size_t count) { return parser_.Feed(bytes, count); }

    const std::optional<std::string>& code() const { return code_; }
    const S3ErrorInfo& info() const { return info_; }
    // The status the code names (ErrorUnknown for an unknown code); `fallback` when no code was read.
    S3Status CodeStatus(S3Status fallback) const;

  private:
    S3Status OnElement(std::string_view path, const char* text, size_t length);
    void AddExtraDetail(std::string_view name, std::string_view text);

    std::optional<std::string> code_;
    S3ErrorInfo info_;
    size_t extraCharacters_ = 0;
    bool extraAreaFull_ = false;
    S3XmlPathParser parser_;
};

}  // namespace cloud::s3
