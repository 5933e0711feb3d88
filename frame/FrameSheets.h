// What the frame hands the options and properties sheets (shell/sheets): the library host of a move, and the
// stream texts of a local video read through the player's source.
#pragma once

#include <memory>
#include <string>

#include "shell/sheets/LibraryMove.h"
#include "shell/sheets/MediaPropertyRows.h"

class CMyApp;

// The application's library: its drive from the option settings, closed and reopened through CMyApp.
class AppLibraryHost : public ILibraryHost {
  public:
    explicit AppLibraryHost(CMyApp& app) : app_(app) {}
    int LibraryDrive() const override;
    bool CloseLibrary() override;
    bool SaveLibraryDrive(int driveLetter, std::string& error) override;
    bool OpenLibraryOn(int driveLetter) override;

  private:
    CMyApp& app_;
};

// The texts of a local video's streams; null when it does not open.
std::unique_ptr<IVideoInfo> OpenVideoInfo(const std::string& path);

// The names of the codec ids and channel layouts stored with a cloud video, from the player's decoder
// library.
AVNames DecoderNames();
