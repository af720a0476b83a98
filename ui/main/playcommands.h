// The commands of the edit → play → share loop: File ▸ Patch a Copy…,
// Export IPS/BPS…, Test-play and Test-play This Level, Test-play from Here,
// and Resource ▸ Save Layout as PNG….
#pragma once

#include "rom/playcopy.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

class EmulatorRun;
class MainWindow;
struct EmulatorCommand;

class PlayCommands : public QObject {
    Q_OBJECT
public:
    explicit PlayCommands(MainWindow* main);
    // The main window's; made the first time it is asked for.
    static PlayCommands* Of(MainWindow* main);

    void PatchCopy();
    void ExportPatch();
    void TestPlay();
    // The level of the Level window the command came from, else of the
    // resource selected in the list, played as the level a new game starts.
    void TestPlayThisLevel();
    // The same from the cell under the pointer or the cell cursor of the
    // Level window the command came from.
    void TestPlayFromHere();
    // Plays `level`, from `start` when given: what a Level window's own
    // menus and the cell's context menu call.
    void TestPlayLevel(int level, std::optional<PlayFrom::Cell> start = std::nullopt);
    // The emulator the last test started; nullptr before the first.
    EmulatorRun* Emulator() const { return emulator_; }
    // The folders looked in after PATH (GamesFolders); the tests put a
    // folder of their own in place of /usr/games.
    void SetGamesFolders(QStringList folders) { gamesFolders_ = std::move(folders); }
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
    // F5's copy, or with `level` written into level 0's places.
    void Play(const std::optional<PlayFrom>& level);
    void StartEmulator(const QString& program, const EmulatorCommand& emulator, const std::vector<std::uint8_t>& image);

    MainWindow* main_;
    std::unique_ptr<QTemporaryDir> temp_;
    int plays_ = 0;
    EmulatorRun* emulator_ = nullptr;
    QStringList gamesFolders_;
};

} // namespace korvane
