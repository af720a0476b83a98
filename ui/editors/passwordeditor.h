// Editor of a level password: four characters in the ANSI set.
#pragma once

#include "ui/editors/indexbox.h"

class QLabel;
class QLineEdit;

namespace korvane {

class PasswordEditor : public IndexBoxEditor {
    Q_OBJECT
public:
    explicit PasswordEditor(Document& doc, QWidget* parent = nullptr);
    void Fill() override;

protected:
    void CommitStep() override;

private:
    QLabel* lblPassword;
    QLineEdit* txtPassword;
};

} // namespace korvane
