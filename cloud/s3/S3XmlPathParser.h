// Element-path reader of the service's XML replies: libxml2's push parser, fed chunk by chunk as the body
// arrives, reports each element's text and end with the path of open elements ("Error/Code").
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "cloud/s3/S3Status.h"

using xmlParserCtxt = struct _xmlParserCtxt;

namespace cloud::s3 {

inline constexpr size_t kMaxElementPathCharacters = 511;

class S3XmlPathParser {
  public:
    // Called with text (possibly in several pieces) and with a null text at the element's end.
    using ElementCallback = std::function<S3Status(std::string_view path, const char* text, size_t length)>;

    explicit S3XmlPathParser(ElementCallback callback);
    ~S3XmlPathParser();
    S3XmlPathParser(const S3XmlPathParser&) = delete;
    S3XmlPathParser& operator=(const S3XmlPathParser&) = delete;

    // Parses the next piece of the reply; the first failure (of libxml2 or of the callback) sticks.
    S3Status Feed(const char* bytes, size_t count);
    // Ends the document: a reply cut short fails here with XmlParseFailure.
    S3Status Finish();

    S3Status status() const { return status_; }

  private:
    static void OnStartElement(void* self, const unsigned char* name, const unsigned char** attributes);
    static void OnEndElement(void* self, const unsigned char* name);
    static void OnCharacters(void* self, const unsigned char* text, int length);
    static void OnError(void* self, const char* message, ...);

    void Fail() {
        if (status_ == S3Status::OK) status_ = S3Status::XmlParseFailure;
    }

    ElementCallback callback_;
    std::string path_;
    S3Status status_ = S3Status::OK;
    xmlParserCtxt* context_ = nullptr;  // owned; created by the first Feed
};

}  // namespace cloud::s3
