// The XML replies: error, location and ACL readers over tables of replies, fed whole and in pieces.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cloud/s3/S3AclReader.h"
#include "cloud/s3/S3ErrorReader.h"
#include "cloud/s3/S3LocationReader.h"
#include "cloud/s3/S3XmlPathParser.h"

namespace cloud::s3 {
namespace {

// Feeds short XML documents to the path parser and to the error, location and ACL readers, then
// compares the returned status and the fields they collected. A document goes in through Feed,
// whole or cut into pieces, and Finish then tells whether it was complete; the ACL tests hand the
// whole reply to ParseAclReply instead. A parser or reader keeps its state between Feed calls and
// after a failure, so the tests build a new one for each document. The tables give each case a
// name, which SCOPED_TRACE adds to a failure message.
const std::string kErrorReply =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Error><Code>NoSuchKey</Code><Message>The specified key does not exist.</Message>"
    "<Resource>/photos/a.jpg</Resource><RequestId>4442587FB7D0A2F9</RequestId>"
    "<HostId>abc</HostId></Error>";

// Writes the callbacks down as strings so that their order can be compared. A callback with a null
// text marks the end of an element; otherwise the text is a pointer with a length, and both are
// needed to build the string.
TEST(S3XmlPathParserTest, PathsTextsAndEnds) {
    std::vector<std::string> events;
    S3XmlPathParser parser([&](std::string_view path, const char* text, size_t length) {
        events.push_back(std::string(path) + (text ? "=" + std::string(text, length) : " end"));
        return S3Status::OK;
    });
    const std::string doc = "<a><b>x</b><c><![CDATA[<y>]]></c><d/></a>";
    EXPECT_EQ(parser.Feed(doc.data(), doc.size()), S3Status::OK);
    EXPECT_EQ(parser.Finish(), S3Status::OK);
    // CDATA arrives as plain text without its brackets, the empty element d gives an end but no
    // text, and the root closes last under its own name. The path in an end event still includes
    // the element being closed.
    const std::vector<std::string> expected = {"a/b=x", "a/b end", "a/c=<y>", "a/c end", "a/d end", "a end"};
    EXPECT_EQ(events, expected);
}

TEST(S3XmlPathParserTest, FailureTable) {
    const std::string deep511 = [] {
        // 255 nested "a" elements make a path "a/a/.../a" of 509 characters; one more name of 1 fits at
        // 511, of 2 reaches 512.
        std::string open, close;
        for (int i = 0; i < 255; ++i) {
            open += "<a>";
            close += "</a>";
        }
        return open + "<b></b>" + close;
    }();
    std::string deep512 = deep511;
    // The 7 characters of "<b></b>" occur once in the document, at its innermost point. The new
    // path is 509 characters of "a/a/.../a", one slash and "bb", which makes 512, one more than
    // the longest path accepted.
    deep512.replace(deep512.find("<b></b>"), 7, "<bb></bb>");
    struct Case {
        const char* name;
        std::string doc;
        // Feed and Finish are expected separately because a document that merely stops early is no
        // error while more bytes could still come: "truncated" and "empty" pass Feed and fail in
        // Finish. Once Feed has failed, Finish reports the same failure again.
        S3Status feed, finish;
    };
    // In the "not xml" case the escape \x02 ends before the "g", which is no hexadecimal digit, so
    // the text holds two control characters and then "garbage". "two roots" fails although both
    // elements are well formed, since XML allows one root.
    const Case cases[] = {
        {"well formed", "<a>x</a>", S3Status::OK, S3Status::OK},
        {"path of 511", deep511, S3Status::OK, S3Status::OK},
        {"path of 512", deep512, S3Status::XmlParseFailure, S3Status::XmlParseFailure},
        {"mismatched tags", "<a></b>", S3Status::XmlParseFailure, S3Status::XmlParseFailure},
        {"truncated", "<a><b>text", S3Status::OK, S3Status::XmlParseFailure},
        {"empty", "", S3Status::OK, S3Status::XmlParseFailure},
        {"undeclared entity", "<a>&nope;</a>", S3Status::XmlParseFailure, S3Status::XmlParseFailure},
        {"not xml", "\x01\x02garbage", S3Status::XmlParseFailure, S3Status::XmlParseFailure},
        {"two roots", "<a/><b/>", S3Status::XmlParseFailure, S3Status::XmlParseFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S3XmlPathParser parser([](std::string_view, const char*, size_t) { return S3Status::OK; });
        EXPECT_EQ(parser.Feed(c.doc.data(), c.doc.size()), c.feed);
        EXPECT_EQ(parser.Finish(), c.finish);
    }
}

// The callback refuses the first text, "1". Without the stop there would be five calls: two texts,
// two ends of b and the end of a. The callback's own status comes back from Feed and again from
// Finish, not a general parse failure, so a caller learns the real reason.
TEST(S3XmlPathParserTest, CallbackStatusStopsFurtherCallbacks) {
    int calls = 0;
    S3XmlPathParser parser([&](std::string_view, const char*, size_t) {
        ++calls;
        return S3Status::TooManyGrants;
    });
    const std::string doc = "<a><b>1</b><b>2</b></a>";
    EXPECT_EQ(parser.Feed(doc.data(), doc.size()), S3Status::TooManyGrants);
    EXPECT_EQ(parser.Finish(), S3Status::TooManyGrants);
    EXPECT_EQ(calls, 1);
}

TEST(S3XmlPathParserTest, EntitiesAreNeverExpandedBeyondThePredefinedOnes) {
    // A document-declared entity (the doubling attack) and an external one (a local file) stay unexpanded.
    std::string collected;
    // Collects text and skips the end events, whose text pointer is null and must not reach
    // append.
    S3XmlPathParser parser([&](std::string_view, const char* text, size_t length) {
        if (text) collected.append(text, length);
        return S3Status::OK;
    });
    // Expanded in full, y would be 100 characters and z 1,000. The five predefined entities around
    // them stand for one character each.
    const std::string doc =
        "<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;&x;&x;\">"
        "<!ENTITY z \"&y;&y;&y;&y;&y;&y;&y;&y;&y;&y;\"><!ENTITY f SYSTEM \"file:///etc/passwd\">]>"
        "<a>&lt;&z;&f;&amp;&gt;&quot;&apos;</a>";
    // Both results are left unchecked: a parser may stop at the declared entity or pass over it,
    // and either is accepted as long as the collected text stays within the bounds below.
    parser.Feed(doc.data(), doc.size());
    parser.Finish();
    EXPECT_EQ(collected.find("xxxxxxxxxx"), std::string::npos);
    // "root:" is how a password file usually begins, so finding it would mean that the external
    // entity had been read from disk.
    EXPECT_EQ(collected.find("root:"), std::string::npos);
    // Five is the size of the predefined entities' text alone, so even one character from z or f
    // on top of all five would exceed it.
    EXPECT_LE(collected.size(), 5u);
}

// Feeds a reply in pieces of pieceSize, the last one shorter: 10 characters in pieces of 7 go in
// as 7 and 3. The size must be above zero or the loop would not advance. Feed results are ignored
// and Finish is not called, so the tests look at what the reader holds once the last byte is in.
std::unique_ptr<S3ErrorReader> ReadError(const std::string& reply, size_t pieceSize) {
    auto reader = std::make_unique<S3ErrorReader>();
    for (size_t at = 0; at < reply.size(); at += pieceSize)
        reader->Feed(reply.data() + at, std::min(pieceSize, reply.size() - at));
    return reader;
}

TEST(S3ErrorReaderTest, SameResultInOneChunkAndSplitAnywhere) {
    // A piece size of 1 cuts through every tag name and text, 2 and 7 put the cuts at other
    // places, and the full size is the uncut reference. A reader that took a text callback as a
    // whole value would keep just a fragment here.
    for (const size_t pieceSize : {kErrorReply.size(), size_t{1}, size_t{2}, size_t{7}, size_t{64}}) {
        SCOPED_TRACE(pieceSize);
        const auto reader = ReadError(kErrorReply, pieceSize);
        ASSERT_TRUE(reader->code());
        EXPECT_EQ(*reader->code(), "NoSuchKey");
        // The argument is the status to use when the reply has no code. OK is passed, so the
        // result can come from nothing but the Code element.
        EXPECT_EQ(reader->CodeStatus(S3Status::OK), S3Status::ErrorNoSuchKey);
        EXPECT_EQ(reader->info().message, "The specified key does not exist.");
        EXPECT_EQ(reader->info().resource, "/photos/a.jpg");
        EXPECT_FALSE(reader->info().furtherDetails);
        // Elements without a field of their own become name and value pairs in document order. The
        // count is asserted first because the lines below index into the vector.
        ASSERT_EQ(reader->info().extraDetails.size(), 2u);
        EXPECT_EQ(reader->info().extraDetails[0].name, "RequestId");
        EXPECT_EQ(reader->info().extraDetails[0].value, "4442587FB7D0A2F9");
        EXPECT_EQ(reader->info().extraDetails[1].name, "HostId");
        EXPECT_EQ(reader->info().extraDetails[1].value, "abc");
    }
}

// Codes are matched without regard to case, as "nosuchkey" shows, and a code that is not known
// gives ErrorUnknown instead of the fallback. The fallback is kept for replies in which no code
// was read.
TEST(S3ErrorReaderTest, CodeTable) {
    const std::pair<const char*, S3Status> cases[] = {
        {"AccessDenied", S3Status::ErrorAccessDenied},
        {"nosuchkey", S3Status::ErrorNoSuchKey},
        {"SlowDown", S3Status::ErrorSlowDown},
        {"InvalidAccessKeyId", S3Status::ErrorInvalidAccessKeyId},
        {"UserKeyMustBeSpecified", S3Status::ErrorUserKeyMustBeSpecified},
        {"InternalError", S3Status::ErrorInternalError},
        {"SomethingNew", S3Status::ErrorUnknown},
        {"", S3Status::OK},  // an empty Code element reads no code: the HTTP code decides
    };
    for (const auto& [code, status] : cases) {
        const std::string reply = std::string("<Error><Code>") + code + "</Code></Error>";
        EXPECT_EQ(ReadError(reply, reply.size())->CodeStatus(S3Status::OK), status) << code;
    }
    // The reply has 35 characters, so a piece size of 40 feeds it in one call. It has no Code
    // element, and the status passed in comes back unchanged.
    EXPECT_EQ(ReadError("<Error><Message>m</Message></Error>", 40)->CodeStatus(S3Status::HttpErrorConflict),
              S3Status::HttpErrorConflict);
}

// The message is put together from "a ", "&", " b", " <c> " and "d"; the spaces inside the CDATA
// section belong to the text and must survive.
TEST(S3ErrorReaderTest, PiecesOfOneElementJoin) {
    // Entities and CDATA split the text into several pieces.
    const auto reader =
        ReadError("<Error><Message>a &amp; b<![CDATA[ <c> ]]>d</Message><X>1&lt;</X><X>2</X></Error>", 5);
    EXPECT_EQ(reader->info().message, "a & b <c> d");
    ASSERT_EQ(reader->info().extraDetails.size(), 1u);  // consecutive pieces of X land in one pair
    // "1" and "<" come from the first X and "2" from a second X right after it. Neighbouring
    // elements of the same name are joined like pieces of one element, so they do not show up as
    // two details.
    EXPECT_EQ(reader->info().extraDetails[0].value, "1<2");
}

// Oversized replies do not fail: the reader keeps what fits its limits and drops the rest, so an
// error reply stays readable. The 65 details are D0 to D64, and D64 is the one left out.
TEST(S3ErrorReaderTest, SizesAreBounded) {
    std::string many = "<Error>";
    for (int i = 0; i < 65; ++i)
        many += "<D" + std::to_string(i) + ">v</D" + std::to_string(i) + ">";
    many += "</Error>";
    const auto sixtyFive = ReadError(many, 100);
    ASSERT_EQ(sixtyFive->info().extraDetails.size(), 64u);
    EXPECT_EQ(sixtyFive->info().extraDetails.back().name, "D63");

    // Code and message are cut at 1,024 characters each. Pieces of 333 spread the text over many
    // calls, so the limit has to hold for the joined text and not for a single piece.
    const std::string longText(5000, 'm');
    const auto cut =
        ReadError("<Error><Code>" + longText + "</Code><Message>" + longText + "</Message></Error>", 333);
    EXPECT_EQ(cut->code()->size(), 1024u);
    EXPECT_EQ(cut->info().message->size(), 1024u);

    // Extra details share 8,192 characters for names and values: the pair that overflows is dropped and
    // nothing follows it.
    const std::string value(3000, 'v');
    // A and B take 3,001 characters each with their names, 6,002 together. C would bring the sum
    // to 9,003 and is dropped. D needs 2 characters and would fit into the 2,190 left, but it is
    // not taken either, so the kept details are an unbroken start of the list.
    const auto area = ReadError(
        "<Error><A>" + value + "</A><B>" + value + "</B><C>" + value + "</C><D>x</D></Error>", 1000);
    ASSERT_EQ(area->info().extraDetails.size(), 2u);
    EXPECT_EQ(area->info().extraDetails[1].name, "B");
    EXPECT_EQ(area->info().extraDetails[1].value.size(), 3000u);
}

// The wrong closing tag is complete within the fed bytes, so Feed itself reports the failure
// without waiting for Finish.
TEST(S3ErrorReaderTest, MalformedReplyFails) {
    S3ErrorReader reader;
    const std::string reply = "<Error><Code>NoSuchKey</Cod></Error>";
    EXPECT_EQ(reader.Feed(reply.data(), reply.size()), S3Status::XmlParseFailure);
}

TEST(S3LocationReaderTest, Table) {
    struct Case {
        const char* name;
        std::string reply;
        S3Status status;
        // The location is compared for failed replies too: text read before the fault stays in the
        // reader, so "truncated" and "malformed" still show "EU". The status has to be checked
        // before the location is used.
        std::string location;
    };
    // An empty LocationConstraint and a reply without that element both give OK and an empty
    // location. The 300-character text is cut to 63 and still counts as success.
    const Case cases[] = {
        {"EU",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LocationConstraint "
         "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">EU</LocationConstraint>",
         S3Status::OK, "EU"},
        {"standard", "<LocationConstraint/>", S3Status::OK, ""},
        {"other elements ignored", "<Other>us-west-1</Other>", S3Status::OK, ""},
        {"long text cut", "<LocationConstraint>" + std::string(300, 'r') + "</LocationConstraint>",
         S3Status::OK, std::string(63, 'r')},
        {"truncated", "<LocationConstraint>EU", S3Status::XmlParseFailure, "EU"},
        {"malformed", "<LocationConstraint>EU</Location>", S3Status::XmlParseFailure, "EU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S3LocationReader reader;
        // Pieces of 3 split tags and longer texts, so the limit of 63 is reached over many calls.
        // The type of std::min is written out because 3 is an int and the size a size_t, from
        // which it could not be deduced. Feed results are ignored; Finish reports a failure met on
        // the way.
        for (size_t at = 0; at < c.reply.size(); at += 3)
            reader.Feed(c.reply.data() + at, std::min<size_t>(3, c.reply.size() - at));
        EXPECT_EQ(reader.Finish(), c.status);
        EXPECT_EQ(reader.location(), c.location);
    }
}

// The grantee is inserted as raw XML, so a caller can pass one element, several or an incomplete
// set. Nothing is escaped, and the arguments must already be well formed.
std::string Grant(const std::string& grantee, const std::string& permission) {
    return "<Grant><Grantee xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" + grantee +
           "</Grantee><Permission>" + permission + "</Permission></Grant>";
}

// Wraps grants made by Grant, or an empty string for an empty list, in a full policy. The owner id
// can be replaced so that its length limit can be tested.
std::string AclReply(const std::string& grants, const std::string& ownerId = "owner-1") {
    return "<?xml version=\"1.0\"?><AccessControlPolicy><Owner><ID>" + ownerId +
           "</ID><DisplayName>Owner Name</DisplayName></Owner><AccessControlList>" + grants +
           "</AccessControlList></AccessControlPolicy>";
}

// The elements inside Grantee decide its kind: an ID with a DisplayName is a user, an EmailAddress
// is an e-mail grantee, and a URI has to be one of the three group addresses used here. The grants
// keep the order of the reply, so the indexes below match the Grant calls.
TEST(S3AclReaderTest, EveryGranteeKindAndPermission) {
    const std::string reply =
        AclReply(Grant("<ID>u1</ID><DisplayName>User</DisplayName>", "FULL_CONTROL") +
                 Grant("<EmailAddress>a@b.c</EmailAddress>", "READ") +
                 Grant("<URI>http://acs.amazonaws.com/groups/global/AuthenticatedUsers</URI>", "WRITE") +
                 Grant("<URI>http://acs.amazonaws.com/groups/global/AllUsers</URI>", "READ_ACP") +
                 Grant("<URI>http://acs.amazonaws.com/groups/s3/LogDelivery</URI>", "WRITE_ACP"));
    S3Acl acl;
    ASSERT_EQ(ParseAclReply(reply, acl), S3Status::OK);
    EXPECT_EQ(acl.ownerId, "owner-1");
    EXPECT_EQ(acl.ownerDisplayName, "Owner Name");
    ASSERT_EQ(acl.grants.size(), 5u);
    EXPECT_EQ(acl.grants[0].kind, S3GranteeKind::CanonicalUser);
    EXPECT_EQ(acl.grants[0].userId, "u1");
    EXPECT_EQ(acl.grants[0].displayName, "User");
    EXPECT_EQ(acl.grants[0].permission, S3Permission::FullControl);
    EXPECT_EQ(acl.grants[1].kind, S3GranteeKind::EmailAddress);
    EXPECT_EQ(acl.grants[1].emailAddress, "a@b.c");
    EXPECT_EQ(acl.grants[1].permission, S3Permission::Read);
    EXPECT_EQ(acl.grants[2].kind, S3GranteeKind::AuthenticatedUsers);
    EXPECT_EQ(acl.grants[2].permission, S3Permission::Write);
    EXPECT_EQ(acl.grants[3].kind, S3GranteeKind::AllUsers);
    EXPECT_EQ(acl.grants[3].permission, S3Permission::ReadAcp);
    EXPECT_EQ(acl.grants[4].kind, S3GranteeKind::LogDelivery);
    EXPECT_EQ(acl.grants[4].permission, S3Permission::WriteAcp);
}

TEST(S3AclReaderTest, FailureTable) {
    const std::string user = "<ID>u1</ID><DisplayName>User</DisplayName>";
    // The two replies sit on either side of the limit: 100 grants are accepted, one more is
    // refused.
    std::string hundred, hundredOne;
    for (int i = 0; i < 100; ++i)
        hundred += Grant(user, "READ");
    hundredOne = hundred + Grant(user, "READ");
    struct Case {
        const char* name;
        std::string reply;
        S3Status status;
        // The number of grants left in the acl, also after a failure: the reply with 101 grants is
        // refused but leaves the first 100 behind. A caller must not take a filled list as a sign
        // of success.
        size_t grants;
    };
    // Values that are too long are refused with a status of their own, not cut as in the error
    // reader. Length comes before meaning: the ID of 129 has no display name and the long URI
    // names no known group, yet neither gives BadGrantee, and the permission of 33 does not give
    // BadPermission. For the owner id, 127 passes and 128 fails. The truncated reply ends at
    // character 120, inside the AccessControlList opening tag that starts after character 110, so
    // no grant was read.
    const Case cases[] = {
        {"100 grants", AclReply(hundred), S3Status::OK, 100},
        {"101 grants", AclReply(hundredOne), S3Status::TooManyGrants, 100},
        {"lower-case permission", AclReply(Grant(user, "read")), S3Status::BadPermission, 0},
        {"id without name", AclReply(Grant("<ID>u1</ID>", "READ")), S3Status::BadGrantee, 0},
        {"unknown group", AclReply(Grant("<URI>http://example.com/g</URI>", "READ")), S3Status::BadGrantee,
         0},
        {"owner id of 127", AclReply("", std::string(127, 'o')), S3Status::OK, 0},
        {"owner id of 128", AclReply("", std::string(128, 'o')), S3Status::UserIdTooLong, 0},
        {"grantee id of 129", AclReply(Grant("<ID>" + std::string(129, 'i') + "</ID>", "READ")),
         S3Status::UserIdTooLong, 0},
        {"e-mail of 129",
         AclReply(Grant("<EmailAddress>" + std::string(129, 'e') + "</EmailAddress>", "READ")),
         S3Status::EmailAddressTooLong, 0},
        {"display name of 129",
         AclReply(Grant("<ID>u</ID><DisplayName>" + std::string(129, 'd') + "</DisplayName>", "READ")),
         S3Status::UserDisplayNameTooLong, 0},
        {"uri of 129", AclReply(Grant("<URI>" + std::string(129, 'u') + "</URI>", "READ")),
         S3Status::GroupUriTooLong, 0},
        {"permission of 33", AclReply(Grant(user, std::string(33, 'P'))), S3Status::PermissionTooLong, 0},
        {"truncated", AclReply(Grant(user, "READ")).substr(0, 120), S3Status::XmlParseFailure, 0},
        {"malformed", "<AccessControlPolicy><Owner></AccessControlPolicy>", S3Status::XmlParseFailure, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new acl for each case keeps the grants of an earlier case out of the count.
        S3Acl acl;
        EXPECT_EQ(ParseAclReply(c.reply, acl), c.status);
        EXPECT_EQ(acl.grants.size(), c.grants);
    }
}

}  // namespace
}  // namespace cloud::s3
