/*
 * Builds the x-amz header lines and reduces a request to the exact text that is signed. The lines
 * made by ComposeAmzHeaders are both sent and put into canonical form; StringToSign joins that
 * form with the verb, the standard values and the canonical resource, and Signature works on the
 * result. The service derives the same text from what it receives, so every byte counts, line ends
 * included.
 */
#include "cloud/s3/S3Signing.h"

#include <algorithm>

#include "cloud/s3/S3Encoding.h"
#include "cloud/s3/S3HttpDate.h"

namespace cloud::s3 {
namespace {

// Only A to Z change, whatever the locale. Canonicalization sorts and compares names byte by byte,
// so metadata names must be lower case before they become lines.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string_view HeaderName(std::string_view line) {
    return line.substr(0, line.find(':'));
}

std::string_view HeaderValue(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return {};
    std::string_view value = line.substr(colon + 1);
    // Takes off the one blank that composition puts after the colon; further blanks stay in the
    // value.
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    return value;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A "\r\n" followed by a blank or tab is folded away with the blanks and tabs around it.
std::string Unfold(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' && i + 2 < value.size() && value[i + 1] == '\n' && IsBlank(value[i + 2])) {
            while (!out.empty() && IsBlank(out.back()))
                out.pop_back();
            i += 2;
            while (i < value.size() && IsBlank(value[i]))
                ++i;
            // Steps back because the loop's own ++i follows; without this the first character
            // after the fold would be lost.
            --i;
            continue;
        }
        out += value[i];
    }
    return out;
}

// ComposeAmzHeaders sends no ACL line for 0, so 0 does not get here; any other number besides 1
// and 2 gives authenticated-read.
const char* CannedAclName(int acl) {
    switch (acl) {
        case 1:
            return "public-read";
        case 2:
            return "public-read-write";
        default:
            return "authenticated-read";
    }
}

}  // namespace

bool IsSafeHeaderValue(std::string_view value) {
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\0') return false;
        if (c == '\r') {
            if (i + 2 >= value.size() || value[i + 1] != '\n' || !IsBlank(value[i + 2])) return false;
            // Skips the "\n" of the fold just checked, so that the branch below meets only bare
            // ones: "a\r\n b" passes, "a\r\nb" and "a\n b" do not.
            ++i;
        } else if (c == '\n') {
            return false;
        }
    }
    return true;
}

bool IsSafeHeaderName(std::string_view name) {
    // The length is given because the set holds a NUL, at which a plain C string would end.
    return name.find_first_of(std::string_view("\r\n\0: \t", 6)) == std::string_view::npos;
}

S3Status ComposeAmzHeaders(const S3RequestSpec& spec, int64_t nowSeconds, std::vector<std::string>& lines) {
    lines.clear();
    size_t total = 0;
    auto add = [&](std::string line) {
        // Trailing blanks go before the line is counted: an empty value under the name "a" leaves
        // "x-amz-meta-a:", 13 characters, counted as 14.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        total += line.size() + 1;  // each line keeps its terminator in the shared area
        if (total > kMaxAmzHeaderCharacters) return false;
        lines.push_back(std::move(line));
        return true;
    };
    const bool isPut = spec.kind == S3RequestKind::Put;
    const S3PutOptions* put = isPut && spec.putOptions ? &*spec.putOptions : nullptr;
    if (put) {
        // The pairs are all checked before the first is added, so a bad one is reported even when
        // the lines would also be too long.
        for (const S3MetaPair& pair : put->metadata)
            if (!IsSafeHeaderName(pair.name) || !IsSafeHeaderValue(pair.value)) return S3Status::BadMetaData;
        for (const S3MetaPair& pair : put->metadata)
            if (!add("x-amz-meta-" + LowerAscii(pair.name) + ": " + pair.value))
                return S3Status::MetaDataHeadersTooLong;
        if (put->cannedAcl != 0 && !add(std::string("x-amz-acl: ") + CannedAclName(put->cannedAcl)))
            return S3Status::MetaDataHeadersTooLong;
    }
    if (!add("x-amz-date: " + FormatHttpDate(nowSeconds, "GMT"))) return S3Status::MetaDataHeadersTooLong;
    const S3BucketAccess& access = spec.access;
    for (const auto* token : {&access.securityToken1, &access.securityToken2})
        if (*token && !IsSafeHeaderValue(**token)) return S3Status::BadMetaData;
    // The line needs both tokens; with only one of them set, none is sent.
    if (access.securityToken1 && access.securityToken2 &&
        !add("x-amz-security-token: " + *access.securityToken1 + "," + *access.securityToken2))
        return S3Status::MetaDataHeadersTooLong;
    // Everything but the library database under "m/" is stored with reduced redundancy; a PUT without a key
    // creates a bucket and carries no storage class.
    if (isPut && !spec.key.empty() && !spec.key.starts_with("m/") &&
        !add("x-amz-storage-class: REDUCED_REDUNDANCY"))
        return S3Status::MetaDataHeadersTooLong;
    return S3Status::OK;
}

std::string CanonicalizeAmzHeaders(const std::vector<std::string>& lines) {
    std::vector<std::string_view> sorted(lines.begin(), lines.end());
    // Stable, so that values under one name are joined in the order sent: "x-amz-meta-a: 1" and
    // "x-amz-meta-a: 2" become "x-amz-meta-a:1,2".
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](std::string_view a, std::string_view b) { return HeaderName(a) < HeaderName(b); });
    std::string out;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const std::string_view name = HeaderName(sorted[i]);
        if (i > 0 && HeaderName(sorted[i - 1]) == name) {
            out.pop_back();  // the "\n" of the previous line with this name
            out += ',';
        } else {
            out += name;
            out += ':';
        }
        out += Unfold(HeaderValue(sorted[i]));
        out += '\n';
    }
    return out;
}

std::string CanonicalizeResource(std::string_view bucketName, std::string_view encodedKey,
                                 std::string_view subresource, S3UriStyle uriStyle) {
    // For bucket "b" with subresource "acl" and no key, a virtual-host request gives "/b/?acl" and
    // a path-style one "/b?acl". Without bucket and key the path is "/" alone.
    std::string resource;
    if (!bucketName.empty()) {
        resource += '/';
        resource += bucketName;
    }
    // The resource mirrors the request's path: a path-style request for the bucket itself has none after it.
    if (bucketName.empty() || uriStyle == S3UriStyle::VirtualHost || !encodedKey.empty()) resource += '/';
    resource += encodedKey;
    if (!subresource.empty()) {
        resource += '?';
        resource += subresource;
    }
    return resource;
}

const char* HttpVerb(S3RequestKind kind) {
    switch (kind) {
        case S3RequestKind::Head:
            return "HEAD";
        case S3RequestKind::Put:
            return "PUT";
        case S3RequestKind::Delete:
            return "DELETE";
        case S3RequestKind::Get:
            break;
    }
    return "GET";
}

std::string StringToSign(S3RequestKind kind, std::string_view md5, std::string_view contentType,
                         std::string_view canonicalAmzHeaders, std::string_view canonicalResource) {
    std::string text = HttpVerb(kind);
    text += '\n';
    text += md5;
    text += '\n';
    text += contentType;
    // The first line end closes the content type, the second stands for the empty date. An absent
    // MD5 or type keeps its empty line too, so a plain GET begins "GET\n\n\n\n".
    text += "\n\n";  // the date travels in x-amz-date
    text += canonicalAmzHeaders;
    text += canonicalResource;
    return text;
}

std::string Signature(std::string_view secretAccessKey, std::string_view stringToSign) {
    const auto digest = HmacSha1(secretAccessKey, stringToSign);
    return Base64Encode(digest.data(), digest.size());
}

}  // namespace cloud::s3
