// The frame's import commands run the dialogs their host gives them: the device import takes the device the
// command names, and a folder choice the user cancels opens no import window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "import/entry/ImportCommands.h"
#include "import/tests/import_test_util.h"
#include "import/window/ImportProgressWnd.h"

namespace importtest {
namespace {

TEST(ImportCommands, TheDeviceAndFolderCommandsRunTheirHostsDialogs) {
    test_support::ScopedFixedPitchScreen screen;
    FakeFrame frame;
    OnImportCommand(kImportFromDeviceCommand, std::make_unique<std::string>("/media/card"), frame);
    OnImportCommand(kImportFromDeviceCommand, nullptr, frame);
    EXPECT_EQ(frame.deviceImports, (std::vector<std::string>{"/media/card", "(none)"}));
    OnImportCommand(kImportFoldersCommand, nullptr, frame);
    EXPECT_EQ(frame.folderDialogs, 1);
    EXPECT_FALSE(frame.importWindowOpen);
    OnImportCommand(12345, nullptr, frame);  // not an import command
    EXPECT_EQ(frame.deviceImports.size(), 2u);
    EXPECT_EQ(frame.folderDialogs, 1);
}

}  // namespace
}  // namespace importtest
