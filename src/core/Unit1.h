// The main window: start-up, state reading, apply, exit, and every handler of its controls.
#pragma once
#include <array>
#include <cstdint>
#include "core/Unit7.h"
#include "core/catalogue.h"
#include "core/controls.h"
#include "core/platform.h"

namespace korvane {

class TForm3;
class TForm4;
class TForm5;
class TForm6;

struct BuildInfo {
    bool is32 = false;  // the 32-bit build: WOW64 gate and "x32" in the about caption
    Str AboutCaption() const;
    static BuildInfo ThisBuild();
};

// The author's web page that the about caption links to.
extern const wchar_t* const kAuthorPage;

class TForm1 : public Form {
public:
    TForm1(Platform& platform, UiApi& ui, BuildInfo build);

    Platform& platform;
    const BuildInfo build;

    // The dialogs, created by the program entry after this window.
    TForm3* Form3 = nullptr;
    TForm4* Form4 = nullptr;
    TForm5* Form5 = nullptr;
    TForm6* Form6 = nullptr;

    CheckBox CheckBox1{*this, "CheckBox1"}, CheckBox2{*this, "CheckBox2"}, CheckBox3{*this, "CheckBox3"},
        CheckBox4{*this, "CheckBox4"}, CheckBox5{*this, "CheckBox5"}, CheckBox6{*this, "CheckBox6"},
        CheckBox7{*this, "CheckBox7"}, CheckBox8{*this, "CheckBox8"}, CheckBox9{*this, "CheckBox9"},
        CheckBox10{*this, "CheckBox10"}, CheckBox11{*this, "CheckBox11"}, CheckBox12{*this, "CheckBox12"},
        CheckBox13{*this, "CheckBox13"}, CheckBox14{*this, "CheckBox14"};
    Label Label1{*this, "Label1"}, Label2{*this, "Label2"}, Label3{*this, "Label3"}, Label4{*this, "Label4"},
        Label5{*this, "Label5"}, Label6{*this, "Label6"}, Label7{*this, "Label7"}, Label8{*this, "Label8"},
        Label9{*this, "Label9"}, Label10{*this, "Label10"}, Label11{*this, "Label11"}, Label12{*this, "Label12"};
    Button Button1{*this, "Button1"}, Button2{*this, "Button2"}, Button3{*this, "Button3"};
    Memo Memo1{*this, "Memo1"}, Memo2{*this, "Memo2"}, Memo3{*this, "Memo3"}, Memo4{*this, "Memo4"};

    CheckBox& Box(int n);  // CheckBox1..CheckBox14
    CheckBox& Box(Option option);

    // Program-wide flags; all 0 when the program starts.
    std::int32_t TrimWasOn = 0;
    std::int32_t SuperfetchTouched = 0, PrefetcherTouched = 0, PagingExecutiveTouched = 0, SystemCacheTouched = 0,
                 NtfsMemoryTouched = 0, BootDefragTouched = 0, LayoutIniTouched = 0, ShortNamesTouched = 0,
                 IndexingTouched = 0, ClearPageFileTouched = 0, TrimTouched = 0;
    std::int32_t PageFileRemovalRequested = 0, AhciRequested = 0;
    std::int32_t HibernationFlag = 0, SystemRestoreFlag = 0, DefragServiceFlag = 0;
    std::int32_t ChangesApplied = 0, PendingChanges = 0;
    std::int32_t AutoLayoutValuePresent = 0, DisableSRValuePresent = 0, BootOptimizeValuePresent = 0;
    std::int32_t IsServer = 0, StartSysMainOnExit = 0;
    std::int32_t PageFileState = 0, AhciState = 0;
    Str WindowsVersion;
    bool IndexingServicePresent = true, DefragServicePresent = true;  // marks of the state reading

    // Start-up and exit.
    void FormCreate();
    void Button2Click();
    bool FormCloseQuery();  // close request: refused while the window is disabled
    void FormClose();
    bool Terminated() const { return terminated_; }
    void Terminate();  // the program ends: the message loop stops
    bool IsOnlyInstance();
    Str WindowsDirectory();
    void RunHiddenCommand(const Str& parameters);
    // Runs work under the error guard: its error is shown with ". Программа будет закрыта."
    // and the program ends. Returns false when it caught an error.
    template <class F> bool Guarded(F&& work);
    // The default error report of an unguarded handler; the program carries on.
    void ReportError(const Exception& e);
    Str ApplicationTitle();

    // State reading and apply.
    void ReadState();
    void Button1Click();
    bool RestartWanted() const;
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox4Click();
    void CheckBox5Click();
    void CheckBox6Click();
    void CheckBox7Click();
    void CheckBox8Click();
    void CheckBox9Click();
    void CheckBox10Click();
    void CheckBox11Click();
    void CheckBox12Click();
    void CheckBox13Click();
    void CheckBox14Click();
    // Shows a notice over this window, which is disabled first.
    void ShowNotice(Form& notice);

    // Special and manual actions.
    void DetectAhci();
    void DetectPageFile();        // first step, before the defaults
    void DetectPageFileFinish();  // second step, after the defaults
    void ApplyPageFileRemoval();
    void ApplyAhci();
    void PageFileExitStep();
    void Label10Click();
    void Label12Click();
    void EnableMsahciDriver();
    void EnableStorahciDriver();
    void Label4Click();
    void Label5Click();
    void ShowPropertiesDialog(const Str& path);

    // Layout, footer, colour, link.
    void LayoutAdjust();  // fonts, Label8 after Label7, CheckBox7 up, CheckBox3 active
    void LoadColour();
    void RestoreFooter();
    void FormMouseDown(MouseButton button);
    void FormMouseMove();
    void Label1Click();
    void Label1MouseMove();
    void Label1MouseLeave();
    std::uint32_t lastChosenColour = kColorBlack;

    // Hover descriptions and the registry editor jump.
    void HoverMove(Control& control);
    void HoverLeave(Control& control);
    void Label7MouseMove();
    void Label8MouseMove();
    void StateLinkLeave();
    void OptionMouseDown(CheckBox& box, MouseButton button);
    void KillProcessByName(const Str& exeName);
    void OpenRegistryEditorAt(const Str& keyPath);

    // Keyboard.
    void FormKeyDown(unsigned vk);
    void FormKeyPress(wchar_t ch);
    void CheckBox3KeyPress(wchar_t ch);

    // Snapshots.
    void Label7Click();
    void Label8Click();
    unsigned saveEncoding = 0;  // 0: the system's ANSI code page; else a remembered byte-order mark kind

    TRegistry NewRegistry(RootKey root = RootKey::LocalMachine);

private:
    void CreateLayout();
    void BindHandlers();
    bool WritableDirectoryGate();
    void ClearStartFlags();
    bool terminated_ = false;
};

template <class F> bool TForm1::Guarded(F&& work) {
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
