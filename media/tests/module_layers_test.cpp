// The modules form one graph without cycles: platform <- core <- media <- (shell, cloud, h264) <- cloud_ui <-
// (browse, update) <- (import, playback) <- frame <- app, browse standing on shell and cloud, and inside
// h264: front/syntax <- pipeline <- front <- hw <- hw/mb. A lower module includes no
// header of a higher one and its CMake target names none of them, so each can be built and tested without
// what sits above it. Inside a module, the subfolders include each other in one direction only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::set<std::string> kAboveMedia = {"shell",  "import", "cloud", "cloud_ui", "playback",
                                           "browse", "h264",   "app",   "update",   "frame"};

std::set<std::string> With(std::set<std::string> modules, std::initializer_list<const char*> more) {
    modules.insert(more.begin(), more.end());
    return modules;
}

struct Layer {
    std::string folder;
    std::set<std::string> above;       // folders of the modules it must not include
    std::set<std::string> ownTargets;  // the vistrelle_* targets its CMakeLists may name
    std::set<std::string> below = {};  // folders inside an above one that it may include
    std::set<std::string> skip = {};   // folders inside it that are a higher module of their own
};

// The h264 modules may name each other's targets in their one CMakeLists; the includes keep the order.
const std::set<std::string> kH264Targets = {"core",       "media",   "h264_syntax", "h264_pipeline",
                                            "h264_front", "h264_hw", "h264_hw_mb"};
const std::set<std::string> kAboveH264 = {"shell",  "import", "cloud",  "cloud_ui", "playback",
                                          "browse", "app",    "update", "frame"};

const std::vector<Layer>& Layers() {
    static const std::vector<Layer> layers = {
        {"platform", With(kAboveMedia, {"core", "media"}), {}},
        {"core", With(kAboveMedia, {"media"}), {"core"}},
        {"media", kAboveMedia, {"core", "media"}},
        {"h264", kAboveH264, kH264Targets},
        {"h264/pipeline", With(kAboveH264, {"h264/front"}), kH264Targets, {"h264/front/syntax"}},
        {"h264/front/syntax",
         With(kAboveH264, {"h264/front", "h264/pipeline"}),
         kH264Targets,
         {"h264/front/syntax"}},
        // The front object reaches the hardware path only through the maker that hw/mb installs.
        {"h264/front", With(kAboveH264, {"h264/hw"}), kH264Targets, {}, {"h264/front/syntax"}},
        {"h264/hw", With(kAboveH264, {"h264/hw/mb"}), kH264Targets, {}, {"h264/hw/mb"}},
        {"cloud",
         {"shell", "browse", "import", "playback", "app", "cloud_ui", "update", "frame"},
         {"core", "media", "cloud"}},
        // The cloud library's windows stand on the storage client and the shell's skinned windows.
        {"cloud_ui",
         {"browse", "import", "playback", "app", "frame", "update"},
         {"core", "media", "cloud", "shell"}},
        {"shell",
         {"browse", "import", "playback", "app", "cloud", "cloud_ui", "update", "frame"},
         {"core", "media", "shell"}},
        // The update check stands on the storage client's transfers: above cloud and shell, below the frame.
        {"update",
         {"browse", "import", "playback", "app", "frame"},
         {"core", "media", "cloud", "shell", "update"}},
        {"browse", {"import", "playback", "app", "frame"}, {"core", "media", "cloud", "shell", "browse"}},
        {"import", {"playback", "app", "frame"}, {"core", "media", "cloud", "shell", "browse", "import"}},
        {"playback",
         {"import", "app", "frame"},
         {"core", "media", "cloud", "shell", "browse", "h264_front", "playback"}},
        {"frame",
         {"app"},
         {"core", "media", "cloud", "shell", "browse", "import", "playback", "update", "frame"}},
    };
    return layers;
}

bool IsSource(const fs::path& path) {
    const auto extension = path.extension();
    return extension == ".h" || extension == ".cpp" || extension == ".hpp" || extension == ".inc";
}

bool IsInside(const std::string& header, const std::set<std::string>& folders) {
    for (const auto& folder : folders) {
        if (header.starts_with(folder + "/")) return true;
    }
    return false;
}

bool IsSkipped(const fs::path& root, const Layer& layer, const fs::path& file) {
    return IsInside(fs::relative(file, root).generic_string(), layer.skip);
}

// "file:line: #include ..." for every include of a higher module's header below the folder.
std::vector<std::string> IncludesOfHigherModules(const fs::path& root, const Layer& layer) {
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+))");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root / layer.folder)) {
        if (!entry.is_regular_file() || !IsSource(entry.path()) || IsSkipped(root, layer, entry.path()))
            continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (std::regex_search(line, match, include) && IsInside(match[1].str(), layer.above) &&
                !IsInside(match[1].str(), layer.below)) {
                found.push_back(fs::relative(entry.path(), root).string() + ":" + std::to_string(number) +
                                ": " + line);
            }
        }
    }
    return found;
}

// A target of the layer itself: one of its modules, or a program of theirs ("<module>_tests").
bool IsOwnTarget(const Layer& layer, const std::string& name) {
    for (const std::string& own : layer.ownTargets)
        if (name == own || name.rfind(own + "_", 0) == 0) return true;
    return false;
}

// The vistrelle_* targets the folder's CMake files name besides its own ones and the module functions.
std::vector<std::string> TargetsOfHigherModules(const fs::path& root, const Layer& layer) {
    static const std::regex target(R"(\bvistrelle_(\w+))");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root / layer.folder)) {
        if (!entry.is_regular_file() || entry.path().filename() != "CMakeLists.txt" ||
            IsSkipped(root, layer, entry.path()))
            continue;
        std::ifstream in(entry.path());
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        for (auto it = std::sregex_iterator(text.begin(), text.end(), target); it != std::sregex_iterator();
             ++it) {
            const std::string name = (*it)[1].str();
            // The functions of cmake/VistrelleModule.cmake are no targets.
            if (name != "add_module" && name != "own_display" && !IsOwnTarget(layer, name)) {
                found.push_back(fs::relative(entry.path(), root).string() + ": vistrelle_" + name);
            }
        }
    }
    return found;
}

// Include edges between the subfolders of one module: from -> to -> the first "file:line" that makes it.
// Files directly in the module's folder are the subfolder ".". Tests, screen tests and nested modules are
// left out.
using SubfolderGraph = std::map<std::string, std::map<std::string, std::string>>;

std::optional<std::string> SubfolderOf(const std::string& module, const std::string& path) {
    if (!path.starts_with(module + "/")) return std::nullopt;
    const std::string rest = path.substr(module.size() + 1);
    const auto slash = rest.find('/');
    return slash == std::string::npos ? std::string(".") : rest.substr(0, slash);
}

SubfolderGraph SubfolderIncludes(const fs::path& root, const std::string& module,
                                 const std::set<std::string>& nested = {}) {
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+))");
    SubfolderGraph graph;
    for (const auto& entry : fs::recursive_directory_iterator(root / module)) {
        if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
        const std::string file = fs::relative(entry.path(), root).generic_string();
        const std::string from = *SubfolderOf(module, file);
        if (from == "tests" || from == "screen" || IsInside(file, nested)) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, include) || IsInside(match[1].str(), nested)) continue;
            const auto to = SubfolderOf(module, match[1].str());
            if (to && *to != from) graph[from].emplace(*to, file + ":" + std::to_string(number));
        }
    }
    return graph;
}

// One circle of the graph as "a -> b (file:line)" lines, or nothing when it has none.
std::vector<std::string> CircleIn(const SubfolderGraph& graph) {
    std::map<std::string, int> state;  // 1 while on the path, 2 when done
    std::vector<std::string> path;
    std::vector<std::string> circle;
    auto visit = [&](auto& self, const std::string& node) -> bool {
        state[node] = 1;
        path.push_back(node);
        if (const auto edges = graph.find(node); edges != graph.end()) {
            for (const auto& [next, where] : edges->second) {
                if (state[next] == 1) {
                    const auto start = std::find(path.begin(), path.end(), next);
                    std::vector<std::string> nodes(start, path.end());
                    nodes.push_back(next);
                    for (size_t i = 0; i + 1 < nodes.size(); ++i)
                        circle.push_back(nodes[i] + " -> " + nodes[i + 1] + " (" +
                                         graph.at(nodes[i]).at(nodes[i + 1]) + ")");
                    return true;
                }
                if (state[next] == 0 && self(self, next)) return true;
            }
        }
        state[node] = 2;
        path.pop_back();
        return false;
    };
    for (const auto& [node, edges] : graph)
        if (state[node] == 0 && visit(visit, node)) break;
    return circle;
}

struct ModuleFolder {
    std::string folder;
    std::set<std::string> nested = {};  // folders inside it that are modules of their own
};

// shell stands skin <- popups <- crash <- app <- sheets.
const std::vector<ModuleFolder>& ModulesWithOrderedSubfolders() {
    static const std::vector<ModuleFolder> modules = {
        {"platform/base"},
        {"platform/ui"},
        {"platform/gfx"},
        {"platform/system"},
        {"platform/devices"},
        {"platform/av"},
        {"core"},
        {"media"},
        {"h264/pipeline"},
        {"h264/front", {"h264/front/syntax"}},
        {"h264/hw", {"h264/hw/mb"}},
        {"h264/hw/mb"},
        {"shell"},
        {"cloud"},
        {"cloud_ui"},
        {"update"},
        // browse stands browse/ itself <- model <- web <- geo <- lists <- grid <- host.
        {"browse"},
        // folders <- manager <- dialogs <- device <- window <- entry, export above dialogs and device.
        {"import"},
        {"playback"},
        {"frame"},
        {"app"},
    };
    return modules;
}

std::string Lines(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items)
        text += item + "\n";
    return text;
}

}  // namespace

TEST(ModuleLayers, NoModuleIncludesAHigherOne) {
    const fs::path root = VISTRELLE_SOURCE_DIR;
    for (const Layer& layer : Layers()) {
        ASSERT_TRUE(fs::is_directory(root / layer.folder)) << layer.folder;
        const auto found = IncludesOfHigherModules(root, layer);
        EXPECT_TRUE(found.empty()) << layer.folder << " includes headers of higher modules:\n"
                                   << Lines(found);
    }
}

TEST(ModuleLayers, NoModuleLinksAHigherOne) {
    const fs::path root = VISTRELLE_SOURCE_DIR;
    for (const Layer& layer : Layers()) {
        const auto found = TargetsOfHigherModules(root, layer);
        EXPECT_TRUE(found.empty()) << layer.folder << " names higher modules' targets:\n" << Lines(found);
    }
}

// The scan itself: it sees an include of a higher module however the directive is spaced, and nothing else.
TEST(ModuleLayers, ScanFindsTheIncludesItGuards) {
    const fs::path root = fs::temp_directory_path() / ("vistrelle-layers-" + std::to_string(::getpid()));
    fs::create_directories(root / "media/sub");
    std::ofstream(root / "media/sub/a.h") << "#include \"media/x.h\"\n"
                                             "#include \"playback/VideoItem.h\"\n"
                                             "  #  include <shell/services/TextFont.h>\n"
                                             "// #include \"import/ImportProgress.h\" is a comment\n"
                                             "#include \"importer/x.h\"\n";
    std::ofstream(root / "media/notes.txt") << "#include \"app/Main.h\"\n";
    std::ofstream(root / "media/CMakeLists.txt")
        << "vistrelle_add_module(vistrelle_media media DEPS "
           "vistrelle_core vistrelle_import)\n"
           "add_dependencies(vistrelle_media_tests vistrelle_importer)\n";
    const Layer media{"media", kAboveMedia, {"core", "media"}};
    EXPECT_EQ(IncludesOfHigherModules(root, media),
              (std::vector<std::string>{"media/sub/a.h:2: #include \"playback/VideoItem.h\"",
                                        "media/sub/a.h:3:   #  include <shell/services/TextFont.h>"}));
    EXPECT_EQ(TargetsOfHigherModules(root, media),
              (std::vector<std::string>{"media/CMakeLists.txt: vistrelle_import",
                                        "media/CMakeLists.txt: vistrelle_importer"}));
    fs::remove_all(root);
}

// Inside h264 the scan tells a lower folder of a higher module (front/syntax) from the rest of it.
TEST(ModuleLayers, ScanTellsNestedLayersApart) {
    const fs::path root = fs::temp_directory_path() / ("vistrelle-nested-" + std::to_string(::getpid()));
    fs::create_directories(root / "h264/pipeline");
    std::ofstream(root / "h264/pipeline/a.cpp") << "#include \"h264/front/syntax/BitReader.h\"\n"
                                                   "#include \"h264/front/H264Decoder.h\"\n"
                                                   "#include \"h264/frontier/x.h\"\n";
    const Layer pipeline{"h264/pipeline", {"h264/front"}, {}, {"h264/front/syntax"}};
    EXPECT_EQ(IncludesOfHigherModules(root, pipeline),
              (std::vector<std::string>{"h264/pipeline/a.cpp:2: #include \"h264/front/H264Decoder.h\""}));
    fs::remove_all(root);
}

TEST(ModuleLayers, SubfoldersOfAModuleIncludeEachOtherOneWay) {
    const fs::path root = VISTRELLE_SOURCE_DIR;
    for (const ModuleFolder& module : ModulesWithOrderedSubfolders()) {
        ASSERT_TRUE(fs::is_directory(root / module.folder)) << module.folder;
        const auto circle = CircleIn(SubfolderIncludes(root, module.folder, module.nested));
        EXPECT_TRUE(circle.empty()) << module.folder << " has subfolders that include each other:\n"
                                    << Lines(circle);
    }
}

// The subfolder scan finds a circle through the module's own folder and names the includes that make it;
// tests and nested modules do not count.
TEST(ModuleLayers, ScanFindsCirclesBetweenSubfolders) {
    const fs::path root = fs::temp_directory_path() / ("vistrelle-circles-" + std::to_string(::getpid()));
    fs::create_directories(root / "mod/a");
    fs::create_directories(root / "mod/b");
    fs::create_directories(root / "mod/tests");
    fs::create_directories(root / "mod/inner");
    std::ofstream(root / "mod/Top.h") << "#include \"mod/a/A.h\"\n";
    std::ofstream(root / "mod/a/A.cpp") << "#include \"mod/a/A.h\"\n#include \"mod/b/B.h\"\n";
    std::ofstream(root / "mod/b/B.cpp") << "#include \"mod/tests/T.h\"\n#include \"mod/inner/I.h\"\n";
    std::ofstream(root / "mod/tests/T.cpp") << "#include \"mod/a/A.h\"\n";
    std::ofstream(root / "mod/inner/I.cpp") << "#include \"mod/b/B.h\"\n";
    EXPECT_TRUE(CircleIn(SubfolderIncludes(root, "mod", {"mod/inner"})).empty());

    std::ofstream(root / "mod/b/B.h") << "#include \"mod/Top.h\"\n";
    EXPECT_EQ(
        CircleIn(SubfolderIncludes(root, "mod", {"mod/inner"})),
        (std::vector<std::string>{". -> a (mod/Top.h:1)", "a -> b (mod/a/A.cpp:2)", "b -> . (mod/b/B.h:1)"}));
    fs::remove_all(root);
}
