#include "ui/main/mainwindow.h"

#include "document/history.h"
#include "document/patchfile.h"
#include "ui/editors/resourceeditor.h"
#include "ui/info/appicon.h"
#include "ui/info/aboutdialog.h"
#include "ui/info/readmewindow.h"
#include "ui/common/dialogs.h"
#include "ui/common/filedrop.h"
#include "ui/main/addresourcedialog.h"
#include "ui/main/addlevelsdialog.h"
#include "ui/main/descriptiondialog.h"
#include "ui/main/playcommands.h"
#include "ui/main/rompick.h"
#include "ui/common/twips.h"
#include "ui/common/keyboard.h"

#include "rom/rompatcher.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

namespace korvane {

namespace {
// The window is laid out for a list of 2760 × 2295 twips: the classic outer
// size of 2880 × 2985 less its borders, title and menu bar.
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

    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    AddMenuEntry(file, "mnuFileNew", "&New", [this] { mnuFileNew_Click(); })->setShortcut(QKeySequence::New);
    AddMenuEntry(file, "mnuFileOpen", "&Open…", [this] { mnuFileOpen_Click(); })->setShortcut(QKeySequence::Open);
    AddMenuEntry(file, "mnuFileSave", "&Save", [this] { mnuFileSave_Click(); })->setShortcut(QKeySequence::Save);
    AddMenuEntry(file, "mnuFileSaveas", "Save &As…", [this] { mnuFileSaveas_Click(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    AddMenuEntry(file, "mnuFileDescription", "&Description", [this] { mnuFileDescription_Click(); });
    file->addSeparator();
    AddMenuEntry(file, "mnuFilePatch", "&Patch ROM…", [this] { mnuFilePatch_Click(); });
    // Patch a Copy, Export and Test-play belong with Patch ROM.
    AddPlayFileEntries(this, file);
    file->addSeparator();
    AddMenuEntry(file, "mnuFileExit", "E&xit", [this] { mnuFileExit_Click(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* resource = menuBar()->addMenu("&Resource");
    resource->setObjectName("mnuResource");
    AddMenuEntry(resource, "mnuResourceAdd", "&Add…", [this] { mnuResourceAdd_Click(); });
    AddMenuEntry(resource, "mnuResourceRemove", "&Remove", [this] { mnuResourceRemove_Click(); })
        ->setShortcut(QKeySequence(Qt::Key_Delete));
    AddMenuEntry(resource, "mnuResourceEdit", "&Edit", [this] { mnuResourceEdit_Click(); });
    AddLevelsMenuEntries(resource);

    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("mnuHelp");
    AddMenuEntry(help, "mnuHelpReadme", "&Readme", [this] { mnuHelpReadme_Click(); });
    help->addSeparator();
    AddMenuEntry(help, "mnuHelpAbout", "&About", [this] { mnuHelpAbout_Click(); });
    MarkCommandsEverywhere();

    AddPlayResourceEntries(this, resource);

    // Opening a menu is the first sign of a command: the typed index must be
    // in the resource before the command looks at it.
    for (QMenu* menu : {file, resource, help})
        connect(menu, &QMenu::aboutToShow, this, [] { CommitResourceEditor(); });

    BuildEditMenu();

    lstResources->setMinimumSize(1, 1);
    SizeToFontAndMenus(this);
    installEventFilter(new FirstShowSizer(this));
    ShowCaption();
    SetMainWindow(this);
    AcceptFileDrops(this, ".orl", [this](const QString& path) { OpenDroppedPatch(path); });
}

MainWindow::~MainWindow()
{
    ProcessHistory().SetListener(nullptr);
    CloseResourceEditor();
    delete dialog_.data();
    delete readme_.data();
    if (LinkedMainWindow() == this)
        SetMainWindow(nullptr);
}

QAction* MainWindow::AddMenuEntry(QMenu* menu, const char* name, const QString& caption,
                                 std::function<void()> handler)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return action;
}

void MainWindow::MarkCommandsEverywhere()
{
    // Users spend their time in the editors; the document commands and help
    // answer their keys there too. Remove is left out on purpose: Delete in
    // an editor's box deletes text.
    for (const char* name :
         {"mnuFileNew", "mnuFileOpen", "mnuFileSave", "mnuFileSaveas", "mnuFileExit", "mnuHelpReadme"})
        if (auto* action = findChild<QAction*>(name))
            action->setProperty(EverywhereProperty, true);
    if (auto* readme = findChild<QAction*>("mnuHelpReadme"))
        readme->setShortcut(QKeySequence(Qt::Key_F1));
    InstallKeyboardRules();
}

QString MainWindow::CommandLineFrom(const QStringList& arguments) { return arguments.join(' '); }

void MainWindow::Form_Load(const QString& commandLine)
{
    ShowGrid = true;
    PasteX = 255;
    NewPatch();
    if (commandLine.isEmpty())
        return;
    QString path = commandLine;
    if (path.startsWith('"'))
        path.remove(0, 1);
    if (path.endsWith('"'))
        path.chop(1);
    LoadPatch(path);
}

void MainWindow::ShowCaption() { setWindowTitle(PatchPath.isEmpty() ? QStringLiteral("untitled") : PatchPath); }

void MainWindow::NewPatch()
{
    CloseResourceEditor();
    lstResources->clear();
    ProcessPatch().Clear();
    ProcessHistory().Clear();
    PatchPath.clear();
    ShowCaption();
    ProcessPatch().Modified = false;
}

Answer MainWindow::AskSaveChanges()
{
    if (!ProcessPatch().Modified)
        return Answer::No;
    const Answer answer = Ask(this, "Do you want to save changes first?", "Save changes?", Icon::Question,
                              Buttons::YesNoCancel);
    if (answer == Answer::Yes && !mnuFileSave_Click())
        return Answer::Cancel;
    return answer;
}

void MainWindow::AddResourceListEntry(int n)
{
    lstResources->addItem(QString());
    RefreshResourceListEntry(n);
}

void MainWindow::RefreshResourceListEntry(int n)
{
    if (n < 1 || n > ProcessPatch().ResourceCount())
        return;
    if (QListWidgetItem* item = lstResources->item(n - 1))
        item->setText(QString::fromStdString(ProcessPatch().ResourceLabel(n)));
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
    NewPatch();
    LoadResult result = LoadPatchFile(path);
    for (const LoadStep& step : result.steps) {
        switch (step.kind) {
        case LoadStep::ShowMessage: korvane::ShowMessage(this, step.message); break;
        case LoadStep::AddRow: lstResources->addItem(QString::fromStdString(step.label)); break;
        case LoadStep::Reset: NewPatch(); break;
        }
    }
    if (!result.ok) {
        // Whatever the reader got through before it stopped is dropped.
        NewPatch();
        return;
    }
    ProcessPatch() = std::move(result.patch);
    ProcessHistory().Clear();
    ProcessPatch().Modified = false;
    PatchPath = path;
    ShowCaption();
}

bool MainWindow::SavePatch()
{
    ProcessHistory().End();
    if (const auto failure = SavePatchFile(ProcessPatch(), PatchPath)) {
        korvane::ShowMessage(this, *failure);
        return false;
    }
    ProcessPatch().Modified = false;
    ProcessHistory().MarkSaved();
    return true;
}

void MainWindow::mnuFileNew_Click()
{
    CommitResourceEditor();
    if (AskSaveChanges() != Answer::Cancel)
        NewPatch();
}

void MainWindow::mnuFileOpen_Click()
{
    CommitResourceEditor();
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

bool MainWindow::mnuFileSave_Click()
{
    CommitResourceEditor();
    if (!PatchPath.isEmpty())
        return SavePatch();
    return mnuFileSaveas_Click();
}

bool MainWindow::mnuFileSaveas_Click()
{
    CommitResourceEditor();
    ExtDialog& dlg = extDialog();
    dlg.DefaultExt = ".orl";
    dlg.DialogTitle = "Save patch as…";
    dlg.Filter = PatchFilter;
    if (!dlg.ShowSave(this))
        return false;
    const QString previous = PatchPath;
    PatchPath = dlg.FileName;
    ShowCaption();
    if (!SavePatch()) {
        // The document still belongs to the file it came from.
        PatchPath = previous;
        ShowCaption();
        return false;
    }
    return true;
}

void MainWindow::mnuFileDescription_Click()
{
    CommitResourceEditor();
    auto* dlg = new DescriptionDialog;
    dialog_ = dlg;
    dlg->Form_Load();
    BeginDialog(dlg);
}

void MainWindow::mnuFilePatch_Click()
{
    CommitResourceEditor();
    const std::optional<QString> rom = ChooseRomFile(this, "Patch ROM…");
    if (!rom)
        return;
    korvane::ShowMessage(this, PatchRomFile(ProcessPatch(), *rom).message);
}

void MainWindow::mnuFileExit_Click()
{
    CommitResourceEditor();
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
    // Every other window goes without running its own handlers: the editor
    // does not commit, a dialog up does not apply.
    CloseResourceEditor();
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

void MainWindow::mnuResourceAdd_Click()
{
    CommitResourceEditor();
    if (ProcessPatch().ResourceCount() >= MaxResources) {
        korvane::ShowMessage(this, ResourceLimitMessage());
        return;
    }
    auto* dlg = new AddResourceDialog(this);
    dialog_ = dlg;
    BeginDialog(dlg);
}

void MainWindow::mnuResourceRemove_Click()
{
    CommitResourceEditor();
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (Ask(this, "Are you sure you want to remove this resource?", "Remove resource?", Icon::Question,
            Buttons::YesNo)
        != Answer::Yes)
        return;
    ProcessHistory().RemoveResource(row + 1, "Remove " + ProcessPatch().ResourceLabel(row + 1));
    delete lstResources->takeItem(row);
    // Like the classic list, removing the selected row leaves none selected,
    // so a second Delete cannot remove a neighbour unasked.
    SelectRow(-1);
    CloseResourceEditor();
    ProcessPatch().Modified = true;
}

void MainWindow::mnuResourceEdit_Click()
{
    CommitResourceEditor();
    const int row = SelectedRow();
    if (row >= 0)
        OpenResourceEditor(row + 1);
}

void MainWindow::lstResources_DblClick() { mnuResourceEdit_Click(); }

void MainWindow::lstResources_KeyPress(int keyAscii)
{
    if (keyAscii == 13)
        mnuResourceEdit_Click();
}

void MainWindow::mnuHelpReadme_Click()
{
    CommitResourceEditor();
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
        readme_->Form_Load(this);
    }
    readme_->show();
    readme_->raise();
    readme_->activateWindow();
}

void MainWindow::mnuHelpAbout_Click()
{
    CommitResourceEditor();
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
            lstResources_KeyPress(13);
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
        lstResources_DblClick();
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

Message MainWindow::ResourceLimitMessage()
{
    return Message{"You cannot add any more resources to this patch. Remove some or create a new patch.",
                   "Resource limit reached", Icon::Warning};
}

void MainWindow::AddLevelsMenuEntries(QMenu* resource)
{
    resource->addSeparator();
    AddMenuEntry(resource, "mnuResourceAddLevels", "Add &Levels from ROM…", [this] { mnuResourceAddLevels_Click(); });
}

void MainWindow::mnuResourceAddLevels_Click()
{
    CommitResourceEditor();
    if (ProcessPatch().ResourceCount() >= MaxResources) {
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

void MainWindow::AppendResources(std::vector<Resource> resources)
{
    if (resources.empty())
        return;
    const int first = ProcessPatch().ResourceCount() + 1;
    const int count = static_cast<int>(resources.size());
    for (Resource& r : resources)
        AddResourceListEntry(ProcessPatch().AppendRaw(std::move(r)));
    ProcessHistory().RecordInserted(count == 1 ? "Add " + ProcessPatch().ResourceLabel(first)
                                               : "Add " + std::to_string(count) + " resources from ROM",
                                    first, count);
    SelectRow(ProcessPatch().ResourceCount() - 1);
    ProcessPatch().Modified = true;
}

} // namespace korvane
