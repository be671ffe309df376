// Failures are exceptions carrying the message the user sees.
#pragma once
#include <exception>
#include "engine/text.h"

namespace korvane {

class Exception : public std::exception {
public:
    explicit Exception(Str message) : message_(std::move(message)) {}
    const Str& Message() const { return message_; }
    const char* what() const noexcept override { return "korvane::Exception"; }

private:
    Str message_;
};

// Named by what failed; each carries the message as the user sees it.
class RegistryError : public Exception {
    using Exception::Exception;
};
class FileError : public Exception {
    using Exception::Exception;
};  // reading or writing a file
class FileCreateError : public Exception {
    using Exception::Exception;
};  // creating a file
class FileOpenError : public Exception {
    using Exception::Exception;
};  // opening a file

// Not a failure: the run was asked from outside to stop (the console program's Ctrl+C, Ctrl+Break
// or its console closed) and stopped between two changes, the one begun finished. Thrown past every
// handler of failures; only the program's entry catches it.
class Stopped : public std::exception {
public:
    const char* what() const noexcept override { return "korvane::Stopped"; }
};

// "%s" replaced by the argument, as the messages are quoted.
Str Format1(const Str& pattern, const Str& arg);

// The engine's texts for the user, each once ("%s": the value's name).
namespace messages {
extern const wchar_t* const kGetDataFailed;
extern const wchar_t* const kInvalidDataType;
extern const wchar_t* const kSetDataFailed;
extern const wchar_t* const kDeleteFailed;
// Why the restore script could not be made: no record, or a damaged one.
extern const wchar_t* const kNoRecordForScript;
extern const wchar_t* const kListGetDataFailed;  // a multi-string value; the name follows
extern const wchar_t* const kListInvalidType;
// Where help and the author's page are when neither could be opened; the place follows.
extern const wchar_t* const kNoHelpFile;
extern const wchar_t* const kHelpIsAt;
extern const wchar_t* const kAuthorPageIsAt;
}  // namespace messages

}  // namespace korvane
