// Whether storage requests use HTTPS: the user's secure-transfer setting (Main.ini [Main] S3HTTPS, default
// on), which the shell's settings hand over at start-up and when the options sheet changes it.
#pragma once

#include "cloud/s3/S3Access.h"

namespace cloud {

void SetSecureTransfer(bool secure);
// HTTPS unless the user turned secure transfer off.
s3::S3Protocol ConfiguredProtocol();

}  // namespace cloud
