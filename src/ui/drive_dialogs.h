// The system drive's facts in a window of their own, and the question Apply asks first when a
// fact argues against what is about to be applied.
#pragma once
#include <optional>

#include "engine/drive_reading.h"
#include "ui/controls.h"

namespace korvane {

class MainWindow;
class Tuner;

// The system menu's item that opens the facts, and its key (Ctrl+D).
constexpr unsigned kDriveFactsCommand = 0x0010;
constexpr wchar_t kDriveFactsKey = 4;
// How long the window waits for a reading before it shows that it reads: a reading that answers
// within it shows its facts at once.
constexpr unsigned kDriveGlanceMs = 250;

// The facts are read when first needed, never at start-up, on the platform's worker: the window
// goes on meanwhile, and the reading's end comes back as a message.
class DriveFactsDialog : public Form {
public:
    explicit DriveFactsDialog(MainWindow& main);
    MainWindow& main;
    Memo factsText;
    Button closeButton;
    // Reads afresh (or joins the reading that runs) and shows the facts, "читаю…" until they are in.
    void Open();
    void Dismiss();
    // The facts of the last reading that has ended; a reading is started when none has, and then
    // nullptr while it runs.
    const DriveFacts* FactsForApply();
    // The reading's end, posted to the window's thread.
    void ReadingEnded();
    bool Reading() const { return reading_.has_value(); }

private:
    void StartReading();
    void TakeFacts();
    void ShowFacts();
    std::optional<SystemDriveReading> reading_;  // while it runs
    std::optional<DriveFacts> facts_;            // the last reading's
};

class DriveQuestion : public Form {
public:
    explicit DriveQuestion(MainWindow& main);
    MainWindow& main;
    Label message;
    Button yesButton, noButton;
    // Before Apply: true when the question is up, and then only its "Да" applies. While the facts
    // are read it says so, and asks (or applies) once they are in.
    bool AskBeforeApply();
    // The facts Apply waits for are in.
    void FactsRead();
    bool Waiting() const { return waiting_; }
    void Yes();
    void No();

private:
    bool Ask(const DriveFacts& facts);
    bool waiting_ = false;
};

// What Apply should say first about the system drive; empty when nothing. On a rotating drive it
// names the chosen options that slow a hard disk; on NVMe alone, a requested AHCI driver.
Str DriveQuestionText(const DriveFacts& facts, const Tuner& tuner);

}  // namespace korvane
