// The system drive's facts in a window of their own, and the question Apply asks first when a
// fact argues against what is about to be applied.
#pragma once
#include <optional>

#include "engine/drive_facts.h"
#include "ui/controls.h"

namespace korvane {

class MainWindow;
class Tuner;

// The system menu's item that opens the facts, and its key (Ctrl+D).
constexpr unsigned kDriveFactsCommand = 0x0010;
constexpr wchar_t kDriveFactsKey = 4;

class DriveFactsDialog : public Form {
public:
    explicit DriveFactsDialog(MainWindow& main);
    MainWindow& main;
    Memo factsText;
    Button closeButton;
    // Read when first needed, never at start-up; Open reads them again.
    const DriveFacts& Facts();
    void Open();
    void Dismiss();

private:
    std::optional<DriveFacts> facts_;
};

class DriveQuestion : public Form {
public:
    explicit DriveQuestion(MainWindow& main);
    MainWindow& main;
    Label message;
    Button yesButton, noButton;
    // Before Apply: true when the question is up, and then only its "Да" applies.
    bool AskBeforeApply();
    void Yes();
    void No();
};

// What Apply should say first about the system drive; empty when nothing. On a rotating drive it
// names the chosen options that slow a hard disk; on NVMe alone, a requested AHCI driver.
Str DriveQuestionText(const DriveFacts& facts, const Tuner& tuner);

}  // namespace korvane
