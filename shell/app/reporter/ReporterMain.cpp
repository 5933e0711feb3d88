// The crash reporter program, started by the crashed program (see shell/crash/CrashCallback.h).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/Resources.h"
#include "platform/ui/Afx.h"
#include "platform/ui/Backend.h"
#include "shell/app/SiteSettings.h"
#include "shell/crash/CrashReporter.h"

int main(int argc, char** argv) {
    const auto arguments = ParseReporterArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!arguments) {
        std::fprintf(stderr, "usage: %s --folder <report folder> --file <report file> [--plain]\n", argv[0]);
        return 2;
    }
    if (!platform::ui::StartDisplayBackend()) {
        std::fprintf(stderr, "vistrelle-crash-report: no display; the report stays in %s\n",
                     arguments->folder.c_str());
        return 1;
    }
    // The dialogs' templates come from the language module beside the program.
    if (HMODULE language = LoadLibraryA("enRES")) AfxSetResourceHandle(language);
    return RunCrashReporter(*arguments,
                            {ReadSiteText("SupportEmail", kDefaultSupportEmail), ReadPrivacyPolicyUrl()});
}
