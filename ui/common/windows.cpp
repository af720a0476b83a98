/*
 * Keeps the one registered WindowLinks in a file-level pointer. Each helper forwards to it,
 * returning nullptr or doing nothing while none is registered.
 */
#include "ui/common/windows.h"

namespace korvane {

namespace {
WindowLinks* g_links = nullptr;
} // namespace

void SetWindowLinks(WindowLinks* links) { g_links = links; }
WindowLinks* Links() { return g_links; }

QWidget* MainWidget() { return g_links ? g_links->MainWidget() : nullptr; }
QWidget* EditorWidget() { return g_links ? g_links->EditorWidget() : nullptr; }

void CommitResourceEditor()
{
    if (g_links)
        g_links->CommitEditor();
}

} // namespace korvane
