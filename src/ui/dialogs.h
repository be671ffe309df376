// The restart prompt and the three notices shown over the main window.
#pragma once
#include "engine/original_values.h"
#include "ui/controls.h"

namespace korvane {

class MainWindow;

// What the small dialogs share: 310 x 75, fixed dialog frame, message
// across the width.
class SmallDialog : public Form {
public:
    SmallDialog(MainWindow& main, const char* name, const Str& text, int labelHeight);
    MainWindow& main;
    Label message{*this, "Label1"};
    virtual void Create();

protected:
    void AddButton(Button& b, int left, const Str& caption);
};

class RestartPrompt : public SmallDialog {
public:
    explicit RestartPrompt(MainWindow& main);
    Button yesButton{*this, "Button1"}, noButton{*this, "Button2"};
    void Yes();  // "Да": restart
    void No();   // "Нет": end
};

// The notices: one button that dismisses the notice.
class Notice : public SmallDialog {
public:
    Notice(MainWindow& main, const char* name, const Str& text, const Str& ok);
    Button okButton{*this, "Button1"};
    virtual void Dismiss();
    void KeyPress(wchar_t ch);
};

class AppliedNotice : public Notice {
public:
    explicit AppliedNotice(MainWindow& main);
    void Dismiss() override;
};

class SaveLoadNotice : public Notice {
public:
    explicit SaveLoadNotice(MainWindow& main);
};

class DamagedSaveNotice : public Notice {
public:
    explicit DamagedSaveNotice(MainWindow& main);
};

// Before the first apply when the system's original values are not kept (the record is damaged,
// or could not be stored): nothing could give the changes back. Several lines, left-aligned.
class NoWayBackNotice : public Notice {
public:
    explicit NoWayBackNotice(MainWindow& main);
    void Create() override;
    // The text for the record's outcome, six lines; empty when the way back is kept.
    static Str TextFor(RecordOutcome outcome);

private:
    void PlaceMessage();
};

// Shown once after the start when the restore script could not be made this PC's: the file under
// its name is named, and the user told not to use it. Sized to its lines before its window is made.
class RestoreFileNotice : public Notice {
public:
    explicit RestoreFileNotice(MainWindow& main);
    // From the engine's state; false (and nothing to show) unless the file could not be written.
    bool Compose();
    bool composed = false;
};

}  // namespace korvane
