#include "ui/editors/editorfactory.h"

#include "document/resourcekinds.h"
#include "ui/editors/ipseditor.h"
#include "ui/editors/layouteditor.h"
#include "ui/editors/monsterseditor.h"
#include "ui/editors/musiceditor.h"
#include "ui/editors/passwordeditor.h"
#include "ui/editors/startpositioneditor.h"
#include "ui/editors/timeseditor.h"

#include <iterator>

namespace korvane {

namespace {

template <class Editor>
ResourceEditor* Make(Document& doc)
{
    return new Editor(doc);
}

// The editor of each kind, indexed by kind number like ResourceKinds: a kind
// added there without an editor here does not compile. (The count is
// checked, not each entry: the sanitizer build cannot read function
// pointers in a constant expression.)
constexpr ResourceEditor* (*Editors[])(Document&) = {
    Make<LayoutEditor>, Make<PasswordEditor>, Make<StartPositionEditor>, Make<IpsEditor>,
    Make<TimesEditor>,  Make<MusicEditor>,    Make<MonstersEditor>,
};
static_assert(std::size(Editors) == static_cast<std::size_t>(KindCount));

} // namespace

ResourceEditor* CreateResourceEditor(std::uint8_t kind, Document& doc)
{
    return IsKnownKind(kind) ? Editors[kind](doc) : nullptr;
}

} // namespace korvane
