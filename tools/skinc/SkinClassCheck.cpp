/*
 * Looks up the tables of the container a source is written for, then walks its element tree and
 * holds each name and kind against the entries found there. Findings are gathered as warnings in
 * the order of the walk, so nothing here stops a compile. Names are compared without regard to
 * case.
 */
#include "SkinClassCheck.h"

#include <strings.h>

#include <utility>

#include "shell/skin/SkinClassTables.h"

namespace skinc {
namespace {

// Entries of this class count as buttons, because the value is compared with ElementKind
// afterwards.
constexpr int kLinkButtonClass = 5;

// The class kinds that the windows give an element name (empty when no window asks for it).
std::vector<int> KindsAskedFor(const SkinContainerTables& container, const std::string& name) {
    std::vector<int> kinds;
    // Each table must end with an entry whose name is empty; that entry is what stops the inner
    // loop.
    for (const SkinElementClass* table : container.tables)
        for (const SkinElementClass* entry = table; entry->name[0]; ++entry)
            if (strcasecmp(entry->name, name.c_str()) == 0)
                kinds.push_back(entry->classKind == kLinkButtonClass ? int(ElementKind::Button)
                                                                     : entry->classKind);
    return kinds;
}

void CheckElement(const SkinContainerTables& container, const SourceElement& element,
                  std::vector<SkinWarning>& out) {
    const std::vector<int> kinds = KindsAskedFor(container, element.name);
    if (kinds.empty()) {
        out.push_back({element.line, "no window of container \"" + std::string(container.container) +
                                         "\" asks for \"" + element.name + "\""});
    } else {
        bool sameKind = false;
        // Windows may ask for one name as different kinds, so a single match is enough.
        for (int kind : kinds)
            sameKind = sameKind || kind == int(element.kind);
        if (!sameKind)
            out.push_back({element.line, "\"" + element.name + "\" is asked for as another kind of element"});
    }
    for (const SourceElement& child : element.children)
        CheckElement(container, child, out);
}

}  // namespace

std::vector<SkinWarning> CheckAgainstClassTables(const SkinSource& source) {
    std::vector<SkinWarning> warnings;
    // A source with its own tables is not measured against the built-in ones.
    if (source.ownTables) return warnings;
    for (const SkinContainerTables& container : AllSkinContainerTables())
        if (strcasecmp(container.container, source.container.c_str()) == 0) {
            for (const SourceElement& element : source.elements)
                CheckElement(container, element, warnings);
            return warnings;
        }
    warnings.push_back({1, "no window reads a container named \"" + source.container + "\""});
    return warnings;
}

}  // namespace skinc
