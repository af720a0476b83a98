/*
 * Keeps the registered action and its menu place for each CommandId in two function-local static
 * arrays indexed by the id's value. at() throws for an out-of-range id. A destroyed action reads
 * back as null through its QPointer.
 */
#include "ui/common/commands.h"

#include "ui/common/windows.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <array>

namespace korvane {

namespace {
std::array<QPointer<QAction>, CommandCount>& Registered()
{
    static std::array<QPointer<QAction>, CommandCount> actions;
    return actions;
}
std::array<CommandPlace, CommandCount>& Places()
{
    static std::array<CommandPlace, CommandCount> places;
    return places;
}
} // namespace

QAction* CommandAction(CommandId id) { return Registered().at(static_cast<std::size_t>(id)).data(); }

void RegisterCommandAction(CommandId id, QAction* action, CommandPlace place)
{
    Registered().at(static_cast<std::size_t>(id)) = action;
    Places().at(static_cast<std::size_t>(id)) = place;
}

CommandPlace CommandPlaceOf(CommandId id) { return Places().at(static_cast<std::size_t>(id)); }

void StoreTypedAndTrigger(QAction* action)
{
    // A typed value becomes a step only when stored, so Undo may have been
    // disabled until now.
    CommitResourceEditor();
    // An unregistered id yields a null action, so only the storing happens.
    if (action && action->isEnabled())
        action->trigger();
}

void RunCommand(CommandId id) { StoreTypedAndTrigger(CommandAction(id)); }

void StoreTypedWhenOpened(QMenu* menu)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [] { CommitResourceEditor(); });
}

} // namespace korvane
