// The program entry's part that needs no Windows: the windows in their creation order.
#pragma once
#include "core/main_window.h"
#include "core/dialogs.h"

namespace korvane {

struct Program {
    Program(Platform& platform, UiApi& ui, BuildInfo build = BuildInfo::ThisBuild())
        : mainWindow(platform, ui, build),
          restartPrompt(mainWindow),
          appliedNotice(mainWindow),
          saveLoadNotice(mainWindow),
          damagedSaveNotice(mainWindow) {
        mainWindow.restartPrompt = &restartPrompt;
        mainWindow.appliedNotice = &appliedNotice;
        mainWindow.saveLoadNotice = &saveLoadNotice;
        mainWindow.damagedSaveNotice = &damagedSaveNotice;
    }
    // Runs the start-up sequence, then the dialogs' creation. False: the program has ended.
    bool Create() { return PassGates() && Finish(); }
    // The same in two halves, for the program entry to build the windows in between, while the
    // TRIM query runs. PassGates: the gates, then the query started (only when they all passed).
    bool PassGates() {
        if (!mainWindow.PassGates()) return false;
        mainWindow.StartTrimQuery();
        return true;
    }
    // The state reading with the query's answer, then the dialogs' creation.
    bool Finish() {
        mainWindow.ReadStartState();
        if (mainWindow.Terminated()) return false;
        for (SmallDialog* d :
             std::initializer_list<SmallDialog*>{&restartPrompt, &appliedNotice, &saveLoadNotice, &damagedSaveNotice})
            d->Create();
        return true;
    }
    MainWindow mainWindow;
    RestartPrompt restartPrompt;
    AppliedNotice appliedNotice;
    SaveLoadNotice saveLoadNotice;
    DamagedSaveNotice damagedSaveNotice;
};

}  // namespace korvane
