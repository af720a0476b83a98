// View ▸ History: every step of the document's one undo history by name,
// oldest first under the state the patch was opened in, the current step
// marked; a click undoes or redoes up to that step.
#pragma once

#include <QDockWidget>

class QListWidget;

namespace korvane {

class Document;

class HistoryDock : public QDockWidget {
    Q_OBJECT
public:
    explicit HistoryDock(Document& document, QWidget* parent = nullptr);

    QListWidget* List() const { return list_; }
    // Row 0 is the state before every step; row i the state after step i.
    void GoTo(int row);
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Document& doc_;
    QListWidget* list_ = nullptr;
    bool going_ = false;
};

} // namespace korvane
