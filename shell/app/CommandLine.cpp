#include "shell/app/CommandLine.h"

namespace {

constexpr std::string_view kDeviceWord = "/StiDevice:";
constexpr std::string_view kEventWord = "/StiEvent:";

std::string Joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty()) text += ' ';
        text += argument;
    }
    return text;
}

std::string WithoutTrailingBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    line.arguments = arguments;
    const std::string text = Joined(arguments);
    line.tray = arguments.size() == 1 && arguments[0] == "/tray";
    line.install = text.find("Install") != std::string::npos;
    for (const std::string& argument : arguments)
        line.uninstall = line.uninstall || argument == "Uninstall";
    if (arguments.empty() || line.tray || line.uninstall) return line;

    // A device event may come as one word or as two ("/StiDevice:<name> /StiEvent:<event>").
    const std::size_t event = text.find(kEventWord);
    if (text.rfind(kDeviceWord, 0) == 0 && event != std::string::npos && event >= 1) {
        if (event >= kDeviceWord.size()) {
            line.kind = CommandLine::Kind::DeviceEvent;
            line.device = WithoutTrailingBlanks(text.substr(kDeviceWord.size(), event - kDeviceWord.size()));
            line.event = text.substr(event + kEventWord.size());
            return line;
        }
    }
    // One argument that is none of the program's words names a file or folder to import; a single character
    // is no path.
    if (arguments.size() == 1 && !line.tray && !line.uninstall && arguments[0].rfind(kDeviceWord, 0) != 0 &&
        arguments[0].size() > 1) {
        line.kind = CommandLine::Kind::ImportPath;
        line.path = arguments[0];
        return line;
    }
    line.kind = CommandLine::Kind::Other;
    return line;
}
