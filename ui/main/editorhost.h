// The editor host: at most one resource editor is open at a time, beside the
// main window. It opens and closes the editor, places it, and follows the
// document's changes that move or remove the resource the editor shows.
#pragma once

#include "document/document.h"
#include "ui/common/windows.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace korvane {

class ResourceEditor;

// What the host needs of the main window.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    virtual QString SelectedRowText() const = 0;
    virtual QWidget* Window() = 0;
};

class EditorHost : public QObject, public WindowLinks {
    Q_OBJECT
public:
    // Registers itself as the program's windows (see windows.h) for its lifetime.
    EditorHost(Document& doc, MainWindowLink& main);
    ~EditorHost() override;

    Document& Doc() const { return doc_; }
    ResourceEditor* ActiveEditor() const;
    // Opens resource n (1-based) in the editor of its kind.
    void Open(int n);
    void Close();

    QWidget* MainWidget() const override;
    QWidget* EditorWidget() const override;
    void CommitEditor() override;

private:
    void Follow(const DocumentChange& change);

    Document& doc_;
    MainWindowLink& main_;
    QPointer<ResourceEditor> editor_;
};

// The registered host's editor, for the windows and tests that reach it
// without holding the host.
EditorHost* Host();
ResourceEditor* ActiveEditor();
void OpenResourceEditor(int n);
void CloseResourceEditor();

} // namespace korvane
