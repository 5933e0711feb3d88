/*
 * Compares the sizes, positions and anchors of groups and their direct children, and the sizes of
 * their pictures, adding a warning for each mismatch. CheckGeometry passes every top-level group
 * to CheckGroup, which checks the group's own pictures and stretch first and then each child.
 * Top-level elements of other kinds are not examined.
 */
#include "SkinGeometryCheck.h"

namespace skinc {
namespace {

// Bits of an element's anchors. kCentre covers two bits, and either one is enough to count as
// centred.
constexpr int kRight = 1;
constexpr int kBottom = 2;
constexpr int kCentre = 4 | 8;

std::string Size(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Group pictures and button faces are drawn at the element's size, slider tracks span the slider and thumbs
// fit across it.
void CheckPictures(const SkinSource& source, const SourceElement& element, std::vector<SkinWarning>& out) {
    const auto check = [&](const std::string& id, bool mayBeSmaller) {
        if (id.empty()) return;
        // Every non-empty picture id must already be present in source.images.
        const EmbeddedImage& image = source.images.at(id);
        const bool fits = mayBeSmaller ? image.width <= element.width && image.height <= element.height
                                       : image.width == element.width && image.height == element.height;
        if (!fits)
            out.push_back({element.line, "picture \"" + id + "\" is " + Size(image.width, image.height) +
                                             " but \"" + element.name + "\" is " +
                                             Size(element.width, element.height)});
    };
    if (element.kind == ElementKind::Group) check(element.background, false);
    // In a slider, even slots hold tracks, which must match the element exactly, and odd slots
    // hold thumbs, which may be smaller. Other kinds need an exact match in every slot.
    for (size_t slot = 0; slot < element.images.size(); ++slot)
        check(element.images[slot], element.kind == ElementKind::Slider && slot % 2 == 1);
}

void CheckGroup(const SkinSource& source, const SourceElement& group, std::vector<SkinWarning>& out) {
    CheckPictures(source, group, out);
    // A negative split means the group does not stretch.
    const bool stretched = group.split >= 0;
    if (stretched && group.stretchHorizontal && (group.anchors & kRight))
        out.push_back({group.line, "group \"" + group.name +
                                       "\" stretches horizontally and follows the right edge: it would be "
                                       "painted past the window"});
    if (stretched && !group.stretchHorizontal && (group.anchors & kBottom))
        out.push_back(
            {group.line, "group \"" + group.name +
                             "\" stretches vertically and follows the bottom edge: it would be painted "
                             "past the window"});
    for (const SourceElement& child : group.children) {
        CheckPictures(source, child, out);
        // Child and group positions share one origin, so they are compared directly. Touching the
        // edge is allowed: in a group at x 10 and 100 wide, a child may end at 110 but not at 111.
        if (child.x < group.x || child.y < group.y || child.x + child.width > group.x + group.width ||
            child.y + child.height > group.y + group.height)
            out.push_back(
                {child.line, "\"" + child.name + "\" lies outside its group \"" + group.name + "\""});
        // Leaves the edges the group follows and the child does not: group 3 and child 1 give 3 &
        // ~1 = 2, the bottom. If both are missing, the one warning names the right edge. Centred
        // children are exempt.
        const int missing = group.anchors & (kRight | kBottom) & ~child.anchors;
        if (missing && !(child.anchors & kCentre))
            out.push_back({child.line, "\"" + child.name + "\" does not follow its group \"" + group.name +
                                           "\" to the " + ((missing & kRight) ? "right" : "bottom") +
                                           " edge"});
    }
}

}  // namespace

std::vector<SkinWarning> CheckGeometry(const SkinSource& source) {
    std::vector<SkinWarning> warnings;
    for (const SourceElement& element : source.elements)
        if (element.kind == ElementKind::Group) CheckGroup(source, element, warnings);
    return warnings;
}

}  // namespace skinc
