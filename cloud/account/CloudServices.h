// Holds the process-wide cloud services for the life of the program's main window: the storage client, the
// account server client and the account state, first handing them the storage service this installation
// names (storage.config). Windows and tasks acquire them too, but without this hold the account state and the
// storage client's keys would go with the last task of a login.
#pragma once

namespace cloud {

class CloudServicesHold {
  public:
    CloudServicesHold();
    ~CloudServicesHold();
    CloudServicesHold(const CloudServicesHold&) = delete;
    CloudServicesHold& operator=(const CloudServicesHold&) = delete;
};

}  // namespace cloud
