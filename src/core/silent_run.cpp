#include "core/silent_run.h"

#include <map>

#include "core/program.h"
#include "core/snapshot_file.h"

namespace korvane {

namespace {

Str RootName(RootKey root) { return root == RootKey::LocalMachine ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER"; }

// Every write to the registry becomes a step of the log.
class LoggingRegistry : public RegistryApi {
public:
    LoggingRegistry(RegistryApi& inner, StepLog& log) : inner_(inner), log_(log) {}
    long OpenKey(RootKey root, const Str& path, std::uint32_t access, bool create, Key* out) override {
        long r = inner_.OpenKey(root, path, access, create, out);
        if (r == kErrSuccess) paths_[*out] = RootName(root) + L"\\" + path;
        return r;
    }
    void CloseKey(Key key) override {
        paths_.erase(key);
        inner_.CloseKey(key);
    }
    long QueryValue(Key key, const Str& name, std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) override {
        return inner_.QueryValue(key, name, type, data, size);
    }
    long SetValue(Key key, const Str& name, std::uint32_t type, const std::uint8_t* data, std::uint32_t size) override {
        long r = inner_.SetValue(key, name, type, data, size);
        log_.Step(L"Реестр: " + paths_[key] + L"\\" + name + (r == kErrSuccess ? L" записан" : L" не записан"));
        return r;
    }
    long DeleteValue(Key key, const Str& name) override {
        long r = inner_.DeleteValue(key, name);
        if (r == kErrSuccess) log_.Step(L"Реестр: " + paths_[key] + L"\\" + name + L" удалён");
        return r;
    }
    long EnumSubKeys(Key key, std::vector<Str>* names) override { return inner_.EnumSubKeys(key, names); }

private:
    RegistryApi& inner_;
    StepLog& log_;
    std::map<Key, Str> paths_;
};

// Every program started becomes a step of the log.
class LoggingProcesses : public ProcessApi {
public:
    LoggingProcesses(ProcessApi& inner, StepLog& log) : inner_(inner), log_(log) {}
    std::optional<Bytes> RunCaptured(const Str& application, const Str& commandLine, const Str& directory,
                                     unsigned timeoutMs, size_t maxBytes) override {
        log_.Step(L"Запрос: " + commandLine);
        return inner_.RunCaptured(application, commandLine, directory, timeoutMs, maxBytes);
    }
    std::unique_ptr<Capture> StartCaptured(const Str& application, const Str& commandLine, const Str& directory,
                                           unsigned timeoutMs, size_t maxBytes) override {
        log_.Step(L"Запрос: " + commandLine);
        return inner_.StartCaptured(application, commandLine, directory, timeoutMs, maxBytes);
    }
    Started StartHidden(const Str& application, const Str& commandLine, const Str& directory) override {
        Started s = inner_.StartHidden(application, commandLine, directory);
        log_.Step(Str(s ? L"Команда: " : L"Команда не запущена: ") + commandLine);
        return s;
    }
    bool WaitFor(Started program, unsigned timeoutMs) override { return inner_.WaitFor(program, timeoutMs); }
    bool WaitForStarted(unsigned timeoutMs) override { return inner_.WaitForStarted(timeoutMs); }
    void StartShown(const Str& application, const Str& commandLine) override {
        inner_.StartShown(application, commandLine);
    }
    std::vector<ProcessEntry> Snapshot() override { return inner_.Snapshot(); }
    void Terminate(std::uint32_t pid) override { inner_.Terminate(pid); }

private:
    ProcessApi& inner_;
    StepLog& log_;
};

// Whatever would be a message box is a failure of the run.
class SilentUi : public UiApi {
public:
    explicit SilentUi(StepLog& log) : log_(log) {}
    bool failed = false;
    void MessageBoxOk(const Str& text, const Str&) override { Fail(text); }
    void DefaultErrorBox(const Str& text, const Str&) override { Fail(text); }
    std::optional<std::uint32_t> ChooseColour(std::uint32_t) override { return std::nullopt; }
    int MeasureText(const Str& text, const FontSpec&) override { return static_cast<int>(text.size()) * 7; }
    void Quit() override {}

private:
    void Fail(const Str& text) {
        failed = true;
        log_.Failure(text);
    }
    StepLog& log_;
};

ExitCode RefusedStart(MainWindow& w, StepLog& log) {
    switch (w.refusal) {
        case MainWindow::Refusal::Wow64:
            log.Failure(L"32-разрядная программа не работает в 64-разрядной Windows: запустите Korvane x64.exe.");
            return ExitCode::UnsupportedPlatform;
        case MainWindow::Refusal::OldWindows:
            log.Failure(L"Версия Windows " + w.windowsVersion + L" не поддерживается: нужна Windows 7 или новее.");
            return ExitCode::UnsupportedPlatform;
        case MainWindow::Refusal::AnotherInstance:
            log.Failure(L"Уже работает другая копия Korvane.");
            return ExitCode::AnotherInstance;
        case MainWindow::Refusal::DirectoryNotWritable: return ExitCode::DirectoryNotWritable;  // its box was logged
        default: return ExitCode::Failed;
    }
}

Str RestoreFileLine(const MainWindow& w) {
    switch (w.keptValues.outcome) {
        case RecordOutcome::Damaged: return L"Запись исходных значений повреждена: она не заменяется.";
        case RecordOutcome::NotStored: return L"Исходные значения прочитаны, но не сохранены в реестре.";
        default: break;
    }
    const Str record = w.keptValues.outcome == RecordOutcome::Stored ? L"Исходные значения сохранены"
                                                                     : L"Исходные значения были сохранены ранее";
    switch (w.restoreFile) {
        case RestoreFileOutcome::Written: return record + L"; записан файл \"" + Str(kRestoreFileName) + L"\".";
        case RestoreFileOutcome::AlreadyThere: return record + L"; файл \"" + Str(kRestoreFileName) + L"\" уже есть.";
        default: return record + L"; файл \"" + Str(kRestoreFileName) + L"\" записать не удалось.";
    }
}

}  // namespace

ExitCode RunSilent(Platform& platform, const CommandLine& command, StepLog& log, BuildInfo build) {
    LoggingRegistry registry(platform.registry, log);
    LoggingProcesses processes(platform.processes, log);
    Platform logged{registry, platform.system, platform.files, processes, platform.shell};
    SilentUi ui(log);
    Program program(logged, ui, build);
    MainWindow& w = program.mainWindow;

    if (!program.Create() || w.Terminated()) return RefusedStart(w, log);
    log.Step(RestoreFileLine(w));
    log.Step(L"Состояние опций в системе: " + w.SavedSnapshot());

    FileApi& files = platform.files;
    if (command.mode == CommandLine::Mode::Save) {
        Str reason;
        if (!files.WriteAll(command.file, w.SaveFileContent(w.SavedSnapshot()), &reason)) {
            log.Failure(L"Не удалось записать файл \"" + command.file + L"\": " + reason);
            return ExitCode::FileUnreadable;
        }
        log.Step(L"Состояние опций записано в файл \"" + command.file + L"\".");
        return ExitCode::Success;
    }

    Bytes bytes;
    Str reason;
    if (!files.FileExists(command.file)) {
        log.Failure(L"Файл \"" + command.file + L"\" не найден.");
        return ExitCode::FileUnreadable;
    }
    if (!files.ReadAll(command.file, kSnapshotFileMaxBytes + 1, &bytes, &reason)) {
        log.Failure(L"Не удалось прочитать файл \"" + command.file + L"\": " + reason);
        return ExitCode::FileUnreadable;
    }
    if (!w.LoadSnapshotFile(bytes)) {
        log.Failure(L"Файл \"" + command.file + L"\" повреждён: ничего не применено.");
        return ExitCode::FileDamaged;
    }
    log.Step(L"Загружено из файла \"" + command.file + L"\"; опции теперь: " + w.BoxStates());
    w.Apply();
    if (ui.failed || w.Terminated()) return ExitCode::Failed;
    log.Step(L"Изменения применены.");
    w.RunExitSteps();
    const bool restart = w.RestartWanted();
    if (!platform.processes.WaitForStarted(kSilentCommandsWaitMs)) {
        log.Failure(L"Запущенные команды не завершились за 2 минуты.");
        return ExitCode::Failed;
    }
    log.Step(restart ? L"Нужна перезагрузка Windows." : L"Перезагрузка не нужна.");
    return restart ? ExitCode::RestartRequired : ExitCode::Success;
}

}  // namespace korvane
