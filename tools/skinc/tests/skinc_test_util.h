// Shared pieces of the skin compiler's tests: running skinc and skinui.py, and dumping a layout read by our
// skin reader in the same text form as skinui.py, so that the two readers can be compared line for line.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/image/ImgBlock.h"
#include "shell/skin/SkinLayout.h"

namespace skinctest {

// Runs the two tools as shell commands and turns both readers' results into lists of text lines a
// test can compare with one equality check. SkinuiDump gets its lines from the script's output,
// while ReaderDump builds them from a loaded CSkinLayout through Geometry and ImageText. The two
// sides meet only in that text, so a change of field order, spacing or indentation on one side has
// to be made on the other. RunCommand carries every tool run, and its callers quote file arguments
// with Quote.
struct RunResult {
    // Stays -1 when the pipe can't be opened, and is -1 too when the command did not exit
    // normally.
    int status = -1;
    std::string output;  // stdout and stderr together
};

inline RunResult RunCommand(const std::string& command) {
    RunResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    // Reads to the end before pclose, so a command with much output can't block on a full pipe.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string Quote(const std::string& text) {
    std::string out = "'";
    // A quote can't be escaped inside single quotes, so each one closes the string, adds \' and
    // reopens it: it's becomes 'it'\''s'.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline RunResult RunSkinc(const std::string& outFolder, const std::vector<std::string>& sources) {
    std::string command = std::string(VISTRELLE_SKINC) + " -o " + Quote(outFolder);
    for (const auto& source : sources)
        command += " " + Quote(source);
    return RunCommand(command);
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The skinui.py dump lines of a container file, taking only the given names.
inline std::vector<std::string> SkinuiDump(const std::string& file, const std::vector<std::string>& names) {
    std::string list;
    for (const auto& name : names)
        list += (list.empty() ? "" : ",") + name;
    const RunResult run = RunCommand(std::string(VISTRELLE_PYTHON) + " " + VISTRELLE_SKINUI_PY +
                                     " dump --names " + Quote(list) + " " + Quote(file));
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void; a failed run
    // still goes on and returns whatever lines it printed.
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    size_t start = 0;
    // Only text ended by a newline counts as a line; a last piece without one is dropped.
    for (size_t end; (end = run.output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(run.output.substr(start, end - start));
    if (!lines.empty()) lines.erase(lines.begin());  // "== FILE"
    return lines;
}

// A class table that takes every named element with its own kind (controls get ids from 101 on).
inline std::vector<SkinElementClass> TableOf(const std::vector<std::pair<std::string, int>>& namesAndKinds) {
    std::vector<SkinElementClass> table;
    int id = 101;
    for (const auto& [name, kind] : namesAndKinds) {
        SkinElementClass entry{};
        std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
        entry.classKind = kind;
        // Only kinds 0 and 2 use up an id: kinds 0, 1, 2 give 101, 0, 102.
        entry.controlId = (kind == 0 || kind == 2) ? id++ : 0;
        table.push_back(entry);
    }
    table.push_back(SkinElementClass{});
    return table;
}

inline std::string ImageText(const CDIB* image) {
    if (!image) return "-";
    // The cast is only for BlockLock; the pixels are just read.
    auto* block = const_cast<CDIB*>(image);
    BlockLock lock(block);
    uint64_t sum = 0;
    for (int y = 0; y < block->height; ++y) {
        // Rows lie stride bytes apart, but only width * BytesPerPixel() bytes of each are summed,
        // which keeps row padding out of the result.
        const uint8_t* row = lock.pixels() + size_t(y) * size_t(block->stride);
        for (int i = 0; i < block->width * block->BytesPerPixel(); ++i)
            sum += row[i];
    }
    // The sum is cut to 32 bits, so 4294967297 prints as 1.
    return std::to_string(block->width) + "x" + std::to_string(block->height) + "x" +
           std::to_string(block->bitsPerPixel) + ":" + std::to_string(sum % (uint64_t(1) << 32));
}

inline std::string Geometry(const SkinElement& e) {
    return std::string(e.name) + " " + std::to_string(e.designX) + " " + std::to_string(e.designY) + " " +
           std::to_string(e.width) + " " + std::to_string(e.height) + " " + std::to_string(e.anchors) + " " +
           std::to_string(e.split);
}

// The layout in skinui.py's form: the groups in order with their children, then the top-level items.
inline std::vector<std::string> ReaderDump(const CSkinLayout& layout) {
    // Container() is dereferenced unchecked, so the layout must have been loaded first.
    const SkinContainer& c = *layout.Container();
    std::vector<std::string> lines = {"header " + std::to_string(c.header1) + " " +
                                      std::to_string(c.header2) + " " + std::to_string(c.designHeight) + " " +
                                      std::to_string(c.designWidth)};
    // An empty image slot still prints "-", which keeps the later images in their positions.
    auto images = [](const SkinControlElement& control) {
        std::string out;
        for (const auto& image : control.images)
            out += (out.empty() ? "" : " ") + ImageText(image.get());
        return out;
    };
    for (const auto& group : layout.Groups()) {
        lines.push_back("group " + Geometry(*group) + " " + std::to_string(group->stretchHorizontal) + " " +
                        std::to_string(group->split2) + " " + ImageText(group->background.get()));
        for (const auto& child : group->children) {
            // A child that is neither an item nor a control adds no line.
            if (auto* item = dynamic_cast<const SkinItem*>(child.get()))
                lines.push_back("  item " + Geometry(*item) + " " + std::to_string(item->value));
            else if (auto* control = dynamic_cast<const SkinControlElement*>(child.get()))
                lines.push_back(control->kind == 0
                                    ? "  button " + Geometry(*control) + " " + images(*control)
                                    : "  slider " + Geometry(*control) + " " +
                                          std::to_string(control->orientation) + " " + images(*control));
        }
    }
    // No indentation here: that alone tells a top-level item from a group's child.
    for (const auto& item : layout.Items())
        lines.push_back("item " + Geometry(*item) + " " + std::to_string(item->value));
    return lines;
}

}  // namespace skinctest
