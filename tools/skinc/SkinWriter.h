// Writes a parsed skin source as the bytes of a ".ui" container.
#pragma once

#include <cstdint>
#include <vector>

#include "SkinSource.h"

namespace skinc {

std::vector<uint8_t> WriteSkinContainer(const SkinSource& source);

}  // namespace skinc
