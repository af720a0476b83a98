#include "ui/editors/editorfactory.h"

#include "document/resourcekinds.h"
#include "ui/editors/ipseditor.h"
#include "ui/editors/layouteditor.h"
#include "ui/editors/monsterseditor.h"
#include "ui/editors/musiceditor.h"
#include "ui/editors/passwordeditor.h"
#include "ui/editors/startpositioneditor.h"
#include "ui/editors/timeseditor.h"

#include <array>

namespace korvane {

namespace {

template <class Editor>
ResourceEditor* Make(Document& doc)
{
    return new Editor(doc);
}

// The editor of each kind, indexed by kind number like ResourceKinds: a kind
// added there without an editor here does not compile.
constexpr std::array<ResourceEditor* (*)(Document&), KindCount> Editors = {
    Make<LayoutEditor>, Make<PasswordEditor>, Make<StartPositionEditor>, Make<IpsEditor>,
    Make<TimesEditor>,  Make<MusicEditor>,    Make<MonstersEditor>,
};
static_assert([] {
    for (auto make : Editors)
        if (!make)
            return false;
    return true;
}());

} // namespace

ResourceEditor* CreateResourceEditor(std::uint8_t kind, Document& doc)
{
    return IsKnownKind(kind) ? Editors[kind](doc) : nullptr;
}

} // namespace korvane
