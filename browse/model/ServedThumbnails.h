// What a pane or the model tells whoever serves the map pages' thumbnails (the local web server) when
// something those thumbnails are read from may have changed: the grid's focus or lists, a medium's thumbnail,
// the map's markers, the library shown. The server then reads the next thumbnail request anew instead of
// answering with the reply it kept. Called on the user-interface thread where the change happens.
#pragma once

class IServedThumbnails {
  public:
    virtual void ServedThumbnailsChanged() = 0;

  protected:
    ~IServedThumbnails() = default;
};
