#pragma once

#include <cstdint>

namespace korvane {

class Document;
class ResourceEditor;

// A new, unfilled editor window for a resource kind; nullptr for kinds this
// version cannot edit.
ResourceEditor* CreateResourceEditor(std::uint8_t kind, Document& doc);

} // namespace korvane
