#include "win/silent_log.h"

#include <utility>

#include "cli/event_source.h"
#include "win/error_text.h"
#include "win/file_walk.h"

namespace korvane::win {

SilentLog::SilentLog(Str path) : path_(std::move(path)) {}

SilentLog::~SilentLog() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    for (HANDLE h : folders_) CloseHandle(h);
    if (eventSource_) DeregisterEventSource(eventSource_);
}

bool SilentLog::Refuse(Str* reason, const Str& why) {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    for (HANDLE h : folders_) CloseHandle(h);
    folders_.clear();
    *reason = L"Журнал \"" + path_ + L"\": " + why + L".";
    return false;
}

bool SilentLog::Open(Str* reason) {
    if (path_.empty() || file_ != INVALID_HANDLE_VALUE) return true;
    // Each folder opened in the one before, never through a link, and held while the log is open;
    // missing folders and the file are created.
    WinPathWalk steps;
    Walked walked;
    Str why;
    if (!OpenFileByWalk(steps, path_, PathWalkSteps::Access::Append, &walked, &why)) return Refuse(reason, why);
    file_ = reinterpret_cast<HANDLE>(walked.file);
    for (PathWalkSteps::Handle folder : walked.folders) folders_.push_back(reinterpret_cast<HANDLE>(folder));
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file_, &info))
        return Refuse(reason, L"не удалось проверить файл: " + SystemErrorText(GetLastError()));
    if (info.nNumberOfLinks > 1) return Refuse(reason, L"у файла несколько жёстких ссылок, запись в него запрещена");
    return true;
}

void SilentLog::Step(const Str& text) { Append(false, text); }

void SilentLog::Failure(const Str& text) {
    Append(true, text);
    ReportToEventLog(text);
}

void SilentLog::Append(bool failure, const Str& text) {
    if (!echo_ && (file_ == INVALID_HANDLE_VALUE || writeFailed_)) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    const LogTime time{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    const Str line = StepLogLine(time, failure, text);
    if (echo_) echo_(failure, text, line);
    if (file_ == INVALID_HANDLE_VALUE || writeFailed_) return;
    const std::string bytes = StrToUtf8(line);
    OVERLAPPED atEnd{};
    atEnd.Offset = atEnd.OffsetHigh = 0xFFFFFFFF;  // at the end of the file, even if another writer moved it
    DWORD written = 0;
    if (WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &atEnd) && written == bytes.size())
        return;
    const DWORD error = GetLastError();
    writeFailed_ = true;
    ReportToEventLog(L"Журнал \"" + path_ + L"\": не удалось дописать строку: " + SystemErrorText(error) + L".");
}

void SilentLog::ReportToEventLog(const Str& text) {
    // The source's message file gives event 1 the text alone (cli/event_source.h).
    if (!eventSource_) eventSource_ = RegisterEventSourceW(nullptr, L"Korvane");
    if (!eventSource_) return;
    const wchar_t* strings[] = {text.c_str()};
    ReportEventW(eventSource_, EVENTLOG_ERROR_TYPE, 0, kEventId, nullptr, 1, 0, strings, nullptr);
}

}  // namespace korvane::win
