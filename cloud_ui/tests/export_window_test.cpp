// The cloud export window against s3rver: media the local cache holds whole are copied from it, the others
// are downloaded into the folder and take their source file name (else the display name and the file type's
// extension), a medium whose object is missing leaves nothing behind and makes "%d success export.", names
// never collide with files already there nor lead out of the folder, and one too long for the file system is
// stored as the local export stores it.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>

#include "cloud/client/CloudTexts.h"
#include "cloud/layout/FileDigests.h"
#include "cloud/layout/ObjectKeys.h"
#include "cloud/tests/CloudWorkerSupport.h"
#include "cloud_ui/ExportProgressWnd.h"
#include "cloud_ui/tests/transfer_window_support.h"
#include "media/files/MediaFileType.h"
#include "tests/support/FileSizeLimit.h"

namespace fs = std::filesystem;

namespace {

using cloud::s3::S3Status;
using cloud::ui::CExportProgressWnd;
using cloud::ui::ExportMedium;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class ExportWindowOnS3rver : public cloud::testing::CloudOnS3rver {
  protected:
    void SetUp() override {
        CloudOnS3rver::SetUp();
        root_ = fs::temp_directory_path() / ("xfer-export-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "cache");
        fs::create_directories(root_ / "out");
    }
    void TearDown() override {
        fs::remove_all(root_);
        CloudOnS3rver::TearDown();
    }
    ExportMedium Photo(int number, const std::string& name, const std::string& body) {
        ExportMedium medium;
        medium.mediaId = number;
        medium.fileType = kMediaTypeJpeg;
        medium.displayName = name;
        // The key a medium of these bytes has: a download is checked against it.
        const fs::path bytes = root_ / ("key-" + std::to_string(number));
        std::ofstream(bytes, std::ios::binary) << body;
        std::string mediaKey;
        EXPECT_GT(cloud::layout::ComputeMediaKey(bytes.string(), mediaKey), 0);
        fs::remove(bytes);
        medium.objects.objectKey = mediaKey;
        medium.objects.pieceCount = 1;
        medium.objects.size = static_cast<std::int64_t>(body.size());
        return medium;
    }
    void Cache(const ExportMedium& medium, const std::string& body) {
        std::ofstream(root_ / "cache" / cloud::layout::CacheFileName(medium.objects.objectKey),
                      std::ios::binary)
            << body;
    }
    // Puts the photo with its source file name as the first metadata value.
    void Store(const ExportMedium& medium, const std::string& body, const std::string& sourceName) {
        auto task = std::make_unique<cloud::CTransferTask>();
        task->objectKey = medium.objects.objectKey;
        task->data.assign(body.begin(), body.end());
        task->contentLength = body.size();
        task->metadata = {{"0", sourceName}};
        cloud::CCloudWorker putter(cloud::kSinglePut, false);
        putter.SetSinglePutTask(std::move(task));
        ASSERT_EQ(putter.Start(), 1);
        ASSERT_TRUE(cloud::testing::PumpUntil([&] { return !putter.HasThread(); }));
        ASSERT_EQ(putter.SinglePutTask()->status, S3Status::OK);
    }
    cloud::MediaCacheLookup CacheLookup() const {
        return [this](const cloud::CloudMedium& m) -> cloud::MediaCacheAnswer {
            const fs::path whole = root_ / "cache" / cloud::layout::CacheFileName(m.objectKey);
            if (fs::exists(whole)) return {true, whole.string()};
            return {false, (root_ / "cache" / cloud::layout::PartialCacheFileName(m.objectKey)).string()};
        };
    }
    int Export(std::vector<ExportMedium> media, int* exported) {
        return ExportInto(root_ / "out", media, exported);
    }
    int ExportInto(const fs::path& folder, std::vector<ExportMedium> media, int* exported) {
        CExportProgressWnd window(scope_->host, std::move(media), folder.string(), CacheLookup());
        const int result = window.DoModal(&scope_->owner, FALSE);
        *exported = window.Exported();
        return result;
    }
    fs::path root_;
    std::unique_ptr<cloud::ui::testing::TransferWindowScope> scope_ =
        std::make_unique<cloud::ui::testing::TransferWindowScope>();
};

TEST_F(ExportWindowOnS3rver, MediaInTheCacheAreCopiedWithoutDownloadsOrMessages) {
    const ExportMedium a = Photo(1, "beach", "first photo");
    const ExportMedium b = Photo(2, "hills", "second photo");
    Cache(a, "first photo");
    Cache(b, "second photo");
    std::ofstream(root_ / "out" / "beach.jpg") << "already there";
    int exported = 0;
    EXPECT_EQ(Export({a, b}, &exported), 2);
    EXPECT_EQ(exported, 2);
    EXPECT_TRUE(scope_->boxes.empty());
    EXPECT_EQ(Names(root_ / "out"), (std::set<std::string>{"beach.jpg", "beach 001.jpg", "hills.jpg"}));
    EXPECT_EQ(ReadFile(root_ / "out" / "beach 001.jpg"), "first photo");
    EXPECT_EQ(ReadFile(root_ / "out" / "beach.jpg"), "already there");
    // No download ran, so the thumbnail loader was never paused.
    EXPECT_TRUE(scope_->host.calls.empty());
}

TEST_F(ExportWindowOnS3rver, ACopyFromTheCacheThatFailsLeavesNoCutFile) {
    const ExportMedium photo = Photo(1, "beach", "a photo longer than the disk has room for");
    Cache(photo, "a photo longer than the disk has room for");
    int exported = 0;
    {
        const test_support::FileSizeLimit fullDisk(10);
        Export({photo}, &exported);
    }
    EXPECT_EQ(exported, 0);
    EXPECT_EQ(Names(root_ / "out"), std::set<std::string>{});
}

TEST_F(ExportWindowOnS3rver, DownloadsTakeTheirSourceNamesAndAMissingMediumLeavesNothing) {
    const std::string big = Pattern(700000, 3);
    const ExportMedium cached = Photo(1, "cached", "from the cache");
    const ExportMedium stored = Photo(2, "stored", big);
    const ExportMedium missing = Photo(3, "missing", "never stored");
    Cache(cached, "from the cache");
    Store(stored, big, cloud::layout::UploadNameMetadata("/photos/Été_0001.JPG"));
    int exported = 0;
    EXPECT_EQ(Export({cached, stored, missing}, &exported), 2);
    EXPECT_EQ(exported, 2);
    EXPECT_EQ(scope_->boxes, std::vector<std::string>{"2 success export."});
    EXPECT_EQ(Names(root_ / "out"), (std::set<std::string>{"cached.jpg", "Été_0001.JPG"}));
    EXPECT_TRUE(ReadFile(root_ / "out" / "Été_0001.JPG") == big);
    EXPECT_EQ(scope_->host.calls, (std::vector<std::string>{"pause", "resume"}));
}

// Bytes that are not the ones the medium's key names (damaged on the way or in the cloud) are not exported:
// the user is told and nothing is left in the folder.
TEST_F(ExportWindowOnS3rver, ADownloadThatDoesNotMatchItsKeyIsNotExported) {
    const std::string body = Pattern(5000, 4);
    const ExportMedium stored = Photo(1, "stored", body);
    std::string damaged = body;
    damaged[2500] ^= 0x40;
    Store(stored, damaged, cloud::layout::UploadNameMetadata("/photos/damaged.jpg"));
    int exported = 0;
    Export({stored}, &exported);
    EXPECT_EQ(exported, 0);
    EXPECT_EQ(scope_->boxes, std::vector<std::string>{cloud::kTextMediaIncomplete});
    EXPECT_TRUE(Names(root_ / "out").empty());
}

// A source name longer than the file system takes is stored as the local export stores it: "tmp" and its
// extension, numbered when taken, with the downloaded bytes whole. Two such names stay two files.
TEST_F(ExportWindowOnS3rver, DownloadsWithNamesTooLongAreStoredAsTmpWithTheirExtension) {
    // 300 bytes, "é" across the file system's limit of 255, then the extension.
    const auto longName = [](char fill) {
        std::string name(254, fill);
        name += "é";
        name.resize(300 - 4, fill);
        return name + ".JPG";
    };
    const std::string first = Pattern(5000, 5), second = Pattern(7000, 6);
    const ExportMedium a = Photo(1, "first", first);
    const ExportMedium b = Photo(2, "second", second);
    Store(a, first, cloud::layout::UploadNameMetadata("/photos/" + longName('a')));
    Store(b, second, cloud::layout::UploadNameMetadata("/photos/" + longName('b')));
    std::ofstream(root_ / "out" / "tmp.JPG") << "already there";
    int exported = 0;
    EXPECT_EQ(Export({a, b}, &exported), 2);
    EXPECT_EQ(exported, 2);
    EXPECT_TRUE(scope_->boxes.empty());
    EXPECT_EQ(Names(root_ / "out"), (std::set<std::string>{"tmp.JPG", "tmp 001.JPG", "tmp 002.JPG"}));
    EXPECT_EQ(ReadFile(root_ / "out" / "tmp.JPG"), "already there");
    // The downloads run side by side: either may take the first number.
    const std::set<std::string> stored{ReadFile(root_ / "out" / "tmp 001.JPG"),
                                       ReadFile(root_ / "out" / "tmp 002.JPG")};
    EXPECT_TRUE(stored == (std::set<std::string>{first, second}));
}

// A download that cannot take its export name (here a path longer than the file system takes, in a folder
// nested deep) is told to the user, like the export's other failures, and leaves nothing in the folder.
TEST_F(ExportWindowOnS3rver, ADownloadThatCannotTakeItsNameIsToldAndLeavesNothing) {
    // The download's own file still fits under the folder; the path with the source name does not.
    fs::path deep = root_ / "out";
    constexpr size_t kDeep = PATH_MAX - 150;
    while (deep.string().size() + 201 < kDeep)
        deep /= std::string(200, 'd');
    deep /= std::string(kDeep - deep.string().size() - 1, 'e');
    ASSERT_EQ(deep.string().size(), kDeep);
    fs::create_directories(deep);
    const std::string body = Pattern(5000, 5);
    const ExportMedium stored = Photo(1, "stored", body);
    const std::string name = std::string(250, 'n') + ".jpg";
    Store(stored, body, cloud::layout::UploadNameMetadata("/photos/" + name));
    int exported = 0;
    ExportInto(deep, {stored}, &exported);
    EXPECT_EQ(exported, 0);
    ASSERT_EQ(scope_->boxes.size(), 1u);
    EXPECT_NE(scope_->boxes[0].find("could not be saved as \"" + name + "\""), std::string::npos)
        << scope_->boxes[0];
    EXPECT_NE(scope_->boxes[0].find("File name too long"), std::string::npos) << scope_->boxes[0];
    EXPECT_TRUE(Names(deep).empty());
}

TEST_F(ExportWindowOnS3rver, AKeyThatWouldLeadOutOfTheFolderIsNotExported) {
    ExportMedium escaping = Photo(4, "escaping", "body");
    escaping.objects.objectKey = "../precious";
    std::ofstream(root_ / "precious") << "kept";  // a file beside the export folder
    int exported = 0;
    EXPECT_EQ(Export({escaping}, &exported), 2);
    EXPECT_EQ(exported, 0);
    EXPECT_EQ(ReadFile(root_ / "precious"), "kept");
    EXPECT_TRUE(Names(root_ / "out").empty());
}

TEST(ExportNames, UniquePathsStayInTheFolder) {
    const fs::path folder = fs::temp_directory_path() / ("xfer-names-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const char* name : {"a.jpg", "a 001.jpg", "clip.avi", "plain", "tmp.png"})
        std::ofstream(folder / name) << "x";
    struct Case {
        std::string name;
        const char* extension;
        std::string expected;
    };
    const Case cases[] = {
        {"a", ".jpg", "a 002.jpg"},             // "a.jpg" and "a 001.jpg" are taken
        {"clip.avi", nullptr, "clip 001.avi"},  // the name's own extension follows the number
        {"plain", nullptr, "plain 001"},
        {"new", ".png", "new.png"},
        {"../../escape", ".jpg", "escape.jpg"},  // only the last component counts
        {"..", ".jpg", "media.jpg"},
        {"sub\\dir\\x", nullptr, "x"},
        // Longer than the file system takes: "tmp" and the extension, numbered after it when taken.
        {std::string(300, 'n'), ".jpg", "tmp.jpg"},
        {std::string(300, 'n'), ".png", "tmp 001.png"},
        {std::string(300, 'n') + ".avi", nullptr, "tmp.avi"},
        {"../" + std::string(300, 'n'), nullptr, "tmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cloud::ui::MakeUniqueExportPath(c.name, folder.string(), c.extension),
                  (folder / c.expected).string())
            << c.name;
    fs::remove_all(folder);
}

}  // namespace
