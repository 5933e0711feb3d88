// Feeds arbitrary bytes, cut into lines at each "\n", to the response-header parser as libcurl hands them
// over, then checks every limit the record promises: the shared text area, the metadata area and count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cloud/s3/S3ResponseHeaders.h"

namespace {

using namespace cloud::s3;

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckLimits(const S3ResponseHeaders& headers) {
    size_t textUsed = 0;
    for (const auto* text :
         {&headers.requestId, &headers.requestId2, &headers.contentType, &headers.server, &headers.eTag})
        if (*text) textUsed += (*text)->size() + 1;
    // A repeated header replaces its text but its earlier copy keeps its room, as in a fixed area.
    Check(textUsed <= headers.textAreaUsed && headers.textAreaUsed <= kResponseTextAreaCharacters);
    Check(headers.metadata.size() <= kMaxResponseMetaPairs);
    size_t metaUsed = 0;
    for (const S3MetaPair& pair : headers.metadata)
        metaUsed += pair.name.size() + 1 + pair.value.size() + 1;
    Check(metaUsed == headers.metaAreaUsed && metaUsed <= kResponseMetaAreaCharacters);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    S3ResponseHeaders headers;
    InitResponseHeaders(headers);
    size_t start = 0;
    for (size_t at = 0; at < size; ++at) {
        if (bytes[at] != '\n' && at + 1 < size) continue;
        ParseResponseHeader(bytes + start, at + 1 - start, headers);
        CheckLimits(headers);
        start = at + 1;
    }
    return 0;
}
