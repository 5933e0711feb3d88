// Feeds arbitrary text to the readers of what the account server sends back: the reply line's result code and
// words, and the friend list of an invitation page.
#include <string>

#include "cloud/account/AccountClient.h"
#include "cloud/account/Invitations.h"
#include "fuzz/InputFile.h"

using fuzz_support::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    cloud::ReplyCode(text);
    if (const auto fields = cloud::ReplyFields(text))
        for (const std::string& field : *fields)
            Check(field.find(' ') == std::string::npos);
    const std::vector<cloud::InvitedFriend> friends = cloud::ParseFriendList(text);
    Check(friends.size() <= cloud::kFriendListLimit);
    for (const cloud::InvitedFriend& invited : friends)
        Check(invited.name.size() <= cloud::kFriendFieldLimit &&
              invited.email.size() <= cloud::kFriendFieldLimit);
    return 0;
}
