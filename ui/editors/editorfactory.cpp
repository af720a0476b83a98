#include "ui/editors/editorfactory.h"

#include "document/patch.h"
#include "ui/editors/ipseditor.h"
#include "ui/editors/layouteditor.h"
#include "ui/editors/monsterseditor.h"
#include "ui/editors/musiceditor.h"
#include "ui/editors/passwordeditor.h"
#include "ui/editors/startpositioneditor.h"
#include "ui/editors/timeseditor.h"

namespace korvane {

ResourceEditor* CreateResourceEditor(std::uint8_t kind, Document& doc)
{
    switch (kind) {
    case LevelLayout: return new LayoutEditor(doc);
    case LevelPassword: return new PasswordEditor(doc);
    case StartingPosition: return new StartPositionEditor(doc);
    case IpsPatch: return new IpsEditor(doc);
    case LevelTimes: return new TimesEditor(doc);
    case MusicSelection: return new MusicEditor(doc);
    case LevelMonsters: return new MonstersEditor(doc);
    default: return nullptr;
    }
}

} // namespace korvane
