// The operations against a fake HTTP server on 127.0.0.1: status mapping, round trips, broken transfers
// and the bucket requests.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cloud/s3/S3Endpoints.h"
#include "cloud/s3/S3Layer.h"
#include "cloud/s3/S3Operations.h"
#include "cloud/tests/FakeHttpServer.h"

namespace cloud::s3 {
namespace {

using testing::FakeHttpServer;
using testing::FakeReply;
using testing::FakeRequest;

// Gathers what one request reports. The status starts as a failure and completions at 0, so a
// request that never calls onComplete cannot pass for a success.
struct Outcome {
    int completions = 0;
    S3Status status = S3Status::InternalError;
    // Stays empty when the layer passes a null error. The details are copied, so they can be read
    // after the request has ended.
    std::optional<S3ErrorInfo> error;
    int headerCalls = 0;
    S3ResponseHeaders headers;
    std::string body;
};

// Callbacks that record everything the request layer reports.
S3Callbacks Recording(Outcome& outcome) {
    // The lambdas hold a reference to the outcome, so it must outlive the request that uses them.
    S3Callbacks callbacks;
    // Returning OK lets the body follow. A test that wants to stop at this point replaces this
    // callback.
    callbacks.onHeaders = [&outcome](const S3ResponseHeaders& headers) {
        ++outcome.headerCalls;
        outcome.headers = headers;
        return S3Status::OK;
    };
    callbacks.onComplete = [&outcome](S3Status status, const S3ErrorInfo* error) {
        ++outcome.completions;
        outcome.status = status;
        if (error) outcome.error = *error;
    };
    // The body may arrive in several pieces, so each one is appended.
    callbacks.receiveData = [&outcome](size_t count, const char* bytes) {
        outcome.body.append(bytes, count);
        return S3Status::OK;
    };
    return callbacks;
}

// A data supply that hands out `body` in pieces of at most `piece` bytes.
std::function<int64_t(size_t, char*)> Supplying(const std::string& body, size_t& sent, size_t piece) {
    // body and sent are captured by reference and must outlive the put; piece is copied.
    return [&body, &sent, piece](size_t size, char* buffer) -> int64_t {
        // The smallest of buffer room, piece limit and remaining bytes. For 300000 bytes in pieces
        // of 7000, given enough buffer room, that is 42 full pieces and one of 6000; after that
        // the remainder is 0, and so is the result.
        const size_t count = std::min({size, piece, body.size() - sent});
        std::memcpy(buffer, body.data() + sent, count);
        sent += count;
        return static_cast<int64_t>(count);
    };
}

// The message and resource are fixed, so tests can check that they reach S3ErrorInfo. The code is
// inserted unescaped and must therefore be plain text.
std::string ErrorReply(const std::string& code) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code +
           "</Code><Message>told by the fake</Message><Resource>/photos/a.jpg</Resource></Error>";
}

class S3TransferThreads : public ::testing::Test {
  protected:
    // libcurl's global state is set up once for the suite and torn down after its last test,
    // enclosing the S3Startup and S3Cleanup pair that runs around each test.
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    static void TearDownTestSuite() { curl_global_cleanup(); }
    void SetUp() override {
        ASSERT_EQ(S3Startup(), S3Status::OK);
        const std::string host = server_.HostAndPort();
        // The same address in all four slots sends each region's requests to the fake server.
        SetEndpointHosts({host, host, host, host});
        access_.bucketName = "photos";
        access_.protocol = S3Protocol::Http;
        // Path style puts the bucket into the target, as in "/photos/a.jpg", so no host name
        // containing the bucket has to be resolved.
        access_.uriStyle = S3UriStyle::Path;
        access_.accessKeyId = "AKIDEXAMPLE";
        access_.secretAccessKey = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
    }
    // The endpoints are global to the process, so they are put back for tests that run later.
    void TearDown() override {
        ResetEndpointHosts();
        S3Cleanup();
    }

    // Runs one GET to its end. The completion count is checked on return, so each test using this
    // also proves that onComplete ran exactly once, on success as on failure. With start and count
    // both 0 the whole object is requested.
    Outcome Get(const std::string& key, uint64_t start = 0, uint64_t count = 0) {
        Outcome outcome;
        S3GetObject(access_, Recording(outcome), key, nullptr, start, count);
        EXPECT_EQ(outcome.completions, 1);
        return outcome;
    }

    FakeHttpServer server_;
    S3BucketAccess access_;
};

TEST_F(S3TransferThreads, ReplyStatusTable) {
    struct Case {
        const char* what;
        FakeReply reply;
        S3Status expected;
    };
    // Without an error document the HTTP code decides; with one, its code wins, so a 500 carrying
    // SlowDown becomes ErrorSlowDown. The code is matched without regard to case, and an
    // unrecognised one gives ErrorUnknown rather than the status of its HTTP code. A body of 10
    // announced bytes that stops after 4 is a broken connection, while a mere pause is not.
    std::vector<Case> cases = {
        {"200 with body", FakeReply::Status(200, "abc"), S3Status::OK},
        {"404 without body", FakeReply::Status(404), S3Status::ErrorNoSuchKey},
        {"403 without body", FakeReply::Status(403), S3Status::HttpErrorForbidden},
        {"503", FakeReply::Status(503), S3Status::ErrorSlowDown},
        {"500", FakeReply::Status(500), S3Status::ErrorInternalError},
        {"301 without location", FakeReply::Status(301), S3Status::ErrorPermanentRedirect},
        {"307 without location", FakeReply::Status(307), S3Status::HttpErrorMovedTemporarily},
        {"400", FakeReply::Status(400), S3Status::HttpErrorBadRequest},
        {"409", FakeReply::Status(409), S3Status::HttpErrorConflict},
        {"416", FakeReply::Status(416), S3Status::ErrorInvalidRange},
        {"418", FakeReply::Status(418), S3Status::HttpErrorUnknown},
        {"AccessDenied reply", FakeReply::Status(403, ErrorReply("AccessDenied")),
         S3Status::ErrorAccessDenied},
        {"unknown code", FakeReply::Status(400, ErrorReply("NoSuchThing")), S3Status::ErrorUnknown},
        {"lower-case code", FakeReply::Status(404, ErrorReply("nosuchkey")), S3Status::ErrorNoSuchKey},
        {"error code beats HTTP code", FakeReply::Status(500, ErrorReply("SlowDown")),
         S3Status::ErrorSlowDown},
        {"body shorter than announced", FakeReply::Status(200, "0123456789").SendOnly(4),
         S3Status::ConnectionFailed},
        {"connection dropped", FakeReply::Dropped(), S3Status::ConnectionFailed},
        {"slow but whole", FakeReply::Status(200, "slowly").PauseAfter(3, std::chrono::milliseconds(300)),
         S3Status::OK},
    };
    for (Case& c : cases) {
        // One reply is queued for one request. If a row made a second request or none, the replies
        // would shift against the rows after it.
        server_.Queue(c.reply);
        const Outcome outcome = Get("a.jpg");
        EXPECT_EQ(outcome.status, c.expected) << c.what << ": " << S3StatusName(outcome.status);
    }
}

TEST_F(S3TransferThreads, ErrorReplySplitInsideATagIsReadWhole) {
    const std::string reply = ErrorReply("SlowDown");
    // Four bytes past the start of the tag, so the first part ends in "<Mes" and the second begins
    // with "sage>".
    const size_t insideTag = reply.find("<Message>") + 4;
    // The pause makes the two parts arrive separately, so the parser has to carry its state across
    // the break.
    server_.Queue(FakeReply::Status(503, reply).PauseAfter(insideTag, std::chrono::milliseconds(100)));
    const Outcome outcome = Get("a.jpg");
    EXPECT_EQ(outcome.status, S3Status::ErrorSlowDown);
    // Stops here if there are no details, since the next lines dereference them.
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message, "told by the fake");
    EXPECT_EQ(outcome.error->resource, "/photos/a.jpg");
    EXPECT_EQ(outcome.headerCalls, 0);  // no headers callback for a failed reply
    // The error document goes to the parser and must not reach the caller as object data.
    EXPECT_TRUE(outcome.body.empty());
}

TEST_F(S3TransferThreads, AFailedConnectionIsRetryable) {
    // The temporary server is destroyed when the lambda returns, leaving an address that existed a
    // moment ago but has no listener. server_ keeps running on its own port and is not involved.
    const std::string closedPort = [] {
        FakeHttpServer gone;
        return gone.HostAndPort();
    }();
    SetEndpointHosts({closedPort, closedPort, closedPort, closedPort});
    const Outcome outcome = Get("a.jpg");
    EXPECT_EQ(outcome.status, S3Status::FailedToConnect);
    EXPECT_TRUE(S3IsRetryable(outcome.status));
}

TEST_F(S3TransferThreads, CallerRetriesWhileRetryable) {
    server_.Queue(FakeReply::Status(503, ErrorReply("SlowDown")));
    server_.Queue(FakeReply::Status(500));
    server_.Queue(FakeReply::Status(200, "third time"));
    Outcome outcome;
    int attempts = 0;
    // The request layer makes a single attempt, and repeating is up to the caller. The limit of 4
    // keeps the loop finite should the status stay retryable.
    do {
        outcome = Get("a.jpg");
        ++attempts;
    } while (S3IsRetryable(outcome.status) && attempts < 4);
    EXPECT_EQ(outcome.status, S3Status::OK);
    EXPECT_EQ(outcome.body, "third time");
    EXPECT_EQ(attempts, 3);
    // Three calls and three requests: the layer did not retry on its own.
    EXPECT_EQ(server_.Requests().size(), 3u);
}

TEST_F(S3TransferThreads, GetReportsHeadersAndBody) {
    // 100000 bytes exceed the 16 KB that libcurl hands over at once by default, so the body has to
    // be put together from several calls.
    server_.Queue(FakeReply::Status(200, std::string(100000, 'x'))
                      .Header("ETag: \"abc\"")
                      .Header("Content-Type: image/jpeg")
                      .Header("x-amz-meta-taken: 2026-01-02")
                      .Header("X-Amz-Meta-Place: Lyon")
                      .Header("Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT"));
    const Outcome outcome = Get("dir/a b.jpg");
    EXPECT_EQ(outcome.status, S3Status::OK);
    EXPECT_EQ(outcome.body, std::string(100000, 'x'));
    EXPECT_EQ(outcome.headerCalls, 1);
    // The quotes belong to the ETag value and are kept.
    EXPECT_EQ(outcome.headers.eTag, "\"abc\"");
    EXPECT_EQ(outcome.headers.contentType, "image/jpeg");
    EXPECT_EQ(outcome.headers.contentLength, 100000u);
    // The date above as seconds since 1970 in UTC.
    EXPECT_EQ(outcome.headers.lastModified, 784111777);
    ASSERT_EQ(outcome.headers.metadata.size(), 2u);
    // The x-amz-meta- prefix is recognised in either case and removed; the rest of the name keeps
    // the spelling it arrived with, hence "taken" but "Place".
    EXPECT_EQ(outcome.headers.metadata[0].name, "taken");
    EXPECT_EQ(outcome.headers.metadata[1].name, "Place");
    const std::vector<FakeRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The space in the key travels as a plus sign, while the slash stays a path separator.
    EXPECT_EQ(requests[0].target, "/photos/dir/a+b.jpg");
    // The key id is sent readable, followed by the signature. The secret only goes into computing
    // that signature, which the loop below confirms for each header line.
    EXPECT_TRUE(requests[0].Header("Authorization").starts_with("AWS AKIDEXAMPLE:"));
    // An empty text means the header was not sent, as expected for start 0 and count 0.
    EXPECT_EQ(requests[0].Header("Range"), "");
    for (const std::string& line : requests[0].headers)
        EXPECT_EQ(line.find(access_.secretAccessKey), std::string::npos) << line;
}

TEST_F(S3TransferThreads, GetOfARangeAsksForIt) {
    server_.Queue(FakeReply::Status(206, "2345"));
    const Outcome outcome = Get("a.jpg", 2, 4);
    EXPECT_EQ(outcome.status, S3Status::OK);
    EXPECT_EQ(outcome.body, "2345");
    // Both ends of an HTTP range are inclusive, so start 2 and count 4 end at 2 + 4 - 1 = 5.
    EXPECT_EQ(server_.Requests().at(0).Header("Range"), "bytes=2-5");
}

TEST_F(S3TransferThreads, HeadersCallbackFailureStopsTheBody) {
    server_.Queue(FakeReply::Status(200, "never delivered"));
    Outcome outcome;
    S3Callbacks callbacks = Recording(outcome);
    // Replaces the recording callback, so headerCalls is not counted here. The status it returns
    // must become the final status of the request.
    callbacks.onHeaders = [](const S3ResponseHeaders&) { return S3Status::AbortedByCallback; };
    S3GetObject(access_, callbacks, "a.jpg", nullptr, 0, 0);
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.status, S3Status::AbortedByCallback);
    // The server sent a body, but none of it may be delivered once the headers were refused.
    EXPECT_TRUE(outcome.body.empty());
}

TEST_F(S3TransferThreads, HeadReportsTheObjectWithoutBody) {
    // The reply is given a body only so that its length is announced; a HEAD reply carries headers
    // alone. Waiting for those 1234 bytes would end as a broken transfer.
    server_.Queue(FakeReply::Status(200, std::string(1234, 'b')).Header("x-amz-meta-w: 640"));
    Outcome outcome;
    S3HeadObject(access_, Recording(outcome), "a.jpg");
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.status, S3Status::OK);
    EXPECT_EQ(outcome.headerCalls, 1);
    EXPECT_EQ(outcome.headers.contentLength, 1234u);
    ASSERT_EQ(outcome.headers.metadata.size(), 1u);
    EXPECT_EQ(outcome.headers.metadata[0].value, "640");
    EXPECT_EQ(server_.Requests().at(0).method, "HEAD");
}

TEST_F(S3TransferThreads, HeadOfAMissingKeyIsNoSuchKey) {
    server_.Queue(FakeReply::Status(404));
    Outcome outcome;
    S3HeadObject(access_, Recording(outcome), "gone.jpg");
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.status, S3Status::ErrorNoSuchKey);
    // As with GET, a failed reply does not reach the headers callback.
    EXPECT_EQ(outcome.headerCalls, 0);
}

TEST_F(S3TransferThreads, DeleteSendsTheVerb) {
    // A 204 has no body and here no length either, and the request must still end as a success.
    server_.Queue(FakeReply::Status(204).WithoutLength());
    Outcome outcome;
    S3DeleteObject(access_, Recording(outcome), "a.jpg");
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.status, S3Status::OK);
    EXPECT_EQ(server_.Requests().at(0).method, "DELETE");
    EXPECT_EQ(server_.Requests().at(0).target, "/photos/a.jpg");
}

TEST_F(S3TransferThreads, PutSendsTheBodyAndMetadataAndReportsTheETag) {
    const std::string body(300000, 'p');
    size_t sent = 0;
    server_.Queue(FakeReply::Status(200).Header("ETag: \"put\""));
    Outcome outcome;
    S3Callbacks callbacks = Recording(outcome);
    // Pieces of 7000 do not divide the body evenly, so the last one is short and the supply has to
    // be called many times.
    callbacks.supplyData = Supplying(body, sent, 7000);
    S3PutOptions options;
    options.contentType = "image/jpeg";
    options.metadata = {{"Taken", "2026"}};
    // The size is given up front, so the length can be announced instead of sending the body in
    // chunks; the missing Transfer-Encoding below confirms it.
    S3PutObject(access_, callbacks, "a.jpg", body.size(), &options);
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.status, S3Status::OK) << S3StatusName(outcome.status);
    // A put reports its reply through the same headers callback, which is how the caller learns
    // the new ETag.
    EXPECT_EQ(outcome.headerCalls, 1);
    EXPECT_EQ(outcome.headers.eTag, "\"put\"");
    const FakeRequest request = server_.Requests().at(0);
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.Header("x-amz-meta-taken"), "2026");
    EXPECT_EQ(request.Header("Content-Type"), "image/jpeg");
    EXPECT_EQ(request.Header("Transfer-Encoding"), "");
}

TEST_F(S3TransferThreads, PutSupplyEndsOrAbortsTheBody) {
    struct Case {
        // What the supply callback returns on each call, without ever writing to the buffer.
        int64_t supplied;
        S3Status expected;
    };
    // -2 ends the body as the caller's choice; -1 aborts; 0 leaves the body short of its length.
    for (const Case c : {Case{kS3BodyComplete, S3Status::OK}, Case{-1, S3Status::AbortedByCallback},
                         Case{0, S3Status::ConnectionFailed}}) {
        // The server is ready to answer 200 in each round, so a status other than OK stems from
        // what the supply returned.
        server_.Queue(FakeReply::Status(200));
        Outcome outcome;
        S3Callbacks callbacks = Recording(outcome);
        callbacks.supplyData = [&c](size_t, char*) { return c.supplied; };
        // Five bytes are announced and none delivered. Only kS3BodyComplete turns that into an
        // accepted end of the body.
        S3PutObject(access_, callbacks, "a.jpg", 5, nullptr);
        EXPECT_EQ(outcome.completions, 1);
        EXPECT_EQ(outcome.status, c.expected) << c.supplied << ": " << S3StatusName(outcome.status);
    }
}

TEST_F(S3TransferThreads, CompositionFailureCompletesOnceAndSendsNothing) {
    // A leading hyphen is rejected while the request is being composed, before a connection
    // exists. The error still arrives through onComplete, which Get counts.
    access_.bucketName = "-bad";
    const Outcome outcome = Get("a.jpg");
    EXPECT_EQ(outcome.status, S3Status::InvalidBucketNameFirstCharacter);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(S3TransferThreads, BucketLocationReadsTheWholeReply) {
    // The two empty braces are the security tokens, which these requests do not use.
    const S3Credentials credentials{access_.accessKeyId, access_.secretAccessKey, {}, {}};
    struct Case {
        std::string reply;
        S3Status expected;
    };
    const std::vector<Case> cases = {
        {"<?xml version=\"1.0\"?>\n<LocationConstraint>EU</LocationConstraint>", S3Status::OK},
        {"<LocationConstraint>E", S3Status::XmlParseFailure},  // whole as announced, but no document
    };
    for (const Case& c : cases) {
        server_.Queue(FakeReply::Status(200, c.reply));
        Outcome outcome;
        S3GetBucketLocation("photos", Recording(outcome), credentials, S3Protocol::Http);
        EXPECT_EQ(outcome.completions, 1);
        EXPECT_EQ(outcome.status, c.expected) << c.reply;
    }
    // The location query takes a bare bucket name instead of an access structure, yet still puts
    // the bucket into the path.
    EXPECT_EQ(server_.Requests().at(0).target, "/photos?location");
}

TEST_F(S3TransferThreads, CreateBucketSendsTheConstraintAndItsDigest) {
    const std::string host = "localhost:" + server_.HostAndPort().substr(server_.HostAndPort().find(':') + 1);
    SetEndpointHosts({host, host, host, host});
    struct Case {
        int regionCode;
        std::string body;
        std::string contentMd5;  // by `openssl md5 -binary | base64`
    };
    // Region code 2 has to be spelled out in a constraint document; code 0 sends an empty body.
    // The digest covers exactly the bytes sent, so a change of even one character in the document
    // needs a new value here.
    const std::vector<Case> cases = {
        {2,
         "<CreateBucketConfiguration><LocationConstraint>EU</LocationConstraint></CreateBucketConfiguration>",
         "eDqbWK26sJr6zHAc7TYK7Q=="},
        {0, "", "1B2M2Y8AsgTpgAmY7PhCfg=="},  // the standard region: no body, still its digest
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        server_.Queue(FakeReply::Status(200));
        Outcome outcome;
        S3CreateBucket("photos", {access_.accessKeyId, access_.secretAccessKey, {}, {}}, c.regionCode,
                       S3Protocol::Http, Recording(outcome));
        EXPECT_EQ(outcome.completions, 1);
        EXPECT_EQ(outcome.status, S3Status::OK) << S3StatusName(outcome.status);
        // Each row adds one request to the log, so the row number is also the index of its
        // request.
        const FakeRequest request = server_.Requests().at(i);
        EXPECT_EQ(request.method, "PUT");
        EXPECT_EQ(request.Header("Host"), host);
        EXPECT_EQ(request.target, "/photos");
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.Header("Content-MD5"), c.contentMd5) << c.regionCode;
        EXPECT_EQ(request.Header("Expires"), "Thu, 01 Jan 1970 00:00:00 GMT");
        // No access rule is asked for, so the header must be absent.
        EXPECT_EQ(request.Header("x-amz-acl"), "");
    }
}

TEST_F(S3TransferThreads, BucketAclIsParsedAndLimited) {
    // The owner appears twice, once as the bucket's owner and once as a grantee, so the parser has
    // to keep the two ID elements apart by where they stand.
    const std::string reply =
        "<AccessControlPolicy><Owner><ID>owner-id</ID><DisplayName>Owner</DisplayName></Owner>"
        "<AccessControlList><Grant><Grantee xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:type=\"CanonicalUser\"><ID>owner-id</ID><DisplayName>Owner</DisplayName></Grantee>"
        "<Permission>FULL_CONTROL</Permission></Grant></AccessControlList></AccessControlPolicy>";
    server_.Queue(FakeReply::Status(200, reply));
    S3Acl acl;
    Outcome outcome;
    // acl is an output argument; it is read only after the status has shown success.
    S3GetBucketAcl(access_, Recording(outcome), acl);
    EXPECT_EQ(outcome.status, S3Status::OK);
    EXPECT_EQ(acl.ownerId, "owner-id");
    // Must hold before the first grant is indexed.
    ASSERT_EQ(acl.grants.size(), 1u);
    EXPECT_EQ(acl.grants[0].permission, S3Permission::FullControl);
    EXPECT_EQ(server_.Requests().at(0).target, "/photos?acl");

    // Well-formed XML that exceeds the limit by the 7 characters of its two tags, so its size is
    // the only reason to refuse it.
    server_.Queue(FakeReply::Status(200, "<a>" + std::string(kMaxAclReplyCharacters, ' ') + "</a>"));
    Outcome tooLong;
    S3GetBucketAcl(access_, Recording(tooLong), acl);
    // Giving up on a reply that is too long must still complete the request exactly once.
    EXPECT_EQ(tooLong.completions, 1);
    EXPECT_EQ(tooLong.status, S3Status::XmlDocumentTooLarge);
}

}  // namespace
}  // namespace cloud::s3
