/*
 * Turns a check's status and announced metadata into decisions, without a clock, settings or
 * windows of its own: the caller passes the time in and gets the new date of the last check back.
 * Both deciders rest on OffersNewerVersion, and both leave the date alone when the network is
 * missing.
 */
#include "update/UpdateSchedule.h"

#include "update/UpdateVersion.h"

namespace {

constexpr std::size_t kMaxNoticeText = 1499;

std::string DescriptionLines(std::string text) {
    // `at` stays on the new line break, so "$$$$" becomes two breaks and "$$$" one break and a
    // "$".
    for (std::size_t at = 0; (at = text.find("$$", at)) != std::string::npos;)
        text.replace(at, 2, "\n");
    return text;
}

std::string VersionText(const char* lead, const UpdateCheckResult& result, bool withDescription) {
    std::string text = std::string(lead) + "\nThe latest version: " + result.version.value_or("");
    if (withDescription && result.description) text += "\n" + DescriptionLines(*result.description);
    if (text.size() > kMaxNoticeText) text.resize(kMaxNoticeText);
    return text;
}

}  // namespace

// With days 1 and a last check at 1000000, 1086400 is not yet due and 1086401 is.
bool IsUpdateCheckDue(std::int64_t now, std::int64_t lastCheck, int days) {
    return now - static_cast<std::int64_t>(days) * 86400 > lastCheck;
}

bool OffersNewerVersion(const UpdateCheckResult& result) {
    return result.version && CompareWithOwnVersion(result.version->c_str()) > 0;
}

std::string UpdateNoticeText(const UpdateCheckResult& result, bool withDescription) {
    return VersionText("Vistrelle update is available, update now?", result, withDescription);
}

std::string UpdateQuestionText(const UpdateCheckResult& result) {
    return VersionText("A new version has been detected. Do you want to update Vistrelle now?", result, true);
}

AutomaticCheckOutcome DecideAutomaticCheck(int status, const UpdateCheckResult& result, std::int64_t now) {
    if (IsNoNetworkStatus(status)) return {};
    // Other failures count as a finished check, so the next one waits its full days.
    if (status != 0) return {now, false};
    if (!result.version) return {};
    if (!OffersNewerVersion(result)) return {now, false};
    // An update that is not asked about is checked for again until it was installed.
    return {result.flag != 0 ? std::optional<std::int64_t>(now) : std::nullopt, true};
}

ManualCheckOutcome DecideManualCheck(int windowResult, int status, const UpdateCheckResult& result,
                                     std::int64_t now) {
    // A worker that did not start also ends the window with 3, possibly with status 0; then
    // nothing is said.
    if (windowResult == 3) {
        if (IsNoNetworkStatus(status)) return {std::nullopt, ManualCheckStep::NoConnection};
        return {std::nullopt, status != 0 ? ManualCheckStep::NoNewVersion : ManualCheckStep::Nothing};
    }
    if (windowResult != 1 || !result.version) return {};
    if (!OffersNewerVersion(result)) return {now, ManualCheckStep::NoUpdate};
    if (result.flag != 0) return {now, ManualCheckStep::AskToUpdate};
    // Date 0 makes the automatic check due again.
    return {0, ManualCheckStep::UpdateWithoutAsking};
}
