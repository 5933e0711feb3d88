// The response-header parser: which lines it takes, how it trims them and the limits of its areas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/s3/S3ResponseHeaders.h"

namespace cloud::s3 {
namespace {

// Feeds header lines one at a time, line end included, into a single S3ResponseHeaders that
// InitResponseHeaders has prepared, and compares what was kept. A text that was not taken stays
// unset, which differs from one taken with an empty value. Texts and metadata pairs each fill an
// area of limited size, so earlier lines decide whether later ones still fit.
S3ResponseHeaders ParseAll(const std::vector<std::string>& lines) {
    S3ResponseHeaders headers;
    InitResponseHeaders(headers);
    for (const std::string& line : lines)
        ParseResponseHeader(line.data(), line.size(), headers);
    return headers;
}

TEST(S3ResponseHeadersTest, TakesTheKnownHeadersTrimmed) {
    const S3ResponseHeaders headers = ParseAll({
        "HTTP/1.1 200 OK\r\n",
        "x-amz-request-id: 4442587FB7D0A2F9\r\n",
        "x-amz-id-2:\tid two \t\r\n",
        "  Content-Type:   image/jpeg\r\n",
        "Content-Length: 123456789012\r\n",
        "Server: fake\r\n",
        "ETag: \"9b2cf535f27731c974343645a3985328\"\r\n",
        "x-amz-meta-taken: 2026-01-02\r\n",
        "Date: Mon, 14 Dec 2026 10:00:00 GMT\r\n",
        "\r\n",
    });
    EXPECT_EQ(headers.requestId, "4442587FB7D0A2F9");
    // Blanks and tabs are cut at both ends of the value, but the space inside it stays.
    EXPECT_EQ(headers.requestId2, "id two");
    EXPECT_EQ(headers.contentType, "image/jpeg");
    // The length does not fit into 32 bits, so a narrower counter would fail here.
    EXPECT_EQ(headers.contentLength, 123456789012u);
    EXPECT_EQ(headers.server, "fake");
    // The quotes belong to the entity tag and are kept.
    EXPECT_EQ(headers.eTag, "\"9b2cf535f27731c974343645a3985328\"");
    ASSERT_EQ(headers.metadata.size(), 1u);
    // The name is stored without its "x-amz-meta-" prefix.
    EXPECT_EQ(headers.metadata[0].name, "taken");
    EXPECT_EQ(headers.metadata[0].value, "2026-01-02");
    // The Date line does not count as a modification time, so the field keeps -1.
    EXPECT_EQ(headers.lastModified, -1);
}

// Servers written with canonicalised header names send "Etag" and "X-Amz-Meta-Taken"; HTTP/2 sends all
// names in lower case. Names that merely begin like a known one are not taken.
TEST(S3ResponseHeadersTest, NamesCompareWholeAndWithoutCase) {
    const S3ResponseHeaders headers = ParseAll({
        "Etag: \"e\"\r\n",
        "content-type: text/plain\r\n",
        "X-Amz-Meta-Taken: 2026\r\n",
        "Content: nothing\r\n",
        "Serv: nothing\r\n",
        "x-amz: nothing\r\n",
    });
    EXPECT_EQ(headers.eTag, "\"e\"");
    EXPECT_EQ(headers.contentType, "text/plain");
    ASSERT_EQ(headers.metadata.size(), 1u);
    // The prefix is matched without regard to case, but the rest of the name keeps the case it
    // arrived in.
    EXPECT_EQ(headers.metadata[0].name, "Taken");
    EXPECT_FALSE(headers.server);
    EXPECT_FALSE(headers.requestId);
}

TEST(S3ResponseHeadersTest, LineEndsAreNotPartOfTheValue) {
    // A bare "\n" end keeps the value's last character; short and empty lines change nothing.
    const S3ResponseHeaders headers = ParseAll({"Server: abc\n", "\n", "\r\n", "ETag:\r\n"});
    EXPECT_EQ(headers.server, "abc");
    // A header without a value is taken as empty text; an unset field would not compare equal to
    // "".
    EXPECT_EQ(headers.eTag, "");
}

TEST(S3ResponseHeadersTest, ContentLengthStopsAtTheFirstNonDigitAndNeverOverflows) {
    EXPECT_EQ(ParseAll({"Content-Length: 12x4\r\n"}).contentLength, 12u);
    // Nineteen nines still fit into 64 bits, but a twentieth would pass the maximum of
    // 18446744073709551615, so the digits after the nineteenth are dropped.
    EXPECT_EQ(ParseAll({"Content-Length: 99999999999999999999999\r\n"}).contentLength, 9999999999999999999u);
    // The flag tells a missing header from a length of 0.
    EXPECT_FALSE(ParseAll({"Server: x\r\n"}).contentLengthSeen);
}

TEST(S3ResponseHeadersTest, TextAreaCutsTheLastTextAndThenTakesNothing) {
    const std::string big(600, 'a');
    const S3ResponseHeaders headers =
        ParseAll({"Server: " + big + "\r\n", "ETag: " + std::string(100, 'e') + "\r\n",
                  "x-amz-request-id: late\r\n", "Content-Length: 5\r\n"});
    EXPECT_EQ(headers.server, big);
    ASSERT_TRUE(headers.eTag);
    // The server text takes 601 places, its 600 characters and one more. The tag gets what is
    // left, less one place of its own, and so loses its end.
    EXPECT_EQ(headers.eTag->size(), kResponseTextAreaCharacters - 601 - 1);
    EXPECT_EQ(headers.textAreaUsed, kResponseTextAreaCharacters);
    EXPECT_FALSE(headers.requestId);
    EXPECT_EQ(headers.contentLength, 0u);  // a full area ends all header taking
}

TEST(S3ResponseHeadersTest, KeepsTheFirst157MetadataPairsThatFit) {
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back("x-amz-meta-k" + std::to_string(i) + ": v\r\n");
    const S3ResponseHeaders headers = ParseAll(lines);
    // The count must hold before front() and back() are read. Numbering starts at 0, so the 157th
    // and last pair kept is "k156".
    ASSERT_EQ(headers.metadata.size(), kMaxResponseMetaPairs);
    EXPECT_EQ(headers.metadata.front().name, "k0");
    EXPECT_EQ(headers.metadata.back().name, "k156");
}

TEST(S3ResponseHeadersTest, AMetadataPairThatDoesNotFitFillsTheArea) {
    // The first value leaves too little room for the second pair. That pair is dropped whole and
    // marks the area full, so the third is not taken either, although it is far shorter.
    const S3ResponseHeaders headers =
        ParseAll({"x-amz-meta-a: " + std::string(2500, 'v') + "\r\n",
                  "x-amz-meta-b: " + std::string(20, 'v') + "\r\n", "x-amz-meta-c: v\r\n"});
    ASSERT_EQ(headers.metadata.size(), 1u);
    EXPECT_TRUE(headers.metaAreaFull);
}

TEST(S3ResponseHeadersTest, FinalHeadersTakeNoMoreLines) {
    S3ResponseHeaders headers;
    InitResponseHeaders(headers);
    // The same line without this flag would set the server, so only the flag can explain the unset
    // field below.
    headers.final = true;
    const std::string line = "Server: late\r\n";
    ParseResponseHeader(line.data(), line.size(), headers);
    EXPECT_FALSE(headers.server);
}

}  // namespace
}  // namespace cloud::s3
