// The words of the program's command line.
#include <gtest/gtest.h>

#include "shell/app/CommandLine.h"

namespace {

using Kind = CommandLine::Kind;

// Rows fill this by position, so the order of the members matters: swapping two of the bools or
// two of the strings still compiles but changes what each row expects.
struct Case {
    std::vector<std::string> arguments;
    Kind kind;
    bool tray, uninstall, install;
    std::string path, device, event;
};

// The flags are checked apart from the kind: "/tray" and "Uninstall" set theirs with Kind::None,
// while "/Install" sets its flag and is still an ImportPath. A device without an event gives
// Other, with the device left empty.
TEST(CommandLineTest, Words) {
    const Case cases[] = {
        {{}, Kind::None, false, false, false, "", "", ""},
        {{"/tray"}, Kind::None, true, false, false, "", "", ""},
        // Only the whole command line "/tray" counts.
        {{"/tray "}, Kind::ImportPath, false, false, false, "/tray ", "", ""},
        {{"/tray", "x"}, Kind::Other, false, false, false, "", "", ""},
        {{"Uninstall"}, Kind::None, false, true, false, "", "", ""},
        // The removal is one argument exactly; a path or word holding it is not.
        {{"/home/ann/Uninstall notes"},
         Kind::ImportPath,
         false,
         false,
         false,
         "/home/ann/Uninstall notes",
         "",
         ""},
        {{"NoUninstall"}, Kind::ImportPath, false, false, false, "NoUninstall", "", ""},
        {{"/Install"}, Kind::ImportPath, false, false, true, "/Install", "", ""},
        {{"/home/ann/Pictures"}, Kind::ImportPath, false, false, false, "/home/ann/Pictures", "", ""},
        {{"x"}, Kind::Other, false, false, false, "", "", ""},
        {{"/StiDevice:cam/StiEvent:{abc}"}, Kind::DeviceEvent, false, false, false, "", "cam", "{abc}"},
        {{"/StiDevice:my cam", "/StiEvent:{abc}"},
         Kind::DeviceEvent,
         false,
         false,
         false,
         "",
         "my cam",
         "{abc}"},
        {{"/StiDevice:cam"}, Kind::Other, false, false, false, "", "", ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Brackets keep blanks and argument borders visible in a failure: "/tray " shows as [/tray
        // ], the two words "/tray" and "x" as [/tray][x].
        for (const std::string& a : c.arguments)
            shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        const CommandLine line = ParseCommandLine(c.arguments);
        // Each field is compared whatever the kind, so a value left in a field the kind does not
        // use fails too.
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.tray, c.tray);
        EXPECT_EQ(line.uninstall, c.uninstall);
        EXPECT_EQ(line.install, c.install);
        EXPECT_EQ(line.path, c.path);
        EXPECT_EQ(line.device, c.device);
        EXPECT_EQ(line.event, c.event);
    }
}

}  // namespace
