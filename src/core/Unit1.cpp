// The main window's design, the start-up sequence with its gates, and the two exits.
#include "core/Unit1.h"

#include "core/dialogs.h"
#include "core/shell_open.h"

namespace korvane {

Str BuildInfo::AboutCaption() const {
    return Str(L"Korvane ") + (is32 ? L"x32" : L"x64") + L".Версия 2.10.Автор:Orlek";
}

BuildInfo BuildInfo::ThisBuild() {
    BuildInfo b;
    b.is32 = sizeof(void*) == 4;
    return b;
}

#ifndef KORVANE_AUTHOR_PAGE
#define KORVANE_AUTHOR_PAGE L"https://korvane.example.org/"
#endif
const wchar_t* const kAuthorPage = KORVANE_AUTHOR_PAGE;

Str DefaultErrorText(const Str& message) {
    if (!message.empty() && message.back() > L'.') return message + L".";
    return message;
}

namespace {
const FontSpec kArial10{L"Arial", 10, kColorBlack, true};
const FontSpec kArial10Navy{L"Arial", 10, kColorNavy, true};
const FontSpec kArial9Western{L"Arial", 9, kColorBlack, false};
}  // namespace

TForm1::TForm1(Platform& platform, UiApi& ui, BuildInfo build) : Form(ui, "Form1"), platform(platform), build(build) {
    CreateLayout();
    BindHandlers();
}

CheckBox& TForm1::Box(int n) {
    CheckBox* boxes[] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5, &CheckBox6, &CheckBox7,
                         &CheckBox8, &CheckBox9, &CheckBox10, &CheckBox11, &CheckBox12, &CheckBox13, &CheckBox14};
    return *boxes[n - 1];
}

CheckBox& TForm1::Box(Option option) { return Box(Info(option).box); }

void TForm1::CreateLayout() {
    clientWidth = 447;
    clientHeight = 552;
    caption = L"Korvane";
    color = kColorWhite;

    auto box = [this](CheckBox& b, int top, int w, int h) {
        b.caption = InfoForBox(std::stoi(b.name + 8))->caption;
        b.font = kArial10;
        b.SetBounds(21, top, w, h);
    };
    box(CheckBox3, 9, 123, 16);
    box(CheckBox1, 27, 166, 21);
    box(CheckBox2, 50, 165, 16);
    box(CheckBox4, 70, 243, 16);
    box(CheckBox7, 92, 295, 16);
    box(CheckBox13, 112, 348, 16);
    box(CheckBox9, 133, 409, 16);
    box(CheckBox8, 154, 260, 16);
    box(CheckBox11, 175, 314, 16);
    box(CheckBox6, 195, 312, 19);
    box(CheckBox10, 217, 220, 16);
    box(CheckBox5, 238, 263, 16);
    box(CheckBox12, 259, 254, 16);
    box(CheckBox14, 279, 278, 19);

    auto label = [](Label& l, int left, int top, int w, int h, const Str& text, const FontSpec& f, bool link) {
        l.caption = text;
        l.font = f;
        l.link = link;
        l.SetBounds(left, top, w, h);
    };
    label(Label3, 21, 303, 104, 15, L"Действия вручную:", kArial10Navy, false);
    label(Label4, 21, 323, 289, 15, L"Отключите дефрагментацию диска по расписанию", kArial10, true);
    label(Label5, 21, 344, 338, 15, L"Отключите индексирование содержимого файлов на диске", kArial10, true);
    label(Label9, 21, 366, 103, 15, L"Особые действия:", kArial10Navy, false);
    label(Label10, 21, 387, 273, 15, L"Полностью отключить и удалить файл подкачки", kArial10, true);
    label(Label12, 21, 408, 274, 15, L"Включить режим AHCI в операционной системе", kArial10, true);
    label(Label1, 21, 432, 262, 15, build.AboutCaption(), kArial10Navy, true);
    label(Label2, 21, 453, 310, 15, L"Программа для быстрой настройки системы под SSD.", kArial10Navy, true);
    label(Label11, 376, 464, 4, 14, L"", FontSpec{L"Tahoma", 9, kColorNavy, false}, false);
    Label11.visible = false;
    label(Label6, 21, 506, 315, 15, L"Ctrl+A - выделить всё.Ctrl+Z - сбросить всё.F1 - справка.", kArial10Navy, false);
    label(Label7, 21, 527, 164, 15, L"Сохранить состояние опций.", kArial10, true);
    label(Label8, 191, 527, 161, 15, L"Загрузить состояние опций. ", kArial10, true);

    auto button = [](Button& b, int left, int top, int w, int h, const Str& text, const FontSpec& f) {
        b.caption = text;
        b.font = f;
        b.SetBounds(left, top, w, h);
    };
    button(Button1, 21, 476, 147, 25, L"Применить изменения", kArial10);
    button(Button2, 172, 476, 147, 25, L"Выход из программы", kArial10);
    button(Button3, 368, 442, 71, 16, L"Button3", kArial9Western);
    Button3.visible = false;

    auto memo = [](Memo& m, int left, int top, int w, int h) {
        m.font = kArial9Western;
        m.visible = false;
        m.SetBounds(left, top, w, h);
    };
    memo(Memo1, 85, 7, 355, 60);
    memo(Memo2, 254, 72, 185, 59);
    memo(Memo3, 254, 137, 185, 136);
    memo(Memo4, 255, 281, 185, 136);

    // Creation order is the keyboard order.
    for (Control* c : std::initializer_list<Control*>{
             &CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox9, &CheckBox10, &Button1, &Button2, &Memo1,
             &CheckBox6, &CheckBox7, &CheckBox8, &CheckBox5, &CheckBox11, &Button3, &CheckBox12, &CheckBox13,
             &CheckBox14, &Memo2, &Memo3, &Memo4, &Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7,
             &Label8, &Label9, &Label10, &Label11, &Label12})
        Add(*c);
}

void TForm1::BindHandlers() {
    CheckBox1.onClick = [this] { CheckBox1Click(); };
    CheckBox2.onClick = [this] { CheckBox2Click(); };
    CheckBox4.onClick = [this] { CheckBox4Click(); };
    CheckBox5.onClick = [this] { CheckBox5Click(); };
    CheckBox6.onClick = [this] { CheckBox6Click(); };
    CheckBox7.onClick = [this] { CheckBox7Click(); };
    CheckBox8.onClick = [this] { CheckBox8Click(); };
    CheckBox9.onClick = [this] { CheckBox9Click(); };
    CheckBox10.onClick = [this] { CheckBox10Click(); };
    CheckBox11.onClick = [this] { CheckBox11Click(); };
    CheckBox12.onClick = [this] { CheckBox12Click(); };
    CheckBox13.onClick = [this] { CheckBox13Click(); };
    CheckBox14.onClick = [this] { CheckBox14Click(); };
    for (int n = 1; n <= kOptionCount; ++n) {
        CheckBox& b = Box(n);
        b.onMouseMove = [this, &b] { HoverMove(b); };
        b.onMouseLeave = [this, &b] { HoverLeave(b); };
        if (n != 3 && n != 10) b.onMouseDown = [this, &b](MouseButton mb) { OptionMouseDown(b, mb); };
        b.onKeyDown = [this](unsigned vk) { FormKeyDown(vk); };
        b.onKeyPress = [this](wchar_t ch) { FormKeyPress(ch); };
    }
    CheckBox3.onKeyPress = [this](wchar_t ch) { CheckBox3KeyPress(ch); };

    Button1.onClick = [this] { Button1Click(); };
    Button2.onClick = [this] { Button2Click(); };
    for (Button* b : {&Button1, &Button2}) {
        b->onMouseMove = [this] { RestoreFooter(); };
        b->onKeyDown = [this](unsigned vk) { FormKeyDown(vk); };
        b->onKeyPress = [this](wchar_t ch) { FormKeyPress(ch); };
    }
    Button3.onClick = [this] { OpenAuthorPage(platform, kAuthorPage); };

    for (Label* l : {&Label1, &Label2}) {
        l->onClick = [this] { Label1Click(); };
        l->onMouseMove = [this] { Label1MouseMove(); };
        l->onMouseLeave = [this] { Label1MouseLeave(); };
    }
    for (Label* l : {&Label3, &Label6, &Label9}) l->onMouseMove = [this] { RestoreFooter(); };
    for (Label* l : {&Label4, &Label5, &Label10, &Label12}) {
        l->onMouseMove = [this, l] { HoverMove(*l); };
        l->onMouseLeave = [this, l] { HoverLeave(*l); };
    }
    Label4.onClick = [this] { Label4Click(); };
    Label5.onClick = [this] { Label5Click(); };
    Label10.onClick = [this] { Label10Click(); };
    Label12.onClick = [this] { Label12Click(); };
    Label7.onClick = [this] { Label7Click(); };
    Label8.onClick = [this] { Label8Click(); };
    Label7.onMouseMove = [this] { Label7MouseMove(); };
    Label8.onMouseMove = [this] { Label8MouseMove(); };
    Label7.onMouseLeave = [this] { StateLinkLeave(); };
    Label8.onMouseLeave = [this] { StateLinkLeave(); };

    onMouseMove = [this] { FormMouseMove(); };
    onMouseDown = [this](MouseButton mb) { FormMouseDown(mb); };
    onKeyDown = [this](unsigned vk) { FormKeyDown(vk); };
    onKeyPress = [this](wchar_t ch) { FormKeyPress(ch); };
    onCloseQuery = [this] { return FormCloseQuery(); };
    onClose = [this] { FormClose(); };
}

TRegistry TForm1::NewRegistry(RootKey root) {
    return TRegistry(platform.registry, root);  // Access starts as the access rule
}

Str TForm1::ApplicationTitle() { return korvane::ApplicationTitle(platform.system.ProgramPath()); }

Str TForm1::WindowsDirectory() {
    Str dir = platform.system.WindowsDirectory();
    if (dir.size() > 260) dir.resize(260);
    return dir;
}

void TForm1::RunHiddenCommand(const Str& parameters) {
    // By full path, in the system directory, AutoRun off: nothing beside the program is picked up.
    Str sys = platform.system.SystemDirectory();
    if (sys.empty()) return;
    Str cmd = sys + L"\\cmd.exe";
    platform.processes.StartHidden(cmd, L"\"" + cmd + L"\" /d " + parameters, sys);
}

void TForm1::Terminate() {
    if (terminated_) return;
    terminated_ = true;
    ui.Quit();
}

void TForm1::ReportError(const Exception& e) { ui.DefaultErrorBox(DefaultErrorText(e.Message()), ApplicationTitle()); }

bool TForm1::IsOnlyInstance() {
    return platform.system.CreateInstanceMutex(ApplicationTitle() + L"OneInstance32.Default") != MutexOutcome::TimedOut;
}

bool TForm1::WritableDirectoryGate() {
    Str cwd = platform.system.CurrentDirectory();
    Str probe = cwd.empty() ? Str() : cwd.substr(0, 1);
    FileApi& files = platform.files;
    if (files.CreateNewEmptyFile(probe)) return files.DeleteFile(probe), true;
    // A file of the probe's name is the user's: leave it as it is and probe under another one-letter name.
    if (!files.FileExists(probe)) return false;
    for (wchar_t c = L'A'; c <= L'Z'; ++c) {
        Str other(1, c);
        if (other == probe || files.PathExists(other)) continue;
        if (files.CreateNewEmptyFile(other)) return files.DeleteFile(other), true;
        return false;
    }
    return false;
}

void TForm1::LayoutAdjust() {
    for (Label* l : {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label10,
                     &Label12})
        l->SetFontSize(10);
    Label11.SetFontSize(9);
    Label8.SetLeft(Label7.left + Label7.width + 1);
    Button1.SetFontSize(10);
    Button2.SetFontSize(10);
    for (Memo* m : {&Memo1, &Memo2, &Memo3, &Memo4}) m->SetFontSize(9);
    for (int n = 1; n <= kOptionCount; ++n) Box(n).SetFontSize(10);
}

void TForm1::FormCreate() {
    LayoutAdjust();
    ChangesApplied = 0;
    StartSysMainOnExit = 0;
    IsServer = 0;
    PageFileState = 1;
    AhciState = 0;
    IndexingServicePresent = true;
    DefragServicePresent = true;
    CheckBox7.SetTop(CheckBox7.top - 1);
    activeControl = &CheckBox3;

    if (build.is32 && platform.system.IsWow64()) return Terminate();
    if (!IsOnlyInstance()) return Terminate();
    if (!WritableDirectoryGate()) {
        ui.MessageBoxOk(L"Запуск программы невозможен! Программа будет закрыта.", L"Korvane");
        return Terminate();
    }
    bool versionOk = true;
    bool ok = Guarded([&] {
        TRegistry reg = NewRegistry();
        reg.OpenKeyReadOnly(keys::CurrentVersion);
        WindowsVersion = reg.ReadString(L"CurrentVersion");
        reg.CloseKey();
        if (CompareOrdinal(WindowsVersion, L"6.1") < 0) {
            versionOk = false;
            return;
        }
        reg.OpenKeyReadOnly(keys::CurrentVersion);
        Str type = reg.ReadString(L"InstallationType");
        reg.CloseKey();
        if (type == L"Server" || type == L"server") IsServer = 1;
        LoadColour();
        ReadState();
    });
    if (!versionOk) return Terminate();
    if (!ok) return;
    ClearStartFlags();
}

void TForm1::ClearStartFlags() {
    SuperfetchTouched = PrefetcherTouched = PagingExecutiveTouched = SystemCacheTouched = NtfsMemoryTouched = 0;
    BootDefragTouched = LayoutIniTouched = ShortNamesTouched = IndexingTouched = ClearPageFileTouched = 0;
    TrimTouched = 0;
    PageFileRemovalRequested = AhciRequested = 0;
    HibernationFlag = SystemRestoreFlag = DefragServiceFlag = 0;
    PendingChanges = 0;
}

void TForm1::Button2Click() {
    if (StartSysMainOnExit == 1) RunHiddenCommand(commands::StartSysMain);
    PageFileExitStep();
    if (RestartWanted()) {
        SetEnabled(false);
        Form3->ShowCentredOver(*this);
        return;
    }
    Terminate();
}

// While a notice or the restart prompt is up the window is disabled and cannot be left this way
// (a close from the task bar still asks).
bool TForm1::FormCloseQuery() { return enabled; }

void TForm1::FormClose() {
    if (terminated_) return;
    if (StartSysMainOnExit == 1) RunHiddenCommand(commands::StartSysMain);
    PageFileExitStep();
    Terminate();
}

void TForm1::ShowNotice(Form& notice) {
    SetEnabled(false);
    notice.ShowCentredOver(*this);
}

}  // namespace korvane
