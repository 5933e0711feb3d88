// The English language module the build puts into the program folder, loaded as the resource module for the
// life of the object (the dialog tests make their dialogs from its templates). The test program depends on
// the lang_en target and defines VISTRELLE_BUILT_PROGRAM_DIR.
#pragma once

#include <string>

#include "platform/base/Resources.h"
#include "platform/ui/Afx.h"
#include "tests/support/Env.h"

namespace test_support {

class ScopedLanguageModule {
  public:
    ScopedLanguageModule() : programDir_("VISTRELLE_PROGRAM_DIR", std::string(VISTRELLE_BUILT_PROGRAM_DIR)) {
        module_ = LoadLibraryA("enRES");
        if (module_) AfxSetResourceHandle(module_);
    }
    ~ScopedLanguageModule() {
        AfxSetResourceHandle(nullptr);
        if (module_) FreeLibrary(module_);
    }
    ScopedLanguageModule(const ScopedLanguageModule&) = delete;
    ScopedLanguageModule& operator=(const ScopedLanguageModule&) = delete;

    bool Loaded() const { return module_ != nullptr; }

  private:
    ScopedEnv programDir_;
    HMODULE module_ = nullptr;
};

}  // namespace test_support
