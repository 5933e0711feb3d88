// The grid's thumbnails from the local library: decoded from thumbdb through a library context (the UI
// thread's MediaDb, or a worker's own connection), file paths from the media table.
#pragma once

#include <memory>

#include "browse/grid/GridThumbCache.h"

class CLibraryContext;
class CLibraryConnection;
class MediaDb;

class CLibraryThumbLoader : public IThumbLoader {
  public:
    // Over a context that outlives the loader (the UI thread's library).
    explicit CLibraryThumbLoader(CLibraryContext* library);
    // Over a worker connection the loader owns.
    explicit CLibraryThumbLoader(std::unique_ptr<CLibraryConnection> connection);
    ~CLibraryThumbLoader() override;

    std::unique_ptr<CImgBlock> Load(const CMedia& media, int size) override;
    std::string FilePath(const CMedia& media) override;

  private:
    std::unique_ptr<CLibraryConnection> m_connection;
    CLibraryContext* m_library;
};

// A worker that reads thumbnails on its own connection to the open library and posts them to the window.
std::unique_ptr<CThumbWorker> MakeLibraryThumbWorker(const MediaDb& library, HWND notify);

// Checks the files of the laid-out cells: the missing mark (status bit 4) of each medium follows whether its
// file exists, and each change is stored in the media table, all in one transaction opened at the first
// change. True when anything changed.
bool UpdateMissingMarks(CGridThumbCache& cache, CLibraryContext& library, IThumbLoader& paths);
