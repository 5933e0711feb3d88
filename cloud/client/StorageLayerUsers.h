// The users of the storage request layer in this process: libcurl's global initialisation once, S3Startup
// for the first user and S3Cleanup when the last one leaves.
#pragma once

namespace cloud {

// False when libcurl's global initialisation or the layer's start failed (nothing is counted then).
bool EnterStorageLayer();
void LeaveStorageLayer();

// libcurl's global initialisation, once per process (other users of libcurl call it too); false on failure.
bool EnsureCurlGlobalInit();

}  // namespace cloud
