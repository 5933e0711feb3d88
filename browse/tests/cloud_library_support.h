// The cloud library of the browse tests against s3rver: the shared library opened with its web database,
// the cloud library shown, and the transfer windows' owner, host and message boxes; rows are added as the
// upload records them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud_ui/tests/transfer_window_support.h"
#include "core/db/MediaDb.h"
#include "core/db/WebMediaTable.h"
#include "shell/app/LibraryMode.h"
#include "tests/support/TempDir.h"

namespace browsetest {

class CloudLibraryOnS3rver : public cloud::testing::CloudOnS3rver {
  protected:
    void SetUp() override {
        CloudOnS3rver::SetUp();
        if (HasFatalFailure()) return;
        const std::string library = dir_.File("library");
        std::filesystem::create_directories(library);
        ASSERT_TRUE(db_.Open(library.c_str()));
        ASSERT_TRUE(db_.OpenWebDatabase());
        SetCloudLibraryShown(true);
        scope_ = std::make_unique<cloud::ui::testing::TransferWindowScope>();
    }
    void TearDown() override {
        scope_.reset();
        SetCloudLibraryShown(false);
        db_.CloseWebDatabase();
        db_.Close();
        MediaDb::Release();
        CloudOnS3rver::TearDown();
    }
    // A row of the cloud library for one object of `size` bytes; its id.
    std::int64_t AddRow(const std::string& key, int fileType, std::int64_t size) {
        WebMediaInfo info;
        info.key = key;
        info.numb = 1;
        info.fileType = fileType;
        info.size = size;
        info.title = "photo";
        auto* web = dynamic_cast<CWebMediaTable*>(db_.GetTable("Tbl_Media", TRUE));
        EXPECT_TRUE(web && web->InsertMedia(&info));
        return info.mediaId;
    }
    bool Exists(const std::string& key) { return cloud::ui::testing::ObjectExists(*storage_, key); }

    test_support::TempDir dir_{"cloud-library"};
    MediaDb& db_ = *MediaDb::Acquire();
    std::unique_ptr<cloud::ui::testing::TransferWindowScope> scope_;
};

}  // namespace browsetest
