#pragma once

#include "ui/editors/resourceeditor.h"

namespace korvane {

// Not built yet: opens empty.
class frmPassword : public ResourceEditor {
    Q_OBJECT
public:
    explicit frmPassword(QWidget* parent = nullptr) : ResourceEditor(parent) {}
    void Fill() override {}
};

} // namespace korvane
