// Feeds arbitrary text to the readers of the JSON a page answers: JsonText (one string value, escapes
// resolved) and the script bridge's number readers (a 32-bit integer, an object's number fields). From
// valid UTF-8 (what pages send), JsonText gives valid UTF-8.
#include <string>

#include "browse/web/JsonText.h"
#include "browse/web/ScriptBridge.h"
#include "fuzz/InputFile.h"
#include "platform/base/ResourceFormats.h"

using fuzz_support::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string json(reinterpret_cast<const char*>(data), size);
    if (const auto text = JsonText(json); text && platform::resources::IsValidUtf8(json))
        Check(platform::resources::IsValidUtf8(*text));
    JsonInt32(json);
    JsonNumberFields(json);
    return 0;
}
