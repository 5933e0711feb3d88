/*
 * Checks the smaller Win32-style services: message boxes without a window, location and language
 * from the locale, text copying and conversion, processor queries and the reported system version.
 * Much of this behavior is steered by environment variables, so the tests set or clear each
 * relevant one to keep the caller's environment out of the result. Message boxes also depend on
 * process-wide state, namely a queue of scripted answers and an installed handler, which a test
 * has to leave as it found it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/Win32.h"
#include "platform/base/tests/TestSupport.h"

namespace {

using platform::testing::ScopedEnv;

TEST(MessageBoxTest, ScriptedAnswersThenEnvironmentThenDefault) {
    // Passing std::nullopt leaves the variable unset, so an answer set in the surrounding
    // environment cannot interfere.
    ScopedEnv answer("VISTRELLE_MSGBOX_ANSWER", std::nullopt);
    platform::ClearMessageBoxScript();
    // Answers are used up in order, one per box. The two boxes that follow drain the queue, and
    // only then can the environment variable decide.
    platform::ScriptMessageBoxAnswers({IDNO, IDCANCEL});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Delete the library?", "Vistrelle", MB_YESNO), IDNO);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "Vistrelle: Delete the library?\n");
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_OKCANCEL), IDCANCEL);

    {
        ScopedEnv env("VISTRELLE_MSGBOX_ANSWER", "IDNO");
        EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_YESNO), IDNO);
    }
    {
        // The variable takes a button's name or its number; 2 is the value of IDCANCEL.
        ScopedEnv env("VISTRELLE_MSGBOX_ANSWER", "2");
        EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_OKCANCEL), IDCANCEL);
    }
    struct Case {
        UINT flags;
        int answer;
    };
    // The default is the button that Enter would press: the first one, unless MB_DEFBUTTON2 or
    // MB_DEFBUTTON3 moves it. On a Yes/No box the second is No. The icon and foreground bits must
    // not affect the choice.
    for (const Case& c :
         {Case{MB_OK | MB_ICONERROR | MB_SETFOREGROUND, IDOK}, Case{MB_YESNO, IDYES},
          Case{MB_YESNO | MB_DEFBUTTON2, IDNO}, Case{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
          Case{MB_RETRYCANCEL, IDRETRY}, Case{MB_ABORTRETRYIGNORE, IDABORT}}) {
        EXPECT_EQ(platform::DefaultMessageBoxAnswer(c.flags), c.answer) << c.flags;
    }
}

TEST(MessageBoxTest, InstalledHandlerReplacesTheConsole) {
    std::string seen;
    // The handler captures seen by reference, so the previous handler has to be put back before
    // seen goes out of scope.
    auto previous = platform::SetMessageBoxHandler([&](HWND, const char* text, const char* caption, UINT) {
        seen = std::string(caption) + "|" + text;
        return IDRETRY;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "busy", "Warning", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(seen, "Warning|busy");
    platform::SetMessageBoxHandler(previous);
}

TEST(GeoTest, NationFromLocaleTerritory) {
    struct Case {
        const char* lcAll;
        const char* lang;
        GEOID expected;
    };
    // A set LC_ALL wins over LANG, so the de_AT case gives 14 despite en_US, while an empty one
    // counts as unset. The encoding and the "@euro" part are ignored. A locale without a
    // territory, or with an unknown one, gives GEOID_NOT_AVAILABLE.
    for (const Case& c : {Case{nullptr, "en_US.UTF-8", 244}, Case{"de_AT.UTF-8@euro", "en_US.UTF-8", 14},
                          Case{"", "ja_JP", 122}, Case{nullptr, "C.UTF-8", GEOID_NOT_AVAILABLE},
                          Case{nullptr, "xx_ZZ", GEOID_NOT_AVAILABLE}}) {
        ScopedEnv all("LC_ALL", c.lcAll ? std::optional<std::string>(c.lcAll) : std::nullopt);
        // LC_MESSAGES is cleared so that a value from outside cannot come between LC_ALL and LANG.
        ScopedEnv messages("LC_MESSAGES", std::nullopt);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(GetUserGeoID(GEOCLASS_NATION), c.expected) << c.lang;
    }
    char text[50];
    ASSERT_GT(GetGeoInfoA(244, GEO_LATITUDE, text, sizeof text, 0), 0);
    EXPECT_NEAR(std::atof(text), 39.8, 0.01);
    ASSERT_GT(GetGeoInfoA(244, GEO_LONGITUDE, text, sizeof text, 0), 0);
    EXPECT_NEAR(std::atof(text), -98.6, 0.01);
    ASSERT_GT(GetGeoInfoA(242, GEO_ISO2, text, sizeof text, 0), 0);
    EXPECT_STREQ(text, "GB");
    EXPECT_EQ(GetGeoInfoA(GEOID_NOT_AVAILABLE, GEO_LATITUDE, text, sizeof text, 0), 0);
    // Two bytes cannot hold the latitude text, so the call returns 0, as it does for an unknown
    // place.
    EXPECT_EQ(GetGeoInfoA(244, GEO_LATITUDE, text, 2, 0), 0);
}

TEST(TextTest, BoundedCopiesKeepUtf8Whole) {
    // Six bytes leave five for text. "abc" and the three-byte euro sign would need seven with the
    // null, so the sign is dropped whole; with "ab" they need exactly six and fit.
    char buffer[6];
    EXPECT_STREQ(lstrcpynA(buffer, "abcdefgh", 6), "abcde");
    EXPECT_STREQ(lstrcpynA(buffer, "abc\xE2\x82\xAC", 6), "abc");  // the euro sign would not fit whole
    EXPECT_STREQ(lstrcpynA(buffer, "ab\xE2\x82\xAC", 6), "ab\xE2\x82\xAC");
    EXPECT_STREQ(lstrcpynA(buffer, nullptr, 6), "");

    char text[8];
    EXPECT_EQ(_snprintf_s(text, sizeof text, sizeof text - 1, "%d-%s", 12, "ab"), 5);
    // The count allows seven bytes. Longer text is cut there, still ends in a null, and returns -1
    // in place of a length.
    EXPECT_EQ(_snprintf_s(text, sizeof text, sizeof text - 1, "%s", "0123456789"), -1);
    EXPECT_STREQ(text, "0123456");
    EXPECT_EQ(_snprintf_s(text, sizeof text, 3, "%s", "abcdef"), -1);
    EXPECT_STREQ(text, "abc");
    // Four two-byte letters make eight bytes. A cut at seven would split the last one, so three
    // letters, or six bytes, remain.
    EXPECT_EQ(_snprintf_s(text, sizeof text, sizeof text - 1, "%s", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), -1);
    EXPECT_STREQ(text, "\xC3\xA9\xC3\xA9\xC3\xA9");
}

TEST(TextTest, CaseInsensitiveComparison) {
    EXPECT_EQ(lstrcmpiA("Main.INI", "main.ini"), 0);
    // A plain byte comparison would place "abc" after "ABD", since lower-case letters have higher
    // codes. With case ignored, the third letter decides.
    EXPECT_LT(lstrcmpiA("abc", "ABD"), 0);
    EXPECT_GT(_stricmp("b", "A"), 0);
    // The limit decides the result: the first letters agree, but within three the strings differ
    // at E and g.
    EXPECT_EQ(_strnicmp("JPEG", "jpg", 1), 0);
    EXPECT_NE(_strnicmp("JPEG", "jpg", 3), 0);
    EXPECT_LT(lstrcmpA("a", "b"), 0);
}

TEST(TextTest, WideConversionRoundTrips) {
    const char* utf8 = "Caf\xC3\xA9 \xF0\x9F\x93\xB7";
    // A null buffer of size 0 asks for the length needed, and -1 as the input length means the
    // terminating null is counted too.
    const int needed = MultiByteToWideChar(CP_ACP, 0, utf8, -1, nullptr, 0);
    EXPECT_EQ(needed, 7);  // six characters and the null
    wchar_t wide[MAX_PATH];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, utf8, -1, wide, MAX_PATH), 7);
    EXPECT_EQ(wide[3], L'\u00E9');
    // The camera sits in a single element because wchar_t is 32 bits wide here. With 16-bit units
    // it would take two, and the count above would be 8.
    EXPECT_EQ(static_cast<char32_t>(wide[5]), U'\U0001F4F7');
    char back[32];
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, sizeof back, nullptr, nullptr),
              static_cast<int>(std::strlen(utf8) + 1));
    EXPECT_STREQ(back, utf8);
    // The byte 0xFF cannot occur in UTF-8. With this flag the call fails on it and does not
    // substitute another character.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "a\xFF", -1, wide, MAX_PATH), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, utf8, -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // CP_ACP is treated as UTF-8 in the calls above, and code page 1252 is refused.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, utf8, -1, wide, MAX_PATH), 0);
}

TEST(CpuTest, QueriesAndOverride) {
#if defined(__x86_64__)
    EXPECT_TRUE(platform::HasCpuid());
    const platform::CpuidResult leaf0 = platform::QueryCpuid(0);
    EXPECT_GE(leaf0.eax, 1u);
    const platform::CpuidResult leaf1 = platform::QueryCpuid(1);
    EXPECT_TRUE(leaf1.edx & (1u << 26));                  // every x86-64 processor has SSE2
    EXPECT_EQ(platform::QueryCpuid(0x7FFFFFFF).eax, 0u);  // beyond the highest leaf: zeros
#endif
    // Just the exact texts 0, 1 and 2 count. A larger number, an empty value or trailing
    // characters give no override, the same as an unset variable.
    for (const auto& [value, expected] : {std::pair<const char*, std::optional<int>>{"0", 0},
                                          {"1", 1},
                                          {"2", 2},
                                          {"3", std::nullopt},
                                          {"", std::nullopt},
                                          {"1x", std::nullopt}}) {
        ScopedEnv level("VISTRELLE_CPU_LEVEL", value);
        EXPECT_EQ(platform::CpuLevelOverride(), expected) << value;
    }
    ScopedEnv unset("VISTRELLE_CPU_LEVEL", std::nullopt);
    EXPECT_FALSE(platform::CpuLevelOverride());
}

TEST(SystemTest, ReportsVersionClassNine) {
    OSVERSIONINFOEXA info{};
    // The size field tells the call which of the two structures sits behind the cast pointer. The
    // 100 used below fits neither, so that call must fail.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.dwMajorVersion, 10u);
    OSVERSIONINFOA bad{};
    bad.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExA(&bad));
}

}  // namespace

namespace {

TEST(LocaleTest, LanguageIdsFromTheLocale) {
    struct Case {
        const char* lang;
        LANGID expected;
    };
    // The low ten bits of an identifier are the language and the bits above them the region:
    // 0x0804 is language 4 with region 2, and 0x0404 the same language with region 1. The C and
    // POSIX locales fall back to US English.
    for (const Case& c : {Case{"zh_CN.UTF-8", 0x0804}, Case{"zh_TW.UTF-8", 0x0404},
                          Case{"ja_JP.UTF-8", 0x0411}, Case{"en_US.UTF-8", 0x0409}, Case{"en_GB", 0x0809},
                          Case{"de_DE@euro", 0x0407}, Case{"C.UTF-8", 0x0409}, Case{"POSIX", 0x0409}}) {
        ScopedEnv all("LC_ALL", std::nullopt);
        ScopedEnv messages("LC_MESSAGES", std::nullopt);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(GetSystemDefaultLangID(), c.expected) << c.lang;
        // A locale identifier with the default sort order has zeros above the language identifier,
        // so the two compare equal as numbers.
        EXPECT_EQ(GetUserDefaultLCID(), static_cast<LCID>(c.expected)) << c.lang;
    }
    ScopedEnv all("LC_ALL", "zh_HK.UTF-8");
    EXPECT_EQ(PRIMARYLANGID(GetSystemDefaultLangID()), LANG_CHINESE);
    EXPECT_EQ(SUBLANGID(GetSystemDefaultLangID()), SUBLANG_CHINESE_HONGKONG);
}

}  // namespace
