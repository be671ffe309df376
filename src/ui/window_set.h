// The program's windows in their creation order: the main window, then the dialogs, then the
// restore script's notice, made only when the start has something to show in it; the drive's two
// the program entry makes once the main window shows.
#pragma once
#include "ui/dialogs.h"
#include "ui/drive_dialogs.h"
#include "ui/main_window.h"

namespace korvane {

struct WindowSet {
    WindowSet(Tuner& tuner, UiApi& ui)
        : mainWindow(tuner, ui),
          restartPrompt(mainWindow),
          appliedNotice(mainWindow),
          saveLoadNotice(mainWindow),
          damagedSaveNotice(mainWindow),
          noWayBackNotice(mainWindow),
          restoreFileNotice(mainWindow),
          driveFacts(mainWindow),
          driveQuestion(mainWindow) {
        mainWindow.restartPrompt = &restartPrompt;
        mainWindow.appliedNotice = &appliedNotice;
        mainWindow.saveLoadNotice = &saveLoadNotice;
        mainWindow.damagedSaveNotice = &damagedSaveNotice;
        mainWindow.noWayBackNotice = &noWayBackNotice;
        mainWindow.restoreFileNotice = &restoreFileNotice;
        mainWindow.driveFacts = &driveFacts;
        mainWindow.driveQuestion = &driveQuestion;
    }
    // The whole start-up, then the dialogs' creation. False: the program has ended.
    bool Create() { return PassGates() && Finish(); }
    // The same in two halves, for the program entry to build the windows in between, while the
    // TRIM query runs.
    bool PassGates() { return mainWindow.PassGates(); }
    bool Finish() {
        if (!mainWindow.ReadState()) return false;
        for (SmallDialog* d : std::initializer_list<SmallDialog*>{&restartPrompt, &appliedNotice, &saveLoadNotice,
                                                                  &damagedSaveNotice, &noWayBackNotice})
            d->Create();
        if (restoreFileNotice.composed) restoreFileNotice.Create();
        return true;
    }
    // After the main window is shown.
    void Shown() { mainWindow.ShowStartNotice(); }
    MainWindow mainWindow;
    RestartPrompt restartPrompt;
    AppliedNotice appliedNotice;
    SaveLoadNotice saveLoadNotice;
    DamagedSaveNotice damagedSaveNotice;
    NoWayBackNotice noWayBackNotice;
    RestoreFileNotice restoreFileNotice;
    DriveFactsDialog driveFacts;
    DriveQuestion driveQuestion;
};

}  // namespace korvane
