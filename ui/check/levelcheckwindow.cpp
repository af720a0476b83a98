/*
 * Checks the open patch's levels and reports the findings in two ways: a Yes/No question before a
 * command goes ahead, and a tool window that lists every finding. CheckOpenPatch checks over the
 * ROM of this run when RomOfRun has one, and on the patch alone otherwise. The question overloads
 * either check against a given image or take findings already made, and all of them end in
 * GoAheadDespiteFindings. The window checks again on each show and, while visible, on each
 * Document or RomOfRun change. Activating a row emits OpenLevelRequested, and ShowLevelCheck
 * reuses the owner's window or creates and centres one.
 */
#include "ui/check/levelcheckwindow.h"

#include "document/document.h"
#include "ui/common/dialogs.h"
#include "ui/common/keyboard.h"
#include "ui/common/platform.h"
#include "ui/common/windows.h"
#include "ui/common/romofrun.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr const char* CheckTitle = "Level check";
// A message box taller than the screen hides its buttons; the window lists
// the rest.
constexpr std::size_t MaxLinesAsked = 15;

} // namespace

std::vector<LevelFinding> CheckOpenPatch(const Patch& patch)
{
    const RomOfRun& rom = RomOfRun::Instance();
    return rom.Has() ? CheckPatch(patch, rom.Image()) : CheckPatch(patch);
}

bool PlayDespiteFindings(QWidget* parent, const Patch& patch, std::span<const std::uint8_t> image)
{
    return PlayDespiteFindings(parent, CheckPatch(patch, image));
}

bool PlayDespiteFindings(QWidget* parent, const std::vector<LevelFinding>& findings)
{
    return GoAheadDespiteFindings(parent, findings, QStringLiteral("Play anyway?"));
}

bool GoAheadDespiteFindings(QWidget* parent, const Patch& patch, std::span<const std::uint8_t> image,
                            const QString& question)
{
    return GoAheadDespiteFindings(parent, CheckPatch(patch, image), question);
}

bool GoAheadDespiteFindings(QWidget* parent, const std::vector<LevelFinding>& findings, const QString& question)
{
    // With nothing found there is no question, and the command goes ahead without a box.
    if (findings.empty())
        return true;
    QString text = findings.size() == 1 ? QStringLiteral("The level check found a problem:\r\n")
                                        : QStringLiteral("The level check found %1 problems:\r\n").arg(findings.size());
    // With 20 findings, for example, the first 15 lines are listed, followed by "… and 5 more".
    for (std::size_t i = 0; i < findings.size() && i < MaxLinesAsked; ++i)
        text += QString::fromStdString(FindingLine(findings[i])) + "\r\n";
    if (findings.size() > MaxLinesAsked)
        text += QStringLiteral("… and %1 more (Resource ▸ Check Levels… lists them all).\r\n")
                    .arg(findings.size() - MaxLinesAsked);
    text += "\r\n" + question;
    return Ask(parent, text, CheckTitle, Icon::Warning, Buttons::YesNo) == Answer::Yes;
}

LevelCheckWindow::LevelCheckWindow(Document& doc, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      doc_(doc)
{
    setObjectName("frmLevelCheck");
    setWindowTitle(CheckTitle);
    lblSource = new QLabel(this);
    lblSource->setObjectName("lblSource");
    lblSource->setWordWrap(true);
    lstFindings = new QListWidget(this);
    lstFindings->setObjectName("lstFindings");
    lstFindings->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSource);
    layout->addWidget(lstFindings, 1);
    // Room for the longest finding's line and a dozen of them.
    const QFontMetrics fm = lstFindings->fontMetrics();
    // The width is a sample long finding line, plus four average characters, plus the left margin
    // taken for both sides; the height is sixteen line spacings.
    resize(fm.horizontalAdvance(QStringLiteral("level 45, 23, 23: no exit can be reached from the starting position"))
               + 4 * fm.averageCharWidth() + 2 * layout->contentsMargins().left(),
           16 * fm.lineSpacing());

    connect(lstFindings, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QVariant at = item->data(Qt::UserRole);
        // Only finding rows carry an index in UserRole. The "No problems found." row has none, so
        // activating it does nothing.
        if (!at.isValid())
            return;
        // Refresh rebuilds findings_ and the rows together, so each stored index points at the
        // finding shown on that row.
        const LevelFinding& f = findings_.at(at.toULongLong());
        emit OpenLevelRequested(f.level, f.hasCell ? f.x : -1, f.hasCell ? f.y : -1);
    });
    // Checked afresh on each change: all 46 levels take well under a
    // millisecond, far less than keeping findings level by level would cost
    // in code.
    connect(&doc_, &Document::Changed, this, [this] {
        // A hidden window skips the check, because showEvent checks again when the window appears.
        if (isVisible())
            Refresh();
    });
    connect(&RomOfRun::Instance(), &RomOfRun::Changed, this, [this] {
        if (isVisible())
            Refresh();
    });
}

void LevelCheckWindow::showEvent(QShowEvent* event)
{
    // The check runs before the base show, so the first list painted is already current.
    Refresh();
    QWidget::showEvent(event);
}

void LevelCheckWindow::Refresh()
{
    const RomOfRun& rom = RomOfRun::Instance();
    findings_ = CheckOpenPatch(doc_.Patch());
    lblSource->setText(rom.Has() ? QStringLiteral("Checked over the ROM image %1 for what the patch lacks.")
                                       .arg(QFileInfo(rom.Path()).fileName())
                                 : QStringLiteral("Checked on the patch alone. Once a ROM image is chosen (Test-play, "
                                                  "Patch a Copy, Add Levels from ROM) the levels are checked over it "
                                                  "for what the patch lacks."));
    // The row is read before clear() resets it, then clamped to the new count: row 9 in a list
    // that shrank to 4 rows becomes row 3.
    const int row = lstFindings->currentRow();
    lstFindings->clear();
    if (findings_.empty()) {
        // The early return leaves no current row on the placeholder.
        lstFindings->addItem(QStringLiteral("No problems found."));
        return;
    }
    for (std::size_t i = 0; i < findings_.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(FindingLine(findings_[i])), lstFindings);
        item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(i));
    }
    // An edit keeps the reader's place in a long list.
    if (row >= 0)
        lstFindings->setCurrentRow(std::min(row, lstFindings->count() - 1));
}

LevelCheckWindow* ShowLevelCheck(Document& doc, QWidget* owner)
{
    // A value still typed in the editor is stored first, so the check sees it.
    CommitResourceEditor();
    // Any LevelCheckWindow already under `owner` is reused, so repeated calls give one window.
    auto* window = owner->findChild<LevelCheckWindow*>();
    if (!window) {
        window = new LevelCheckWindow(doc, owner);
        CentreOnScreen(window, owner);
    }
    // An already visible window gets no showEvent, so Refresh is called directly.
    if (window->isVisible()) {
        // Minimised, it has no task-bar entry to come back from.
        if (window->isMinimized())
            window->showNormal();
        window->Refresh();
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace korvane
