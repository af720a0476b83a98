// The level site over a patch and its history: every change a recorded step.
// Who shows the patch learns of each change through the two callbacks; the
// whole-level window passes them on to the document.
#pragma once

#include "document/history.h"
#include "ui/level/levelsite.h"

#include <functional>
#include <optional>

namespace korvane {

class HistorySite : public LevelSite {
public:
    HistorySite(Patch& patch, History& history, int level) : patch_(patch), history_(history), level_(level) {}

    std::function<void(int n)> Edited;   // resource n changed in place
    std::function<void(int n)> Inserted; // resource n is new

    const Patch& LevelPatch() const override { return patch_; }
    int Level() const override { return level_; }
    bool Edit(std::uint8_t kind, const std::string& name, const std::function<bool(Resource&)>& change,
              bool keepOpen = false) override;
    void CloseStep() override;

private:
    Patch& patch_;
    History& history_;
    int level_;
    // A resource a stroke added: in the patch, recorded when the stroke ends,
    // so that adding and painting are one step.
    std::optional<int> pending_;
    std::string pendingName_;
};

} // namespace korvane
