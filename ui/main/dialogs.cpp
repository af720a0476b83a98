/*
 * Sets the window flags of a fixed dialog. BeginDialog and EndDialog disable and then re-enable
 * the main window and the resource editor around a dialog, and centre windows on a screen.
 * EndDialog enables both unconditionally and schedules the dialog's deletion.
 */
#include "ui/main/dialogs.h"

#include "ui/main/modsplosno.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace korvane {

void MakeFixedDialogFrame(QWidget* dialog)
{
    dialog->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void BeginDialog(QWidget* dialog)
{
    if (QWidget* main = MainWidget())
        main->setEnabled(false);
    DisableResourceEditor();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void EndDialog(QWidget* dialog)
{
    if (QWidget* main = MainWidget())
        main->setEnabled(true);
    EnableResourceEditor();
    dialog->hide();
    dialog->deleteLater();
}

void CentreOnScreen(QWidget* window, QWidget* near)
{
    // Falls back to the primary screen; if there is none, the window is left where it is.
    QScreen* screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    // Uses the frame size, so the whole outer window is centred: a 400x300 frame in a 1920x1040
    // area at 0,0 moves to 760,370.
    window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

} // namespace korvane
