// Points the account server client at a fake account server for one test: host.config in the test's folder
// names 127.0.0.1 and the server's port with the given pin (the server's own by default), and the storage
// copy of host.config is the server's "host.config" path, trusted through the server's certificate.
// Releases the client the test acquired through it.
#pragma once

#include <chrono>
#include <fstream>
#include <string>

#include "cloud/account/AccountClient.h"
#include "cloud/tests/FakeAccountServer.h"

namespace cloud::testing {

class FakeAccountServerSetup {
  public:
    FakeAccountServerSetup(const FakeAccountServer& server, const std::string& folder,
                           const std::string& pin = {},
                           std::chrono::seconds lowSpeed = std::chrono::seconds(30))
        : hostConfigPath_(folder + "/host.config") {
        std::ofstream(hostConfigPath_) << HostConfigText(server.Port(), pin.empty() ? server.Pin() : pin);
        AccountClientConfig config;
        config.hostConfigPath = hostConfigPath_;
        config.fallbackPath = folder + "/dumy.dll";
        config.hostConfigUrl = server.Url("host.config");
        config.downloadTrustRoots = server.CertificatePath();
        config.lowSpeedTime = lowSpeed;
        CAccountClient::Configure(config);
        client_ = CAccountClient::Acquire();
    }
    ~FakeAccountServerSetup() { CAccountClient::Release(); }
    FakeAccountServerSetup(const FakeAccountServerSetup&) = delete;
    FakeAccountServerSetup& operator=(const FakeAccountServerSetup&) = delete;

    CAccountClient& Client() const { return *client_; }
    const std::string& HostConfigPath() const { return hostConfigPath_; }

  private:
    std::string hostConfigPath_;
    CAccountClient* client_ = nullptr;
};

}  // namespace cloud::testing
