// The own bucket of an account that keeps its media in a bucket of its own: the login reply carries, after
// its eight usual words, security token 1 (word 8), the own access key id and secret key (words 9 and 10),
// security token 2 (word 11) and, when there are more words, the bucket's name (word 12). The set-up hands
// them to the storage client, makes sure the bucket answers for the own keys (creating it when it is not
// there) and tells the account server its final name. The words are secrets: they go nowhere but into the
// storage client.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace cloud {

class AccountServerLink;
class CS3Storage;

inline constexpr size_t kLoginReplyWords = 8;
inline constexpr size_t kOwnBucketReplyWords = 12;

// Whether a login reply is an own-bucket account's: it carries the own-bucket words, or its quota (word 7)
// is negative: an account without a limit keeps its media under their plain keys, which lie in an own
// bucket. Fewer words after the usual eight belong to an ordinary account and are not read.
inline bool IsOwnBucketReply(const std::vector<std::string>& words) {
    return words.size() >= kOwnBucketReplyWords ||
           (words.size() >= kLoginReplyWords && std::atoi(words[kLoginReplyWords - 1].c_str()) < 0);
}

// The name the own bucket gets: the reply's name when it begins with the name derived from the e-mail and
// the own access key id, else that derived name.
std::string OwnBucketNameFor(const std::vector<std::string>& words, const std::string& email);

// Runs the set-up; true when the own bucket is ready and registered. False for a reply of fewer than twelve
// words, a bucket refused for a credential, token, clock or signature reason, a failed creation or
// registration, or when `stopped` answers true between the steps; the storage client's error text tells why.
bool SetUpOwnBucket(CS3Storage& storage, AccountServerLink* server, const std::vector<std::string>& words,
                    const std::string& email, const std::string& password,
                    const std::function<bool()>& stopped);

}  // namespace cloud
