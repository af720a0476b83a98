#pragma once

#include "ui/editors/resourceeditor.h"

namespace korvane {

// Not built yet: opens empty.
class frmMusicsel : public ResourceEditor {
    Q_OBJECT
public:
    explicit frmMusicsel(QWidget* parent = nullptr) : ResourceEditor(parent) {}
    void Fill() override {}
};

} // namespace korvane
