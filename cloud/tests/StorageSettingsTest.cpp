// storage.config points the request layer and the storage client at another storage service; what it does
// not name keeps the build's values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cloud/account/StorageSettings.h"
#include "cloud/client/S3Storage.h"
#include "cloud/s3/S3Endpoints.h"
#include "tests/support/TempDir.h"

namespace cloud {
namespace {

class StorageSettingsTest : public ::testing::Test {
  protected:
    // The endpoint hosts and the shared bucket names are static state that outlives a test, so
    // both are put back here; otherwise "org-us" would still be in force when the next test
    // expects "vistrelle-us".
    void TearDown() override {
        s3::ResetEndpointHosts();
        CS3Storage::SetSharedBucketNames("vistrelle-us", "vistrelle-eu");
    }
    // The shared bucket the storage client takes for a region after the settings.
    static std::string SharedBucketFor(const char* region) {
        CS3Storage* storage = CS3Storage::Acquire();
        storage->SetLocation(region);
        // Copied before Release, so nothing is read through the pointer once the hold is given up.
        std::string name = storage->SharedBucketName();
        CS3Storage::Release();
        return name;
    }
    std::string Write(const std::string& text) {
        const std::string path = (std::filesystem::path(dir_.Path()) / "storage.config").string();
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the path is returned; a second call replaces the file.
        std::ofstream(path) << text;
        return path;
    }
    test_support::TempDir dir_{"storage-settings"};
};

TEST_F(StorageSettingsTest, NamedHostsAndBucketsAreTaken) {
    // Read before the settings are applied: the file gives entry 0 no host, so it must still equal
    // this value afterwards.
    const std::string standard = s3::EndpointHost(0);
    ApplyStorageSettings(ReadStorageSettings(
        Write("[storage]\nhosteu=s3.localhost:4569\nhostai=ap.local\nsharedus=org-us\nsharedeu=org-eu\n")));
    EXPECT_EQ(s3::EndpointHost(0), standard);
    EXPECT_EQ(s3::EndpointHost(2), "s3.localhost:4569");
    EXPECT_EQ(s3::EndpointHost(3), "ap.local");
    EXPECT_EQ(SharedBucketFor("us"), "org-us");
    EXPECT_EQ(SharedBucketFor("eu"), "org-eu");
}

TEST_F(StorageSettingsTest, ALoneBucketOrNoFileChangesNothing) {
    const std::string standard = s3::EndpointHost(0);
    // The first text names sharedus without sharedeu, the second puts its key under a section
    // other than [storage]; neither may change anything.
    for (const std::string& text :
         {std::string("[storage]\nsharedus=org-us\n"), std::string("[other]\nhostue=x\n")}) {
        ApplyStorageSettings(ReadStorageSettings(Write(text)));
        EXPECT_EQ(s3::EndpointHost(0), standard) << text;
        EXPECT_EQ(SharedBucketFor("us"), "vistrelle-us") << text;
    }
    ApplyStorageSettings(
        ReadStorageSettings((std::filesystem::path(dir_.Path()) / "missing.config").string()));
    EXPECT_EQ(s3::EndpointHost(0), standard);
}

}  // namespace
}  // namespace cloud
