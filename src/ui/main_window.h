// The main window: its controls, and handlers that drive the engine and then show what the
// engine holds (Sync). The window keeps no state of the system or of the user's choices.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include "engine/tuner.h"
#include "ui/controls.h"

namespace korvane {

class RestartPrompt;
class AppliedNotice;
class SaveLoadNotice;
class DamagedSaveNotice;
class NoWayBackNotice;
class RestoreFileNotice;
class DriveFactsDialog;
class DriveQuestion;
class OriginalSettingsDialog;

// "Korvane x64.Версия 2.10.Автор:Orlek": the first footer line at rest.
Str AboutCaption(const BuildInfo& build);

class MainWindow : public Form {
public:
    MainWindow(Tuner& tuner, UiApi& ui);
    ~MainWindow() override;
    Tuner& tuner;

    // The dialogs, created by the program entry after this window.
    RestartPrompt* restartPrompt = nullptr;
    AppliedNotice* appliedNotice = nullptr;
    SaveLoadNotice* saveLoadNotice = nullptr;
    DamagedSaveNotice* damagedSaveNotice = nullptr;
    NoWayBackNotice* noWayBackNotice = nullptr;
    bool noWayBackTold = false;  // the notice is shown once, at the first Apply
    RestoreFileNotice* restoreFileNotice = nullptr;
    DriveFactsDialog* driveFacts = nullptr;  // the system drive's facts, and Apply's question on them
    DriveQuestion* driveQuestion = nullptr;
    // The original settings (system menu, Ctrl+R): built, and its window made, when first opened.
    std::unique_ptr<OriginalSettingsDialog> originalSettings;
    // Makes a dialog's window when the dialog is first needed; the program entry sets it.
    std::function<void(Form&)> makeWindow;

    std::array<CheckBox, kOptionCount> optionBoxes;  // one per option, in the catalogue's order
    Label footerLine1, footerLine2, manualActionsHeading, defragLink, drivePropertiesLink, footerLine3, saveLink,
        loadLink, specialActionsHeading, removePageFileLink, hoverMarker, enableAhciLink;
    Button applyButton, exitButton, authorPageAction;
    // Hidden: the TRIM query's answer, the disk controllers' key names, and two that hold nothing.
    Memo trimQueryOutput, unusedMemoA, controllerKeyNames, unusedMemoB;
    // Beside the buttons while an option is described: who set its value in force.
    Label sourceFact;
    // The options' facts (ui/source_fact.h), read at the first description, again after an apply.
    std::optional<std::array<Str, kOptionCount>> sourceFacts;

    CheckBox& Box(Option option) { return optionBoxes[static_cast<size_t>(option)]; }

    // The start-up in two halves, so that the program entry can build the windows while the TRIM
    // query runs: the gates, the colour and the query's start; then the state reading. False:
    // the program has ended (refused, or an error was shown).
    bool PassGates();
    bool ReadState();
    // Once the window is shown: what the start found that the user must know before anything else.
    void ShowStartNotice();
    // Every box, link and memo as the engine's state and plan have them now.
    void Sync();

    bool Terminated() const { return terminated_; }
    void Terminate();  // the program ends: the message loop stops
    // Runs work under the error guard: its error is shown with ". Программа будет закрыта." and
    // the program ends. False when it caught an error.
    bool Guarded(const std::function<void()>& work);
    // The default error report of an unguarded handler; the program carries on.
    void ReportError(const Exception& e);
    // Shows a notice over this window, which is disabled first.
    void ShowNotice(Form& notice);
    void RestoreFooter();
    // The fact beside the buttons, one or two lines; empty: hidden.
    void ShowSourceFact(const Str& fact);
    std::uint32_t lastChosenColour = kColorBlack;  // the colour dialog opens on it

private:
    void CreateLayout();
    void BindHandlers();
    // The source fact's place, right of the exit button and centred on the buttons: one line, two lines.
    static constexpr int kSourceFactLeft = 327, kSourceFactWidth = 112;
    static constexpr int kSourceFactTop[] = {480, 472}, kSourceFactHeight[] = {16, 32};
    bool terminated_ = false;
};

// The default error box's text: a full stop is added when the last character sorts after ".".
Str DefaultErrorText(const Str& message);

}  // namespace korvane
