// Deleting cloud media against s3rver: the question names how many, "no" deletes nothing, "yes" runs the
// delete window and hands back the media whose objects are gone; media without a row are left out; the
// library update afterwards puts the packed library database, and a failed one marks the library changed.
#include <gtest/gtest.h>

#include "browse/model/CloudDeletion.h"
#include "browse/tests/cloud_library_support.h"
#include "cloud/layout/ObjectKeys.h"
#include "media/files/MediaFileType.h"

namespace {

using cloud::s3::S3Status;

class CloudDeletionOnS3rver : public browsetest::CloudLibraryOnS3rver {
  protected:
    // A stored photo with its thumbnail, and its row; the row's id.
    std::int64_t StoredPhoto(const std::string& key) {
        EXPECT_EQ(PutObject(key, "photo"), S3Status::OK);
        EXPECT_EQ(PutObject(cloud::layout::ThumbObjectName(key), "thumb"), S3Status::OK);
        return AddRow(key, kMediaTypeJpeg, 5);
    }
};

TEST_F(CloudDeletionOnS3rver, TheAnswerDecidesAndOnlyMediaWithRowsAreAsked) {
    const std::int64_t a = StoredPhoto("aaaa0123456789abcdef0123456789abcdef0123");
    const std::int64_t b = StoredPhoto("bbbb0123456789abcdef0123456789abcdef0123");
    std::vector<std::string> questions;
    bool answer = false;
    const CloudDeleteQuestion ask = [&](const std::string& text, const std::string& caption) {
        questions.push_back(caption + ": " + text);
        return answer;
    };
    auto deleted = DeleteCloudObjects(db_, {a, b, 9999}, &scope_->owner, ask, scope_->Transfers());
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(deleted->empty());
    EXPECT_EQ(questions,
              std::vector<std::string>{"Delete Media: Are you sure you want to delete these 2 media?"});
    EXPECT_TRUE(Exists("aaaa0123456789abcdef0123456789abcdef0123"));

    answer = true;
    questions.clear();
    deleted = DeleteCloudObjects(db_, {b}, &scope_->owner, ask, scope_->Transfers());
    ASSERT_TRUE(deleted);
    EXPECT_EQ(*deleted, std::vector<std::int64_t>{b});
    EXPECT_EQ(questions,
              std::vector<std::string>{"Delete Media: Are you sure you want to delete the media?"});
    EXPECT_FALSE(Exists("bbbb0123456789abcdef0123456789abcdef0123"));
    EXPECT_FALSE(Exists("bbbb0123456789abcdef0123456789abcdef0123.thumb"));
    EXPECT_TRUE(Exists("aaaa0123456789abcdef0123456789abcdef0123"));
    EXPECT_TRUE(scope_->boxes.empty());
}

TEST_F(CloudDeletionOnS3rver, TheLibraryGoesUpAfterwardsOrStaysMarkedChanged) {
    // Without the account's key prefix the library cannot be named: the upload fails and the mark stays;
    // with it the packed database goes up and the mark is cleared.
    UploadCloudLibrary(db_, &scope_->owner, scope_->Transfers());
    EXPECT_EQ(scope_->host.calls, std::vector<std::string>{"dirty"});
    EXPECT_EQ(scope_->boxes, std::vector<std::string>{"Vistrelle encountered an internal error."});

    scope_->host.calls.clear();
    scope_->boxes.clear();
    scope_->account.keyPrefix = "prefix7";
    UploadCloudLibrary(db_, &scope_->owner, scope_->Transfers());
    EXPECT_EQ(scope_->host.calls, (std::vector<std::string>{"pause", "clean", "resume"}));
    EXPECT_TRUE(scope_->boxes.empty());
    EXPECT_TRUE(Exists("m/prefix7"));
}

}  // namespace
