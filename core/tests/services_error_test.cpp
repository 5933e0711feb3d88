/*
 * Checks the error classes: the text they carry, which handlers catch them, how copies hold their
 * text, how long a formatted text can get, and when a message box appears. Plain tests construct,
 * throw or format errors directly. The message tests go through a fixture that swaps the message
 * box handler for a recorder, so ShowMessage can be checked without a dialog, and puts the earlier
 * handler back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/MyError.h"
#include "platform/base/Win32.h"

namespace {

struct FixedText {
    const char* name;
    std::string (*make)();
    const char* text;
};

// Copies the text into a std::string while the temporary E is still alive; it dies at the end of
// the return expression, and its text with it.
template <class E>
std::string TextOf() {
    return E().GetText();
}

TEST(ServicesErrorTest, EachClassCarriesItsFixedText) {
    const FixedText cases[] = {
        {"file format", TextOf<EMyFileFormatError>, "file format error"},
        {"file end", TextOf<EMyFileEnd>, "file end"},
        {"ddraw", TextOf<EMyDDrawError>, "directdraw error"},
        {"ddraw busy", TextOf<EMyDDrawBusyError>, "directdraw busy error"},
        {"internal", TextOf<EMyInternalError>, "internal error"},
        {"null pointer", TextOf<EMyNULLPointerError>, "null pointer error"},
        {"ui", TextOf<EMyUIError>, "UI Component error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.make(), c.text) << c.name;
}

TEST(ServicesErrorTest, BusyErrorIsCaughtAsDDrawErrorAndAsBase) {
    try {
        throw EMyDDrawBusyError();
    } catch (const EMyDDrawError& e) {
        EXPECT_STREQ(e.GetText(), "directdraw busy error");
    }
    try {
        throw EMyDDrawBusyError();
    } catch (const EMyError& e) {
        EXPECT_STREQ(e.what(), "directdraw busy error");
    }
}

TEST(ServicesErrorTest, FileEndIsNotAFileFormatError) {
    bool caughtAsEnd = false;
    try {
        // A match in the inner handler would end the test through FAIL(). Otherwise the exception
        // leaves the inner try and reaches the outer handler, which sets the flag.
        try {
            throw EMyFileEnd();
        } catch (const EMyFileFormatError&) {
            FAIL() << "caught by the wrong class";
        }
    } catch (const EMyFileEnd&) {
        caughtAsEnd = true;
    }
    EXPECT_TRUE(caughtAsEnd);
}

TEST(ServicesErrorTest, CopyOwnsItsOwnText) {
    auto* original = new EMyInternalError();
    EMyInternalError copy(*original);
    // Different addresses mean separate blocks, which the read after the delete below depends on.
    EXPECT_NE(copy.GetText(), original->GetText());
    delete original;
    EXPECT_STREQ(copy.GetText(), "internal error");

    EMyError assigned;
    EXPECT_EQ(assigned.GetText(), nullptr);
    assigned = copy;
    // Changing the source after the assignment shows that the target keeps its own text as well.
    copy.Format("changed");
    EXPECT_STREQ(assigned.GetText(), "internal error");
    // A copy's block has room for a full-length Format.
    assigned.Format("%s", std::string(1500, 'y').c_str());
    EXPECT_EQ(std::string(assigned.GetText()).size(), 1023u);
}

TEST(ServicesErrorTest, CopyOfEmptyErrorStaysEmpty) {
    EMyError empty;
    EMyError copy(empty);
    EXPECT_EQ(copy.GetText(), nullptr);
    EXPECT_STREQ(copy.what(), "");
}

TEST(ServicesErrorTest, FormatKeepsAtMost1023Characters) {
    EMyError error;
    const std::string longText(2000, 'x');
    error.Format("%s", longText.c_str());
    EXPECT_EQ(std::string(error.GetText()), longText.substr(0, 1023));

    // A second Format replaces the long text instead of appending to it.
    error.Format("code %d", 42);
    EXPECT_STREQ(error.GetText(), "code 42");
}

class ServicesErrorMessageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The handler captures this, so it must be replaced before the fixture is destroyed;
        // TearDown does that.
        previous_ =
            platform::SetMessageBoxHandler([this](HWND, const char* text, const char* caption, UINT type) {
                shown_.push_back({text, caption, type});
                return IDOK;
            });
    }
    void TearDown() override { platform::SetMessageBoxHandler(previous_); }

    struct Shown {
        std::string text;
        std::string caption;
        UINT type;
    };
    std::vector<Shown> shown_;
    platform::MessageBoxHandler previous_;
};

TEST_F(ServicesErrorMessageTest, ShowMessageUsesErrorBoxWithCaption) {
    EMyUIError().ShowMessage(nullptr, "Warning");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "UI Component error");
    EXPECT_EQ(shown_[0].caption, "Warning");
    EXPECT_EQ(shown_[0].type, static_cast<UINT>(MB_SETFOREGROUND | MB_ICONERROR));
}

TEST_F(ServicesErrorMessageTest, ShowMessageWithoutTextShowsNothing) {
    EMyError none;
    none.ShowMessage(nullptr, "Warning");
    // Covers the second way of having no text: none holds a null pointer, this one a formatted
    // empty string.
    EMyError empty;
    empty.Format("%s", "");
    empty.ShowMessage(nullptr, "Warning");
    EXPECT_TRUE(shown_.empty());
}

}  // namespace
