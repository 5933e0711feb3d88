// The two hidden map pages the tag model keeps for the map panes, how a page is made and told it is ready
// again, and how the server of the pages' pictures is told the lists changed. A model hands out none until
// it is given hooks: the main frame gives the shared model the map page views of browse/web
// (MapPageGeoBrowserHooks).
#pragma once

#include <functional>
#include <memory>

#include "platform/base/Types.h"

class IGeoBrowser {
  public:
    static constexpr int kTaggingPage = 1;
    static constexpr int kViewPage = 2;

    virtual ~IGeoBrowser() = default;
    // True once the page has loaded and its script answers.
    virtual bool IsPageReady() const = 0;
    // Moves the hidden browser under parent (null: no parent).
    virtual void Reparent(HWND parent) = 0;
};

struct GeoBrowserHooks {
    // Makes the page's browser hidden under the main frame, starts the local web server and navigates to the
    // page; null when it cannot be made.
    std::function<std::unique_ptr<IGeoBrowser>(int page)> make;
    // Tells the web server's current target window that a ready page can be used at once.
    std::function<void()> announceReady;
    // Tells the web server that the lists its page pictures are read from changed (replaced, read anew or
    // freed), so that it reads the next picture anew.
    std::function<void()> servedThumbnailsChanged;
};
