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
    case LevelLayout: return new frmLayout;
    case LevelPassword: return new frmPassword;
    case StartingPosition: return new frmStartpos;
    case IpsPatch: return new frmIPS;
    case LevelTimes: return new frmTime;
    case MusicSelection: return new frmMusicsel;
    case LevelMonsters: return new frmMonsters;
    default: return nullptr;
    }
}

} // namespace korvane
