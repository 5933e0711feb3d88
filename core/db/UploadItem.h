// One medium of an upload batch as the upload job hands it to the library: the medium, the object key and
// piece count its content got in cloud storage, and whether its upload is done.
#pragma once

#include <string>

class CMediaRecord;

struct UploadItem {
    // How the key is stored: 0 as it is, 1 without its "a/" prefix, 2 without its "u/" prefix.
    enum KeyKind { kPlainKey = 0, kAccountKey = 1, kGigabyteKey = 2 };

    bool done = false;
    CMediaRecord* record = nullptr;  // not owned
    std::string key;                 // the full object key, prefix included
    int pieces = 0;
    int kind = kPlainKey;
    int metaNumber = 0;  // metadata items stored with the object
};
