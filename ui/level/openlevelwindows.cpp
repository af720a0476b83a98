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

#include "ui/level/windowfit.h"

namespace korvane {

namespace {

std::vector<QPointer<LevelWindow>>& OpenWindows()
{
    static std::vector<QPointer<LevelWindow>> windows;
    return windows;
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
    auto& windows = OpenWindows();
    windows.erase(std::remove_if(windows.begin(), windows.end(), [](const auto& w) { return w.isNull(); }),
                  windows.end());
    for (const auto& w : windows)
        if (w->Level() == level)
            return w.data();
    return nullptr;
}

void CloseLevelWindows()
{
    auto windows = std::move(OpenWindows());
    OpenWindows().clear();
    for (const auto& w : windows)
        delete w.data();
}

namespace {

// At the largest zoom at which the whole window fits beside the main window,
// else over it at the largest that fits the screen.
void PlaceLevelWindow(LevelWindow* window, QWidget* mainWindow)
{
    QScreen* screen = mainWindow && mainWindow->screen() ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(window->SizeAt(window->Canvas()->Zoom()));
        return;
    }
    // The window's own frame is not known before it is shown; it is taken to
    // be the main window's.
    QSize border(0, 0);
    std::optional<QRect> mainFrame;
    if (mainWindow && mainWindow->isVisible()) {
        mainFrame = mainWindow->frameGeometry();
        border = (mainFrame->size() - mainWindow->size()).expandedTo(QSize(0, 0));
    }
    const LevelWindowFit fit = FitLevelWindow(screen->availableGeometry(), mainFrame,
                                              [&](int zoom) { return window->SizeAt(zoom) + border; });
    window->Canvas()->SetZoom(fit.zoom);
    const QRect area = screen->availableGeometry();
    window->ResizeWithin(fit.zoom, area.size() - border);
    // A window cut to the screen's height (its panel's scroll bar making it
    // wider) is kept inside the screen's area.
    const QSize frame = window->size() + border;
    window->move(std::max(area.left(), std::min(fit.frame.left(), area.right() + 1 - frame.width())),
                 std::max(area.top(), std::min(fit.frame.top(), area.bottom() + 1 - frame.height())));
}

} // namespace

LevelWindow* OpenLevelWindow(Document& document, int level, QWidget* mainWindow)
{
    LevelWindow* window = FindLevelWindow(level);
    if (!window) {
        // A window of its own beside the main window (no parent): it has its
        // own entry in the task bar and stays open beside the editor.
        window = new LevelWindow(document, level);
        OpenWindows().push_back(window);
        PlaceLevelWindow(window, mainWindow);
    }
    window->show();
    window->raise();
    window->activateWindow();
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
