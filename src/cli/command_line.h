// The command line of the silent mode for deployment tools: how it is split into words,
// what it asks for, and the exit codes (those of Windows Installer, which such tools know).
#pragma once
#include <vector>

#include "engine/catalogue.h"
#include "engine/text.h"

namespace korvane {

// Every one is a Windows Installer code (its name in brackets), which deployment tools understand.
enum class ExitCode : int {
    // done, no restart needed (ERROR_SUCCESS)
    Success = 0,
    // done; Windows must be restarted, which the program never does itself (ERROR_SUCCESS_REBOOT_REQUIRED)
    RestartRequired = 3010,
    // a bad command line, or /?: the usage was shown or logged (ERROR_INVALID_COMMAND_LINE)
    Usage = 1639,
    // another copy of the program is running (ERROR_INSTALL_ALREADY_RUNNING)
    AnotherInstance = 1618,
    // Windows older than 7, or the 32-bit build on 64-bit Windows (ERROR_INSTALL_PLATFORM_UNSUPPORTED)
    UnsupportedPlatform = 1633,
    // the start-up gate found the working folder unwritable (ERROR_INSTALL_TEMP_UNWRITABLE)
    DirectoryNotWritable = 1632,
    // FILE is missing, a folder, or cannot be read (or, for /save, written) (ERROR_INSTALL_PACKAGE_OPEN_FAILED)
    FileUnreadable = 1619,
    // FILE was read but holds no valid state: empty, damaged, too long (ERROR_INSTALL_PACKAGE_INVALID)
    FileDamaged = 1620,
    // /verify: the system differs from FILE (not an error: the answer "no")
    Differs = 1,
    // anything else: a registry error, an unwritable log (ERROR_INSTALL_FAILURE)
    Failed = 1603,
};

// The exit code of a run whose log lost a line: an outcome that says "done" (or, for /verify, "differs")
// cannot be believed without its log, so it becomes Failed; a failure keeps its own code.
ExitCode WithLogLost(ExitCode code);

struct CommandLine {
    enum class Mode {
        Window,   // no word that starts with "/": the program as it always was
        Usage,    // "/?" alone
        Save,     // "/save FILE"
        Apply,    // "/apply FILE"
        Verify,   // "/verify FILE": compares, changes nothing
        Restore,  // "/restore [NAMES]": the kept original values put back (only the options named)
        Report,   // "/report FILE": the inventory document written, nothing changed
        Dsc,      // "/dsc get|test|set|export": the configuration engine's operation, JSON in and out
        Invalid,  // anything else; problem says why
    };
    Mode mode = Mode::Window;
    Str file;               // FILE of /save, /apply, /verify or /report
    Str log;                // FILE of /log; kept for Invalid too when it was parsed, so the failure can be logged there
    Str problem;            // Invalid only: one Russian sentence
    bool anyDrive = false;  // /anydrive: /apply also on a rotating system drive
    enum class DscOperation { Get, Test, Set, Export } operation = DscOperation::Get;  // of /dsc
    bool whatIf = false;  // /whatif: /dsc set says what it would do and does nothing
    bool dsc = false;     // /dsc was given, also on an Invalid line: the answer goes to standard error, never a box
    // /restore with names: only these options go back (named: the word after /restore was given)
    bool restoreNamed = false;
    OptionSet restoreOptions;
};

// The words of a command line as the Microsoft C runtime splits it: the program name runs to the
// first blank outside quotes (quotes are dropped, backslashes are plain); in the other words
// 2N backslashes + quote give N backslashes and open or close a quoted part, 2N+1 backslashes +
// quote give N backslashes and a quote, "" inside a quoted part gives a quote, other
// backslashes are plain. The first word is always the program name, possibly empty.
// programPath, when given: a command line that starts with it unquoted (a start through
// CreateProcess without an application name, whose path holds blanks) has it as its first word.
std::vector<Str> SplitArguments(const Str& commandLine, const Str& programPath = Str());

// args as SplitArguments gives them: args[0] is the program name and is skipped.
// Without a word that starts with "/" it is the window (a file dropped on the program, a link
// with arguments). Otherwise it is strict: switches start with "/" only ("-save" is an extra
// word) and are case-insensitive; the word after /save, /apply, /verify, /report or /log is its FILE unless
// it is empty or starts with "/"; /log FILE may stand anywhere and needs one of /save, /apply,
// /verify, /restore, /report, of which only one; /anydrive only with /apply; "/?" must be the only
// argument. The word after /restore, unless it starts with "/", names the options to give back:
// their property names (as /report writes them, in any case) separated by commas, each once. "/dsc" takes the operation
// (get, test, set or export, in any case) as its word, and
// "/whatif" goes only with "/dsc set".
CommandLine ParseCommandLine(const std::vector<Str>& args);

// The usage in Russian, for the message box of /? and of a bad command line.
Str UsageText();
// The same as the console program prints it: on standard output for /? (exit 0) and for a start
// without a switch (1639), never a window.
Str ConsoleUsageText();

}  // namespace korvane
