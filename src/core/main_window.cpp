// The main window's design, the start-up sequence with its gates, and the two exits.
#include "core/main_window.h"

#include "core/dialogs.h"
#include "core/hover_table.h"
#include "core/original_values.h"
#include "core/shell_open.h"
#include "korvane_version.h"

namespace korvane {

// Gives, for the 64-bit build, "Korvane x64" followed by the version and author text. footerLine1
// takes this as its caption in CreateLayout, so build has to be set before the layout is made; the
// member initialiser sees to that.
Str BuildInfo::AboutCaption() const {
    return Str(L"Korvane ") + (is32 ? L"x32" : L"x64") + L".Версия " KORVANE_VERSION_WIDE L".Автор:Orlek";
}

// The pointer size is that of the program itself, not of Windows: a 32-bit build on 64-bit Windows
// still gets is32 = true. PassGates relies on this when it pairs is32 with IsWow64.
BuildInfo BuildInfo::ThisBuild() {
    BuildInfo b;
    b.is32 = sizeof(void*) == 4;
    return b;
}

const wchar_t* const kAuthorPage = KORVANE_AUTHOR_PAGE;

// The test is on character order, not on punctuation: "abc" becomes "abc.", while "abc." stays as
// it is and so does "Stop!", because "!" sorts before ".". The emptiness check has to come first,
// since back() on an empty string is undefined.
Str DefaultErrorText(const Str& message) {
    if (!message.empty() && message.back() > L'.') return message + L".";
    return message;
}

namespace {
const FontSpec kArial10{L"Arial", 10, kColorBlack, true};
const FontSpec kArial10Navy{L"Arial", 10, kColorNavy, true};
const FontSpec kArial9Western{L"Arial", 9, kColorBlack, false};
}  // namespace

// Only builds the design and connects it; no gate runs and nothing is read from the system until
// Create or its separate steps are called. The dialog pointers are still null here and must be set
// before a handler shows a dialog.
MainWindow::MainWindow(Platform& platform, UiApi& ui, BuildInfo build)
    : Form(ui, "Form1"), platform(platform), build(build) {
    CreateLayout();
    BindHandlers();
}

void MainWindow::CreateLayout() {
    clientWidth = 447;
    clientHeight = 552;
    caption = L"Korvane";
    color = kColorWhite;

    // The boxes share the left edge of 21 and take their captions from the catalogue, so a call
    // gives only the top and the size.
    auto box = [this](Option option, int top, int w, int h) {
        CheckBox& b = Box(option);
        b.caption = Info(option).caption;
        b.font = kArial10;
        b.SetBounds(21, top, w, h);
    };
    box(Option::Trim, 9, 123, 16);
    box(Option::Superfetch, 27, 166, 21);
    box(Option::Prefetcher, 50, 165, 16);
    box(Option::PagingExecutive, 70, 243, 16);
    box(Option::SystemCache, 92, 295, 16);
    box(Option::NtfsMemory, 112, 348, 16);
    box(Option::BootDefrag, 133, 409, 16);
    box(Option::LayoutIni, 154, 260, 16);
    box(Option::ShortNames, 175, 314, 16);
    box(Option::Indexing, 195, 312, 19);
    box(Option::Hibernation, 217, 220, 16);
    box(Option::SystemRestore, 238, 263, 16);
    box(Option::DefragService, 259, 254, 16);
    box(Option::ClearPageFile, 279, 278, 19);

    // The link flag matches the click handling: the labels given true get an onClick in
    // BindHandlers, while the two headings, hoverMarker and footerLine3 are given false and get
    // none. Keep the two in step when adding a label.
    auto label = [](Label& l, int left, int top, int w, int h, const Str& text, const FontSpec& f, bool link) {
        l.caption = text;
        l.font = f;
        l.link = link;
        l.SetBounds(left, top, w, h);
    };
    label(manualActionsHeading, 21, 303, 104, 15, L"Действия вручную:", kArial10Navy, false);
    label(defragLink, 21, 323, 289, 15, L"Отключите дефрагментацию диска по расписанию", kArial10, true);
    label(drivePropertiesLink, 21, 344, 338, 15, L"Отключите индексирование содержимого файлов на диске", kArial10,
          true);
    label(specialActionsHeading, 21, 366, 103, 15, L"Особые действия:", kArial10Navy, false);
    label(removePageFileLink, 21, 387, 273, 15, L"Полностью отключить и удалить файл подкачки", kArial10, true);
    label(enableAhciLink, 21, 408, 274, 15, L"Включить режим AHCI в операционной системе", kArial10, true);
    label(footerLine1, 21, 432, 262, 15, build.AboutCaption(), kArial10Navy, true);
    label(footerLine2, 21, 453, 310, 15, L"Программа для быстрой настройки системы под SSD.", kArial10Navy, true);
    label(hoverMarker, 376, 464, 4, 14, L"", FontSpec{L"Tahoma", 9, kColorNavy, false}, false);
    hoverMarker.visible = false;
    label(footerLine3, 21, 506, 315, 15, L"Ctrl+A - выделить всё.Ctrl+Z - сбросить всё.F1 - справка.", kArial10Navy,
          false);
    label(saveLink, 21, 527, 164, 15, L"Сохранить состояние опций.", kArial10, true);
    // The left edge of 191 lasts only until LayoutAdjust places this label directly after
    // saveLink.
    label(loadLink, 191, 527, 161, 15, L"Загрузить состояние опций. ", kArial10, true);

    auto button = [](Button& b, int left, int top, int w, int h, const Str& text, const FontSpec& f) {
        b.caption = text;
        b.font = f;
        b.SetBounds(left, top, w, h);
    };
    button(applyButton, 21, 476, 147, 25, L"Применить изменения", kArial10);
    button(exitButton, 172, 476, 147, 25, L"Выход из программы", kArial10);
    button(authorPageAction, 368, 442, 71, 16, L"Button3", kArial9Western);
    authorPageAction.visible = false;

    // Memos start hidden and serve as text stores. They overlap the visible controls:
    // trimQueryOutput, for example, covers x 85 to 440 and y 7 to 67, across the upper option
    // boxes.
    auto memo = [](Memo& m, int left, int top, int w, int h) {
        m.font = kArial9Western;
        m.visible = false;
        m.SetBounds(left, top, w, h);
    };
    memo(trimQueryOutput, 85, 7, 355, 60);
    memo(unusedMemoA, 254, 72, 185, 59);
    memo(controllerKeyNames, 254, 137, 185, 136);
    memo(unusedMemoB, 255, 281, 185, 136);
    controllerKeyNames.scrollBar = unusedMemoB.scrollBar = true;

    // Creation order is the keyboard order.
    for (Control* c : std::initializer_list<Control*>{&Box(Option::Superfetch),
                                                      &Box(Option::Prefetcher),
                                                      &Box(Option::Trim),
                                                      &Box(Option::PagingExecutive),
                                                      &Box(Option::BootDefrag),
                                                      &Box(Option::Hibernation),
                                                      &applyButton,
                                                      &exitButton,
                                                      &trimQueryOutput,
                                                      &Box(Option::Indexing),
                                                      &Box(Option::SystemCache),
                                                      &Box(Option::LayoutIni),
                                                      &Box(Option::SystemRestore),
                                                      &Box(Option::ShortNames),
                                                      &authorPageAction,
                                                      &Box(Option::DefragService),
                                                      &Box(Option::NtfsMemory),
                                                      &Box(Option::ClearPageFile),
                                                      &unusedMemoA,
                                                      &controllerKeyNames,
                                                      &unusedMemoB,
                                                      &footerLine1,
                                                      &footerLine2,
                                                      &manualActionsHeading,
                                                      &defragLink,
                                                      &drivePropertiesLink,
                                                      &footerLine3,
                                                      &saveLink,
                                                      &loadLink,
                                                      &specialActionsHeading,
                                                      &removePageFileLink,
                                                      &hoverMarker,
                                                      &enableAhciLink})
        Add(*c);
}

// Keys go to the control that has the focus, so the boxes and the two buttons pass theirs to the
// same KeyDown and KeyPress as the window itself. The handlers capture this and references to
// member controls, which live as long as the window.
void MainWindow::BindHandlers() {
    for (const OptionInfo& row : kCatalogue) {
        // A copy of the enum value, so that the handlers below can capture it by value and outlast
        // the loop.
        const Option option = row.option;
        CheckBox& b = Box(option);
        // TRIM is only ever turned on, and by apply: its box has no click handling.
        if (option != Option::Trim) b.onClick = [this, option] { OnOptionToggled(option); };
        b.onMouseMove = [this, &b, option] { HoverMove(b, OptionHover(option)); };
        b.onMouseLeave = [this] { HoverLeave(); };
        // The two command options have no registry key to show.
        if (row.key) b.onMouseDown = [this, option](MouseButton mb) { OptionMouseDown(option, mb); };
        b.onKeyDown = [this](unsigned vk) { KeyDown(vk); };
        b.onKeyPress = [this](wchar_t ch) { KeyPress(ch); };
    }
    // Replaces the general KeyPress handler that the loop has just given this box, so it must stay
    // after the loop; placed before it, the assignment would be overwritten.
    Box(Option::Trim).onKeyPress = [this](wchar_t ch) { TrimBoxKeyPress(ch); };

    applyButton.onClick = [this] { Apply(); };
    exitButton.onClick = [this] { Exit(); };
    for (Button* b : {&applyButton, &exitButton}) {
        // Moving from a described control onto a button brings the normal footer back, as do the
        // headings and footerLine3 below.
        b->onMouseMove = [this] { RestoreFooter(); };
        b->onKeyDown = [this](unsigned vk) { KeyDown(vk); };
        b->onKeyPress = [this](wchar_t ch) { KeyPress(ch); };
    }
    authorPageAction.onClick = [this] { OpenAuthorPage(platform, kAuthorPage); };

    for (Label* l : {&footerLine1, &footerLine2}) {
        l->onClick = [this] { AboutClick(); };
        l->onMouseMove = [this] { AboutHover(); };
        l->onMouseLeave = [this] { AboutLeave(); };
    }
    for (Label* l : {&manualActionsHeading, &footerLine3, &specialActionsHeading})
        l->onMouseMove = [this] { RestoreFooter(); };
    const std::pair<Label*, HoverLink> described[] = {{&defragLink, HoverLink::Defrag},
                                                      {&drivePropertiesLink, HoverLink::DriveProperties},
                                                      {&removePageFileLink, HoverLink::RemovePageFile},
                                                      {&enableAhciLink, HoverLink::EnableAhci}};
    for (auto [l, link] : described) {
        // The init-captures copy the label pointer and the enum value, so the handler keeps
        // nothing that refers to the local array or the loop variables, which are gone when it
        // runs.
        l->onMouseMove = [this, l = l, link = link] { HoverMove(*l, LinkHover(link)); };
        l->onMouseLeave = [this] { HoverLeave(); };
    }
    defragLink.onClick = [this] { OpenDefragmenter(); };
    drivePropertiesLink.onClick = [this] { OpenDriveProperties(); };
    removePageFileLink.onClick = [this] { RequestPageFileRemoval(); };
    enableAhciLink.onClick = [this] { RequestAhci(); };
    saveLink.onClick = [this] { SaveOptions(); };
    loadLink.onClick = [this] { LoadOptions(); };
    saveLink.onMouseMove = [this] { SaveLinkHover(); };
    loadLink.onMouseMove = [this] { LoadLinkHover(); };
    saveLink.onMouseLeave = [this] { StateLinkLeave(); };
    loadLink.onMouseLeave = [this] { StateLinkLeave(); };

    onMouseMove = [this] { MouseMove(); };
    onMouseDown = [this](MouseButton mb) { MouseDown(mb); };
    onKeyDown = [this](unsigned vk) { KeyDown(vk); };
    onKeyPress = [this](wchar_t ch) { KeyPress(ch); };
    // CloseRequested only answers whether closing is allowed; the work of leaving is done in
    // Closed.
    onCloseQuery = [this] { return CloseRequested(); };
    onClose = [this] { Closed(); };
}

RegistryKey MainWindow::NewRegistry(RootKey root) {
    return RegistryKey(platform.registry,
                       root);  // Access starts as the access rule
}

// The namespace qualifier is needed: inside the class the member's name hides the free function
// that takes the path.
Str MainWindow::ApplicationTitle() { return korvane::ApplicationTitle(platform.system.ProgramPath()); }

// A longer path is cut to its first 260 characters; a shorter one is returned unchanged.
Str MainWindow::WindowsDirectory() {
    Str dir = platform.system.WindowsDirectory();
    if (dir.size() > 260) dir.resize(260);
    return dir;
}

// Without a system directory the interpreter's command cannot be built, so nothing is started and
// the caller is not told. The Started value is dropped here; a caller that has to wait for its own
// command uses StartHidden directly.
void MainWindow::RunHiddenCommand(const Str& parameters) {
    Str sys = platform.system.SystemDirectory();
    if (sys.empty()) return;
    StartHidden(InterpreterCommand(sys, parameters));
}

ProcessApi::Started MainWindow::StartHidden(const HiddenCommand& command) {
    return platform.processes.StartHidden(command.application, command.commandLine, command.directory);
}

// Can be called repeatedly: only the first call stops the message loop. The flag is set before
// Quit, so a Closed that arrives during or after it returns at once and does not run the exit
// steps a second time.
void MainWindow::Terminate() {
    if (terminated_) return;
    terminated_ = true;
    ui.Quit();
}

void MainWindow::ReportError(const Exception& e) {
    ui.DefaultErrorBox(DefaultErrorText(e.Message()), ApplicationTitle());
}

// Only TimedOut counts as another running instance; any other outcome lets the start go on. The
// mutex name begins with the application title, which is worked out from the program's path.
bool MainWindow::IsOnlyInstance() {
    return platform.system.CreateInstanceMutex(ApplicationTitle() + L"OneInstance32.Default") != MutexOutcome::TimedOut;
}

// Tests the current directory by really creating a file in it. The name is the first character of
// the directory's path: in C:\Tools the probe is a file called "C", given as a relative name and
// so created inside C:\Tools.
bool MainWindow::WritableDirectoryGate() {
    Str cwd = platform.system.CurrentDirectory();
    Str probe = cwd.empty() ? Str() : cwd.substr(0, 1);
    FileApi& files = platform.files;
    // The comma expression deletes the probe and then yields true, whatever DeleteFile returns:
    // being able to create the file is what passes the gate. Creating only a new file keeps an
    // existing one from being emptied and then deleted.
    if (files.CreateNewEmptyFile(probe)) return files.DeleteFile(probe), true;
    // A file of the probe's name is the user's: leave it as it is and probe under another one-letter name.
    if (!files.FileExists(probe)) return false;
    // Only the first free letter is tried. If "C" is taken, "A" is next; if "A" exists too, "B"
    // follows. A failed creation under a free name means the directory refuses new files, so the
    // answer is false without trying further letters. With all the letters taken the answer is
    // also false.
    for (wchar_t c = L'A'; c <= L'Z'; ++c) {
        Str other(1, c);
        if (other == probe || files.PathExists(other)) continue;
        if (files.CreateNewEmptyFile(other)) return files.DeleteFile(other), true;
        return false;
    }
    return false;
}

void MainWindow::LayoutAdjust() {
    for (Label* l : {&footerLine1, &footerLine2, &manualActionsHeading, &defragLink, &drivePropertiesLink, &footerLine3,
                     &saveLink, &loadLink, &specialActionsHeading, &removePageFileLink, &enableAhciLink})
        l->SetFontSize(10);
    hoverMarker.SetFontSize(9);
    // Has to follow the font loop, because the font size can change the width of saveLink. With
    // the design values the result is 21 + 164 + 1 = 186.
    loadLink.SetLeft(saveLink.left + saveLink.width + 1);
    applyButton.SetFontSize(10);
    exitButton.SetFontSize(10);
    for (Memo* m : {&trimQueryOutput, &unusedMemoA, &controllerKeyNames, &unusedMemoB}) m->SetFontSize(9);
    for (CheckBox& b : optionBoxes) b.SetFontSize(10);
}

// The order is fixed: ReadStartState collects the answer of the query that StartTrimQuery began. A
// caller that runs the steps one by one must keep this order and also stop when PassGates returns
// false.
void MainWindow::Create() {
    if (!PassGates()) return;
    StartTrimQuery();
    ReadStartState();
}

// Runs the checks in turn and stops at the first that fails, leaving the reason in refusal. The
// registry is read only after the platform, instance and directory gates have passed, and the last
// part runs under the error guard.
bool MainWindow::PassGates() {
    LayoutAdjust();
    // A relative move, from 92 to 91 with the design values, so a second run of PassGates would
    // shift the box again.
    Box(Option::SystemCache).SetTop(Box(Option::SystemCache).top - 1);
    activeControl = &Box(Option::Trim);

    // Ends the program without a message; returning false lets each gate be a single return
    // statement. The directory gate is written out instead because it shows its message before
    // terminating.
    auto refuse = [this](Refusal why) {
        refusal = why;
        Terminate();
        return false;
    };
    // IsWow64 is asked only in the 32-bit build. Under WOW64, Windows redirects parts of the
    // registry and the system directory for a 32-bit process, so the settings seen there can
    // differ from those of the system itself.
    if (build.is32 && platform.system.IsWow64()) return refuse(Refusal::Wow64);
    if (!IsOnlyInstance()) return refuse(Refusal::AnotherInstance);
    if (!WritableDirectoryGate()) {
        refusal = Refusal::DirectoryNotWritable;
        ui.MessageBoxOk(L"Запуск программы невозможен! Программа будет закрыта.", L"Korvane");
        Terminate();
        return false;
    }
    // An early return from the guarded work still makes Guarded return true, so an old Windows
    // version needs its own flag. It is acted on after the guard, as a refusal rather than an
    // error.
    bool versionOk = true;
    bool ok = Guarded([&] {
        RegistryKey reg = NewRegistry();
        reg.OpenKeyReadOnly(keys::CurrentVersion);
        windowsVersion = reg.ReadString(L"CurrentVersion");
        reg.CloseKey();
        // Compares text, not numbers: "6.0" sorts before "6.1" and is refused, while "6.1" and
        // "6.3" pass. "10.0" would sort before "6.1", but Windows 10 and 11 keep "6.3" in this
        // registry value.
        if (CompareOrdinal(windowsVersion, L"6.1") < 0) {
            versionOk = false;
            return;
        }
        reg.OpenKeyReadOnly(keys::CurrentVersion);
        Str type = reg.ReadString(L"InstallationType");
        reg.CloseKey();
        // isServer starts as false and is only ever set to true here, so a client system needs no
        // branch.
        if (type == L"Server" || type == L"server") isServer = true;
        // Placed after the version check, so a refused system gets neither a record nor a restore
        // script, and ahead of the steps by which the user can change settings.
        KeepOriginalValues();
        // An unreadable colour file ends the program too: before the query, which then never runs.
        LoadColour();
    });
    if (!versionOk) return refuse(Refusal::OldWindows);
    // Guarded has already shown the error and terminated the program; only the reason is still to
    // be recorded.
    if (!ok) {
        refusal = Refusal::Error;
        return false;
    }
    return true;
}

// Clears the flags only after a successful read, so that whatever the reading marked as touched or
// pending does not count as the user's change. After an error the program is already ending and
// the flags no longer matter.
void MainWindow::ReadStartState() {
    if (!Guarded([&] { ReadState(); })) {
        refusal = Refusal::Error;
        return;
    }
    ClearStartFlags();
}

// Before anything is written: the first run on this machine keeps the system's own values for
// good, and every run leaves the restore script beside the program when it is not there.
// Nothing here stops the program or shows anything.
void MainWindow::KeepOriginalValues() {
    keptValues = korvane::KeepOriginalValues(platform.registry, platform.system.LocalTimeText());
    // The record is dereferenced below only for these two outcomes. With any other, restoreFile
    // keeps its initial NotWritten and the start simply continues.
    if (keptValues.outcome != RecordOutcome::Stored && keptValues.outcome != RecordOutcome::Kept) return;
    restoreFile = WriteRestoreFile(platform.files, *keptValues.record);
}

// Covers what the user has touched, requested or left unapplied. changesApplied and
// startSysMainOnExit are not reset here.
void MainWindow::ClearStartFlags() {
    touched.Clear();
    pageFileRemovalRequested = ahciRequested = false;
    pendingChanges = false;
}

// Shared by Exit and Closed, with no protection of its own against running twice. That comes from
// its callers: once the restart prompt is up the window is disabled and CloseRequested refuses,
// and after Terminate the check in Closed returns early.
void MainWindow::RunExitSteps() {
    if (startSysMainOnExit) RunHiddenCommand(commands::StartSysMain);
    PageFileExitStep();
}

// When a restart is wanted this returns with the program still running; the answer to the prompt
// ends it. The exit commands are started before the question, so they run whichever answer is
// given. restartPrompt must have been set by then.
void MainWindow::Exit() {
    RunExitSteps();
    if (RestartWanted()) {
        // The prompt first, then the window behind it disabled: the prompt is never without an owner.
        restartPrompt->ShowCentredOver(*this);
        SetEnabled(false);
        return;
    }
    Terminate();
}

// While a notice or the restart prompt is up the window is disabled and cannot be left this way
// (a close from the task bar still asks).
bool MainWindow::CloseRequested() { return enabled; }

// Leaving by closing the window runs the same exit steps as the exit button but never asks about a
// restart.
void MainWindow::Closed() {
    if (terminated_) return;
    RunExitSteps();
    Terminate();
}

// The notice has to enable this window again when it is dismissed, as TNoticeForm::Button1Click
// does. A form that does not would leave the window disabled, and CloseRequested would then refuse
// to close it.
void MainWindow::ShowNotice(Form& notice) {
    SetEnabled(false);
    notice.ShowCentredOver(*this);
}

}  // namespace korvane
