/*
 * Parses the text of a skin source in one pass, line by line, into a SkinSource. Parser splits
 * each line into words and hands them to Statement, which adds images, elements or encoded export
 * files to the result. A name can only refer to an image defined on an earlier line, as images are
 * looked up the moment they are mentioned. Elements between "group" and "end" become children of
 * the open group. Errors from drawing, loading and encoding are turned into SkinSourceError, so
 * that each carries the current source line.
 */
#include "SkinSource.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "SkinArtwork.h"
#include "SkinFileFormats.h"
#include "SkinImageSource.h"

namespace skinc {
namespace {

// The container writer stores an element name in 32 bytes and keeps the last one zero, so longer
// names would be cut.
constexpr size_t kMaxNameLength = 31;

// The position is the state number that ImageSlot turns into an index of SourceElement::images.
// SetSlots uses positions in ButtonSetSuffixes() as the same numbers, so both lists must keep the
// same order.
const char* const kStateNames[kButtonImageCount] = {
    "normal",  "highlight",         "down",         "disabled",
    "checked", "checked-highlight", "checked-down", "checked-disabled",
};

// Any run of white space separates words and there is no quoting, so names and values cannot
// contain spaces. A blank line gives no words.
std::vector<std::string> SplitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Holds the state of one parse. The text and the folder are kept as references, so both strings
// must outlive the object, and Parse moves the result out, so it can run only once.
class Parser {
  public:
    Parser(const std::string& text, const std::string& imageFolder)
        : m_text(text), m_imageFolder(imageFolder) {}

    SkinSource Parse() {
        std::istringstream in(m_text);
        std::string raw;
        while (std::getline(in, raw)) {
            // Counted before blank lines and comments are skipped, so that errors give the line
            // number an editor shows.
            ++m_line;
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            const std::vector<std::string> words = SplitWords(raw);
            // A '#' starts a comment only as the first character of the first word. Further along
            // the line it belongs to a colour such as #336699.
            if (words.empty() || words[0][0] == '#') continue;
            Statement(words);
        }
        // Reported at the line that opened the group, as the last line of the text would not show
        // which group is meant.
        if (m_openGroup)
            throw SkinSourceError(m_openGroup->line, "group \"" + m_openGroup->name + "\" has no \"end\"");
        if (m_source.container.empty() && (!m_source.elements.empty() || m_source.exports.empty()))
            throw SkinSourceError(m_line, "the source names no container (\"container <name>\")");
        // The "design" statement accepts sizes from 1 up, so 0 can only mean that it was never
        // given.
        if (!m_source.container.empty() && m_source.designWidth == 0)
            throw SkinSourceError(m_line, "the source gives no design size (\"design <width> <height>\")");
        // A member is not moved implicitly on return, and without std::move all the pixels would
        // be copied.
        return std::move(m_source);
    }

  private:
    // While a style file is being read, m_line stays at the include line, so that is the line
    // reported here.
    [[noreturn]] void Fail(const std::string& message) const { throw SkinSourceError(m_line, message); }

    // Accepts a word only if all of it is a number within low and high, both included.
    int64_t Number(const std::string& word, int64_t low, int64_t high, const char* what) const {
        size_t used = 0;
        long long value = 0;
        try {
            value = std::stoll(word, &used);
        } catch (const std::exception&) {
            // The value is still 0 here, which many ranges allow, so it is `used` that must refuse
            // the word. The test for 0 is needed besides the size test because an empty word, as
            // in "delay=", has size 0 too.
            used = 0;
        }
        if (used == 0 || used != word.size() || value < low || value > high)
            Fail(std::string(what) + " \"" + word + "\" is not a number from " + std::to_string(low) +
                 " to " + std::to_string(high));
        return value;
    }

    // Runs one statement from the source or, through Include, from a style file. An unknown
    // keyword is an error, so a misspelt line is not skipped silently.
    void Statement(const std::vector<std::string>& words) {
        const std::string& keyword = words[0];
        if (keyword == "container") {
            Need(words, 2, "container <name>");
            if (!m_source.container.empty()) Fail("the container is named twice");
            if (words[1].size() > kMaxNameLength) Fail("container name longer than 31 characters");
            m_source.container = words[1];
        } else if (keyword == "design") {
            Need(words, 3, "design <width> <height>");
            m_source.designWidth = int(Number(words[1], 1, INT32_MAX, "design width"));
            m_source.designHeight = int(Number(words[2], 1, INT32_MAX, "design height"));
        } else if (keyword == "header") {
            Need(words, 3, "header <integer> <integer>");
            m_source.header1 = int32_t(Number(words[1], INT32_MIN, INT32_MAX, "header value"));
            m_source.header2 = int32_t(Number(words[2], INT32_MIN, INT32_MAX, "header value"));
        } else if (keyword == "tables") {
            Need(words, 2, "tables own");
            if (words[1] != "own") Fail("tables own");
            m_source.ownTables = true;
        } else if (keyword == "image") {
            ImageStatement(words);
        } else if (keyword == "include") {
            Need(words, 2, "include <name>.style");
            Include(words[1]);
        } else if (keyword == "buttonset") {
            ButtonSetStatement(words);
        } else if (keyword == "export") {
            Need(words, 3, "export <image> <file>.bi|.pn|.jp");
            // ImageRef reports an unknown image with its line, so at() does not get to throw its
            // own exception, which has none.
            const EmbeddedImage& image = m_source.images.at(ImageRef(words[1]));
            AddExport(words[2], [&] { return EncodeForFileName(words[2], image); });
        } else if (keyword == "exportset") {
            Need(words, 2, "exportset <prefix>");
            // The seven files a button image set is loaded from (there is no checked-disabled file).
            for (size_t i = 0; i + 1 < ButtonSetSuffixes().size(); ++i) {
                // With the prefix "ok" each suffix gives an image id, and the file takes that id
                // plus ".bi". All seven images must be defined, whereas SetSlots asks only for the
                // normal one.
                const std::string id = words[1] + ButtonSetSuffixes()[i];
                const EmbeddedImage& image = m_source.images.at(ImageRef(id));
                AddExport(id + ".bi", [&] { return EncodeBmp(image); });
            }
        } else if (keyword == "animation") {
            AnimationStatement(words);
        } else if (keyword == "group" || keyword == "item" || keyword == "button" || keyword == "slider") {
            ElementStatement(words);
        } else if (keyword == "end") {
            Need(words, 1, "end");
            if (!m_openGroup) Fail("\"end\" without a group");
            // The group already stands in m_source.elements, so closing it only means that later
            // elements no longer go into it.
            m_openGroup = nullptr;
        } else {
            Fail("unknown statement \"" + keyword + "\"");
        }
    }

    // The count includes the keyword itself.
    void Need(const std::vector<std::string>& words, size_t count, const char* usage) const {
        if (words.size() != count) Fail(std::string("expected \"") + usage + "\"");
    }

    void ImageStatement(const std::vector<std::string>& words) {
        if (words.size() < 3) Fail("expected \"image <id> solid|gradient|file ...\"");
        // DefineImage tests this again, but testing here reports a duplicate before a file is read
        // or a picture drawn.
        if (m_source.images.count(words[1])) Fail("image \"" + words[1] + "\" is defined twice");
        try {
            // The first two words, "image" and the id, are left out, so the source kind becomes
            // word 0. The images defined so far go along for "compose".
            DefineImage(words[1], MakeSourceImage(std::vector<std::string>(words.begin() + 2, words.end()),
                                                  m_imageFolder, m_source.images));
        } catch (const SkinSourceError&) {
            // SkinSourceError is itself a runtime_error, so this handler has to stand before the
            // general one to let an error that already has its line pass unchanged.
            throw;
        } catch (const std::runtime_error& error) {
            Fail(error.what());
        }
    }

    // A style file beside the source: image definitions shared by several containers. Its faults are reported
    // at the include line, with the line in the style file.
    void Include(const std::string& name) {
        if (m_including) Fail("style files do not include others");
        // Seven characters are ".style" and at least one before it. The size is tested before
        // substr so that size() - 6 cannot wrap around.
        if (name.find('/') != std::string::npos || name.size() < 7 ||
            name.substr(name.size() - 6) != ".style")
            Fail("include \"" + name + "\" is not a plain <name>.style file name");
        // The file is looked for one level above the image folder: for "skins/images" the name
        // "base.style" means "skins/base.style". The folder must come without a trailing slash,
        // since parent_path() would then remove only the slash.
        std::ifstream in(std::filesystem::path(m_imageFolder).parent_path() / name, std::ios::binary);
        if (!in) Fail("cannot open the style file \"" + name + "\"");
        m_including = true;
        int styleLine = 0;
        try {
            for (std::string raw; std::getline(in, raw);) {
                // Counted apart from m_line, which has to stay at the include line for the error
                // raised below.
                ++styleLine;
                if (!raw.empty() && raw.back() == '\r') raw.pop_back();
                const std::vector<std::string> words = SplitWords(raw);
                if (words.empty() || words[0][0] == '#') continue;
                // This check lies inside the try block, so its message also gets the name and line
                // of the style file.
                if (words[0] != "image" && words[0] != "buttonset")
                    Fail("a style file holds only image and buttonset lines");
                // The images go into the same map as those of the source, so an id used in both
                // places counts as defined twice.
                Statement(words);
            }
        } catch (const SkinSourceError& error) {
            m_including = false;
            // Raises a new error at the include line, with a text such as "base.style:12: ..." in
            // front of the original reason.
            Fail(name + ":" + std::to_string(styleLine) + ": " + error.what());
        }
        m_including = false;
    }

    // Every image enters the map here. The test matters most for button sets, whose ids are known
    // only once the set has been drawn.
    void DefineImage(const std::string& id, EmbeddedImage image) {
        if (m_source.images.count(id)) Fail("image \"" + id + "\" is defined twice");
        m_source.images[id] = std::move(image);
    }

    void ButtonSetStatement(const std::vector<std::string>& words) {
        if (words.size() < 4) Fail("expected \"buttonset <prefix> <width> <height> [key=value ...]\"");
        try {
            // The first two words are the keyword and the prefix; the drawing code gets the prefix
            // by itself and then the size and options. Each image is moved into the map to avoid
            // copying its pixels.
            for (auto& [id, image] :
                 DrawButtonSet(words[1], std::vector<std::string>(words.begin() + 2, words.end())))
                DefineImage(id, std::move(image));
        } catch (const std::runtime_error& error) {
            // An error from DefineImage already carries its line and is passed on as it is; others
            // get the line from Fail.
            if (dynamic_cast<const SkinSourceError*>(&error)) throw;
            Fail(error.what());
        }
    }

    void AnimationStatement(const std::vector<std::string>& words) {
        if (words.size() < 5)
            Fail("expected \"animation <file>.gi <width> <height> spinner|pulse [key=value ...]\"");
        // Four characters are ".gi" and at least one before it.
        if (words[1].size() < 4 || words[1].substr(words[1].size() - 3) != ".gi")
            Fail("animation file \"" + words[1] + "\" is not named .gi");
        // Takes the size, the kind and the options except for "delay=", which is meant for the
        // encoder and not for the drawing. A delay may stand anywhere after the file name, and if
        // it is repeated the last one counts.
        std::vector<std::string> drawing;
        int delay = 8;
        for (size_t i = 2; i < words.size(); ++i)
            if (words[i].rfind("delay=", 0) == 0)
                delay = int(Number(words[i].substr(6), 1, 1000, "delay"));
            else
                drawing.push_back(words[i]);
        // The drawing happens inside the callback, so its errors too are caught in AddExport and
        // reported with the line.
        AddExport(words[1], [&] { return EncodeGif(DrawAnimation(drawing), delay); });
    }

    // Checks the name first and only then calls `encode`, so nothing is drawn or encoded for a
    // refused name. The callback runs before this method returns, which lets callers capture their
    // local variables by reference.
    template <typename Encode>
    void AddExport(const std::string& fileName, Encode encode) {
        // Separators and a leading dot are refused, which also rules out "." and "..", so the name
        // cannot lead out of the folder it is written to.
        if (fileName.empty() || fileName.find('/') != std::string::npos ||
            fileName.find('\\') != std::string::npos || fileName[0] == '.')
            Fail("file \"" + fileName + "\" must be a plain file name");
        for (const ExportFile& file : m_source.exports)
            if (file.fileName == fileName) Fail("file \"" + fileName + "\" is written twice");
        try {
            // If encode() throws, nothing has been appended yet.
            m_source.exports.push_back({m_line, fileName, encode()});
        } catch (const std::runtime_error& error) {
            Fail(error.what());
        }
    }

    // Gives the id back unchanged, so that the check can be wrapped around a name right where it
    // is used.
    std::string ImageRef(const std::string& id) const {
        if (!m_source.images.count(id)) Fail("image \"" + id + "\" is not defined above");
        return id;
    }

    // Reads the fixed words and the options first, then decides where the element goes: a group
    // opens, an element inside an open group becomes its child, and outside a group only an item
    // may stand.
    void ElementStatement(const std::vector<std::string>& words) {
        if (words.size() < 6)
            Fail("expected \"" + words[0] + " <name> <x> <y> <width> <height> [key=value ...]\"");
        SourceElement element;
        element.line = m_line;
        const std::string& keyword = words[0];
        element.kind = keyword == "group"    ? ElementKind::Group
                       : keyword == "item"   ? ElementKind::Item
                       : keyword == "button" ? ElementKind::Button
                                             : ElementKind::Slider;
        element.name = words[1];
        if (element.name.size() > kMaxNameLength) Fail("element name longer than 31 characters");
        // These ranges are those of the 16-bit fields in the container, signed for the position
        // and unsigned for the size, so the writer's casts lose nothing.
        element.x = int(Number(words[2], INT16_MIN, INT16_MAX, "x"));
        element.y = int(Number(words[3], INT16_MIN, INT16_MAX, "y"));
        element.width = int(Number(words[4], 0, UINT16_MAX, "width"));
        element.height = int(Number(words[5], 0, UINT16_MAX, "height"));
        // The slots must exist before the options are read, because Option and SetSlots assign by
        // index. A slot left empty means that the image is absent.
        if (element.kind == ElementKind::Button) element.images.assign(kButtonImageCount, "");
        if (element.kind == ElementKind::Slider) {
            element.images.assign(kSliderImageCount, "");
            // The default orientation, chosen by shape. It is set before the options so that
            // "orientation=" can replace it.
            element.value = -1;
        }
        for (size_t i = 6; i < words.size(); ++i)
            Option(element, words[i]);

        if (element.kind == ElementKind::Group) {
            if (m_openGroup) Fail("groups do not nest: \"end\" group \"" + m_openGroup->name + "\" first");
            if (element.background.empty()) Fail("group \"" + element.name + "\" has no background=<image>");
            m_source.elements.push_back(std::move(element));
            // A pointer into a vector, which the next push_back could invalidate. It holds because
            // nothing is added to m_source.elements while a group is open: another group is
            // refused, and other elements go into `children`.
            m_openGroup = &m_source.elements.back();
        } else if (m_openGroup) {
            m_openGroup->children.push_back(std::move(element));
        } else if (element.kind == ElementKind::Item) {
            m_source.elements.push_back(std::move(element));
        } else {
            Fail(keyword + " \"" + element.name + "\" must stand inside a group");
        }
    }

    // Applies one key=value word. A key that does not suit the kind of element falls through the
    // conditions to the error at the end.
    void Option(SourceElement& element, const std::string& word) {
        // The first '=' splits the word, so a value may contain further ones, but neither side may
        // be empty.
        const size_t equals = word.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == word.size())
            Fail("expected key=value, found \"" + word + "\"");
        const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
        // The line number is part of the entry, as in "12anchor", so the same key may return on
        // another line and the set need not be cleared. No accepted key starts with a digit, so
        // the joined text stays unambiguous.
        if (!m_seenKeys.insert(std::to_string(m_line) + key).second) Fail("\"" + key + "\" is given twice");
        const ElementKind kind = element.kind;
        if (key == "anchor") {
            element.anchors = Anchors(value);
        } else if (key == "split") {
            element.split = int(Number(value, -1, INT32_MAX, "split"));
        } else if (key == "split2" && kind == ElementKind::Group) {
            element.split2 = int(Number(value, -1, INT32_MAX, "split2"));
        } else if (key == "stretch" && kind == ElementKind::Group) {
            if (value != "horizontal" && value != "vertical")
                Fail("stretch \"" + value + "\" is not horizontal or vertical");
            element.stretchHorizontal = value == "horizontal" ? 1 : 0;
        } else if (key == "background" && kind == ElementKind::Group) {
            element.background = ImageRef(value);
        } else if (key == "value" && kind == ElementKind::Item) {
            element.value = int32_t(Number(value, INT32_MIN, INT32_MAX, "value"));
        } else if (key == "orientation" && kind == ElementKind::Slider) {
            if (value != "horizontal" && value != "vertical" && value != "auto")
                Fail("orientation \"" + value + "\" is not horizontal, vertical or auto");
            element.value = value == "horizontal" ? 1 : value == "vertical" ? 0 : -1;
        } else if (key == "set" && kind == ElementKind::Button) {
            // Options work from left to right: "set=a down=b" ends with b in the down slot, while
            // "down=b set=a" lets the set replace it if it has a down image.
            SetSlots(element, value, 0, 1);
        } else if (key == "thumbset" && kind == ElementKind::Slider) {
            // Track and thumb alternate in a slider's slots, so the thumb takes the odd ones and
            // the track, below, the even ones.
            SetSlots(element, value, 1, 2);
        } else if (key == "trackset" && kind == ElementKind::Slider) {
            SetSlots(element, value, 0, 2);
        } else if (int slot = ImageSlot(kind, key); slot >= 0) {
            element.images[size_t(slot)] = ImageRef(value);
        } else {
            Fail("\"" + key + "\" is not a setting of a " + KindWord(kind));
        }
    }

    // The images <prefix>_normal ... <prefix>_check_disable that exist go into the state slots first, first +
    // step, ...; at least the normal image must exist.
    void SetSlots(SourceElement& element, const std::string& prefix, size_t first, size_t step) const {
        // Called only for its check; a misspelt prefix would otherwise leave all the slots empty
        // without a word.
        ImageRef(prefix + ButtonSetSuffixes()[0]);
        for (size_t state = 0; state < ButtonSetSuffixes().size(); ++state) {
            const std::string id = prefix + ButtonSetSuffixes()[state];
            // For "thumbset" (first 1, step 2) state 2 goes to slot 1 + 2 * 2 = 5. A state without
            // an image keeps what the slot held before. The highest slot must stay below the size
            // given in ElementStatement, so there may be at most eight suffixes.
            if (m_source.images.count(id)) element.images[first + state * step] = id;
        }
    }

    static const char* KindWord(ElementKind kind) {
        switch (kind) {
            case ElementKind::Group:
                return "group";
            case ElementKind::Item:
                return "item";
            case ElementKind::Button:
                return "button";
            case ElementKind::Slider:
                return "slider";
        }
        return "element";
    }

    // Buttons: the state names; sliders: "track-<state>" and "thumb-<state>" ("track" and "thumb" alone mean
    // the normal state).
    static int ImageSlot(ElementKind kind, const std::string& key) {
        // Gives the state number for a name, or -1 if there is none, which Option reports as an
        // unknown setting.
        auto state = [](const std::string& name) {
            for (int i = 0; i < kButtonImageCount; ++i)
                if (name == kStateNames[i]) return i;
            return -1;
        };
        if (kind == ElementKind::Button) return state(key);
        if (kind != ElementKind::Slider) return -1;
        for (int part = 0; part < 2; ++part) {
            const std::string prefix = part == 0 ? "track" : "thumb";
            // The plain word is state 0, so the slot is simply the part: 0 for the track, 1 for
            // the thumb.
            if (key == prefix) return part;
            if (key.rfind(prefix + "-", 0) == 0) {
                const int s = state(key.substr(prefix.size() + 1));
                // "thumb-down" is state 2 of part 1 and gives slot 2 * 2 + 1 = 5, the same one
                // SetSlots fills for that state.
                return s < 0 ? -1 : s * 2 + part;
            }
        }
        return -1;
    }

    // Combines a comma-separated list into bit flags: "right,bottom" gives 1 | 2 = 3. "none" adds
    // no bit, and an empty part between two commas is an error.
    int Anchors(const std::string& value) const {
        int flags = 0;
        std::istringstream in(value);
        for (std::string part; std::getline(in, part, ',');) {
            if (part == "right")
                flags |= 1;
            else if (part == "bottom")
                flags |= 2;
            else if (part == "hcenter")
                flags |= 4;
            else if (part == "vcenter")
                flags |= 8;
            else if (part != "none")
                Fail("anchor \"" + part + "\" is not right, bottom, hcenter, vcenter or none");
        }
        return flags;
    }

    const std::string& m_text;
    const std::string& m_imageFolder;
    SkinSource m_source;
    // The group that takes the coming elements, always the last one in m_source.elements, or null
    // outside a group.
    SourceElement* m_openGroup = nullptr;
    // Line number and key of each option read so far, for finding repeated keys.
    std::set<std::string> m_seenKeys;
    int m_line = 0;
    bool m_including = false;
};

}  // namespace

SkinSource ParseSkinSource(const std::string& text, const std::string& imageFolder) {
    return Parser(text, imageFolder).Parse();
}

}  // namespace skinc
