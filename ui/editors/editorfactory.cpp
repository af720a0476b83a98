#include "ui/editors/editorfactory.h"

#include "document/patch.h"
#include "ui/editors/frmIPS.h"
#include "ui/editors/frmLayout.h"
#include "ui/editors/frmMonsters.h"
#include "ui/editors/frmMusicsel.h"
#include "ui/editors/frmPassword.h"
#include "ui/editors/frmStartpos.h"
#include "ui/editors/frmTime.h"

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
