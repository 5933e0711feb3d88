// The site settings file "dumy.dll" beside the program: an INI text that the program only reads. Its
// [siteinfo] texts have slots of a fixed size in the settings record; [server] belongs to the account client.
#pragma once

#include <cstddef>
#include <string>

// Slot size of the support address and the company site (terminator included).
inline constexpr std::size_t kSiteTextSlot = 50;

// Built-in values used when the file or the key is missing.
inline constexpr const char* kDefaultCompanySite = "www.vistrelle.example";
inline constexpr const char* kDefaultSupportEmail = "support@vistrelle.example";

// The site settings file of the program folder.
std::string GetSiteSettingsPath();

// The privacy policy's page ([siteinfo] PrivacyPolicy, up to 259 bytes), "" when not set.
std::string ReadPrivacyPolicyUrl();

// A [siteinfo] text, or the default when missing; cut to kSiteTextSlot - 1 bytes without splitting a UTF-8
// sequence, so that a long value never runs past its slot.
std::string ReadSiteText(const char* key, const char* defaultValue);
