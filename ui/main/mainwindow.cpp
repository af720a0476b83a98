#include "ui/main/mainwindow.h"

#include "rom/levelreader.h"
#include "ui/level/levelwindow.h"

#include "document/history.h"
#include "document/patchfile.h"
#include "ui/editors/resourceeditor.h"
#include "ui/check/levelcheckwindow.h"
#include "ui/info/appicon.h"
#include "ui/info/aboutdialog.h"
#include "ui/info/readmewindow.h"
#include "ui/common/dialogs.h"
#include "ui/common/filedrop.h"
#include "ui/main/addresourcedialog.h"
#include "ui/main/commandtable.h"
#include "ui/main/addlevelsdialog.h"
#include "ui/main/descriptiondialog.h"
#include "ui/main/playcommands.h"
#include "ui/main/rompick.h"
#include "ui/common/twips.h"
#include "ui/common/keyboard.h"

#include "rom/patchjournal.h"
#include "rom/rompatcher.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <algorithm>

namespace korvane {

namespace {
// The window is laid out for a list of 2760 × 2295 twips: an outer size of
// 2880 × 2985 less its borders, title and menu bar.
constexpr int ListWidthTwips = 2760;
constexpr int ListHeightTwips = 2295;
constexpr auto PatchFilter = "Ombrelane patch (*.orl)|*.orl";

// The list grows with the desktop's font, and the window is at least as wide
// as its menus: a narrower menu bar folds its last menus into "»". Menus may
// be added after the constructor has sized the window, so the width is
// checked again when the window is first shown, and the window centred again.
void SizeToFontAndMenus(QMainWindow* window)
{
    const double scale = FontScale(window->font());
    const int width = std::max(ScaledPx(ListWidthTwips, scale), window->menuBar()->sizeHint().width());
    window->resize(width, ScaledPx(ListHeightTwips, scale) + window->menuBar()->sizeHint().height());
    CentreOnScreen(window);
}

class FirstShowSizer : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* window = static_cast<QMainWindow*>(watched);
            if (window->width() < window->menuBar()->sizeHint().width())
                SizeToFontAndMenus(window);
            deleteLater();
            watched->removeEventFilter(this);
        }
        return false;
    }
};

// "&Undo", or "&Undo Paint" with the step's name, its ampersands shown as such.
QString StepCaption(const char* verb, const std::string& step)
{
    QString caption = QString::fromLatin1(verb);
    if (!step.empty())
        caption += QLatin1Char(' ') + QString::fromStdString(step).replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName("frmGlavni");
    setWindowIcon(KorvaneIcon());

    lstResources = new QListWidget(this);
    lstResources->setObjectName("lstResources");
    lstResources->setSelectionMode(QAbstractItemView::SingleSelection);
    lstResources->installEventFilter(this);
    lstResources->viewport()->installEventFilter(this);
    FirstDownSelectsFramedRow(lstResources);
    setCentralWidget(lstResources);

    host_ = std::make_unique<EditorHost>(doc_, *this);
    recovery_ = std::make_unique<RecoveryKeeper>(doc_);
    connect(recovery_.get(), &RecoveryKeeper::CannotKeep, this, [this](const QString& reason) {
        korvane::ShowMessage(this, RecoveryKeeper::CannotKeepMessage(reason));
    });
    connect(&doc_, &Document::Changed, this, &MainWindow::FollowDocument);

    BuildCommandMenus(*this);
    FollowUndoCaptions();
    InstallKeyboardRules();

    lstResources->setMinimumSize(1, 1);
    SizeToFontAndMenus(this);
    installEventFilter(new FirstShowSizer(this));
    ShowCaption();
    AcceptFileDrops(this, ".orl", QStringLiteral("an Ombrelane patch (.orl)"), [this](const QString& path) { OpenDroppedPatch(path); });
}

MainWindow::~MainWindow()
{
    doc_.History().SetListener(nullptr);
    // The Level windows show the document; they go while it still exists.
    CloseLevelWindows();
    host_.reset();
    recovery_.reset();
    delete dialog_.data();
    delete readme_.data();
}

void MainWindow::FollowUndoCaptions()
{
    mnuEditUndo_ = CommandAction(CommandId::Undo);
    mnuEditRedo_ = CommandAction(CommandId::Redo);
    // After the typed value is stored (and so becomes a step), as every menu
    // does when it opens, the captions are read.
    connect(findChild<QMenu*>("mnuEdit"), &QMenu::aboutToShow, this, [this] {
        doc_.History().End();
        ShowUndoCaptions();
    });
    doc_.History().SetListener([this] { ShowUndoCaptions(); });
    ShowUndoCaptions();
}

void MainWindow::ShowUndoCaptions()
{
    const History& history = doc_.History();
    mnuEditUndo_->setText(StepCaption("&Undo", history.UndoName()));
    mnuEditUndo_->setEnabled(history.CanUndo());
    mnuEditRedo_->setText(StepCaption("&Redo", history.RedoName()));
    mnuEditRedo_->setEnabled(history.CanRedo());
}

// The list and the open editor follow the document's notification.
void MainWindow::Undo() { doc_.Undo(); }

void MainWindow::Redo() { doc_.Redo(); }

void MainWindow::CheckLevels()
{
    LevelCheckWindow* window = ShowLevelCheck(doc_, this);
    // A double-clicked finding opens its level; connected once a window.
    connect(window, &LevelCheckWindow::OpenLevelRequested, this, &MainWindow::OpenLevelWindow, Qt::UniqueConnection);
}

QString MainWindow::CommandLineFrom(const QStringList& arguments) { return arguments.join(' '); }

void MainWindow::Start(const QString& commandLine)
{
    doc_.ShowGrid = true;
    doc_.PasteX = 255;
    ClearPatch();
    if (commandLine.isEmpty())
        return;
    QString path = commandLine;
    if (path.startsWith('"'))
        path.remove(0, 1);
    if (path.endsWith('"'))
        path.chop(1);
    LoadPatch(path);
}

void MainWindow::ShowCaption()
{
    setWindowTitle(doc_.FileName.isEmpty() ? QStringLiteral("untitled") : doc_.FileName);
}

void MainWindow::ClearPatch()
{
    host_->Close();
    // Whoever clears the patch has saved it or thrown its changes away.
    recovery_->Drop();
    doc_.New();
    ShowCaption();
}

Answer MainWindow::AskSaveChanges()
{
    if (!doc_.IsModified())
        return Answer::No;
    const Answer answer = Ask(this, "Do you want to save changes first?", "Save changes?", Icon::Question,
                              Buttons::YesNoCancel);
    if (answer == Answer::Yes && !Save())
        return Answer::Cancel;
    return answer;
}

void MainWindow::RefreshResourceListEntry(int n)
{
    if (n < 1 || n > doc_.Patch().ResourceCount())
        return;
    if (QListWidgetItem* item = lstResources->item(n - 1))
        item->setText(QString::fromStdString(doc_.Patch().ResourceLabel(n)));
}

void MainWindow::FollowDocument(const DocumentChange& change)
{
    if (change.replaced) {
        lstResources->clear();
        for (int n = 1; n <= doc_.Patch().ResourceCount(); ++n)
            lstResources->addItem(QString::fromStdString(doc_.Patch().ResourceLabel(n)));
        return;
    }
    for (int i = 0; i < change.removedCount; ++i)
        delete lstResources->takeItem(change.removedFirst - 1);
    for (int i = 0; i < change.insertedCount; ++i) {
        const int n = change.insertedFirst + i;
        lstResources->insertItem(n - 1, QString::fromStdString(doc_.Patch().ResourceLabel(n)));
    }
    // A row stays selected, so that the keyboard goes on from where the user
    // was: the row after the removed ones (or the last), a row put back.
    if (SelectedRow() < 0 && change.removedCount > 0)
        SelectRow(std::min(change.removedFirst - 1, lstResources->count() - 1));
    if (SelectedRow() < 0 && change.insertedCount > 0)
        SelectRow(change.insertedFirst - 1);
    for (int n : change.changed)
        RefreshResourceListEntry(n);
}

QString MainWindow::SelectedRowText() const
{
    const int row = SelectedRow();
    return row < 0 ? QString() : lstResources->item(row)->text();
}

int MainWindow::SelectedRow() const
{
    const auto selected = lstResources->selectedItems();
    return selected.isEmpty() ? -1 : lstResources->row(selected.first());
}

void MainWindow::SelectRow(int row)
{
    if (row < 0 || row >= lstResources->count()) {
        lstResources->clearSelection();
        lstResources->setCurrentRow(-1);
        return;
    }
    lstResources->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void MainWindow::LoadPatch(const QString& path)
{
    ClearPatch();
    LoadedPatch result = LoadPatchFile(path);
    // The rows appear as the reader gets to them, so that a message about a
    // later resource shows the ones read before it.
    for (const LoadStep& step : result.steps) {
        switch (step.kind) {
        case LoadStep::ShowMessage: korvane::ShowMessage(this, step.message); break;
        case LoadStep::AddRow: lstResources->addItem(QString::fromStdString(step.label)); break;
        case LoadStep::Reset: ClearPatch(); break;
        }
    }
    if (result.status.failed()) {
        // Whatever the reader got through before it stopped is dropped.
        ClearPatch();
        return;
    }
    doc_.Open(std::move(result.patch), path);
    ShowCaption();
}

bool MainWindow::SavePatch()
{
    doc_.History().End();
    if (const Status saved = SavePatchFile(doc_.Patch(), doc_.FileName); saved.failed()) {
        korvane::ShowMessage(this, saved.message());
        return false;
    }
    doc_.MarkSaved();
    recovery_->Drop();
    return true;
}

void MainWindow::NewPatch()
{
    if (AskSaveChanges() != Answer::Cancel)
        ClearPatch();
}

void MainWindow::OpenPatch()
{
    if (AskSaveChanges() == Answer::Cancel)
        return;
    ExtDialog& dlg = extDialog();
    dlg.DefaultExt = ".orl";
    dlg.DialogTitle = "Open patch…";
    dlg.Filter = PatchFilter;
    if (!dlg.ShowOpen(this))
        return;
    LoadPatch(dlg.FileName);
}

void MainWindow::OpenDroppedPatch(const QString& path)
{
    // File > Open… with the file already chosen.
    CommitResourceEditor();
    if (AskSaveChanges() == Answer::Cancel)
        return;
    LoadPatch(path);
}

bool MainWindow::Save()
{
    if (!doc_.FileName.isEmpty())
        return SavePatch();
    return SaveAs();
}

bool MainWindow::SaveAs()
{
    ExtDialog& dlg = extDialog();
    dlg.DefaultExt = ".orl";
    dlg.DialogTitle = "Save patch as…";
    dlg.Filter = PatchFilter;
    if (!dlg.ShowSave(this))
        return false;
    const QString previous = doc_.FileName;
    doc_.FileName = dlg.FileName;
    ShowCaption();
    if (!SavePatch()) {
        // The document still belongs to the file it came from.
        doc_.FileName = previous;
        ShowCaption();
        return false;
    }
    return true;
}

void MainWindow::EditDescription()
{
    auto* dlg = new DescriptionDialog(doc_);
    dialog_ = dlg;
    dlg->ShowDescription();
    BeginDialog(dlg);
}

void MainWindow::PatchRom()
{
    const std::optional<QString> rom = ChooseRomFile(this, "Patch ROM…");
    if (!rom)
        return;
    // An image a killed Patch ROM left half written: the way back is offered
    // here rather than named as a command to run.
    if (LookAtJournal(*rom) == ImageAfterJournal::Partly) {
        const Message question = RestoreQuestion();
        if (Ask(this, QString::fromStdString(question.text), QString::fromStdString(question.title), question.icon,
                Buttons::YesNo)
            == Answer::Yes)
            korvane::ShowMessage(this, MessageToShow(RestoreFromJournal(*rom)));
        return;
    }
    // Patch ROM's messages are exactly its own; the commands that only read a
    // ROM say which file it was.
    korvane::ShowMessage(this, MessageToShow(PatchRomFile(doc_.Patch(), *rom)));
}

void MainWindow::Exit()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // While Add, Description or About is up the window is disabled and must
    // not react to input; some window managers still deliver its close box.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    // Reaching the close box deactivates the editor first, as a menu does.
    CommitResourceEditor();
    if (AskSaveChanges() == Answer::Cancel) {
        event->ignore();
        return;
    }
    event->accept();
    EndProgram();
}

void MainWindow::EndProgram()
{
    // Saved, or its changes thrown away by the answer No.
    recovery_->Drop();
    // Every other window goes without running its own handlers: the editor
    // does not commit, a dialog up does not apply.
    host_->Close();
    CloseLevelWindows();
    if (dialog_) {
        dialog_->hide();
        dialog_->deleteLater();
    }
    if (readme_) {
        readme_->hide();
        readme_->deleteLater();
    }
    QCoreApplication::quit();
}

void MainWindow::EditWholeLevel()
{
    // The selected row's level when it is a level resource, else level 0.
    int suggested = 0;
    const int row = lstResources->currentRow();
    if (row >= 0 && row < doc_.Patch().ResourceCount()) {
        const Resource& r = doc_.Patch().Res(row + 1);
        if (std::find(LevelKinds.begin(), LevelKinds.end(), r.Kind) != LevelKinds.end() && r.Index < LevelCount)
            suggested = r.Index;
    }
    korvane::EditWholeLevel(doc_, suggested, this);
}

void MainWindow::AddResource()
{
    if (doc_.Patch().ResourceCount() >= MaxResources) {
        korvane::ShowMessage(this, ResourceLimitMessage());
        return;
    }
    auto* dlg = new AddResourceDialog(this);
    dialog_ = dlg;
    BeginDialog(dlg);
}

void MainWindow::RemoveResource()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (Ask(this, "Are you sure you want to remove this resource?", "Remove resource?", Icon::Question,
            Buttons::YesNo)
        != Answer::Yes)
        return;
    // The editor closes whichever resource it shows: the numbers after the
    // removed row change under it.
    host_->Close();
    doc_.RemoveResource(row + 1);
}

void MainWindow::EditResource()
{
    const int row = SelectedRow();
    if (row >= 0)
        host_->Open(row + 1);
}

void MainWindow::ShowReadme()
{
    if (readme_ && readme_->isVisible()) {
        // Minimised, it has no task-bar entry to come back from.
        if (readme_->isMinimized())
            readme_->showNormal();
        readme_->raise();
        readme_->activateWindow();
        return;
    }
    if (!readme_) {
        readme_ = new ReadmeWindow;
        readme_->Load(this);
    }
    readme_->show();
    readme_->raise();
    readme_->activateWindow();
}

void MainWindow::ShowAbout()
{
    auto* dlg = new AboutDialog;
    dialog_ = dlg;
    BeginDialog(dlg);
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        CommitResourceEditor();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstResources && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~(Qt::KeypadModifier))) {
            RunCommand(CommandId::Edit);
            return true;
        }
    }
    if (watched == lstResources->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A click below the rows would clear the selection, and Edit and a
        // double-click would then find nothing to open.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!lstResources->indexAt(mouse->position().toPoint()).isValid())
            return true;
    }
    if (watched == lstResources->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The first click of the pair has already selected the row.
        RunCommand(CommandId::Edit);
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

Message MainWindow::ResourceLimitMessage()
{
    return Message{"You cannot add any more resources to this patch. Remove some or create a new patch.",
                   "Resource limit reached", Icon::Warning};
}

void MainWindow::AddLevels()
{
    if (doc_.Patch().ResourceCount() >= MaxResources) {
        korvane::ShowMessage(this, ResourceLimitMessage());
        return;
    }
    std::optional<std::vector<std::uint8_t>> image = ChooseRomImage(this, "Add levels from ROM…");
    if (!image)
        return;
    auto* chooser = new AddLevelsDialog(this, std::move(*image));
    dialog_ = chooser;
    BeginDialog(chooser);
}

void MainWindow::OpenLevelWindow(int level, int x, int y)
{
    LevelWindow* window = korvane::OpenLevelWindow(doc_, level, this);
    // A finding without a cell (no exit, no way out) opens the level alone.
    if (window && x >= 0 && y >= 0 && x < LayoutSide && y < LayoutSide)
        window->Canvas()->SetCursor(CellPos{x, y});
}

void MainWindow::AppendResources(std::vector<Resource> resources)
{
    if (resources.empty())
        return;
    const std::string several = "Add " + std::to_string(resources.size()) + " resources from ROM";
    doc_.AddResources(std::move(resources), several);
    SelectRow(doc_.Patch().ResourceCount() - 1);
}

} // namespace korvane
