/*
 * Checks the decisions around an update check without network, windows or clock: when a check is
 * due, what an answer means for the stored date and the user, and how the texts are put together.
 * The current time is passed in as a fixed number, so each expected date is exact. The automatic
 * and the manual check have separate tables because the same answer can lead to different dates
 * and steps.
 */
#include "update/UpdateSchedule.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kDay = 86400;

// The comparison is strict. Three days are 3 * 86400 = 259200 seconds: a check 259200 seconds ago
// is not yet due, one 259201 seconds ago is.
TEST(UpdateSchedule, CheckIsDueOnlyAfterTheFullNumberOfDays) {
    EXPECT_TRUE(IsUpdateCheckDue(kNow, kNow - 3 * kDay - 1, 3));
    EXPECT_FALSE(IsUpdateCheckDue(kNow, kNow - 3 * kDay, 3));
    EXPECT_TRUE(IsUpdateCheckDue(kNow, 0, 3)) << "0 forces the next check";
}

// A null argument leaves the optional member unset, which differs from an empty text: an unset
// version stands for an answer without one.
UpdateCheckResult Result(const char* version, int flag, const char* description = nullptr) {
    UpdateCheckResult result;
    if (version) result.version = version;
    result.flag = flag;
    if (description) result.description = description;
    return result;
}

struct AutomaticCase {
    const char* name;
    int status;
    UpdateCheckResult result;
    // An empty optional means that the stored date stays as it is; a value is the date to store.
    std::optional<std::int64_t> lastCheck;
    bool offer;
};

class AutomaticCheck : public ::testing::TestWithParam<AutomaticCase> {};

TEST_P(AutomaticCheck, AnswerSetsTheDateAndTheNotice) {
    const auto outcome = DecideAutomaticCheck(GetParam().status, GetParam().result, kNow);
    EXPECT_EQ(outcome.lastCheck, GetParam().lastCheck);
    EXPECT_EQ(outcome.offer, GetParam().offer);
}

// The failing cases carry version 2.0 on purpose, so an outcome that ignored the status would
// offer an update and be noticed. Statuses 43 and 44 keep the old date, so a check that was due
// stays due; 13 counts as a check made. A newer version with flag 0 is offered, but its date is
// not recorded.
INSTANTIATE_TEST_SUITE_P(
    Answers, AutomaticCheck,
    ::testing::Values(AutomaticCase{"NoNameLookup", 43, Result("2.0", 1), std::nullopt, false},
                      AutomaticCase{"NoConnection", 44, Result("2.0", 1), std::nullopt, false},
                      AutomaticCase{"OtherFailure", 13, Result("2.0", 1), kNow, false},
                      AutomaticCase{"NoVersion", 0, Result(nullptr, 1), std::nullopt, false},
                      AutomaticCase{"SameVersion", 0, Result("1.2", 1), kNow, false},
                      AutomaticCase{"NewerAsked", 0, Result("1.2.0.126", 1), kNow, true},
                      AutomaticCase{"NewerNotAsked", 0, Result("1.2.0.126", 0), std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ManualCase {
    const char* name;
    int windowResult;
    int status;
    UpdateCheckResult result;
    // Here 0 differs from an empty optional: it overwrites the stored date, and a stored 0 makes
    // the next automatic check due at once.
    std::optional<std::int64_t> lastCheck;
    ManualCheckStep step;
};

class ManualCheck : public ::testing::TestWithParam<ManualCase> {};

TEST_P(ManualCheck, AnswerSetsTheDateAndWhatTheUserIsTold) {
    const auto outcome =
        DecideManualCheck(GetParam().windowResult, GetParam().status, GetParam().result, kNow);
    EXPECT_EQ(outcome.lastCheck, GetParam().lastCheck);
    EXPECT_EQ(outcome.step, GetParam().step);
}

// The window's result is weighed before the answer: "Stopped" holds a good status and a newer
// version, yet nothing follows from it. With result 3 the status picks the message: 44 reports the
// connection, 13 reports no new version. An update that starts without a question stores 0, so it
// is looked for again if it does not finish.
INSTANTIATE_TEST_SUITE_P(
    Answers, ManualCheck,
    ::testing::Values(
        ManualCase{"NewerAsked", 1, 0, Result("1.10.0.0", 1), kNow, ManualCheckStep::AskToUpdate},
        ManualCase{"NewerNotAsked", 1, 0, Result("2.0", 0), 0, ManualCheckStep::UpdateWithoutAsking},
        ManualCase{"NotNewer", 1, 0, Result("1.1.9.999", 1), kNow, ManualCheckStep::NoUpdate},
        ManualCase{"NoVersion", 1, 0, Result(nullptr, 1), std::nullopt, ManualCheckStep::Nothing},
        ManualCase{"NoNetwork", 3, 44, Result(nullptr, 0), std::nullopt, ManualCheckStep::NoConnection},
        ManualCase{"OnlyVersion", 3, 13, Result("2.0", 0), std::nullopt, ManualCheckStep::NoNewVersion},
        ManualCase{"Stopped", 2, 0, Result("2.0", 1), std::nullopt, ManualCheckStep::Nothing}),
    [](const auto& info) { return std::string(info.param.name); });

// Each "$$" becomes a line break, and the second argument decides whether the description is
// included. The limit applies to the whole notice, its fixed lines too: with 3000 letters of
// description the text is cut to 1499 characters.
TEST(UpdateSchedule, TextsTurnTheDescriptionsMarksIntoLinesAndStayWithinTheirLength) {
    const auto result = Result("1.3.0.0", 1, "Faster$$Safer");
    EXPECT_EQ(UpdateNoticeText(result, true),
              "Vistrelle update is available, update now?\nThe latest version: 1.3.0.0\nFaster\nSafer");
    EXPECT_EQ(UpdateNoticeText(result, false),
              "Vistrelle update is available, update now?\nThe latest version: 1.3.0.0");
    EXPECT_EQ(
        UpdateQuestionText(Result("1.3", 1)),
        "A new version has been detected. Do you want to update Vistrelle now?\nThe latest version: 1.3");
    EXPECT_EQ(UpdateNoticeText(Result("1.3", 1, std::string(3000, 'x').c_str()), true).size(), 1499u);
}

}  // namespace
