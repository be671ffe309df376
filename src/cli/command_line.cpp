#include "cli/command_line.h"
#include "cli/log_texts.h"

namespace korvane {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

bool IsSwitch(const Str& word) { return !word.empty() && word[0] == L'/'; }

// The switches, by their place in the parse state; all but /restore and /anydrive take a FILE,
// and /dsc takes its operation where the others take FILE.
enum Slot { kSave, kApply, kVerify, kRestore, kReport, kDsc, kLog, kAnyDrive, kSlots };
const wchar_t* const kSlotNames[kSlots] = {L"/save",   L"/apply", L"/verify", L"/restore",
                                           L"/report", L"/dsc",   L"/log",    L"/anydrive"};
const CommandLine::Mode kSlotModes[kLog] = {CommandLine::Mode::Save,   CommandLine::Mode::Apply,
                                            CommandLine::Mode::Verify, CommandLine::Mode::Restore,
                                            CommandLine::Mode::Report, CommandLine::Mode::Dsc};

using Operation = CommandLine::DscOperation;
struct OperationName {
    const wchar_t* name;
    Operation operation;
};
const OperationName kOperations[] = {
    {L"GET", Operation::Get}, {L"TEST", Operation::Test}, {L"SET", Operation::Set}, {L"EXPORT", Operation::Export}};

// The options /restore names, or the problem: an unknown or repeated name, or an empty item.
Str ParseOptionNames(const Str& names, OptionSet* options) {
    Str known;
    for (const OptionInfo& row : kCatalogue) known += (known.empty() ? L"" : L", ") + Utf8ToStr(row.property);
    size_t from = 0;
    for (;;) {
        const size_t comma = names.find(L',', from);
        const Str name = names.substr(from, comma == Str::npos ? Str::npos : comma - from);
        if (name.empty()) return logtext::kRestoreNameEmpty;
        std::optional<Option> option;
        for (const OptionInfo& row : kCatalogue)
            if (AsciiUpper(name) == AsciiUpper(Utf8ToStr(row.property))) option = row.option;
        if (!option) return Fill(logtext::kRestoreNameUnknown, {name, known});
        if (options->Has(*option)) return Fill(logtext::kRestoreNameTwice, {name});
        options->Add(*option);
        if (comma == Str::npos) return Str();
        from = comma + 1;
    }
}

}  // namespace

ExitCode WithLogLost(ExitCode code) {
    switch (code) {
        case ExitCode::Success:
        case ExitCode::RestartRequired:
        case ExitCode::Differs: return ExitCode::Failed;
        default: return code;
    }
}

std::vector<Str> SplitArguments(const Str& commandLine, const Str& programPath) {
    std::vector<Str> words;
    const size_t n = commandLine.size();
    size_t i = 0;

    // The program name: quotes only group, a backslash is a path separator. An unquoted path with
    // blanks is still the program's own when it is the path of the running program.
    Str name;
    bool quoted = false;
    const size_t p = programPath.size();
    if (p && n >= p && AsciiUpper(commandLine.substr(0, p)) == AsciiUpper(programPath) &&
        (n == p || IsBlank(commandLine[p]))) {
        name = programPath;
        i = p;
    }
    for (; i < n && (quoted || !IsBlank(commandLine[i])); ++i) {
        if (commandLine[i] == L'"')
            quoted = !quoted;
        else
            name += commandLine[i];
    }
    words.push_back(name);

    for (;;) {
        while (i < n && IsBlank(commandLine[i])) ++i;
        if (i >= n) break;
        Str word;
        quoted = false;
        while (i < n && (quoted || !IsBlank(commandLine[i]))) {
            size_t backslashes = 0;
            while (i < n && commandLine[i] == L'\\') ++backslashes, ++i;
            if (i < n && commandLine[i] == L'"') {
                word.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    word += L'"';
                } else if (quoted && i + 1 < n && commandLine[i + 1] == L'"') {
                    word += L'"';  // "" inside quotes: a quote, and the quoted part goes on
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                word.append(backslashes, L'\\');
                if (i < n && (quoted || !IsBlank(commandLine[i]))) word += commandLine[i++];
            }
        }
        words.push_back(word);
    }
    return words;
}

CommandLine ParseCommandLine(const std::vector<Str>& args) {
    CommandLine result;
    bool anySwitch = false;
    for (size_t i = 1; i < args.size(); ++i) anySwitch = anySwitch || IsSwitch(args[i]);
    if (!anySwitch) return result;

    bool seen[kSlots] = {};
    Str files[kSlots];
    bool usage = false, whatIf = false;
    Str problem;
    Str restoreNames;  // the word after /restore
    auto fail = [&problem](const Str& text) {
        if (problem.empty()) problem = text;  // the first problem is the one reported
    };

    for (size_t i = 1; i < args.size(); ++i) {
        const Str& word = args[i];
        if (!IsSwitch(word)) {
            fail(Fill(logtext::kExtraWord, {word}));
            continue;
        }
        const Str name = AsciiUpper(word);
        if (name == L"/?") {
            if (usage) fail(Fill(logtext::kSwitchTwice, {L"/?"}));
            usage = true;
            continue;
        }
        if (name == L"/WHATIF") {
            if (whatIf) fail(logtext::kWhatIfTwice);
            whatIf = true;
            continue;
        }
        int slot = -1;
        for (int s = 0; s < kSlots; ++s)
            if (name == AsciiUpper(kSlotNames[s])) slot = s;
        if (slot < 0) {
            fail(Fill(logtext::kUnknownSwitch, {word}));
            continue;
        }
        const bool repeated = seen[slot];
        seen[slot] = true;
        if (repeated) fail(Fill(logtext::kSwitchTwice, {kSlotNames[slot]}));
        if (slot == kAnyDrive) continue;  // no FILE
        if (slot == kRestore) {
            // Names, not a FILE: none at all is the whole way back.
            if (i + 1 < args.size() && !IsSwitch(args[i + 1])) {
                if (!repeated) result.restoreNamed = true, restoreNames = args[i + 1];
                ++i;
            }
            continue;
        }
        if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != L'/') {
            if (!repeated) files[slot] = args[i + 1];
            ++i;
        } else if (slot == kDsc) {
            fail(logtext::kNoOperation);
        } else {
            fail(Fill(logtext::kNoFileAfter, {kSlotNames[slot]}));
            if (i + 1 < args.size() && args[i + 1].empty()) ++i;  // the empty word was meant as the file
        }
    }

    result.log = files[kLog];
    result.dsc = seen[kDsc];
    result.anyDrive = seen[kAnyDrive];
    std::vector<int> actions;
    for (int s = 0; s < kLog; ++s)
        if (seen[s]) actions.push_back(s);
    if (problem.empty()) {
        if (usage && (!actions.empty() || seen[kLog]))
            problem = logtext::kUsageAlone;
        else if (actions.size() > 1)
            problem = Fill(logtext::kSwitchesTogether, {kSlotNames[actions[0]], kSlotNames[actions[1]]});
        else if (usage && whatIf)
            problem = logtext::kUsageAlone;
        else if (usage)
            result.mode = CommandLine::Mode::Usage;
        else if (seen[kAnyDrive] && !seen[kApply])
            problem = logtext::kAnyDriveAlone;
        else if (actions.size() == 1 && actions[0] == kDsc) {
            result.mode = CommandLine::Mode::Dsc;
            bool known = false;
            for (const OperationName& o : kOperations)
                if (AsciiUpper(files[kDsc]) == o.name) result.operation = o.operation, known = true;
            if (!known)
                problem = Fill(logtext::kUnknownOperation, {files[kDsc]});
            else if (whatIf && result.operation != Operation::Set)
                problem = logtext::kWhatIfOnlyWithSet;
            result.whatIf = whatIf;
        } else if (whatIf)
            problem = logtext::kWhatIfOnlyWithSet;
        else if (actions.size() == 1) {
            result.mode = kSlotModes[actions[0]];
            result.file = files[actions[0]];
            if (result.restoreNamed) problem = ParseOptionNames(restoreNames, &result.restoreOptions);
        } else
            problem = logtext::kLogAlone;
    }
    if (!problem.empty()) {
        result.mode = CommandLine::Mode::Invalid;
        result.problem = problem;
    }
    return result;
}

Str UsageText() { return Str(logtext::kUsageWindowStart) + logtext::kUsage + Fill(logtext::kUsageCodes, {L"", L"/?"}); }

Str ConsoleUsageText() {
    return Str(logtext::kUsageConsoleStart) + logtext::kUsage +
           Fill(logtext::kUsageCodes, {L"; /? консольной программы", L"её запуск без ключей"});
}

}  // namespace korvane
