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

ResourceEditor* CreateResourceEditor(std::uint8_t kind)
{
    switch (kind) {
    case LevelLayout: return new LayoutEditor;
    case LevelPassword: return new PasswordEditor;
    case StartingPosition: return new StartPositionEditor;
    case IpsPatch: return new IpsEditor;
    case LevelTimes: return new TimesEditor;
    case MusicSelection: return new MusicEditor;
    case LevelMonsters: return new MonstersEditor;
    default: return nullptr;
    }
}

} // namespace korvane
