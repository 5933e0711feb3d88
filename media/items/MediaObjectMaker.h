// The maker of media objects: a picture item, or a video item from the video maker it was built with. The
// video item lives with the players, above media, so the program builds one maker at start with the players'
// video maker and hands it to everything that makes media objects.
#pragma once

#include <functional>
#include <memory>

#include "media/files/MediaFileType.h"
#include "media/items/MediaObject.h"

class MediaObjectMaker {
  public:
    // A video media object on the path.
    using VideoMaker = std::function<std::unique_ptr<CMediaObject>(const char* path)>;

    // Videos come from `video`, which must be set (and safe to call from several threads at once).
    explicit MediaObjectMaker(VideoMaker video);
    // A maker that deliberately makes no video object: a program or tool without the players imports no
    // video.
    static MediaObjectMaker WithoutVideo();

    // A negative code is found from the path (still types first, then video). Null when the path has no
    // usable extension, the type is unknown, the code is a video's and this maker makes none, or the code's
    // family is neither picture (high byte 0) nor video (1). The object's file type is the code.
    std::unique_ptr<CMediaObject> CreateMediaObject(MediaFileType code, const char* path) const;

  private:
    MediaObjectMaker() = default;

    VideoMaker m_video;
};

// The media object of a still picture, for callers that handle pictures only (a rotated file, an edited
// photo): as MediaObjectMaker::CreateMediaObject, but null for a video's code.
std::unique_ptr<CMediaObject> CreatePictureObject(MediaFileType code, const char* path);
