// What the storage client needs of the account server: one form post to a script and the words of its
// reply. The account server client implements it; tests give a fake.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cloud {

struct AccountField {
    std::string name;
    std::string value;
    bool percentEncode = true;  // user texts are encoded; numbers and names the server made are not
};

class AccountServerLink {
  public:
    virtual ~AccountServerLink() = default;
    // Posts the fields, in order, to the script; the reply's words, or nothing when the post failed.
    virtual std::optional<std::vector<std::string>> Post(std::string_view script,
                                                         const std::vector<AccountField>& fields) = 0;
    // The account server's region index ("cn"); 0 without settings.
    virtual int RegionIndex() const = 0;
};

}  // namespace cloud
