// Calls into the page of an HTML view by function name, synchronously: the arguments go in as JSON, the
// value comes back as JSON and is read as the callers need it (a 32-bit integer, a number, an object's
// numeric fields). Every call has a deadline; a page that does not answer in time gives nothing.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/HtmlView.h"

// One argument of a script call; a null string is passed as null.
using ScriptArgument = std::variant<int, double, std::string, std::nullptr_t>;

class CScriptBridge {
  public:
    static constexpr std::chrono::milliseconds kDefaultDeadline{5000};

    explicit CScriptBridge(platform::ui::HtmlView& view,
                           std::chrono::milliseconds deadline = kDefaultDeadline)
        : view(view), deadline(deadline) {}

    // The value as JSON; nothing when the function is missing, throws, or the deadline passes.
    std::optional<std::string> Call(const std::string& function,
                                    const std::vector<ScriptArgument>& arguments = {});
    // The value when it is an integer that fits 32 bits.
    std::optional<int> CallInt(const std::string& function,
                               const std::vector<ScriptArgument>& arguments = {});
    // The value when it is a string.
    std::optional<std::string> CallText(const std::string& function,
                                        const std::vector<ScriptArgument>& arguments = {});
    // The value when it is an object: its fields that are numbers.
    std::optional<std::map<std::string, double>> CallObject(
        const std::string& function, const std::vector<ScriptArgument>& arguments = {});

  private:
    platform::ui::HtmlView& view;
    std::chrono::milliseconds deadline;
};

// The JavaScript text of a call: function(JSON arguments...), run only when the function exists.
std::string ScriptCallText(const std::string& function, const std::vector<ScriptArgument>& arguments);
// Readers of the JSON the page answers.
std::optional<int> JsonInt32(const std::string& json);
std::optional<std::map<std::string, double>> JsonNumberFields(const std::string& json);
