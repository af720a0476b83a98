#pragma once

#include "ui/editors/resourceeditor.h"

namespace korvane {

// Not built yet: opens empty.
class frmIPS : public ResourceEditor {
    Q_OBJECT
public:
    explicit frmIPS(QWidget* parent = nullptr) : ResourceEditor(parent) {}
    void Fill() override {}
};

} // namespace korvane
