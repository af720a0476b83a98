// Editor of a level's two time limits.
#pragma once

#include "ui/editors/indexbox.h"

#include <cstdint>

class QLabel;
class QLineEdit;

namespace korvane {

class TimesEditor : public IndexBoxEditor {
    Q_OBJECT
public:
    explicit TimesEditor(Document& doc, QWidget* parent = nullptr);
    void Fill() override;

protected:
    void CommitStep() override;

private:
    // A time box and what the fill step showed in it.
    struct TimeBox {
        QLineEdit* box = nullptr;
        int offset = 0;
        QString shown;
        std::int16_t stored = 0;
    };
    void FillTime(TimeBox& t);
    // The value to store, or false when the box cannot be stored.
    bool ReadTime(const TimeBox& t, std::int16_t& value) const;

    QLabel* lblStartTime;
    QLabel* lblTenseTime;
    TimeBox start_;
    TimeBox tense_;
};

} // namespace korvane
