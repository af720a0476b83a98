#pragma once

#include "ui/editors/resourceeditor.h"

namespace korvane {

// Not built yet: opens empty.
class frmTime : public ResourceEditor {
    Q_OBJECT
public:
    explicit frmTime(QWidget* parent = nullptr) : ResourceEditor(parent) {}
    void Fill() override {}
};

} // namespace korvane
