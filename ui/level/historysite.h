// The level site over the document: every change one edit the document
// records and announces. Who shows the level follows the document's Changed
// notification (the whole-level window hands it to its canvas).
#pragma once

#include "document/document.h"
#include "ui/level/levelsite.h"

namespace korvane {

class HistorySite : public LevelSite {
public:
    HistorySite(Document& doc, int level) : doc_(doc), level_(level) {}

    const Patch& LevelPatch() const override { return doc_.Patch(); }
    int Level() const override { return level_; }
    // The window shows another level: the open step closes first.
    void SetLevel(int level)
    {
        doc_.EndStroke();
        level_ = level;
    }
    bool Edit(std::uint8_t kind, const std::string& name, const std::function<bool(Resource&)>& change,
              bool keepOpen = false) override;
    bool PaintCells(const std::vector<CellPos>& cells, std::uint8_t value, const std::string& name,
                    bool keepOpen = false) override;
    void CloseStep() override { doc_.EndStroke(); }
    std::span<const std::uint8_t> GameImage() const override;

private:
    Document& doc_;
    int level_;
};

} // namespace korvane
