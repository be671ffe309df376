#include "win/silent_entry.h"

#include <memory>
#include <set>

#include "cli/event_source.h"
#include "cli/log_texts.h"
#include "cli/silent_run.h"
#include "dsc/dsc_document.h"
#include "dsc/dsc_run.h"
#include "dsc/dsc_streams.h"
#include "engine/tuner.h"
#include "win/silent_log.h"
#include "win/stop_request.h"
#include "win/win_platform.h"

namespace korvane::win {

namespace {

// A failing drive or a crash must not show a box that nobody will answer.
void NoErrorBoxes() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX); }

Str ProgramLine() {
    return BuildInfo::ThisBuild().Name() + L" " + kVersion + L", командная строка: " + GetCommandLineW();
}

std::optional<Str> EnvironmentValue(const wchar_t* name) {
    wchar_t buffer[32];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 32);
    if (n == 0 || n >= 32) return std::nullopt;
    return Str(buffer, n);
}

struct InputRead {
    enum class Outcome { Ended, NoEnd, Stopped } outcome = Outcome::Ended;
    std::string data;
};

// The reader of standard input, on a thread of its own so that a writer that never closes its
// end cannot hold the run. Left to the process's end when the deadline passes.
struct InputReader {
    HANDLE in;
    std::string data;
};

DWORD WINAPI ReadToEnd(void* parameter) {
    auto* reader = static_cast<InputReader*>(parameter);
    char buffer[4096];
    const std::size_t most = InputMaxBytes();
    while (reader->data.size() <= most) {
        DWORD got = 0;
        const BOOL ok = ReadFile(reader->in, buffer, sizeof buffer, &got, nullptr);
        // A message of a message-mode pipe longer than the buffer comes in parts, each but the
        // last with ERROR_MORE_DATA and its bytes read.
        if (!ok && GetLastError() != ERROR_MORE_DATA) break;
        if (ok && got == 0) break;
        reader->data.append(buffer, got);
    }
    return 0;
}

// Standard input as the configuration engine passes it: a pipe or a file, read to its end within
// the deadline, at most one byte more than the largest input accepted. A console or no handle at
// all is no input.
InputRead ReadStandardInput(unsigned deadlineMs) {
    InputRead result;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (!in || in == INVALID_HANDLE_VALUE || GetFileType(in) == FILE_TYPE_CHAR) return result;
    auto* reader = new InputReader{in, {}};
    HANDLE thread = CreateThread(nullptr, 0, ReadToEnd, reader, 0, nullptr);
    if (!thread) {
        ReadToEnd(reader);
    } else {
        HANDLE handles[2] = {thread, StopEvent()};
        const DWORD r = WaitForMultipleObjects(handles[1] ? 2 : 1, handles, FALSE, deadlineMs);
        CloseHandle(thread);
        if (r != WAIT_OBJECT_0) {
            // The thread may still read into it: it is left to the process's end.
            result.outcome = r == WAIT_OBJECT_0 + 1 ? InputRead::Outcome::Stopped : InputRead::Outcome::NoEnd;
            return result;
        }
    }
    result.data = std::move(reader->data);
    delete reader;
    return result;
}

// Its lines that were not written already.
std::string WithoutLines(const std::string& text, const std::set<std::string>& written) {
    std::string kept;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        if (!written.count(line)) kept += line;
        at = end;
    }
    return kept;
}

}  // namespace

void WriteStandard(DWORD which, const std::string& text) {
    HANDLE h = GetStdHandle(which);
    if (!h || h == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        const Str wide = Utf8ToStr(text);
        for (size_t done = 0; done < wide.size();) {
            DWORD wrote = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
            if (!WriteConsoleW(h, wide.data() + done, chunk, &wrote, nullptr) || !wrote) return;
            done += wrote;
        }
        return;
    }
    for (size_t done = 0; done < text.size();) {
        DWORD wrote = 0;
        if (!WriteFile(h, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote, nullptr) || !wrote)
            return;
        done += wrote;
    }
}

int RunWithoutWindow(const CommandLine& command, Echo echo) {
    NoErrorBoxes();
    // Before anything can fail: the Application log then shows a failure's text. A check writes
    // nothing at all.
    bool registered = false;
    if (command.mode != CommandLine::Mode::Verify && command.mode != CommandLine::Mode::Report) {
        WinRegistry registry;
        registered = RegisterEventLogSource(registry);
    }
    SilentLog log(command.log);
    if (echo == Echo::StandardError)
        log.EchoTo([](bool, const Str&, const Str& line) { WriteStandard(STD_ERROR_HANDLE, StrToUtf8(line)); });
    Str reason;
    if (!log.Open(&reason)) {
        log.Failure(reason);
        return static_cast<int>(ExitCode::Failed);
    }
    log.Step(ProgramLine());
    if (registered) log.Step(L"Источник событий Korvane зарегистрирован в журнале Windows \"Приложение\".");
    ExitCode code = ExitCode::Failed;
    try {
        auto platform = std::make_unique<WinPlatform>();
        log.Step(L"Рабочая папка: " + platform->platform.system.CurrentDirectory());
        code = RunSilent(platform->platform, command, log);
    } catch (const Stopped&) {
        log.Failure(logtext::kStopped);
        code = ExitCode::Failed;
    } catch (const std::exception&) {
        log.Failure(L"Внутренняя ошибка программы.");
        code = ExitCode::Failed;
    }
    log.Step(L"Код завершения " + std::to_wstring(static_cast<int>(code)));
    // A line lost on the way (a full disk, a file made read-only meanwhile): the event log has it.
    if (log.WriteFailed()) code = WithLogLost(code);
    return static_cast<int>(code);
}

int RunDscOperation(const CommandLine& command, Echo echo) {
    NoErrorBoxes();
    if (command.operation == CommandLine::DscOperation::Set && !command.whatIf) {
        WinRegistry registry;
        RegisterEventLogSource(registry);
    }
    // Before any line goes to standard error: the engine writes all of the input before it reads
    // what the program writes.
    const unsigned deadline = InputDeadlineMs(EnvironmentValue(L"KORVANE_INPUT_WAIT_MS"));
    const InputRead input = ReadStandardInput(deadline);
    SilentLog log(command.log);
    std::set<std::string> traced;  // the trace lines written, not written again with the outcome
    if (echo == Echo::StandardError)
        log.EchoTo([&traced](bool failure, const Str& text, const Str&) {
            const std::string line = TraceLine(failure ? TraceLevel::Error : TraceLevel::Info, text);
            traced.insert(line);
            WriteStandard(STD_ERROR_HANDLE, line);
        });
    Str reason;
    if (!log.Open(&reason)) {
        log.Failure(reason);
        WriteStandard(STD_ERROR_HANDLE, ErrorLine("the log file cannot be opened: " + StrToUtf8(command.log)));
        return static_cast<int>(ExitCode::Failed);
    }
    log.Step(ProgramLine());
    std::string out, err;
    ExitCode code = ExitCode::Failed;
    // A refusal of the entry's own: its line in the log and on standard error.
    auto refuse = [&](ExitCode c, const std::string& message) {
        log.Failure(Utf8ToStr(message));
        err = ErrorLine(message);
        code = c;
    };
    if (input.outcome == InputRead::Outcome::NoEnd) {
        refuse(ExitCode::FileDamaged, InputDidNotEnd(deadline));
    } else if (input.outcome == InputRead::Outcome::Stopped) {
        refuse(ExitCode::Failed, StrToUtf8(logtext::kDscStopped));
    } else {
        try {
            auto platform = std::make_unique<WinPlatform>();
            code = RunDsc(platform->platform, command, input.data, &out, &err, log);
        } catch (const Stopped&) {
            out.clear();
            refuse(ExitCode::Failed, StrToUtf8(logtext::kDscStopped));
        } catch (const std::exception&) {
            out.clear();
            err = ErrorLine("internal error");
            code = ExitCode::Failed;
        }
    }
    WriteStandard(STD_OUTPUT_HANDLE, out);
    WriteStandard(STD_ERROR_HANDLE, WithoutLines(err, traced));
    log.Step(L"Код завершения " + std::to_wstring(static_cast<int>(code)));
    return static_cast<int>(code);
}

int RefuseDscCommandLine(const CommandLine& command) {
    WriteStandard(STD_ERROR_HANDLE, ErrorLine("invalid command line (expected /dsc get|test|set|export [/whatif]): " +
                                              StrToUtf8(command.problem)));
    return static_cast<int>(ExitCode::Usage);
}

}  // namespace korvane::win
