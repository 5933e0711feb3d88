// The base's ETag beside the cloud library's local copy: replaced whole or not at all, with nothing left
// beside it when the write fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/worker/LibraryFiles.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

TEST(LibraryFiles, TheBaseETagIsReplacedWholeOrNotAtAll) {
    test_support::TempDir folder("library-files");
    const std::string webdb = folder.File("webdb");
    test_support::WriteFileText(cloud::LibraryBasePath(webdb), "base");
    ASSERT_TRUE(cloud::WriteLibraryBaseETag(webdb, "\"first\""));
    EXPECT_EQ(cloud::ReadLibraryBaseETag(webdb), "\"first\"");

    bool written = true;
    {
        const test_support::FileSizeLimit fullDisk(0);
        written = cloud::WriteLibraryBaseETag(webdb, "\"second\"");
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(cloud::ReadLibraryBaseETag(webdb), "\"first\"");
    const std::vector<std::string> expected = {"webdb.base", "webdb.base.etag"};
    EXPECT_EQ(test_support::FolderEntries(folder.Path()), expected);

    ASSERT_TRUE(cloud::WriteLibraryBaseETag(webdb, "\"third\""));
    EXPECT_EQ(cloud::ReadLibraryBaseETag(webdb), "\"third\"");
    EXPECT_EQ(test_support::FolderEntries(folder.Path()), expected);
}
