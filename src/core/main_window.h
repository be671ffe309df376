// The main window: start-up, state reading, apply, exit, and every handler of its controls.
#pragma once
#include <array>
#include <cstdint>
#include "core/catalogue.h"
#include "core/controls.h"
#include "core/hidden_command.h"
#include "core/original_values.h"
#include "core/platform.h"
#include "core/registry.h"

namespace korvane {

struct HoverRow;
class RestartPrompt;
class AppliedNotice;
class SaveLoadNotice;
class DamagedSaveNotice;

struct BuildInfo {
    bool is32 = false;  // the 32-bit build: WOW64 gate and "x32" in the about caption
    Str AboutCaption() const;
    static BuildInfo ThisBuild();
};

// The author's web page that the about caption links to.
extern const wchar_t* const kAuthorPage;

class MainWindow : public Form {
public:
    MainWindow(Platform& platform, UiApi& ui, BuildInfo build);

    Platform& platform;
    const BuildInfo build;

    // The dialogs, created by the program entry after this window.
    RestartPrompt* restartPrompt = nullptr;
    AppliedNotice* appliedNotice = nullptr;
    SaveLoadNotice* saveLoadNotice = nullptr;
    DamagedSaveNotice* damagedSaveNotice = nullptr;

    // One box per option, in the catalogue's order (which is their order on screen).
    std::array<CheckBox, kOptionCount> optionBoxes{{
        {*this, "CheckBox3"},
        {*this, "CheckBox1"},
        {*this, "CheckBox2"},
        {*this, "CheckBox4"},
        {*this, "CheckBox7"},
        {*this, "CheckBox13"},
        {*this, "CheckBox9"},
        {*this, "CheckBox8"},
        {*this, "CheckBox11"},
        {*this, "CheckBox6"},
        {*this, "CheckBox10"},
        {*this, "CheckBox5"},
        {*this, "CheckBox12"},
        {*this, "CheckBox14"},
    }};
    Label footerLine1{*this, "Label1"}, footerLine2{*this, "Label2"}, manualActionsHeading{*this, "Label3"},
        defragLink{*this, "Label4"}, drivePropertiesLink{*this, "Label5"}, footerLine3{*this, "Label6"},
        saveLink{*this, "Label7"}, loadLink{*this, "Label8"}, specialActionsHeading{*this, "Label9"},
        removePageFileLink{*this, "Label10"}, hoverMarker{*this, "Label11"}, enableAhciLink{*this, "Label12"};
    Button applyButton{*this, "Button1"}, exitButton{*this, "Button2"}, authorPageAction{*this, "Button3"};
    // Hidden: the TRIM query's answer, the disk controllers' key names, and two that hold nothing.
    Memo trimQueryOutput{*this, "Memo1"}, unusedMemoA{*this, "Memo2"}, controllerKeyNames{*this, "Memo3"},
        unusedMemoB{*this, "Memo4"};

    CheckBox& Box(Option option) { return optionBoxes[static_cast<size_t>(option)]; }

    // What the state reading found.
    bool trimWasOn = false;  // TRIM answered on, or was turned on by an apply
    bool isServer = false;   // system protection cannot be changed on a server
    bool indexingServicePresent = true;
    bool defragServicePresent = true;
    // Three values that Windows may lack: their options write only once the value exists.
    bool autoLayoutValuePresent = false, disableSRValuePresent = false, bootOptimizeValuePresent = false;
    PageFileState pageFile = PageFileState::Present;
    PageFileRoute pageFileRoute = PageFileRoute::None;
    AhciState ahci = AhciState::Offered;
    Str windowsVersion;
    KeptRecord keptValues;  // the system's values from before the first run changed anything
    RestoreFileOutcome restoreFile = RestoreFileOutcome::NotWritten;

    // What the user has done since start or the last apply.
    OptionSet touched;  // options whose change needs a restart to take effect
    bool pageFileRemovalRequested = false;
    bool ahciRequested = false;
    bool pendingChanges = false;  // something not yet applied: saving is refused
    bool changesApplied = false;  // the last apply changed something: leaving offers a restart
    bool startSysMainOnExit = false;
    ProcessApi::Started automaticManagementOff = 0;  // the page file's apply command, while it may run
    static constexpr unsigned kPageFileCommandWaitMs = 60000;

    // Whether an option can be changed on this system; its box is greyed out otherwise.
    bool OptionAvailable(Option option) const;

    // Why the start-up ended the program, if it did.
    enum class Refusal { None, Wow64, AnotherInstance, DirectoryNotWritable, OldWindows, Error };
    Refusal refusal = Refusal::None;

    // Start-up and exit. Create runs the three steps of the start-up in a row; the program entry
    // builds the windows between the query's start and the state reading.
    void Create();
    bool PassGates();  // false: the program has ended (refused or failed); nothing was started
    void StartTrimQuery();
    void ReadStartState();  // collects the query's answer and reads the rest, under the error guard
    void RunExitSteps();    // what leaving the program runs, before the restart question
    void Exit();
    bool CloseRequested();  // close request: refused while the window is disabled
    void Closed();
    bool Terminated() const { return terminated_; }
    void Terminate();  // the program ends: the message loop stops
    bool IsOnlyInstance();
    Str WindowsDirectory();
    void RunHiddenCommand(const Str& parameters);                   // through the command interpreter
    ProcessApi::Started StartHidden(const HiddenCommand& command);  // kept to be waited for before a restart
    // Runs work under the error guard: its error is shown with ". Программа будет закрыта."
    // and the program ends. Returns false when it caught an error.
    template <class F> bool Guarded(F&& work);
    // The default error report of an unguarded handler; the program carries on.
    void ReportError(const Exception& e);
    Str ApplicationTitle();

    // State reading and apply.
    void ReadState();
    void Apply();
    bool RestartWanted() const;
    void OnOptionToggled(Option option);
    // Shows a notice over this window, which is disabled first.
    void ShowNotice(Form& notice);

    // Special and manual actions.
    void DetectAhci();
    void DetectPageFile();        // first step, before the defaults
    void DetectPageFileFinish();  // second step, after the defaults
    void ApplyPageFileRemoval();
    void ApplyAhci();
    void PageFileExitStep();
    ProcessApi::Started RunPageFileStep(PageFileStep step);
    void RequestPageFileRemoval();
    void RequestAhci();
    void EnableMsahciDriver();
    void EnableStorahciDriver();
    void OpenDefragmenter();
    void OpenDriveProperties();
    void ShowPropertiesDialog(const Str& path);

    // Layout, footer, colour, link.
    void LayoutAdjust();  // fonts, the load link after the save link
    void LoadColour();
    void RestoreFooter();
    void MouseDown(MouseButton button);
    void MouseMove();
    void AboutClick();
    void AboutHover();
    void AboutLeave();
    std::uint32_t lastChosenColour = kColorBlack;

    // Hover descriptions and the registry editor jump.
    void HoverMove(Control& control, const HoverRow& row);
    void HoverLeave();
    void SaveLinkHover();
    void LoadLinkHover();
    void StateLinkLeave();
    void OptionMouseDown(Option option, MouseButton button);
    void KillProcessByName(const Str& exeName);
    void OpenRegistryEditorAt(const Str& keyPath);

    // Keyboard.
    void KeyDown(unsigned vk);
    void KeyPress(wchar_t ch);
    void TrimBoxKeyPress(wchar_t ch);

    // Snapshots.
    void SaveOptions();
    void LoadOptions();
    // The parts of save and load that also serve the command line.
    Str SavedSnapshot();
    Str BoxStates() const;  // "0"/"1" per box in the catalogue's order, as they stand
    bool SaveRefused();
    Bytes SaveFileContent(const Str& snapshot);
    bool LoadSnapshotFile(const Bytes& bytes);  // false: damaged, nothing changed
    unsigned saveEncoding = 0;  // 0: the system's ANSI code page; else a remembered byte-order mark kind

    RegistryKey NewRegistry(RootKey root = RootKey::LocalMachine);

private:
    void CreateLayout();
    void BindHandlers();
    bool WritableDirectoryGate();
    void ClearStartFlags();
    void KeepOriginalValues();
    bool terminated_ = false;
    bool trimQueryStarted_ = false;
    std::unique_ptr<ProcessApi::Capture> trimQuery_;  // running until the state reading collects it
};

template <class F> bool MainWindow::Guarded(F&& work) {
    try {
        work();
        return true;
    } catch (const Exception& e) {
        ui.MessageBoxOk(e.Message() + L". Программа будет закрыта.", L"Korvane");
    } catch (const std::bad_alloc&) {
        ui.MessageBoxOk(L"Out of memory. Программа будет закрыта.", L"Korvane");
    }
    Terminate();
    return false;
}

// The default error box's text: a full stop is added when the last character sorts after ".".
Str DefaultErrorText(const Str& message);

}  // namespace korvane
