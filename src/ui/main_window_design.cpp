// The main window's design: its controls, where they stand and the handlers bound to them; and its
// start-up in two halves.
#include "ui/main_window.h"
#include "ui/window_texts.h"

#include <iterator>
#include <utility>

#include "ui/dialogs.h"
#include "ui/drive_dialogs.h"
#include "ui/main_window_handlers.h"
#include "ui/original_dialog.h"

namespace korvane {

namespace {
const FontSpec kArial10{L"Arial", 10, kColorBlack, true};
const FontSpec kArial10Navy{L"Arial", 10, kColorNavy, true};
const FontSpec kArial9Western{L"Arial", 9, kColorBlack, false};
const FontSpec kArial10Grey{L"Arial", 10, 0x606060, true};  // an added fact, not the description

// Each option's box: its design name, where it stands, and where the hover marker sits beside it.
struct BoxLayout {
    Option option;
    const char* name;
    int top, width, height;
    int markerOffset;  // added to the box's top
};
constexpr BoxLayout kBoxLayout[] = {
    {Option::Trim, "CheckBox3", 9, 123, 16, -1},
    {Option::Superfetch, "CheckBox1", 27, 166, 21, 2},
    {Option::Prefetcher, "CheckBox2", 50, 165, 16, -1},
    {Option::PagingExecutive, "CheckBox4", 70, 243, 16, -1},
    {Option::SystemCache, "CheckBox7", 92, 295, 16, -1},
    {Option::NtfsMemory, "CheckBox13", 112, 348, 16, -1},
    {Option::BootDefrag, "CheckBox9", 133, 409, 16, -1},
    {Option::LayoutIni, "CheckBox8", 154, 260, 16, -1},
    {Option::ShortNames, "CheckBox11", 175, 314, 16, -1},
    {Option::Indexing, "CheckBox6", 195, 312, 19, 1},
    {Option::Hibernation, "CheckBox10", 217, 220, 16, -1},
    {Option::SystemRestore, "CheckBox5", 238, 263, 16, -1},
    {Option::DefragService, "CheckBox12", 259, 254, 16, -1},
    {Option::ClearPageFile, "CheckBox14", 279, 278, 19, 1},
};
static_assert(std::size(kBoxLayout) == kOptionCount, "every option has its box");

constexpr const BoxLayout& LayoutOf(Option option, size_t i = 0) {
    return kBoxLayout[i].option == option ? kBoxLayout[i] : LayoutOf(option, i + 1);
}

template <size_t... I> std::array<CheckBox, kOptionCount> OptionBoxes(Form& form, std::index_sequence<I...>) {
    return {{CheckBox(form, LayoutOf(static_cast<Option>(I)).name)...}};
}
}  // namespace

// The controls' design names, by which the window's design knows them.
MainWindow::MainWindow(Tuner& tuner, UiApi& ui)
    : Form(ui, "Form1"),
      tuner(tuner),
      optionBoxes(OptionBoxes(*this, std::make_index_sequence<kOptionCount>())),
      footerLine1(*this, "Label1"),
      footerLine2(*this, "Label2"),
      manualActionsHeading(*this, "Label3"),
      defragLink(*this, "Label4"),
      drivePropertiesLink(*this, "Label5"),
      footerLine3(*this, "Label6"),
      saveLink(*this, "Label7"),
      loadLink(*this, "Label8"),
      specialActionsHeading(*this, "Label9"),
      removePageFileLink(*this, "Label10"),
      hoverMarker(*this, "Label11"),
      enableAhciLink(*this, "Label12"),
      applyButton(*this, "Button1"),
      exitButton(*this, "Button2"),
      authorPageAction(*this, "Button3"),
      trimQueryOutput(*this, "Memo1"),
      unusedMemoA(*this, "Memo2"),
      controllerKeyNames(*this, "Memo3"),
      unusedMemoB(*this, "Memo4"),
      sourceFact(*this, "SourceFact") {
    CreateLayout();
    BindHandlers();
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateLayout() {
    clientWidth = 447;
    clientHeight = 552;
    caption = L"Korvane";
    color = kColorWhite;

    for (const BoxLayout& l : kBoxLayout) {
        CheckBox& b = Box(l.option);
        b.caption = Info(l.option).caption;
        b.font = kArial10;
        b.SetBounds(21, l.top, l.width, l.height);
    }

    auto label = [](Label& l, int left, int top, int w, int h, const Str& text, const FontSpec& f, bool link) {
        l.caption = text;
        l.font = f;
        l.link = link;
        l.SetBounds(left, top, w, h);
    };
    label(manualActionsHeading, 21, 303, 104, 15, texts::kManualActions, kArial10Navy, false);
    label(defragLink, 21, 323, 289, 15, texts::kDefragLink, kArial10, true);
    label(drivePropertiesLink, 21, 344, 338, 15, texts::kDrivePropertiesLink, kArial10, true);
    label(specialActionsHeading, 21, 366, 103, 15, texts::kSpecialActions, kArial10Navy, false);
    label(removePageFileLink, 21, 387, 273, 15, texts::kRemovePageFileLink, kArial10, true);
    label(enableAhciLink, 21, 408, 274, 15, texts::kEnableAhciLink, kArial10, true);
    label(footerLine1, 21, 432, 262, 15, AboutCaption(tuner.build), kArial10Navy, true);
    label(footerLine2, 21, 453, 310, 15, texts::kTagline, kArial10Navy, true);
    label(hoverMarker, 376, 464, 4, 14, L"", FontSpec{L"Tahoma", 9, kColorNavy, false}, false);
    hoverMarker.visible = false;
    label(footerLine3, 21, 506, 315, 15, texts::kKeysHint, kArial10Navy, false);
    label(saveLink, 21, 527, 164, 15, texts::kSaveLink, kArial10, true);
    label(loadLink, 191, 527, 161, 15, texts::kLoadLink, kArial10, true);
    // Line 3 of the longest description and the longest fact are wider than the window together:
    // the fact has its own place, right of the buttons, one or two lines of its own width.
    sourceFact.autoSize = false;
    label(sourceFact, kSourceFactLeft, kSourceFactTop[0], kSourceFactWidth, kSourceFactHeight[0], L"", kArial10Grey,
          false);
    sourceFact.visible = false;

    auto button = [](Button& b, int left, int top, int w, int h, const Str& text, const FontSpec& f) {
        b.caption = text;
        b.font = f;
        b.SetBounds(left, top, w, h);
    };
    button(applyButton, 21, 476, 147, 25, texts::kApply, kArial10);
    button(exitButton, 172, 476, 147, 25, texts::kExit, kArial10);
    button(authorPageAction, 368, 442, 71, 16, L"Button3", kArial9Western);
    authorPageAction.visible = false;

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
                                                      &enableAhciLink,
                                                      &sourceFact})
        Add(*c);
}

void MainWindow::BindHandlers() {
    using namespace handlers;
    for (const OptionInfo& row : kCatalogue) {
        const Option option = row.option;
        CheckBox& b = Box(option);
        b.onClick = [this, option] {
            tuner.Choose(option, !tuner.plan().Ticked(option));
            Sync();
        };
        b.onMouseMove = [this, &b, option] {
            HoverMove(*this, b, OptionHover(option, tuner.state(), LayoutOf(option).markerOffset));
            ShowSourceFact(SourceFactOf(*this, option));
        };
        b.onMouseLeave = [this] { HoverLeave(*this); };
        // The two command options have no registry key to show.
        if (row.key) b.onMouseDown = [this, option](MouseButton mb) { OptionMouseDown(*this, option, mb); };
        b.onKeyDown = [this](unsigned vk) { KeyDown(*this, vk); };
        b.onKeyPress = [this, option](wchar_t ch) { KeyPress(*this, ch, option == Option::Trim); };
    }

    applyButton.onClick = [this] { Apply(*this); };
    exitButton.onClick = [this] { Exit(*this); };
    for (Button* b : {&applyButton, &exitButton}) {
        b->onMouseMove = [this] { RestoreFooter(); };
        b->onKeyDown = [this](unsigned vk) { KeyDown(*this, vk); };
        b->onKeyPress = [this](wchar_t ch) { KeyPress(*this, ch, false); };
    }
    authorPageAction.onClick = [this] { OpenAuthorPage(*this); };

    for (Label* l : {&footerLine1, &footerLine2}) {
        l->onClick = [this] { AboutClick(*this); };
        l->onMouseMove = [this] { AboutHover(*this); };
        l->onMouseLeave = [this] { RestoreFooter(); };
    }
    for (Label* l : {&manualActionsHeading, &footerLine3, &specialActionsHeading})
        l->onMouseMove = [this] { RestoreFooter(); };
    const std::pair<Label*, HoverLink> described[] = {{&defragLink, HoverLink::Defrag},
                                                      {&drivePropertiesLink, HoverLink::DriveProperties},
                                                      {&removePageFileLink, HoverLink::RemovePageFile},
                                                      {&enableAhciLink, HoverLink::EnableAhci}};
    for (auto [l, link] : described) {
        l->onMouseMove = [this, l = l, link = link] { HoverMove(*this, *l, LinkHover(link)); };
        l->onMouseLeave = [this] { HoverLeave(*this); };
    }
    defragLink.onClick = [this] { this->tuner.OpenDefragmenter(); };
    drivePropertiesLink.onClick = [this] { this->tuner.OpenDriveProperties(); };
    // A request greys its link out; the marker beside it goes with the pointer's hover.
    removePageFileLink.onClick = [this] {
        if (this->tuner.RequestPageFileRemoval()) hoverMarker.SetVisible(false);
        Sync();
    };
    enableAhciLink.onClick = [this] {
        if (this->tuner.RequestAhci()) hoverMarker.SetVisible(false);
        Sync();
    };
    saveLink.onClick = [this] { SaveOptions(*this); };
    loadLink.onClick = [this] { LoadOptions(*this); };
    saveLink.onMouseMove = [this] { footerLine3.SetCaption(texts::kSaveLinkLine); };
    loadLink.onMouseMove = [this] { footerLine3.SetCaption(texts::kLoadLinkLine); };
    saveLink.onMouseLeave = [this] { RestoreFooter(); };
    loadLink.onMouseLeave = [this] { RestoreFooter(); };

    onMouseMove = [this] { RestoreFooter(); };
    onMouseDown = [this](MouseButton mb) { MouseDown(*this, mb); };
    onKeyDown = [this](unsigned vk) { KeyDown(*this, vk); };
    onKeyPress = [this](wchar_t ch) { KeyPress(*this, ch, false); };
    onCloseQuery = [this] { return CloseRequested(*this); };
    onClose = [this] { Closed(*this); };
    // Beside the window's own items, so that nothing on the window moves.
    systemMenu = {{kDriveFactsCommand, texts::kDriveMenuItem}, {kOriginalSettingsCommand, texts::kOriginalMenuItem}};
    onSystemCommand = [this](unsigned id) {
        if (id == kDriveFactsCommand) OpenDriveFacts(*this);
        if (id == kOriginalSettingsCommand) OpenOriginalSettings(*this);
    };
}

bool MainWindow::PassGates() {
    // Fonts at run time; the load link follows the save link's measured width.
    for (Label* l : {&footerLine1, &footerLine2, &manualActionsHeading, &defragLink, &drivePropertiesLink, &footerLine3,
                     &saveLink, &loadLink, &specialActionsHeading, &removePageFileLink, &enableAhciLink})
        l->SetFontSize(10);
    hoverMarker.SetFontSize(9);
    loadLink.SetLeft(saveLink.left + saveLink.width + 1);
    applyButton.SetFontSize(10);
    exitButton.SetFontSize(10);
    for (Memo* m : {&trimQueryOutput, &unusedMemoA, &controllerKeyNames, &unusedMemoB}) m->SetFontSize(9);
    for (CheckBox& b : optionBoxes) b.SetFontSize(10);
    Box(Option::SystemCache).SetTop(Box(Option::SystemCache).top - 1);
    activeControl = &Box(Option::Trim);

    Tuner::Gate gate = Tuner::Gate::Passed;
    if (!Guarded([&] { gate = tuner.PassGates(); })) return false;
    if (gate == Tuner::Gate::DirectoryNotWritable) ui.MessageBoxOk(texts::kStartImpossible, L"Korvane");
    if (gate != Tuner::Gate::Passed) {
        Terminate();
        return false;
    }
    tuner.KeepOriginalValues();
    if (restoreFileNotice) restoreFileNotice->Compose();
    // An unreadable colour file ends the program too: before the query, which then never runs.
    if (!Guarded([&] { handlers::LoadColour(*this); })) return false;
    tuner.StartTrimQuery();
    return true;
}

bool MainWindow::ReadState() {
    if (!Guarded([&] { tuner.ReadState(); })) return false;
    Sync();
    return true;
}

void MainWindow::ShowStartNotice() {
    if (restoreFileNotice && restoreFileNotice->composed) ShowNotice(*restoreFileNotice);
}

}  // namespace korvane
