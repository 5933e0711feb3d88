// Inviting friends to the service: the addresses (at most five a time), the contact list a contact page hands
// over, and the one form post (sendinvite_do.php) by which the account server mails the invitations. The
// outcome is the server's answer: only a reply whose result code is 0 counts as sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cloud/client/AccountServerLink.h"
#include "platform/ui/WinUser.h"

namespace cloud {

inline constexpr size_t kInviteBatch = 5;
inline constexpr size_t kFriendFieldLimit = 1023;    // bytes; longer names and addresses are cut
inline constexpr size_t kFriendListLimit = 1000;     // friends read from one list
inline constexpr size_t kFriendSeparatorLength = 3;  // characters
inline constexpr const char* kInviteScript = "sendinvite_do.php";
inline constexpr const char* kTextInviteRefused = "The server did not send the invitations.";
inline constexpr const char* kTextInviteNoAnswer = "Failed to send an invitation email.";

// Sender thread -> inviting window: wParam 1 sent, 0 not.
inline constexpr UINT WM_INVITE_SENT = WM_USER + 200;

// name@host.domain: one "@", a name and a host with a dot inside, no spaces or control characters.
bool LooksLikeEmailAddress(std::string_view text);

// The address box's lines in order, without empty and invalid ones, at most kInviteBatch.
std::vector<std::string> CollectInviteAddresses(std::string_view boxText);

// What Enter in the address box does: a new line, or a refusal because the box holds five lines already or
// its last line is not an address.
enum class AddressEnter { kNewLine, kTooMany, kInvalidLine };
AddressEnter CheckAddressEnter(std::string_view boxText);

struct InvitedFriend {
    std::string name;
    std::string email;
    bool operator==(const InvitedFriend&) const = default;
};
// A contact page's friend list (UTF-8): the first three characters are the separator, then fields each ended
// by it, alternately a friend's name and address. Reading stops at a field without its separator and after
// kFriendListLimit friends; a field is cut to kFriendFieldLimit bytes on a character boundary.
std::vector<InvitedFriend> ParseFriendList(std::string_view text);

// The first kInviteBatch addresses joined by ",".
std::string JoinAddressBatch(const std::vector<std::string>& addresses);

struct InviteOutcome {
    bool sent = false;
    std::string errorText;  // empty when sent
};
// Posts "n" (the sender's name, when there is one) and "f" (the batch) and reads the server's answer.
InviteOutcome PostInvitations(AccountServerLink& server, const std::string& senderName,
                              const std::vector<std::string>& addresses);

// PostInvitations on a thread of its own; WM_INVITE_SENT tells the window when it ended.
class CInviteSender {
  public:
    CInviteSender() = default;
    ~CInviteSender();
    CInviteSender(const CInviteSender&) = delete;
    CInviteSender& operator=(const CInviteSender&) = delete;

    // The server link must outlive the sender. False when a sending runs already.
    bool Start(AccountServerLink& server, std::string senderName, std::vector<std::string> addresses,
               HWND window);
    // Waits for the thread; the outcome of the sending that ended.
    InviteOutcome Finish();

  private:
    std::thread thread_;
    InviteOutcome outcome_;  // written by the thread, read after the join
};

}  // namespace cloud
