// Feeds arbitrary bytes to the storage replies' XML readers: the error reader in pieces of a size the first
// byte picks (as the body arrives from the network), the location reader and the ACL reader. Every size
// the readers promise is checked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cloud/s3/S3AclReader.h"
#include "cloud/s3/S3ErrorReader.h"
#include "cloud/s3/S3LocationReader.h"

namespace {

using namespace cloud::s3;

// Aborting instead of using assert keeps the checks active in builds that define NDEBUG, and
// libFuzzer reports the abort as a crash.
void Check(bool condition) {
    if (!condition) std::abort();
}

// pieceSize must not be 0, or the loop would never advance. With 8 bytes and a pieceSize of 3 the
// reader gets pieces of 3, 3 and 2; with no bytes it gets no Feed and its initial state is
// checked.
void ReadError(const char* bytes, size_t size, size_t pieceSize) {
    S3ErrorReader reader;
    for (size_t at = 0; at < size; at += pieceSize)
        reader.Feed(bytes + at, std::min(pieceSize, size - at));
    Check(!reader.code() || reader.code()->size() <= kMaxErrorTextCharacters);
    const S3ErrorInfo& info = reader.info();
    for (const auto* text : {&info.message, &info.resource, &info.furtherDetails})
        Check(!*text || (*text)->size() <= kMaxErrorTextCharacters);
    Check(info.extraDetails.size() <= kMaxErrorExtraDetails);
    size_t extra = 0;
    for (const S3NameValue& pair : info.extraDetails)
        extra += pair.name.size() + pair.value.size();
    Check(extra <= kMaxErrorExtraDetailCharacters);
    // The result is dropped, so this call can only fail the run by crashing.
    reader.CodeStatus(S3Status::OK);
}

void ReadLocation(const char* bytes, size_t size, size_t pieceSize) {
    S3LocationReader reader;
    for (size_t at = 0; at < size; at += pieceSize)
        reader.Feed(bytes + at, std::min(pieceSize, size - at));
    reader.Finish();
    Check(reader.location().size() <= kMaxLocationCharacters);
}

void ReadAcl(const char* bytes, size_t size) {
    S3Acl acl;
    // Malformed replies go through the same checks, so the limits must hold for whatever the
    // parser leaves in acl.
    ParseAclReply(std::string_view(bytes, size), acl);
    Check(acl.ownerId.size() <= 127 && acl.ownerDisplayName.size() <= 127);
    Check(acl.grants.size() <= kMaxGrants);
    for (const S3Grant& grant : acl.grants) {
        Check(grant.emailAddress.size() <= 128 && grant.userId.size() <= 128 &&
              grant.displayName.size() <= 128);
        // An enum can carry a number that none of its enumerators has, so the range is checked on
        // the integer.
        Check(static_cast<int>(grant.permission) >= 0 && static_cast<int>(grant.permission) <= 4);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // A first byte of 0 gives size, one more than the bytes left, so the body goes in as one
    // piece. The result is at least 1, as the loops need.
    const size_t pieceSize = data[0] == 0 ? size : data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    ReadError(bytes, size - 1, pieceSize);
    ReadLocation(bytes, size - 1, pieceSize);
    ReadAcl(bytes, size - 1);
    return 0;
}
