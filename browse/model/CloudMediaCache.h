// Where a cloud medium's file lies in the local media cache (the ".cache" folder of the library's drive):
// the complete file when it is there, else the partial file a download writes to.
#pragma once

#include "cloud/worker/CloudWorker.h"

cloud::MediaCacheAnswer LocalMediaCacheAnswer(const cloud::CloudMedium& medium);
