// The crash reporter program's work: started by the crashed program's crash callback with the report folder,
// it shows the report dialog (or, when the report could not be made or a drag was under way, only a plain
// message), mails the report on the user's word and says when sending failed.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What the report dialogs name of the site (the reporter program reads them from the site settings): the
// address the report is mailed to and the privacy policy's page ("" when not set).
struct CrashReportSite {
    std::string supportAddress;
    std::string privacyPolicyUrl;
};

struct ReporterArguments {
    std::string folder;      // --folder: the report folder
    std::string reportFile;  // --file: the single report file to mail
    bool plain = false;      // --plain: show only the plain message
};

// The arguments, or nothing when the folder or the file is missing.
std::optional<ReporterArguments> ParseReporterArguments(const std::vector<std::string>& arguments);

// The plain message's caption and text (with the support address).
std::string PlainCrashCaption();
std::string PlainCrashText(const std::string& supportAddress);

// Runs the dialogs (the language module must be loaded) for the site's support address and privacy page. 0
// when the report was sent, 1 otherwise.
int RunCrashReporter(const ReporterArguments& arguments, const CrashReportSite& site);
