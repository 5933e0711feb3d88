// Writes exported files into one folder: copies under unique names, and reduced pictures as JPEG files that
// keep their source's EXIF block. Every file is written whole or not at all (a temporary file renamed into
// place), so a failed or stopped export leaves no cut file behind.
#pragma once

#include <string>

class CImgBlock;

class CFolderExporter {
  public:
    virtual ~CFolderExporter() = default;

    // Keeps the folder and creates it with its parents when missing; false when it is not a folder then.
    virtual bool SetFolder(const std::string& folder);
    const std::string& Folder() const { return m_folder; }

    // Copies the file into the folder under its own name, or under `name` (which may hold sub-folders,
    // created when missing), made unique (MakeUniqueExportPath). A name too long for the file system becomes
    // "tmp" with the extension. The path written goes to `written`. False when nothing was written.
    virtual bool CopyFileToFolder(const std::string& source, const std::string& name = {},
                                  std::string* written = nullptr);

    // The unique path in the folder for a file name (sub-folders created when missing).
    std::string TargetFor(const std::string& name) const;

  private:
    std::string m_folder;
};

// Writes the picture at quality 90 into the exporter's folder as the file name of `namePath` with ".jpg"
// for its extension, made unique; with `exifSource`, that JPEG's EXIF block goes with it. False for a null
// block or a failed write; the path written goes to `written`.
bool SaveBlockAsJpeg(CImgBlock* block, const std::string& namePath, const std::string& exifSource,
                     CFolderExporter& exporter, std::string* written = nullptr);
