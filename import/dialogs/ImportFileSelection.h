// What the import-files dialog's selection amounts to, worked out without a window: the selected list items
// of the current folder (files and folders) and the names in the file-name box (quoted when several).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "import/folders/FolderSet.h"
#include "import/manager/FileImportThread.h"

struct ImportFileSelection {
    // The walk of the selected items stops once more files than this were seen.
    static constexpr int kMaxCountedFiles = 10000;
    // From this many selected files on the count text gives no number.
    static constexpr int kManyFiles = 1000;

    int fileCount = 0;
    int folderCount = 0;
    std::string previewPath;        // the file to preview ("" for none)
    bool clearFileNameBox = false;  // no file is selected: the dialog empties its file-name box
    // Only when collecting: the chosen files and the chosen folders (each with its sub-folders).
    std::unique_ptr<ImportFileList> files;
    std::unique_ptr<CFolderSet> folders;
};

struct ImportFileSelectionInput {
    std::string folder;                      // the folder the chooser shows ("" : nothing is collected)
    std::vector<std::string> selectedItems;  // names of the selected list items, in list order
    std::string fileNameBox;                 // the file-name box's text
    std::string previousPreview;             // the file previewed before
};

// Counts (and with `collect` gathers) the selection: selected folders go into the folder set; the files are
// the names of the file-name box (split at double quotes when it holds one), each joined to the folder. The
// preview stays on the previous file when it is still named (compared without case), else the first name.
ImportFileSelection CollectSelection(const ImportFileSelectionInput& input, bool collect);

// The count text: string 109 (a format taking the folder count, then the file count) below kManyFiles
// files, else string 108.
std::string SelectionCountText(const ImportFileSelection& selection);
