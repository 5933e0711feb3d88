#include "SkinGeometryCheck.h"

namespace skinc {
namespace {

constexpr int kRight = 1;
constexpr int kBottom = 2;
constexpr int kCentre = 4 | 8;

void CheckGroup(const SourceElement& group, std::vector<SkinWarning>& out) {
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
        if (child.x < group.x || child.y < group.y || child.x + child.width > group.x + group.width ||
            child.y + child.height > group.y + group.height)
            out.push_back(
                {child.line, "\"" + child.name + "\" lies outside its group \"" + group.name + "\""});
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
        if (element.kind == ElementKind::Group) CheckGroup(element, warnings);
    return warnings;
}

}  // namespace skinc
