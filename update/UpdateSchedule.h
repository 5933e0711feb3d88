// The update check's decisions: when the automatic check is due, what an answer means for the date of the
// last check ("LastCheckUpdate" of Main.ini) and what the user is told or asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "update/UpdateMessages.h"

// More than `days` days after the last finished check.
bool IsUpdateCheckDue(std::int64_t now, std::int64_t lastCheck, int days);

// The announced version is newer than this program's.
bool OffersNewerVersion(const UpdateCheckResult& result);

// "Vistrelle update is available, update now?\nThe latest version: <version>[\n<description>]", the
// description's "$$" made line breaks, cut to 1,499 characters.
std::string UpdateNoticeText(const UpdateCheckResult& result, bool withDescription);
// The manual check's question, likewise.
std::string UpdateQuestionText(const UpdateCheckResult& result);

// The automatic check's answer: the new date of the last check (none: unchanged) and whether the notice
// shows. A missing network is never recorded, so the check runs again next time.
struct AutomaticCheckOutcome {
    std::optional<std::int64_t> lastCheck;
    bool offer = false;
};
AutomaticCheckOutcome DecideAutomaticCheck(int status, const UpdateCheckResult& result, std::int64_t now);

// The manual check's answer (the tips window ended with 1 done, 2 stopped, 3 failed).
enum class ManualCheckStep {
    Nothing,
    AskToUpdate,
    UpdateWithoutAsking,
    NoUpdate,
    NoConnection,
    NoNewVersion
};
struct ManualCheckOutcome {
    std::optional<std::int64_t> lastCheck;
    ManualCheckStep step = ManualCheckStep::Nothing;
};
ManualCheckOutcome DecideManualCheck(int windowResult, int status, const UpdateCheckResult& result,
                                     std::int64_t now);
