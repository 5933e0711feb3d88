/*
 * Works out the counts, the preview path and, on request, the chosen files and folders from plain
 * data about the dialog. The selected list items supply the folders and tell whether any file is
 * selected at all; the files themselves come from the names in the box. SelectionCountText then
 * turns the two counts into the line shown, taking its wording from the resources and falling back
 * to built-in English.
 */
#include "import/dialogs/ImportFileSelection.h"

#include <strings.h>

#include <cstdio>

#include "core/services/StringLists.h"
#include "import/folders/FolderPaths.h"
#include "platform/base/Paths.h"
#include "platform/base/Resources.h"
#include "platform/ui/Afx.h"

namespace {

constexpr UINT kManyFilesText = 108;
constexpr UINT kCountFormat = 109;

// A name starting with a slash is already a full path and is kept; others are taken relative to
// the folder.
std::string InFolder(const std::string& folder, const std::string& name) {
    return !name.empty() && name.front() == '/' ? name : JoinFolderPath(folder, name);
}

// Without a quote the whole box is one name, so my photo.jpg stays in one piece. With quotes,
// "a.jpg" "b.jpg" is split into two names.
std::vector<std::string> NamesOfBox(const std::string& box) {
    std::vector<std::string> names;
    if (box.find('"') == std::string::npos) {
        if (!box.empty()) names.push_back(box);
        return names;
    }
    if (const auto list = SplitFileNameList(box.c_str())) {
        for (int i = 0; i < list->highWater; ++i) {
            // Slots of the split list may be null or empty, and these are passed over.
            if (const char* name = (*list)[i]; name && *name) names.emplace_back(name);
        }
    }
    return names;
}

std::string LoadText(UINT id, const char* fallback) {
    char text[512] = {};
    if (LoadStringA(AfxGetResourceHandle(), id, text, sizeof(text)) > 0) return text;
    return fallback;
}

// True when the format's only conversions are exactly two "%d" ("%%" aside): a language module's text is
// never trusted with other conversions.
bool TakesTwoNumbers(const std::string& format) {
    // Traced on "%d of %d, 100%%": two conversions are counted, the "%%" is skipped as a pair, and
    // the result is true. "%s", "%5d" and a lone "%" at the end each fail at once.
    int numbers = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
        } else if (i + 1 < format.size() && format[i + 1] == 'd') {
            ++numbers;
            ++i;
        } else {
            return false;
        }
    }
    return numbers == 2;
}

}  // namespace

ImportFileSelection CollectSelection(const ImportFileSelectionInput& input, bool collect) {
    ImportFileSelection selection;
    // With no folder the result pointers stay null even when collecting, so callers have to test
    // them.
    if (input.folder.empty()) return selection;
    if (collect) {
        selection.files = std::make_unique<ImportFileList>();
        selection.folders = std::make_unique<CFolderSet>();
    }
    int filesSeen = 0;
    for (const auto& item : input.selectedItems) {
        const std::string path = InFolder(input.folder, item);
        if (PathIsDirectoryA(path.c_str())) {
            ++selection.folderCount;
            // The set exists only when collecting, hence the test; the count is kept in both
            // modes.
            if (collect) selection.folders->Insert({path, 1});
        } else if (++filesSeen > ImportFileSelection::kMaxCountedFiles) {
            // This count only tells whether a file is selected and limits the directory checks,
            // which touch the disk for each item. The fileCount reported comes from the names
            // below.
            break;
        }
    }
    // Folders alone: the box is not read, fileCount stays 0, and the folders gathered so far are
    // still returned.
    if (filesSeen == 0) {
        selection.clearFileNameBox = true;
        return selection;
    }
    // Reading the box instead of the selected items lets an edited box decide which files are
    // taken.
    const std::vector<std::string> names = NamesOfBox(input.fileNameBox);
    for (const auto& name : names) {
        const std::string path = InFolder(input.folder, name);
        if (collect) selection.files->push_back(path);
        ++selection.fileCount;
        if (!input.previousPreview.empty() && strcasecmp(path.c_str(), input.previousPreview.c_str()) == 0) {
            selection.previewPath = path;
        }
    }
    // The previous preview is no longer named, or there was none, so the first name takes over.
    if (selection.previewPath.empty() && !names.empty())
        selection.previewPath = InFolder(input.folder, names[0]);
    return selection;
}

std::string SelectionCountText(const ImportFileSelection& selection) {
    if (selection.fileCount >= ImportFileSelection::kManyFiles) {
        return LoadText(kManyFilesText, "1000 or more files selected");
    }
    constexpr const char* kDefaultFormat = "%d folders and %d files selected";
    std::string format = LoadText(kCountFormat, kDefaultFormat);
    // The text is passed to snprintf as its format with exactly two int arguments, so any other
    // set of conversions would be undefined behaviour. Such a text is replaced by the default,
    // which gives "2 folders and 5 files selected" for counts of 2 and 5.
    if (!TakesTwoNumbers(format)) format = kDefaultFormat;
    char text[512];
    std::snprintf(text, sizeof(text), format.c_str(), selection.folderCount, selection.fileCount);
    return text;
}
