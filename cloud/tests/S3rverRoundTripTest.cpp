// The request layer against a real S3 server (s3rver on 127.0.0.1): every request is signed with version 2
// and the server checks each signature with its own key pair, so a wrong string to sign fails here.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "cloud/s3/S3Endpoints.h"
#include "cloud/s3/S3Layer.h"
#include "cloud/s3/S3Operations.h"
#include "cloud/tests/FaultProxy.h"
#include "cloud/tests/S3rverProcess.h"
#include "tests/support/Require.h"

namespace cloud::s3 {
namespace {

// Sends signed requests through the S3 layer to a local server and checks what comes back. The
// fixture starts a server for each test, points the endpoint hosts at it and creates the bucket
// "photos"; the tests then use Put, Get and Head or call the operations directly. Recording
// supplies callbacks that write headers, body, status and error text into an Outcome, which is
// read as soon as the call returns. The endpoint hosts are set outside the fixture object, so
// TearDown has to reset them.
struct Outcome {
    // Starts as a failure, so a request whose completion callback never ran cannot pass for a
    // success.
    S3Status status = S3Status::InternalError;
    S3ResponseHeaders headers;
    std::string body;
    std::string errorMessage;
};

// The callbacks hold a reference to the outcome, which must outlive the request. No supplyData is
// set here; Put adds its own for the upload.
S3Callbacks Recording(Outcome& outcome) {
    S3Callbacks callbacks;
    callbacks.onHeaders = [&outcome](const S3ResponseHeaders& headers) {
        outcome.headers = headers;
        return S3Status::OK;
    };
    // The error may be null, and then the message stays as it was. Otherwise the details follow
    // the message: "Denied" with a detail A of 1 reads "Denied | A=1".
    callbacks.onComplete = [&outcome](S3Status status, const S3ErrorInfo* error) {
        outcome.status = status;
        if (error) {
            outcome.errorMessage = error->message.value_or("");
            for (const auto& detail : error->extraDetails)
                outcome.errorMessage += " | " + detail.name + "=" + detail.value;
        }
    };
    // The body can arrive in several pieces and may contain zero bytes, so it is appended by
    // count. An Outcome used for a second request would keep the first body in front.
    callbacks.receiveData = [&outcome](size_t count, const char* bytes) {
        outcome.body.append(bytes, count);
        return S3Status::OK;
    };
    return callbacks;
}

// GoogleTest builds a new fixture for each test, and with it a new server over its own data
// folder. Buckets and objects of one test are therefore never seen by another, and no test depends
// on the order of the run.
class S3rverRoundTrip : public ::testing::Test {
  protected:
    // libcurl's global set-up runs once, before the first test and before any curl handle exists;
    // it is undone after the last test.
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    static void TearDownTestSuite() { curl_global_cleanup(); }
    void SetUp() override {
        if (!server_.Started()) VISTRELLE_FAIL_MISSING(server_.Error());
        ASSERT_EQ(S3Startup(), S3Status::OK);
        // The server picks its own port, so the host is not known until it has started. All four
        // entries get the same host, so whichever of them a request uses, it goes to the local
        // server.
        const std::string host = server_.EndpointHost();
        SetEndpointHosts({host, host, host, host});
        // The key pair is stored twice: credentials_ is for the calls that take a bucket name,
        // access_ for those that take a bucket access. A test that spoils the secret in access_
        // leaves credentials_ intact.
        credentials_.accessKeyId = testing::S3rverProcess::kAccessKeyId;
        credentials_.secretAccessKey = testing::S3rverProcess::kSecretAccessKey;
        access_.bucketName = "photos";
        access_.protocol = S3Protocol::Http;
        access_.uriStyle = S3UriStyle::Path;
        access_.accessKeyId = credentials_.accessKeyId;
        access_.secretAccessKey = credentials_.secretAccessKey;
        // Objects need an existing bucket, so a failure here ends the set-up and the test body
        // does not run.
        Outcome created;
        S3CreateBucket("photos", credentials_, 0, S3Protocol::Http, Recording(created));
        ASSERT_EQ(created.status, S3Status::OK)
            << S3StatusName(created.status) << " " << created.errorMessage;
    }
    void TearDown() override {
        ResetEndpointHosts();
        S3Cleanup();
    }

    Outcome Put(const std::string& key, const std::string& body, const S3PutOptions* options = nullptr) {
        Outcome outcome;
        S3Callbacks callbacks = Recording(outcome);
        size_t sent = 0;
        // The position in `sent` carries over between calls. With a buffer of 16,384 bytes, a body
        // of 300,000 goes out as 18 full buffers and one of 5,088, and a further call returns 0.
        // The references to body and sent stay valid because the upload is over before Put
        // returns.
        callbacks.supplyData = [&body, &sent](size_t size, char* buffer) -> int64_t {
            const size_t count = std::min(size, body.size() - sent);
            std::memcpy(buffer, body.data() + sent, count);
            sent += count;
            return static_cast<int64_t>(count);
        };
        // The size is announced before the data is supplied, so supplyData must deliver exactly
        // body.size() bytes in total.
        S3PutObject(access_, callbacks, key, body.size(), options);
        return outcome;
    }
    // A count of 0 means up to the end of the object, so the defaults read all of it.
    Outcome Get(const std::string& key, uint64_t start = 0, uint64_t count = 0) {
        Outcome outcome;
        S3GetObject(access_, Recording(outcome), key, nullptr, start, count);
        return outcome;
    }
    Outcome Head(const std::string& key) {
        Outcome outcome;
        S3HeadObject(access_, Recording(outcome), key);
        return outcome;
    }

    // A header of the object as the server serves it to an anonymous reader.
    std::string ServedHeader(const std::string& key, const std::string& name) {
        // Uses curl directly and without a signature, so the header is seen as the server sends it
        // and not as the request layer reads it.
        std::string all;
        CURL* curl = curl_easy_init();
        const std::string url = "http://" + server_.EndpointHost() + "/photos/" + key;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &all);
        // The plus sign turns the lambda into a plain function pointer, which a variadic function
        // such as curl_easy_setopt needs. The callback must return the full size, since libcurl
        // ends the transfer on any other number.
        curl_easy_setopt(
            curl, CURLOPT_HEADERFUNCTION, +[](char* line, size_t size, size_t count, void* data) {
                static_cast<std::string*>(data)->append(line, size * count);
                return size * count;
            });
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (result != CURLE_OK) return "transfer failed";
        // The leading line break ties the name to the start of a line, so it cannot match inside
        // another header; the status line makes sure that the first header has one before it too.
        // Upper and lower case must match as written.
        const size_t at = all.find("\r\n" + name + ": ");
        if (at == std::string::npos) return "no " + name;
        // The 4 covers the line break before the name and the ": " after it. For "Expires", with 7
        // letters, the value starts 11 characters after the match.
        const size_t from = at + 4 + name.size();
        return all.substr(from, all.find("\r\n", from) - from);
    }

    testing::S3rverProcess server_;
    S3Credentials credentials_;
    S3BucketAccess access_;
};

TEST_F(S3rverRoundTrip, PutGetHeadDeleteWithMetadataAndRanges) {
    // The term i / 251 keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte
    // 256 is 1,793, stored as 1. A range read from a wrong offset would therefore not match by
    // chance.
    std::string body(300000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7 + i / 251);
    S3PutOptions options;
    // The values hold a space and a percent sequence, and both must come back unchanged, neither
    // encoded nor decoded on the way.
    options.metadata = {{"0", "IMG 0001.JPG"}, {"Cam", "Lumen%20X"}, {"1", "24"}};
    {
        const Outcome put = Put("dir/a_b.jpg", body, &options);
        ASSERT_EQ(put.status, S3Status::OK) << put.errorMessage;
    }

    const Outcome whole = Get("dir/a_b.jpg");
    ASSERT_EQ(whole.status, S3Status::OK);
    EXPECT_EQ(whole.body, body);

    // Start and count give bytes 1,000 to 5,095. The second read starts 10 bytes before the end
    // and leaves the count at 0, which returns those last 10 bytes.
    const Outcome range = Get("dir/a_b.jpg", 1000, 4096);
    ASSERT_EQ(range.status, S3Status::OK);
    EXPECT_EQ(range.body, body.substr(1000, 4096));
    const Outcome tail = Get("dir/a_b.jpg", 299990, 0);
    ASSERT_EQ(tail.status, S3Status::OK);
    EXPECT_EQ(tail.body, body.substr(299990));

    const Outcome head = Head("dir/a_b.jpg");
    ASSERT_EQ(head.status, S3Status::OK);
    // A HEAD reply has no body, but its content length still tells the size of the object.
    EXPECT_EQ(head.headers.contentLength, body.size());
    ASSERT_EQ(head.headers.metadata.size(), 3u);
    // Sorted into a map so that the check does not depend on the order in which the headers
    // arrive. The count is asserted first, because reading a missing name from the map would
    // quietly create an empty entry.
    std::map<std::string, std::string> meta;
    for (const S3MetaPair& pair : head.headers.metadata)
        meta[pair.name] = pair.value;
    EXPECT_EQ(meta["0"], "IMG 0001.JPG");
    EXPECT_EQ(meta["cam"], "Lumen%20X");  // names travel lower-cased
    EXPECT_EQ(meta["1"], "24");

    Outcome deleted;
    S3DeleteObject(access_, Recording(deleted), "dir/a_b.jpg");
    EXPECT_EQ(deleted.status, S3Status::OK);
    EXPECT_EQ(Get("dir/a_b.jpg").status, S3Status::ErrorNoSuchKey);
    // Without a body there is no XML code to read after a HEAD, so NoSuchKey has to come from the
    // rest of the reply, unlike in the GET above.
    EXPECT_EQ(Head("dir/a_b.jpg").status, S3Status::ErrorNoSuchKey);
}

// SetUp created the bucket with the right secret in credentials_, so the upload is the first
// request signed with the wrong one.
TEST_F(S3rverRoundTrip, AWrongSecretIsRefusedBySignature) {
    access_.secretAccessKey = "not the secret";
    const Outcome outcome = Put("k", "x");
    EXPECT_EQ(outcome.status, S3Status::ErrorSignatureDoesNotMatch)
        << S3StatusName(outcome.status);  // ErrorSignatureDoesNotMatch
}

// The server keeps an object's Expires as sent and serves it back to every reader, so it must be an HTTP date
// (RFC 9110: "GMT"); a cache reading another zone name takes the object as expired at once.
TEST_F(S3rverRoundTrip, ExpiresIsServedBackAsAnHttpDate) {
    S3PutOptions options;
    options.expires = 1767225600;  // 2026-01-01 00:00:00
    ASSERT_EQ(Put("expiring", "e", &options).status, S3Status::OK);
    const std::string served = ServedHeader("expiring", "Expires");
    EXPECT_EQ(served, "Thu, 01 Jan 2026 00:00:00 GMT");
    // Parsing the served text must give back the number that was sent, so the date is also
    // readable to a client that uses libcurl.
    EXPECT_EQ(curl_getdate(served.c_str(), nullptr), 1767225600);
}

TEST_F(S3rverRoundTrip, BucketLocationAndAcl) {
    Outcome location;
    S3GetBucketLocation("photos", Recording(location), credentials_, S3Protocol::Http);
    EXPECT_EQ(location.status, S3Status::OK) << S3StatusName(location.status);
    Outcome missing;
    S3GetBucketLocation("nobody-s-bucket", Recording(missing), credentials_, S3Protocol::Http);
    EXPECT_EQ(missing.status, S3Status::ErrorNoSuchBucket) << S3StatusName(missing.status);

    // The server has no bucket ACLs; it answers NotImplemented only after the signature of "/photos?acl"
    // passed (a wrong secret is refused first), which is what it can check of this request.
    Outcome aclOutcome;
    S3Acl acl;
    S3GetBucketAcl(access_, Recording(aclOutcome), acl);
    EXPECT_EQ(aclOutcome.status, S3Status::ErrorNotImplemented) << S3StatusName(aclOutcome.status);
    // The same request with a wrong secret gets a different answer, which shows that the
    // NotImplemented above was reached with a valid signature. The outcome is reused, and its
    // status is overwritten on completion.
    access_.secretAccessKey = "not the secret";
    S3GetBucketAcl(access_, Recording(aclOutcome), acl);
    EXPECT_EQ(aclOutcome.status, S3Status::ErrorSignatureDoesNotMatch) << S3StatusName(aclOutcome.status);
}

TEST_F(S3rverRoundTrip, CreatingAnExistingBucketSaysSo) {
    Outcome again;
    S3CreateBucket("photos", credentials_, 2, S3Protocol::Http, Recording(again));
    EXPECT_EQ(again.status, S3Status::ErrorBucketAlreadyExists)
        << S3StatusName(again.status);  // ErrorBucketAlreadyExists
}

// A redirect is never followed: the request ends with the redirect's status, and the tokens and the
// signature never reach the other host.
TEST_F(S3rverRoundTrip, RedirectsAreNotFollowed) {
    // Stored directly on the server before the hosts are changed, so the object exists when the
    // redirects are tried.
    ASSERT_EQ(Put("photo.jpg", "picture").status, S3Status::OK);
    testing::FaultProxy redirecting(server_.Port());
    testing::FaultProxy elsewhere(server_.Port());
    ASSERT_TRUE(redirecting.Started()) << redirecting.Error();
    ASSERT_TRUE(elsewhere.Started()) << elsewhere.Error();
    const std::string host = redirecting.EndpointHost();
    // From here on requests go to the first proxy, while the second is named in the redirects
    // alone. Any request recorded there must have followed one.
    SetEndpointHosts({host, host, host, host});
    access_.securityToken1 = "session-token";
    struct Case {
        const char* method;
        std::string action;
        S3Status expected;
    };
    const std::string target = "http://" + elsewhere.EndpointHost();
    for (const Case& c : {Case{"GET", "redirect:" + target, S3Status::HttpErrorMovedTemporarily},
                          Case{"PUT", "redirect:" + target, S3Status::HttpErrorMovedTemporarily},
                          Case{"HEAD", "redirect:" + target, S3Status::HttpErrorMovedTemporarily}}) {
        SCOPED_TRACE(c.method);
        // Removes the rule of the previous case, so that one redirect is in force at a time.
        redirecting.Clear();
        redirecting.Add(c.method, "photo", c.action, 0);
        const std::string method = c.method;
        const Outcome outcome = method == "GET"   ? Get("photo.jpg")
                                : method == "PUT" ? Put("photo.jpg", "other picture")
                                                  : Head("photo.jpg");
        EXPECT_EQ(outcome.status, c.expected) << S3StatusName(outcome.status);
    }
    EXPECT_TRUE(elsewhere.Requests().empty()) << "a request followed the redirect";
    redirecting.Clear();
    // With the rules cleared, the proxy passes the request on to the server. The old content shows
    // that the redirected PUT stored nothing: "other picture" never replaced it.
    EXPECT_EQ(Get("photo.jpg").body, "picture");
}

}  // namespace
}  // namespace cloud::s3
