// Bucket-name rules, URIs, and the bucket set-up requests in the configured protocol.
#include <gtest/gtest.h>

#include <string>

#include "cloud/s3/S3BucketName.h"
#include "cloud/s3/S3BucketRequests.h"
#include "cloud/s3/S3Encoding.h"
#include "cloud/s3/S3Endpoints.h"
#include "cloud/s3/S3RequestComposer.h"
#include "cloud/s3/S3UserAgent.h"

namespace cloud::s3 {
namespace {

// Checks the text the S3 client builds before anything is sent: bucket names judged per URI style,
// URIs composed from an S3BucketAccess, the bucket set-up requests passed through ComposeRequest,
// and the percent and Base64 coding beneath them. Most tests are tables whose rows run through one
// function. The requests are composed at time 0, so their text is the same on each run. The
// endpoint hosts are state shared by the whole process; the test that replaces them must put them
// back, because the other tests expect the Amazon hosts.
TEST(S3BucketNameTest, Table) {
    using enum S3Status;
    // One name is judged twice, because the two styles have different limits: in a virtual-host
    // URI the bucket becomes part of the host name, in a path URI it is only text after the host.
    struct Case {
        std::string name;
        S3Status virtualHost, path;
    };
    // The rows sit on both sides of each limit. Virtual host accepts 63 characters and refuses 64;
    // path style accepts 255 and refuses 256. An underscore and the pairs ".-" and "-." are
    // refused only for virtual host, while names that are too short, look like an IPv4 address or
    // begin with a wrong character are refused for both.
    const Case cases[] = {
        {"", InvalidBucketNameTooShort, InvalidBucketNameTooShort},
        {"ab", InvalidBucketNameTooShort, InvalidBucketNameTooShort},
        {"abc", OK, OK},
        {"192.168.10.1", InvalidBucketNameDotQuadNotation, InvalidBucketNameDotQuadNotation},
        {"123", OK, OK},
        {"1.2-3", OK, OK},
        {"my_bucket", InvalidBucketNameCharacter, OK},
        {"my.-bucket", InvalidBucketNameCharacterSequence, OK},
        {"my-.bucket", InvalidBucketNameCharacterSequence, OK},
        {"-abc", InvalidBucketNameFirstCharacter, InvalidBucketNameFirstCharacter},
        {"_abc", InvalidBucketNameFirstCharacter, InvalidBucketNameFirstCharacter},
        {"ab c", InvalidBucketNameCharacter, InvalidBucketNameCharacter},
        {"ab/c", InvalidBucketNameCharacter, InvalidBucketNameCharacter},
        {"\xc3\xa9tag", InvalidBucketNameFirstCharacter, InvalidBucketNameFirstCharacter},
        {std::string(63, 'a'), OK, OK},
        {std::string(64, 'a'), InvalidBucketNameTooLong, OK},
        {std::string(255, 'a'), InvalidBucketNameTooLong, OK},
        {std::string(256, 'a'), InvalidBucketNameTooLong, InvalidBucketNameTooLong},
    };
    for (const Case& c : cases) {
        // All rows share the two expectations below, so the trace is what tells a failing row from
        // the others.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValidateBucketName(c.name, S3UriStyle::VirtualHost), c.virtualHost);
        EXPECT_EQ(ValidateBucketName(c.name, S3UriStyle::Path), c.path);
    }
}

TEST(S3EndpointsTest, UriTable) {
    struct Case {
        const char* name;
        std::string bucket;
        int region;
        S3Protocol protocol;
        S3UriStyle style;
        const char* key;
        const char* subresource;
        std::string expected;
    };
    // Region codes 1, 2 and 3 choose a regional host; 0 and codes outside the known ones, such as
    // 255 and -1, give the general host. With an empty key, virtual host keeps the slash before
    // the subresource ("/?acl"), whereas path style puts it straight after the bucket
    // ("/b1?location").
    const Case cases[] = {
        {"virtual host", "b1", 0, S3Protocol::Https, S3UriStyle::VirtualHost, "k", "",
         "https://b1.s3.amazonaws.com/k"},
        {"path style", "b1", 0, S3Protocol::Https, S3UriStyle::Path, "k", "",
         "https://s3.amazonaws.com/b1/k"},
        {"plain http", "b1", 2, S3Protocol::Http, S3UriStyle::Path, "", "location",
         "http://s3-eu-west-1.amazonaws.com/b1?location"},
        {"region 255", "", 255, S3Protocol::Https, S3UriStyle::Path, "", "", "https://s3.amazonaws.com/"},
        {"negative region", "b1", -1, S3Protocol::Https, S3UriStyle::VirtualHost, "", "acl",
         "https://b1.s3.amazonaws.com/?acl"},
        {"us-west-1", "b1", 1, S3Protocol::Https, S3UriStyle::VirtualHost, "a", "",
         "https://b1.s3-us-west-1.amazonaws.com/a"},
        {"ap-southeast-1", "b1", 3, S3Protocol::Https, S3UriStyle::VirtualHost, "a", "",
         "https://b1.s3-ap-southeast-1.amazonaws.com/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S3BucketAccess access;
        access.bucketName = c.bucket;
        access.regionCode = c.region;
        access.protocol = c.protocol;
        access.uriStyle = c.style;
        EXPECT_EQ(ComposeUri(access, c.key, c.subresource), c.expected);
    }
}

TEST(S3EndpointsTest, UriLimit) {
    S3BucketAccess access;  // "https://s3.amazonaws.com/" is 25 characters
    // 3353 key characters and the 25 before them make 3378, the longest URI accepted. One more
    // gives an empty string and not a shortened URI, so an empty result has to be read as a
    // refusal.
    EXPECT_EQ(ComposeUri(access, std::string(3378 - 25, 'k'), "").size(), 3378u);
    EXPECT_EQ(ComposeUri(access, std::string(3379 - 25, 'k'), ""), "");
}

TEST(S3EndpointsTest, ConfiguredHostsForALocalStore) {
    // The hosts are listed by region code: entry 0 is the general host, and code 2 picks the third
    // entry, "eu.local". An entry may carry a port, which goes into the URI unchanged.
    SetEndpointHosts({"127.0.0.1:4568", "us.local", "eu.local", "ap.local"});
    S3BucketAccess access;
    access.bucketName = "b1";
    access.uriStyle = S3UriStyle::Path;
    access.protocol = S3Protocol::Http;
    EXPECT_EQ(ComposeUri(access, "k", ""), "http://127.0.0.1:4568/b1/k");
    access.regionCode = 2;
    EXPECT_EQ(ComposeUri(access, "k", ""), "http://eu.local/b1/k");
    // Without this reset, later tests in the same process would compose URIs for the local hosts.
    // The checks above are EXPECTs, so a mismatch there does not leave the test before this line
    // is reached.
    ResetEndpointHosts();
    EXPECT_EQ(EndpointHost(0), "s3.amazonaws.com");
}

// The bucket set-up requests carry the credentials and security tokens: they go in the protocol the user
// configured, secure unless secure transfer was turned off.
TEST(S3BucketRequestsTest, BucketRequestsUseTheConfiguredProtocol) {
    const S3Credentials credentials{"AKID", "secret", "T1", "T2"};
    // Running both protocols catches a request builder that ignores its argument: a fixed scheme
    // would pass one round and fail the other.
    for (const S3Protocol protocol : {S3Protocol::Https, S3Protocol::Http}) {
        const std::string scheme = protocol == S3Protocol::Https ? "https://" : "http://";
        S3BucketAccess aclAccess;
        aclAccess.bucketName = "own-bucket";
        aclAccess.protocol = protocol;
        aclAccess.uriStyle = S3UriStyle::Path;
        // The braced list keeps the three specs alive until the loop ends, so binding them by
        // reference is valid.
        for (const S3RequestSpec& spec :
             {BucketLocationRequest("own-bucket", credentials, protocol),
              CreateBucketRequest("own-bucket", credentials, 2, protocol), BucketAclRequest(aclAccess)}) {
            const S3ComposedRequest request = ComposeRequest(spec, 0);
            ASSERT_EQ(request.status, S3Status::OK);
            EXPECT_TRUE(request.uri.starts_with(scheme)) << request.uri;
        }
    }
}

TEST(S3BucketRequestsTest, ShapesOfTheBucketRequests) {
    const S3Credentials credentials{"AKID", "secret", "T1", "T2"};
    const S3ComposedRequest location =
        ComposeRequest(BucketLocationRequest("own-bucket", credentials, S3Protocol::Https), 0);
    EXPECT_EQ(location.uri, "https://s3.amazonaws.com/own-bucket?location");
    // Two tokens are joined by a comma into one signed header line. The resource has no slash
    // before "?location", which is the path-style form.
    EXPECT_TRUE(location.stringToSign.ends_with("x-amz-security-token:T1,T2\n/own-bucket?location"));

    const S3ComposedRequest create =
        ComposeRequest(CreateBucketRequest("own-bucket", credentials, 2, S3Protocol::Https), 0);
    // Region 2 is written in two ways: the host says "eu-west-1", while the location constraint in
    // the body below says "EU".
    EXPECT_EQ(create.uri, "https://s3-eu-west-1.amazonaws.com/own-bucket");
    const std::string body = CreateBucketBody(2);
    EXPECT_EQ(
        body,
        "<CreateBucketConfiguration><LocationConstraint>EU</LocationConstraint></CreateBucketConfiguration>");
    // The checks below index up to entry 3, so the test must stop here if there are fewer than
    // four lines.
    ASSERT_GE(create.headerLines.size(), 4u);
    // The length is that of the body for the same region. For region 2 it is 27 + 20 + 2 + 21 + 28
    // = 98 characters, counting the tags and "EU" in order.
    EXPECT_EQ(create.headerLines[0], "Content-Length: " + std::to_string(body.size()));
    // This digest belongs to the exact body text above, so a change to the body, even in its
    // spacing, needs a new value here and in the string to sign.
    EXPECT_EQ(create.headerLines[2], "Content-MD5: eDqbWK26sJr6zHAc7TYK7Q==");
    EXPECT_EQ(create.headerLines[3], "Expires: Thu, 01 Jan 1970 00:00:00 GMT");
    // The digest is signed with the request.
    EXPECT_NE(create.stringToSign.find("PUT\neDqbWK26sJr6zHAc7TYK7Q==\n"), std::string::npos);
    // The storage class goes with stored objects; a PUT that creates a bucket must not carry it.
    EXPECT_EQ(create.stringToSign.find("x-amz-storage-class"), std::string::npos);
    // An empty body means no location constraint. The general region 0 gives one, and so does a
    // code without a known region, such as 7.
    EXPECT_EQ(CreateBucketBody(0), "");
    EXPECT_EQ(CreateBucketBody(7), "");
    EXPECT_EQ(CreateBucketBody(1).find("us-west-1") != std::string::npos, true);
    EXPECT_EQ(CreateBucketBody(3).find("ap-southeast-1") != std::string::npos, true);
}

TEST(S3EncodingTest, NonAsciiRoundTripAndDecodeTable) {
    // Only bytes from 0x80 up are encoded. The percent sign is left alone, so text that already
    // holds "%41" passes unchanged.
    EXPECT_EQ(PercentEncodeNonAscii("Caf\xc3\xa9 %41"), "Caf%C3%A9 %41");
    // An escape is decoded only when two hex digits follow the percent sign, in either case;
    // otherwise the sign is copied as it stands. In "%%41" the first sign is followed by another
    // sign and stays, then "%41" becomes "A", which gives "%A".
    const std::pair<const char*, const char*> cases[] = {
        {"Caf%C3%a9", "Caf\xc3\xa9"},
        {"%", "%"},
        {"%4", "%4"},
        {"%4g", "%4g"},
        {"100%", "100%"},
        {"%41", "A"},
        {"a%2Fb", "a/b"},
        {"%%41", "%A"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PercentDecode(in), out) << in;
    // The string holds each of the 256 byte values once, NUL included, so the check covers the
    // whole input range of a single byte.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string encoded = PercentEncodeNonAscii(all);
    for (const char c : encoded)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(S3EncodingTest, Base64Table) {
    // Inputs of one, two and three bytes cover both paddings and none. The byte 0xff must be read
    // as unsigned: its bits split into 63 and 48, which are "/" and "w".
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string(1, '\xff'), "/w=="},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(in.data()), in.size()), out);
}

TEST(S3UserAgentTest, NamesThisProgramAndLinux) {
    const std::string agent = S3UserAgent();
    EXPECT_TRUE(agent.starts_with("Mozilla/4.0 (Compatible; Vistrelle; s3client 3.1.4; Linux")) << agent;
    EXPECT_TRUE(agent.ends_with(")"));
    EXPECT_LE(agent.size(), 255u);
}

}  // namespace
}  // namespace cloud::s3
