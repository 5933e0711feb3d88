/*
 * Builds the text of the report mail and talks to the desktop's mail set-up through the xdg tools.
 * Both tool calls count as successful only when the program ran and exited with 0.
 */
#include "shell/crash/ReportMail.h"

#include "platform/system/Process.h"
#include "shell/crash/CrashHandler.h"

std::string ComposeReportText(const std::string& email, const std::string& description) {
    std::string text =
        std::string("This is an error report from ") + kCrashAppName + " " + kCrashAppVersion + ".\n\n";
    if (!email.empty()) text += "This error report was sent by " + email + ".\n\n";
    if (!description.empty())
        text += "The user has provided the following problem description:\n<<< " + description + " >>>\n\n";
    text += "You may find detailed information about the error in files attached.\n\n";
    return text;
}

bool DetectMailClient(std::string& name) {
    // Cleared first, so that each failing return leaves the name empty.
    name.clear();
    std::string output;
    const auto code =
        platform::RunProgram({"xdg-mime", "query", "default", "x-scheme-handler/mailto"}, &output);
    if (!code || *code != 0) return false;
    // The tool's output ends in a line break, which has to go before the suffix can match:
    // "mailer.desktop\n" becomes "mailer.desktop" and then "mailer". A bare ".desktop" is not
    // longer than the suffix and is kept whole.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r' || output.back() == ' '))
        output.pop_back();
    constexpr std::string_view kSuffix = ".desktop";
    if (output.size() > kSuffix.size() && output.ends_with(kSuffix))
        output.resize(output.size() - kSuffix.size());
    name = output;
    return !name.empty();
}

bool HandMailToMailProgram(const ReportMail& mail) {
    const auto code = platform::RunProgram({"xdg-email", "--utf8", "--subject", mail.subject, "--body",
                                            mail.text, "--attach", mail.attachment, mail.to});
    return code && *code == 0;
}
