// The English language module for the import's dialog tests (tests/support/LanguageModule.h).
#pragma once

#include "tests/support/LanguageModule.h"

namespace importtest {

using test_support::ScopedLanguageModule;

}  // namespace importtest
