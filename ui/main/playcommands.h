// The commands of the edit → play → share loop: File ▸ Patch a Copy…,
// Export IPS/BPS… and Test-play, and Resource ▸ Save Layout as PNG….
#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace korvane {

class MainWindow;

class PlayCommands : public QObject {
    Q_OBJECT
public:
    explicit PlayCommands(MainWindow* main);
    // The main window's; made the first time it is asked for.
    static PlayCommands* Of(MainWindow* main);

    void PatchCopy();
    void ExportPatch();
    void TestPlay();
    void SaveLayoutPng();

    // Where test-play copies go; removed with this object, at program end.
    QString TestPlayFolder() const { return temp_ ? temp_->path() : QString(); }
    // Makes that folder when there is none yet: false (and the reason) when
    // it cannot be made. Its name, korvane-play-<pid>-<start time>-XXXXXX,
    // says which process owns it.
    bool MakeTestPlayFolder(QString* reason = nullptr);
    // Removes it and every copy in it now, for an end that skips destructors.
    void RemoveTestPlayFolder();
    // Removes the test-play folders of this user's programs that are no
    // longer running (a kill, a crash or a power cut left them behind).
    static void RemoveAbandonedTestPlayFolders();

private:
    // Test-play's clean ROM (RomOfRun::PlayedImage) is there, asked for now
    // if need be.
    bool LoadCleanRom();

    MainWindow* main_;
    std::unique_ptr<QTemporaryDir> temp_;
    int plays_ = 0;
};

} // namespace korvane
