/*
 * Loads the shared pictures on demand and hands out either the loaded image or a copy on a surface
 * of the current display. Get fills an Entry in two steps: Load runs once per image, while the
 * surface copy is tried on each request until it succeeds. The entries own both, so pointers from
 * Get end with Free, and surface copies also end when SetDisplay changes the display.
 */
#include "browse/model/BrowseImages.h"

#include "media/display/DDrawDisplay.h"
#include "media/files/jpeg/FileJPEG.h"
#include "media/files/png/FilePNG.h"
#include "media/image/BlockBlit.h"
#include "media/image/ImgBlock.h"

struct CBrowseImages::Entry {
    std::unique_ptr<CImgBlock> image;
    std::unique_ptr<CImgBlock> surface;
    bool loaded = false;  // loading was tried: a missing image is not looked for again
};

CBrowseImages::CBrowseImages() : m_entries(std::make_unique<Entry[]>(kImageCount)) {}

CBrowseImages::~CBrowseImages() = default;

void CBrowseImages::SetDisplay(CDDrawDisplay* display) {
    if (display == m_display) return;
    // Only the surfaces belong to the old display; the loaded images stay and are copied again on
    // request.
    for (int i = 0; i < kImageCount; ++i)
        m_entries[i].surface.reset();
    m_display = display;
}

std::unique_ptr<CImgBlock> CBrowseImages::Load(Image image) const {
    // Indexed by the enum value, so the order must match the first four values of Image.
    static constexpr const char* kSkinNames[] = {"missingthumb", "Downloading", "video_tag", "missing"};
    switch (image) {
        case kPlaceIcon:
            return m_skinFolder.empty() ? nullptr : LoadPngToDib((m_skinFolder + "/place_icon.pn").c_str());
        case kEarthView:
            return m_skinFolder.empty() ? nullptr : LoadJpegToDib((m_skinFolder + "/earthview.jp").c_str());
        default:
            return m_loader ? m_loader(kSkinNames[image]) : nullptr;
    }
}

CImgBlock* CBrowseImages::Get(Image image, bool plain) {
    if (image < 0 || image >= kImageCount) return nullptr;
    Entry& entry = m_entries[image];
    if (!entry.loaded) {
        entry.image = Load(image);
        entry.loaded = true;
    }
    if (plain || image == kEarthView || !entry.image) return entry.image.get();
    if (!entry.surface && m_display) {
        auto surface = m_display->CreateSurface(0, entry.image->width, entry.image->height, true, kBlockDib);
        if (surface && CopyBlockAt(entry.image.get(), surface.get(), 0, 0, nullptr))
            entry.surface = std::move(surface);
    }
    return entry.surface.get();
}

void CBrowseImages::Free() {
    // This clears loaded too, so a later Get tries the file again, even for an image that was
    // missing.
    for (int i = 0; i < kImageCount; ++i)
        m_entries[i] = Entry{};
}
