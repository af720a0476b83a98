#include "ui/main/importpatch.h"

#include "document/document.h"
#include "document/patchfile.h"
#include "rom/patchmerge.h"
#include "ui/common/platform.h"
#include "ui/main/mainwindow.h"

#include <QFileInfo>
#include <QListWidget>
#include <algorithm>

namespace korvane {

namespace {

constexpr char kTitle[] = "Import from Patch";
// A pack imported over a copy of itself collides on every level: the
// question lists enough to recognise the case and counts the rest.
constexpr std::size_t kListedCollisions = 12;

// The other patch's level resources that this one has a resource of the
// same kind and level for are left out.
Patch WithoutCollisions(const Patch& theirs, const Patch& ours)
{
    Patch kept;
    kept.Description = theirs.Description;
    for (const Resource& r : theirs.Resources()) {
        const bool collides = IsLevelKind(r.Kind) && std::any_of(ours.Resources().begin(), ours.Resources().end(),
                                                                 [&r](const Resource& o) {
                                                                     return o.Kind == r.Kind && o.Index == r.Index;
                                                                 });
        if (!collides)
            kept.AppendRaw(r);
    }
    return kept;
}

QString CollisionQuestion(const std::vector<std::string>& collisions, const QString& name)
{
    QString text = QStringLiteral("%1 has resources of the same kind and level as this patch:").arg(name);
    for (std::size_t i = 0; i < std::min(collisions.size(), kListedCollisions); ++i)
        text += QStringLiteral("\r\n    ") + QString::fromStdString(collisions[i]);
    if (collisions.size() > kListedCollisions)
        text += QStringLiteral("\r\n    … and %1 more").arg(collisions.size() - kListedCollisions);
    text += QStringLiteral("\r\n\r\nReplace this patch's resources with those of %1?\r\n"
                           "    Yes: those of %1 take their places.\r\n"
                           "    No: this patch keeps its own; the rest of %1 is imported.\r\n"
                           "    Cancel: nothing is imported.")
                .arg(name);
    return text;
}

// The document's resources become `target`'s, place by place, in the open
// group: the combined list keeps this patch's order, so most places are
// untouched and a replaced one is an edit in place.
void BecomeResources(Document& doc, std::vector<Resource>& target)
{
    const int had = doc.Patch().ResourceCount();
    const int keep = std::min(had, static_cast<int>(target.size()));
    for (int n = 1; n <= keep; ++n) {
        Resource& wanted = target[static_cast<std::size_t>(n - 1)];
        doc.Edit(n, std::string(), [&wanted](Resource& r) {
            if (r == wanted)
                return false;
            r = wanted;
            return true;
        });
    }
    for (int n = had; n > keep; --n)
        doc.RemoveResource(n);
    std::vector<Resource> added(target.begin() + keep, target.end());
    doc.AddResources(std::move(added), std::string());
}

} // namespace

void ImportFromPatch(MainWindow& main)
{
    const std::optional<QString> path = ChooseFileAfresh(&main, false, QStringLiteral("Import from patch…"),
                                                         QStringLiteral("Ombrelane patch (*.orl)|*.orl"),
                                                         QStringLiteral(".orl"));
    if (!path)
        return;
    LoadedPatch read = LoadPatchFile(*path);
    for (const LoadStep& step : read.steps)
        if (step.kind == LoadStep::ShowMessage)
            ShowMessage(&main, step.message);
    if (read.status.failed())
        return;

    Document& doc = main.Doc();
    const QString name = QFileInfo(*path).fileName();
    const QString ours = doc.FileName.isEmpty() ? QStringLiteral("this patch") : QFileInfo(doc.FileName).fileName();
    const Patch& current = doc.Patch();
    Patch theirs = std::move(read.patch);
    auto combine = [&](const Patch& imported) {
        const NamedPatch both[] = {{&current, ours.toStdString()}, {&imported, name.toStdString()}};
        return CombineResources(both);
    };
    CombinedResources combined = combine(theirs);
    if (!combined.collisions.empty()) {
        const Answer answer = Ask(&main, CollisionQuestion(combined.collisions, name), QString::fromUtf8(kTitle),
                                  Icon::Question, Buttons::YesNoCancel);
        if (answer == Answer::Cancel)
            return;
        if (answer == Answer::No)
            combined = combine(WithoutCollisions(theirs, current));
    }
    if (combined.resources.size() > static_cast<std::size_t>(MaxResources))
        return ShowMessage(&main, Message{"This patch and " + name.toStdString() + " hold "
                                              + std::to_string(combined.resources.size())
                                              + " resources together; a patch holds at most "
                                              + std::to_string(MaxResources) + ".\r\nNothing was imported.",
                                          kTitle, Icon::Warning});
    // The same text imported again, or from a copy, is not said twice.
    const bool knownText = current.Description.find(theirs.Description) != std::string::npos;
    std::string description = knownText ? current.Description : std::move(combined.description);

    const int before = current.ResourceCount();
    doc.Group("Import from " + name.toStdString(), [&] {
        BecomeResources(doc, combined.resources);
        doc.SetDescription(std::move(description));
    });
    // The rows the import added are where the user looks next.
    if (doc.Patch().ResourceCount() > before)
        main.SelectRow(doc.Patch().ResourceCount() - 1);
}

} // namespace korvane
