// The browse model's shared pictures in the program: the skin's images and the grid's display.
#include "browse/grid/MediaGridView.h"
#include "browse/model/ModelHandle.h"
#include "browse/model/TagModel.h"
#include "frame/MainFrame.h"
#include "media/image/ImgBlock.h"
#include "shell/skin/SkinContainer.h"
#include "shell/skin/SkinImage.h"

void CMyFrameWnd::WireBrowseImages(bool on) {
    ModelHandle model(nullptr);
    CBrowseImages& images = model->Images();
    if (!on) {
        // The grid's display goes with the frame; the model may outlive it.
        images.SetDisplay(nullptr);
        images.Free();
        return;
    }
    const std::string folder = GetSkinFolder();
    images.SetSkinFolder(folder);
    images.SetSkinLoader(
        [folder](const char* name) -> std::unique_ptr<CImgBlock> { return LoadSkinImageFrom(folder, name); });
    CMediaGridView* grid = GetMediaGrid();
    images.SetDisplay(grid ? grid->Display() : nullptr);
}
