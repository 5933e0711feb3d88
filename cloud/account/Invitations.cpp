/*
 * Turns the text of an address box or a contact page into addresses and friends, and posts one
 * batch of addresses to the account server. Box text goes through Lines and LooksLikeEmailAddress,
 * both when Enter is checked and when the addresses are collected. PostInvitations joins the
 * batch, posts the form and turns the reply into an outcome. CInviteSender runs that post on its
 * own thread; Finish joins the thread and must be called before the same sender can start again.
 */
#include "cloud/account/Invitations.h"

#include <algorithm>
#include <cstdlib>

#include "platform/base/Text.h"

namespace cloud {
namespace {

// Bytes of the first `count` UTF-8 characters of text; 0 when it has fewer.
size_t Utf8CharactersLength(std::string_view text, size_t count) {
    size_t at = 0;
    for (size_t n = 0; n < count; ++n) {
        if (at >= text.size()) return 0;
        ++at;
        // Skips the continuation bytes (10xxxxxx), so a character of three bytes such as E2 82 AC
        // moves `at` by 3 but counts once.
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return at;
}

}  // namespace

bool LooksLikeEmailAddress(std::string_view text) {
    if (text.empty() || text.size() > 254) return false;
    // The cast matters: where char is signed, the bytes of a non-ASCII letter are negative and
    // would pass for control characters.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
        return false;
    const size_t at = text.find('@');
    if (at == 0 || at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos)
        return false;
    const std::string_view host = text.substr(at + 1);
    const size_t dot = host.rfind('.');
    // The last dot needs text on both sides: "x@.com" fails with the dot at 0, "x@com." because
    // nothing follows it, and "x@a..com" for the double dot.
    return dot != std::string_view::npos && dot > 0 && dot + 1 < host.size() && host.find("..") == host.npos;
}

namespace {

// The result holds at least one line: empty text gives one empty line, and "a\r\n" gives "a" and
// "". CheckAddressEnter relies on this when it calls back().
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find('\n', at);
        std::string line(text.substr(at, end == std::string_view::npos ? text.npos : end - at));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string_view::npos) return lines;
        at = end + 1;
    }
}

}  // namespace

std::vector<std::string> CollectInviteAddresses(std::string_view boxText) {
    std::vector<std::string> addresses;
    for (std::string& line : Lines(boxText)) {
        // Only accepted addresses count toward the batch, so an invalid or empty line takes no
        // place from a later good one.
        if (addresses.size() == kInviteBatch) break;
        if (LooksLikeEmailAddress(line)) addresses.push_back(std::move(line));
    }
    return addresses;
}

AddressEnter CheckAddressEnter(std::string_view boxText) {
    const std::vector<std::string> lines = Lines(boxText);
    // Here empty and invalid lines count too: four addresses with a line break after the last make
    // five lines and are refused.
    if (lines.size() >= kInviteBatch) return AddressEnter::kTooMany;
    if (!lines.back().empty() && !LooksLikeEmailAddress(lines.back())) return AddressEnter::kInvalidLine;
    return AddressEnter::kNewLine;
}

std::vector<InvitedFriend> ParseFriendList(std::string_view text) {
    std::vector<InvitedFriend> friends;
    // The separator is three characters, however many bytes each takes.
    const size_t separatorBytes = Utf8CharactersLength(text, kFriendSeparatorLength);
    if (separatorBytes == 0) return friends;
    const std::string_view separator = text.substr(0, separatorBytes);
    size_t at = separatorBytes;
    bool nameField = true;
    for (;;) {
        const size_t end = text.find(separator, at);
        if (end == std::string_view::npos) break;
        const std::string_view whole = text.substr(at, end - at);
        const std::string field(whole.substr(0, platform::Utf8PrefixLength(whole, kFriendFieldLimit)));
        if (nameField) {
            // The limit is tested only at a name, so the last friend allowed still gets its
            // address.
            if (friends.size() == kFriendListLimit) break;
            friends.push_back({field, {}});
        } else {
            friends.back().email = field;
        }
        nameField = !nameField;
        at = end + separator.size();
    }
    return friends;
}

std::string JoinAddressBatch(const std::vector<std::string>& addresses) {
    std::string joined;
    for (size_t i = 0; i < addresses.size() && i < kInviteBatch; ++i) {
        if (i) joined += ',';
        joined += addresses[i];
    }
    return joined;
}

InviteOutcome PostInvitations(AccountServerLink& server, const std::string& senderName,
                              const std::vector<std::string>& addresses) {
    if (addresses.empty()) return {false, kTextInviteNoAnswer};
    std::vector<AccountField> fields;
    if (!senderName.empty()) fields.push_back({"n", senderName, true});
    fields.push_back({"f", JoinAddressBatch(addresses), true});
    const auto reply = server.Post(kInviteScript, fields);
    if (!reply || reply->empty() || reply->front().empty()) return {false, kTextInviteNoAnswer};
    char* end = nullptr;
    const long code = std::strtol(reply->front().c_str(), &end, 10);
    // The whole first field must be a number: strtol also returns 0 for "abc", which the end
    // pointer catches, and "0 ok" is refused for the text left over.
    if (end == reply->front().c_str() || *end != '\0' || code != 0) return {false, kTextInviteRefused};
    return {true, {}};
}

CInviteSender::~CInviteSender() {
    // Destroying a std::thread that is still joinable ends the program, and the thread writes to
    // this object, so the destructor waits for it.
    if (thread_.joinable()) thread_.join();
}

bool CInviteSender::Start(AccountServerLink& server, std::string senderName,
                          std::vector<std::string> addresses, HWND window) {
    // A thread stays joinable after its function has ended, so this refuses until Finish has
    // joined the previous sending.
    if (thread_.joinable()) return false;
    outcome_ = {};
    thread_ = std::thread([this, &server, name = std::move(senderName), list = std::move(addresses), window] {
        outcome_ = PostInvitations(server, name, list);
        // Posted after the outcome is stored, and without waiting: the receiving thread may be
        // blocked in Finish, and a call that waited for its answer would then hang both.
        PostMessageA(window, WM_INVITE_SENT, outcome_.sent ? 1 : 0, 0);
    });
    return true;
}

InviteOutcome CInviteSender::Finish() {
    // The join makes the thread's write to outcome_ visible here. Before any Start the result is
    // not sent, with an empty error text.
    if (thread_.joinable()) thread_.join();
    return outcome_;
}

}  // namespace cloud
