#pragma once

#include "ui/editors/resourceeditor.h"

namespace korvane {

// Not built yet: opens empty.
class frmMonsters : public ResourceEditor {
    Q_OBJECT
public:
    explicit frmMonsters(QWidget* parent = nullptr) : ResourceEditor(parent) {}
    void Fill() override {}
};

} // namespace korvane
