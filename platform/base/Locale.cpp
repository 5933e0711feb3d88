/*
 * Turns the locale environment into a Windows language id: the name found there is split into
 * language and territory, and the pair is looked up in a fixed table. The global functions at the
 * end go through CurrentLangId, which reads the environment afresh on each call, so a later change
 * of the variables shows at once. The LCID variants only add the sort order to the same id.
 */
#include "platform/base/Locale.h"

#include <cctype>
#include <cstdlib>

namespace {

struct Language {
    const char* code;       // ISO 639-1
    const char* territory;  // "" matches any territory
    LANGID id;
};

// Territory-specific rows first: the first matching row wins.
constexpr Language kLanguages[] = {
    {"zh", "TW", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL)},
    {"zh", "HK", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_HONGKONG)},
    {"zh", "SG", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SINGAPORE)},
    {"zh", "", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)},
    {"en", "GB", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK)},
    {"en", "", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)},
    {"ja", "", MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)},
    {"ko", "", MAKELANGID(LANG_KOREAN, SUBLANG_DEFAULT)},
    {"de", "", MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT)},
    {"fr", "", MAKELANGID(LANG_FRENCH, SUBLANG_DEFAULT)},
    {"es", "", MAKELANGID(LANG_SPANISH, SUBLANG_DEFAULT)},
    {"it", "", MAKELANGID(LANG_ITALIAN, SUBLANG_DEFAULT)},
    {"nl", "", MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT)},
    {"pl", "", MAKELANGID(LANG_POLISH, SUBLANG_DEFAULT)},
    {"pt", "", MAKELANGID(LANG_PORTUGUESE, SUBLANG_DEFAULT)},
    {"ru", "", MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT)},
    {"sv", "", MAKELANGID(LANG_SWEDISH, SUBLANG_DEFAULT)},
};

constexpr LANGID kFallback = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// The lookup gives 0 for an empty name as well as for an unknown language such as "C", so both end
// in the fallback, 0x0409.
LANGID CurrentLangId() {
    const LANGID id = platform::LangIdFromLocaleName(platform::MessagesLocaleName());
    return id ? id : kFallback;
}

}  // namespace

namespace platform {

std::string MessagesLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to the empty string counts as unset, so an empty LC_ALL lets LC_MESSAGES
        // or LANG decide.
        if (value && *value) return value;
    }
    return {};
}

// Letters are folded to the table's case and reading stops at the first other character, which
// drops the encoding: "pt_BR.UTF-8" gives "pt" and "BR", matches the row without a territory and
// returns 0x0416.
LANGID LangIdFromLocaleName(const std::string& name) {
    std::string language, territory;
    std::size_t i = 0;
    for (; i < name.size() && std::isalpha(static_cast<unsigned char>(name[i])); ++i) {
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    if (i < name.size() && name[i] == '_') {
        for (++i; i < name.size() && std::isalpha(static_cast<unsigned char>(name[i])); ++i) {
            territory += static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
        }
    }
    for (const auto& row : kLanguages) {
        if (language == row.code && (!*row.territory || territory == row.territory)) return row.id;
    }
    return 0;
}

}  // namespace platform

LANGID GetSystemDefaultLangID() {
    return CurrentLangId();
}

LANGID GetUserDefaultLangID() {
    return CurrentLangId();
}

LANGID GetUserDefaultUILanguage() {
    return CurrentLangId();
}

LCID GetSystemDefaultLCID() {
    return MAKELCID(CurrentLangId(), SORT_DEFAULT);
}

LCID GetUserDefaultLCID() {
    return MAKELCID(CurrentLangId(), SORT_DEFAULT);
}
