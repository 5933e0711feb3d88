/*
 * Runs the separate reporter process from its command line to its exit code.
 * ParseReporterArguments checks the words, then RunCrashReporter loads the saved crash state from
 * the report folder and shows either the plain message or the report dialog. The state lives in
 * RunCrashReporter and the dialog refers to it, so it is declared before the dialog.
 */
#include "shell/crash/CrashReporter.h"

#include "platform/base/MessageBox.h"
#include "platform/system/CrashReport.h"
#include "shell/crash/CrashHandler.h"
#include "shell/crash/CrashReportDlg.h"

std::optional<ReporterArguments> ParseReporterArguments(const std::vector<std::string>& arguments) {
    ReporterArguments parsed;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        // The next word is taken as the value whatever it looks like, and a repeated option
        // replaces the earlier value. An option that stands last has no value and falls through to
        // the final branch, which rejects the whole command line.
        if (word == "--folder" && hasValue) {
            parsed.folder = arguments[++i];
        } else if (word == "--file" && hasValue) {
            parsed.reportFile = arguments[++i];
        } else if (word == "--plain") {
            parsed.plain = true;
        } else {
            return std::nullopt;
        }
    }
    if (parsed.folder.empty() || parsed.reportFile.empty()) return std::nullopt;
    return parsed;
}

std::string PlainCrashCaption() {
    return std::string(kCrashAppName) + " has stopped working";
}

std::string PlainCrashText(const std::string& supportAddress) {
    return "The program has stopped working due to unexpected error, but Crash Report wasn't able to create "
           "the "
           "error report.\nPlease report about this issue to " +
           supportAddress + ".";
}

int RunCrashReporter(const ReporterArguments& arguments, const CrashReportSite& site) {
    CR_CRASH_STATE state{};
    const bool loaded = platform::crash_report::LoadState(arguments.folder, state);
    // The state's own failure flag counts as much as --plain, so the dialog is not opened on a
    // report that could not be made.
    if (!loaded || arguments.plain || state.reportFailed) {
        MessageBoxA(nullptr, PlainCrashText(site.supportAddress).c_str(), PlainCrashCaption().c_str(),
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    // The crash callback names the file it made; the state read back must agree.
    if (arguments.reportFile != state.reportFile) return 1;
    CCrashReportDlg dialog(nullptr, state, site);
    const auto result = dialog.DoModal();
    // A cancelled dialog leaves ErrorText empty and so ends without a message; the text is set
    // only when a started send reports failure.
    if (result != CCrashReportDlg::kSent && !dialog.ErrorText().empty())
        MessageBoxA(nullptr, dialog.ErrorText().c_str(), "Crash Report", MB_OK | MB_ICONERROR);
    return result == CCrashReportDlg::kSent ? 0 : 1;
}
