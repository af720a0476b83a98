#include "ui/level/openlevelwindows.h"

#include "document/patch.h"
#include "ui/common/platform.h"
#include "ui/level/levelwindow.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <optional>
#include <vector>


namespace korvane {

namespace {

std::vector<QPointer<LevelWindow>>& OpenWindows()
{
    static std::vector<QPointer<LevelWindow>> windows;
    return windows;
}

// The open windows, the last active first.
std::vector<QPointer<LevelWindow>>& Live()
{
    auto& windows = OpenWindows();
    windows.erase(std::remove_if(windows.begin(), windows.end(), [](const auto& w) { return w.isNull(); }),
                  windows.end());
    std::stable_sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) {
        return a->isActiveWindow() && !b->isActiveWindow();
    });
    return windows;
}

QRect WorkArea(QWidget* near)
{
    QScreen* screen = near && near->screen() ? near->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The frame's size round the window, guessed from `like` (a shown window)
// before the new one has its own.
QMargins FrameOf(QWidget* like)
{
    if (!like || !like->isVisible())
        return {};
    const QRect frame = like->frameGeometry(), inner = like->geometry();
    return QMargins(std::max(0, inner.left() - frame.left()), std::max(0, inner.top() - frame.top()),
                    std::max(0, frame.right() - inner.right()), std::max(0, frame.bottom() - inner.bottom()));
}

} // namespace

void CommitLevelWindows()
{
    for (const QPointer<LevelWindow>& w : OpenWindows())
        if (w)
            w->CommitTyped();
}

LevelWindow* FindLevelWindow(int level)
{
    for (const auto& w : Live())
        if (w->Level() == level)
            return w.data();
    return nullptr;
}

LevelWindow* ActiveLevelWindow()
{
    auto& windows = Live();
    return windows.empty() ? nullptr : windows.front().data();
}

void CloseLevelWindows()
{
    auto windows = std::move(OpenWindows());
    OpenWindows().clear();
    for (const auto& w : windows)
        delete w.data();
}

namespace {

void Bring(LevelWindow* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

LevelWindow* OpenLevelWindow(Document& document, int level, QWidget* mainWindow)
{
    LevelWindow* window = FindLevelWindow(level);
    if (!window)
        window = ActiveLevelWindow();
    if (window) {
        window->ShowLevel(level);
        Bring(window);
        return window;
    }
    // A window of its own (no parent): it has its own entry in the task bar.
    // A designer's window takes the screen's work area; the main window is
    // one command (or Alt+Tab) away. Maximised rather than merely as large:
    // the window manager knows the work area (its panels, its title bar)
    // better than a guess from another window's frame can, and keeps it so
    // when the screen or its panels change.
    window = new LevelWindow(document, level);
    OpenWindows().push_back(window);
    const QRect area = WorkArea(mainWindow);
    const QMargins frame = FrameOf(mainWindow);
    window->setGeometry(area.marginsRemoved(frame));
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
    Bring(window);
    return window;
}

LevelWindow* OpenNewLevelWindow(Document& document, int level, QWidget* from)
{
    auto* window = new LevelWindow(document, level);
    OpenWindows().push_back(window);
    const QRect area = WorkArea(from);
    const QMargins frame = FrameOf(from);
    // Down and right by a title bar's height (and some), so that both title
    // bars show; no larger than what is left of the area.
    const int step = std::max(frame.top(), 24) + 8;
    QRect at = from ? from->geometry().translated(step, step) : area.marginsRemoved(frame);
    at.setRight(std::min(at.right(), area.right() - frame.right()));
    at.setBottom(std::min(at.bottom(), area.bottom() - frame.bottom()));
    window->setGeometry(at);
    Bring(window);
    return window;
}

LevelWindow* EditWholeLevel(Document& document, int suggested, QWidget* mainWindow)
{
    QDialog dialog(mainWindow);
    dialog.setWindowTitle(QStringLiteral("Whole level"));
    dialog.setObjectName(QStringLiteral("wholeLevelDialog"));
    auto* layout = new QFormLayout(&dialog);
    auto* box = new QLineEdit(QString::number(suggested), &dialog);
    box->setObjectName(QStringLiteral("txtLevel"));
    box->selectAll();
    layout->addRow(QStringLiteral("&Level:"), box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    int level = -1;
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        bool ok = false;
        const int typed = box->text().trimmed().toInt(&ok);
        if (!ok || typed < 0 || typed >= LevelCount) {
            ShowMessage(&dialog, Message{"Type a level number from 0 to 45.", "Whole level", Icon::Warning});
            box->setFocus();
            box->selectAll();
            return;
        }
        level = typed;
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted || level < 0)
        return nullptr;
    return OpenLevelWindow(document, level, mainWindow);
}

} // namespace korvane
