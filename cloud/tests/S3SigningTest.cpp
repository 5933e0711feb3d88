// The request composition: string to sign, canonical headers and resource, signatures checked against an
// independent computation, and the header lines that go on the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cloud/s3/S3BucketRequests.h"
#include "cloud/s3/S3Encoding.h"
#include "cloud/s3/S3HttpDate.h"
#include "cloud/s3/S3RequestComposer.h"
#include "cloud/s3/S3Signing.h"
#include "cloud/tests/PythonSigV2.h"

namespace cloud::s3 {
namespace {

// Composes requests at a fixed time and checks the status, the string to sign and the header lines
// that ComposeRequest returns. A test usually takes a small request from Spec(), changes the
// fields it is about and composes it with kNow, so dates and signatures repeat exactly. The
// canonical forms, the key encoding and the signature function are also checked on their own. The
// signature checks start python3 and fail where it cannot run.
constexpr int64_t kNow = 1'700'000'000;  // Tue, 14 Nov 2023 22:13:20 GMT
constexpr const char* kDate = "Tue, 14 Nov 2023 22:13:20 GMT";
// One constant serves the composer, the Python check and the search for leaked secrets, so the
// three cannot drift apart.
constexpr const char* kSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

// Fields not set here keep their defaults. In particular putOptions stays empty, so a test must
// create it before it sets an option.
S3RequestSpec Spec(S3RequestKind kind, std::string bucket, std::string key) {
    S3RequestSpec spec;
    spec.kind = kind;
    spec.access.bucketName = std::move(bucket);
    spec.access.accessKeyId = "AKIDEXAMPLE";
    spec.access.secretAccessKey = kSecret;
    spec.key = std::move(key);
    return spec;
}

// Compares name and value together, so the same header with another value does not count as found.
bool HasLine(const S3ComposedRequest& request, const std::string& line) {
    return std::find(request.headerLines.begin(), request.headerLines.end(), line) !=
           request.headerLines.end();
}

// Returns the whole line with its name, or an empty string when there is none, which then fails
// the comparison in the caller.
std::string AuthorizationOf(const S3ComposedRequest& request) {
    for (const std::string& line : request.headerLines)
        if (line.starts_with("Authorization: ")) return line;
    return {};
}

TEST(S3HttpDateTest, EnglishNamesAndZeroPadding) {
    // The zone is only text put at the end; it does not shift the time.
    EXPECT_EQ(FormatHttpDate(0, "UTC"), "Thu, 01 Jan 1970 00:00:00 UTC");
    EXPECT_EQ(FormatHttpDate(kNow, "GMT"), kDate);
    // 2000 was a leap year although it ends a century, so the day after 28 February must be the
    // 29th.
    EXPECT_EQ(FormatHttpDate(951782400, "GMT"), "Tue, 29 Feb 2000 00:00:00 GMT");
}

struct StringToSignCase {
    const char* name;
    S3RequestSpec spec;
    std::string expected;
};

TEST(S3SigningTest, StringToSignTable) {
    S3RequestSpec putWithOptions = Spec(S3RequestKind::Put, "photos", "a/b c.jpg");
    putWithOptions.putOptions = S3PutOptions{};
    // The blanks around the type must be gone before signing: the expected text holds "image/jpeg"
    // alone.
    putWithOptions.putOptions->contentType = "  image/jpeg \t";
    putWithOptions.putOptions->md5 = "1B2M2Y8AsgTpgAmY7PhCfg==";
    // The names are put in lower case and sorted, so album comes before title although it was
    // given between the two titles. The two equal names become one line, "Sea,Sky", in the order
    // given.
    putWithOptions.putOptions->metadata = {{"Title", "Sea"}, {"album", "x"}, {"Title", "Sky"}};
    putWithOptions.putOptions->cannedAcl = 1;

    // This key gets no storage-class line, while the key "m" alone gets one, so the first letter
    // by itself must not decide.
    S3RequestSpec library = Spec(S3RequestKind::Put, "photos", "m/library.db");
    S3RequestSpec oneLetterM = Spec(S3RequestKind::Put, "photos", "m");
    S3RequestSpec tokens = Spec(S3RequestKind::Delete, "photos", "k");
    tokens.access.securityToken1 = "T1";
    tokens.access.securityToken2 = "T2";
    S3RequestSpec oneToken = Spec(S3RequestKind::Head, "photos", "k");
    // With only one of the two tokens set, no token line is written at all.
    oneToken.access.securityToken1 = "T1";
    S3RequestSpec noBucket = Spec(S3RequestKind::Get, "", "");
    S3RequestSpec acl = Spec(S3RequestKind::Get, "photos", "");
    acl.subresource = "acl";
    // A PUT with an empty key addresses the bucket itself and goes without a storage class.
    S3RequestSpec createBucket = Spec(S3RequestKind::Put, "photos", "");

    const std::string date = std::string("x-amz-date:") + kDate + "\n";
    // The expected text is the verb, the MD5, the content type and the date, one line each, then
    // the sorted x-amz lines and the resource. The date line is always empty because the time is
    // signed as x-amz-date; a plain GET therefore begins with "GET" and four line breaks.
    const std::vector<StringToSignCase> cases = {
        {"plain GET", Spec(S3RequestKind::Get, "photos", "k.jpg"), "GET\n\n\n\n" + date + "/photos/k.jpg"},
        {"PUT with options", putWithOptions,
         "PUT\n1B2M2Y8AsgTpgAmY7PhCfg==\nimage/jpeg\n\nx-amz-acl:public-read\n" + date +
             "x-amz-meta-album:x\nx-amz-meta-title:Sea,Sky\nx-amz-storage-class:REDUCED_REDUNDANCY\n"
             "/photos/a/b+c.jpg"},
        {"library database", library, "PUT\n\n\n\n" + date + "/photos/m/library.db"},
        {"key m alone", oneLetterM,
         "PUT\n\n\n\n" + date + "x-amz-storage-class:REDUCED_REDUNDANCY\n/photos/m"},
        {"both tokens", tokens, "DELETE\n\n\n\n" + date + "x-amz-security-token:T1,T2\n/photos/k"},
        {"one token", oneToken, "HEAD\n\n\n\n" + date + "/photos/k"},
        {"no bucket", noBucket, "GET\n\n\n\n" + date + "/"},
        {"subresource", acl, "GET\n\n\n\n" + date + "/photos/?acl"},
        {"bucket creation", createBucket, "PUT\n\n\n\n" + date + "/photos/"},
    };
    for (const StringToSignCase& c : cases) {
        SCOPED_TRACE(c.name);
        const S3ComposedRequest request = ComposeRequest(c.spec, kNow);
        ASSERT_EQ(request.status, S3Status::OK);
        EXPECT_EQ(request.stringToSign, c.expected);
        const std::string python = testing::PythonSignature(kSecret, request.stringToSign);
        // An HMAC-SHA1 value has 20 bytes, which Base64 turns into 28 characters. An empty answer
        // from the helper stops the test here with a clear message.
        ASSERT_EQ(python.size(), 28u) << "python3 must run";
        // Python signs the string the composer returned, so this checks the signature alone; the
        // text itself was compared with the table above.
        EXPECT_EQ(AuthorizationOf(request), "Authorization: AWS AKIDEXAMPLE:" + python);
    }
}

TEST(S3SigningTest, CanonicalAmzHeaderTable) {
    // A line break followed by blanks is a folded value: the break and the blanks go, which gives
    // "onetwo". A break with no blank after it is left as it is. An empty value still keeps its
    // name and colon.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, ""},
        {{"x-amz-b: 2", "x-amz-a: 1"}, "x-amz-a:1\nx-amz-b:2\n"},
        // a name that is a prefix of another sorts first; equal names keep their order and join
        {{"x-amz-meta-ab: 3", "x-amz-meta-a: 1", "x-amz-meta-a: 2"}, "x-amz-meta-a:1,2\nx-amz-meta-ab:3\n"},
        {{"x-amz-meta-x: one\r\n \t two"}, "x-amz-meta-x:onetwo\n"},
        {{"x-amz-meta-x: a\r\nb"}, "x-amz-meta-x:a\r\nb\n"},
        {{"x-amz-meta-e:"}, "x-amz-meta-e:\n"},
    };
    for (const auto& [lines, expected] : cases)
        EXPECT_EQ(CanonicalizeAmzHeaders(lines), expected);
}

TEST(S3SigningTest, CanonicalResourceTable) {
    constexpr S3UriStyle kPath = S3UriStyle::Path;
    constexpr S3UriStyle kHost = S3UriStyle::VirtualHost;
    // Virtual-host style always puts a slash after the bucket, while path style does so only when
    // a key follows. Without a bucket the resource starts at the key.
    EXPECT_EQ(CanonicalizeResource("", "", "", kPath), "/");
    EXPECT_EQ(CanonicalizeResource("b", "", "", kHost), "/b/");
    EXPECT_EQ(CanonicalizeResource("b", "", "", kPath), "/b");
    EXPECT_EQ(CanonicalizeResource("b", "", "acl", kPath), "/b?acl");
    EXPECT_EQ(CanonicalizeResource("b", "", "acl", kHost), "/b/?acl");
    // The key is expected in its encoded form and is not encoded again: "%20" stays "%20".
    EXPECT_EQ(CanonicalizeResource("b", "k%20", "location", kPath), "/b/k%20?location");
    EXPECT_EQ(CanonicalizeResource("b", "k%20", "", kHost), "/b/k%20");
    EXPECT_EQ(CanonicalizeResource("", "k", "acl", kPath), "/k?acl");
}

TEST(S3SigningTest, HmacMatchesPythonForKeysOfEveryLength) {
    // Keys longer than the 64-byte block are hashed first (RFC 2104), as every server computes them.
    for (const size_t length : {0u, 1u, 40u, 63u, 64u, 65u, 200u}) {
        SCOPED_TRACE(length);
        std::string key(length, '\0');
        for (size_t i = 0; i < length; ++i)
            key[i] = static_cast<char>(i * 37 + 11);
        // The last two bytes are not valid UTF-8 text. They reach Python unharmed because the
        // helper passes key and data as hex digits.
        const std::string data = "PUT\n\n\n\nx-amz-date:" + std::string(kDate) + "\n/b/\xff\x01";
        EXPECT_EQ(Signature(key, data), testing::PythonSignature(key, data));
    }
}

TEST(S3SigningTest, HeadersGoOutInTheirOrder) {
    S3RequestSpec spec = Spec(S3RequestKind::Put, "photos", "k");
    spec.contentLength = 12;
    spec.putOptions = S3PutOptions{};
    auto& o = *spec.putOptions;
    o.contentType = "image/png";
    o.md5 = "abc=";
    o.cacheControl = "no-cache";
    o.contentDispositionFilename = "a.png";
    o.contentEncoding = "gzip";
    // Time 0 is a real expiry date and must produce a header; it does not mean that the option is
    // unset.
    o.expires = 0;
    o.metadata = {{"Title", "Sea  "}};
    const S3ComposedRequest request = ComposeRequest(spec, kNow);
    ASSERT_EQ(request.status, S3Status::OK);
    // Comparing the whole list fixes the order as well as the content. "Transfer-Encoding:"
    // without a value is how libcurl is told to leave out a header it might add itself. The x-amz
    // lines are not sorted here as they are for signing. The Authorization line is taken from the
    // request, so only its place is checked.
    const std::vector<std::string> expected = {
        "Content-Length: 12",
        "Transfer-Encoding:",
        "Cache-Control: no-cache",
        "Content-Type: image/png",
        "Content-MD5: abc=",
        "Content-Disposition: attachment; filename=\"a.png\"",
        "Content-Encoding: gzip",
        "Expires: Thu, 01 Jan 1970 00:00:00 GMT",
        AuthorizationOf(request),
        "x-amz-meta-title: Sea",
        std::string("x-amz-date: ") + kDate,
        "x-amz-storage-class: REDUCED_REDUNDANCY",
    };
    EXPECT_EQ(request.headerLines, expected);
}

TEST(S3SigningTest, GetRangesAndPreconditions) {
    struct Case {
        uint64_t start, count;
        const char* range;
    };
    // A count of 0 means up to the end of the object, and 0 for both means no range at all. The
    // last byte is start + count - 1, so 100 and 50 give 149. The largest 64-bit count with start
    // 0 must give a last byte one lower, without wrapping round.
    for (const Case& c : {Case{0, 0, ""}, Case{5, 0, "Range: bytes=5-"}, Case{0, 1, "Range: bytes=0-0"},
                          Case{100, 50, "Range: bytes=100-149"},
                          Case{0, 18446744073709551615ull, "Range: bytes=0-18446744073709551614"}}) {
        S3RequestSpec spec = Spec(S3RequestKind::Get, "photos", "k");
        spec.startByte = c.start;
        spec.byteCount = c.count;
        const S3ComposedRequest request = ComposeRequest(spec, kNow);
        const bool hasRange = std::any_of(request.headerLines.begin(), request.headerLines.end(),
                                          [](const std::string& l) { return l.starts_with("Range:"); });
        EXPECT_EQ(hasRange, *c.range != '\0');
        if (*c.range) {
            EXPECT_TRUE(HasLine(request, c.range)) << c.range;
        }
    }
    S3RequestSpec spec = Spec(S3RequestKind::Get, "photos", "k");
    // The first two values are the modified and unmodified times; -1 leaves the second one out.
    // 86400 seconds are one day, hence 2 January 1970.
    spec.preconditions = S3GetPreconditions{86400, -1, "\"e1\"", "\"e2\""};
    const S3ComposedRequest request = ComposeRequest(spec, kNow);
    EXPECT_TRUE(HasLine(request, "If-Modified-Since: Fri, 02 Jan 1970 00:00:00 GMT"));
    EXPECT_TRUE(HasLine(request, "If-Match: \"e1\""));
    EXPECT_TRUE(HasLine(request, "If-None-Match: \"e2\""));
    EXPECT_FALSE(HasLine(request, "If-Unmodified-Since: Thu, 01 Jan 1970 00:00:00 GMT"));
}

TEST(S3SigningTest, OptionRefusals) {
    // The member pointer lets one table drive five options of the same type. The prefix length
    // counts what the header line holds besides the value; for the disposition its 44 characters
    // include the closing quote.
    struct Case {
        const char* name;
        std::optional<std::string> S3PutOptions::*field;
        S3Status bad, tooLong;
        size_t prefixLength;
    };
    const Case cases[] = {
        {"content type", &S3PutOptions::contentType, S3Status::BadContentType, S3Status::ContentTypeTooLong,
         14},
        {"md5", &S3PutOptions::md5, S3Status::BadMD5, S3Status::MD5TooLong, 13},
        {"cache control", &S3PutOptions::cacheControl, S3Status::BadCacheControl,
         S3Status::CacheControlTooLong, 15},
        {"disposition", &S3PutOptions::contentDispositionFilename, S3Status::BadContentDispositionFilename,
         S3Status::ContentDispositionFilenameTooLong, 44},
        {"encoding", &S3PutOptions::contentEncoding, S3Status::BadContentEncoding,
         S3Status::ContentEncodingTooLong, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto compose = [&](std::string value) {
            S3RequestSpec spec = Spec(S3RequestKind::Put, "photos", "k");
            spec.putOptions = S3PutOptions{};
            (*spec.putOptions).*c.field = std::move(value);
            return ComposeRequest(spec, kNow).status;
        };
        // A value of blanks alone is trimmed to nothing and refused just like an empty one.
        EXPECT_EQ(compose(" \t "), c.bad);
        EXPECT_EQ(compose(""), c.bad);
        // A complete header line may have 127 characters. For the content type that is 14 + 113;
        // with 114 the line reaches 128 and is refused, not cut.
        EXPECT_EQ(compose(std::string(127 - c.prefixLength, 'a')), S3Status::OK);
        EXPECT_EQ(compose(std::string(128 - c.prefixLength, 'a')), c.tooLong);
    }
    S3RequestSpec spec = Spec(S3RequestKind::Get, "photos", "k");
    spec.preconditions = S3GetPreconditions{};
    spec.preconditions->ifMatchETag = "  ";
    EXPECT_EQ(ComposeRequest(spec, kNow).status, S3Status::BadIfMatchETag);
    // The blank value must go first, or its refusal would hide the one expected for the next
    // field.
    spec.preconditions->ifMatchETag.reset();
    spec.preconditions->ifNotMatchETag = std::string(200, 'e');
    EXPECT_EQ(ComposeRequest(spec, kNow).status, S3Status::IfNotMatchETagTooLong);
}

TEST(S3SigningTest, AmzHeaderAreaLimit) {
    auto withMetadata = [](size_t valueLength) {
        S3RequestSpec spec = Spec(S3RequestKind::Put, "photos", "k");
        spec.putOptions = S3PutOptions{};
        spec.putOptions->metadata = {{"n", std::string(valueLength, 'v')}};
        return ComposeRequest(spec, kNow).status;
    };
    // "x-amz-meta-n: " (14) + value + 1, the date line (41 + 1) and the storage class (39 + 1)
    const size_t fits = 2768 - 15 - 42 - 40;
    EXPECT_EQ(withMetadata(fits), S3Status::OK);
    EXPECT_EQ(withMetadata(fits + 1), S3Status::MetaDataHeadersTooLong);
}

TEST(S3SigningTest, KeyLimitAndEncoding) {
    // The letter "k" is not changed by encoding, so the key has 1024 characters before and after
    // it.
    EXPECT_EQ(ComposeRequest(Spec(S3RequestKind::Get, "photos", std::string(1024, 'k')), kNow).status,
              S3Status::OK);
    EXPECT_EQ(ComposeRequest(Spec(S3RequestKind::Get, "photos", std::string(1025, 'k')), kNow).status,
              S3Status::UriTooLong);
    // A space becomes "+", so a real plus sign must become "%2B" to remain distinct. Slashes stay,
    // which keeps the path in the key readable. The last row gives its length explicitly because a
    // plain literal would end at the NUL.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"AZaz09-_.!~*'()/", "AZaz09-_.!~*'()/"},
        {"a b", "a+b"},
        {"a+b&c=d?e#%", "a%2Bb%26c%3Dd%3Fe%23%25"},
        {"\xc3\xa9\x01\x7f", "%C3%A9%01%7F"},
        {std::string("\0z", 2), "%00z"},
    };
    for (const auto& [key, encoded] : cases)
        EXPECT_EQ(PercentEncodeKey(key), encoded);
}

TEST(S3SigningTest, SecretsNeverGoOnTheWire) {
    S3RequestSpec spec = Spec(S3RequestKind::Put, "photos", "k");
    const S3ComposedRequest request = ComposeRequest(spec, kNow);
    // A refused request has no header lines, and the loop below would then pass without checking
    // anything.
    ASSERT_EQ(request.status, S3Status::OK);
    EXPECT_EQ(request.uri.find(kSecret), std::string::npos);
    EXPECT_EQ(request.stringToSign.find(kSecret), std::string::npos);
    for (const std::string& line : request.headerLines)
        EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
}

// A photo's title or tags become metadata values: a line break in them must not start a header of its own.
TEST(S3SigningTest, LineBreaksCannotAddHeaders) {
    struct Case {
        const char* name;
        S3MetaPair pair;
        std::optional<std::string> contentType;
        std::optional<std::string> token;
        S3Status status;
    };
    // Only a CRLF followed by a blank is accepted, as a folded value. A lone CR or LF is refused,
    // and so is a CRLF at the very end, which is not trimmed away. A colon in a name is refused
    // too, since it would end the name early.
    const Case cases[] = {
        {"plain", {"Title", "Sea"}, {}, {}, S3Status::OK},
        {"folded value", {"Title", "Sea\r\n and sky"}, {}, {}, S3Status::OK},
        {"value with CRLF", {"Title", "Sea\r\nx-amz-acl: public-read-write"}, {}, {}, S3Status::BadMetaData},
        {"value with LF", {"Title", "Sea\nHost: elsewhere"}, {}, {}, S3Status::BadMetaData},
        {"value with CR", {"Title", "Sea\rX"}, {}, {}, S3Status::BadMetaData},
        {"value ending in CRLF", {"Title", "Sea\r\n"}, {}, {}, S3Status::BadMetaData},
        {"value with NUL", {"Title", std::string("Sea\0X", 5)}, {}, {}, S3Status::BadMetaData},
        {"name with colon", {"a:b", "v"}, {}, {}, S3Status::BadMetaData},
        {"name with CRLF", {"a\r\nb", "v"}, {}, {}, S3Status::BadMetaData},
        {"content type with CRLF", {"Title", "Sea"}, "image/jpeg\r\nX: y", {}, S3Status::BadContentType},
        {"token with LF", {"Title", "Sea"}, {}, "T\nX: y", S3Status::BadMetaData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S3RequestSpec spec = Spec(S3RequestKind::Put, "photos", "k");
        spec.putOptions = S3PutOptions{};
        spec.putOptions->metadata = {c.pair};
        spec.putOptions->contentType = c.contentType;
        // Both tokens get the same value because a single token produces no header, and a bad one
        // might then go unnoticed.
        spec.access.securityToken1 = c.token;
        spec.access.securityToken2 = c.token;
        const S3ComposedRequest request = ComposeRequest(spec, kNow);
        EXPECT_EQ(request.status, c.status);
        if (request.status != S3Status::OK) {
            EXPECT_TRUE(request.headerLines.empty());
        }
    }
}

TEST(S3SigningTest, LongAccessKeyIdIsRefusedRatherThanCut) {
    S3RequestSpec spec = Spec(S3RequestKind::Get, "photos", "k");
    // The line is "Authorization: AWS " with 19 characters, the id, a colon and the 28 of the
    // signature. An id of 79 gives 127, the longest line accepted; 80 gives 128.
    spec.access.accessKeyId = std::string(79, 'A');
    EXPECT_EQ(ComposeRequest(spec, kNow).status, S3Status::OK);
    spec.access.accessKeyId = std::string(80, 'A');
    EXPECT_EQ(ComposeRequest(spec, kNow).status, S3Status::HeadersTooLong);
}

}  // namespace
}  // namespace cloud::s3
