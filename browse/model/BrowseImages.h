// The pictures the browse panes share: a few skin images, each loaded once, and for each a copy on an
// off-screen surface of the grid's display, made on first request (and tried again while it cannot be made).
#pragma once

#include <functional>
#include <memory>
#include <string>

class CDDrawDisplay;
class CImgBlock;

class CBrowseImages {
  public:
    enum Image { kMissingThumb, kDownloading, kVideoTag, kMissing, kPlaceIcon, kEarthView, kImageCount };
    // Loads a named skin image (the application's skin image loader).
    using SkinLoader = std::function<std::unique_ptr<CImgBlock>(const char* name)>;

    CBrowseImages();
    CBrowseImages(const CBrowseImages&) = delete;
    CBrowseImages& operator=(const CBrowseImages&) = delete;
    ~CBrowseImages();

    void SetSkinLoader(SkinLoader loader) { m_loader = std::move(loader); }
    // The skin folder, where the place icon ("place_icon.pn", PNG) and the earth view ("earthview.jp", JPEG)
    // are read from.
    void SetSkinFolder(std::string folder) { m_skinFolder = std::move(folder); }
    // The display the surface copies are made on (not owned); copies made on another one are dropped.
    void SetDisplay(CDDrawDisplay* display);

    // With plain the cached image itself, else its surface copy; null while it cannot be had. The earth
    // view has no surface copy: it is always given plain.
    CImgBlock* Get(Image image, bool plain);
    // Releases every image and surface copy (the frame closes).
    void Free();

  private:
    std::unique_ptr<CImgBlock> Load(Image image) const;

    struct Entry;
    SkinLoader m_loader;
    std::string m_skinFolder;
    CDDrawDisplay* m_display = nullptr;
    std::unique_ptr<Entry[]> m_entries;
};
