// The silent mode's texts, each once: the log's lines and the command line's problems ("%s": what
// the line names, filled in order).
#pragma once
#include <initializer_list>
#include "engine/text.h"

namespace korvane {

// The pattern with each "%s" replaced by the next argument.
Str Fill(const Str& pattern, std::initializer_list<Str> args);

namespace logtext {

extern const wchar_t* const kFailureMark;

// The gates.
extern const wchar_t* const kWow64;
extern const wchar_t* const kOldWindows;
extern const wchar_t* const kAnotherInstance;
extern const wchar_t* const kDirectoryNotWritable;
extern const wchar_t* const kOutOfMemory;

// The record and the restore script (the record's line, then the script's).
extern const wchar_t* const kRecordDamagedKept;
extern const wchar_t* const kRecordNotStored;
extern const wchar_t* const kRecordStored;
extern const wchar_t* const kRecordKept;
extern const wchar_t* const kScriptWritten;
extern const wchar_t* const kScriptRewritten;
extern const wchar_t* const kScriptUnchanged;
// A file under the script's name that could not be made this PC's script ("%s": its name, the reason).
extern const wchar_t* const kScriptProblem;

// FILE and the options.
extern const wchar_t* const kFileRefused;
extern const wchar_t* const kFileMissing;
extern const wchar_t* const kFileUnreadable;
extern const wchar_t* const kFileDamaged;
extern const wchar_t* const kFileNotWritten;
extern const wchar_t* const kSaved;
extern const wchar_t* const kReportWritten;
extern const wchar_t* const kLoaded;
extern const wchar_t* const kSystemState;
extern const wchar_t* const kSystemAndFile;
extern const wchar_t* const kDifference;
extern const wchar_t* const kNotInForce;
extern const wchar_t* const kDiffers;
extern const wchar_t* const kSystemMatches;
extern const wchar_t* const kSystemDiffers;

// Apply, the commands and the way back.
extern const wchar_t* const kApplied;
extern const wchar_t* const kCommandsTimedOut;
extern const wchar_t* const kCommandEnded;
extern const wchar_t* const kCommandEndedAsWanted;
extern const wchar_t* const kExitCodeUnknown;
extern const wchar_t* const kRestartNeeded;
extern const wchar_t* const kNoRestartNeeded;
extern const wchar_t* const kNoRecord;
extern const wchar_t* const kRecordDamaged;
extern const wchar_t* const kAlreadyAsRecorded;
extern const wchar_t* const kRestored;
extern const wchar_t* const kRestoredOptions;  // "%s": the options' captions
extern const wchar_t* const kOptionsAsRecorded;
extern const wchar_t* const kKeyGone;
// An apply refused without the record ("%s": where it is kept).
extern const wchar_t* const kApplyRecordDamaged;
extern const wchar_t* const kApplyRecordNotStored;

// The system drive: a fact ("%s": its verdict), and /apply on a rotating or unknown one ("%s": the
// volume's letter, then its disks).
extern const wchar_t* const kDriveFact;
extern const wchar_t* const kDriveRotating;
extern const wchar_t* const kDriveRotatingAnyway;
extern const wchar_t* const kDriveUnknown;

// Every registry write and started program, as a step.
extern const wchar_t* const kRegistry;
extern const wchar_t* const kWritten;
extern const wchar_t* const kNotWritten;
extern const wchar_t* const kDeleted;
extern const wchar_t* const kQuery;
extern const wchar_t* const kCommand;
extern const wchar_t* const kCommandNotStarted;
extern const wchar_t* const kCommandNotStartedError;

// The command line's problems, and the usage.
extern const wchar_t* const kExtraWord;
extern const wchar_t* const kSwitchTwice;
extern const wchar_t* const kUnknownSwitch;
extern const wchar_t* const kNoFileAfter;
extern const wchar_t* const kUsageAlone;
extern const wchar_t* const kSwitchesTogether;
extern const wchar_t* const kLogAlone;
extern const wchar_t* const kAnyDriveAlone;
// The option names after /restore.
extern const wchar_t* const kRestoreNameUnknown;
extern const wchar_t* const kRestoreNameTwice;
extern const wchar_t* const kRestoreNameEmpty;
// /dsc's command line.
extern const wchar_t* const kUnknownOperation;
extern const wchar_t* const kNoOperation;
extern const wchar_t* const kWhatIfOnlyWithSet;
extern const wchar_t* const kWhatIfTwice;
// The usage: its first paragraph for each program, the switches, then the exit codes ("%s": what
// the program's own /? and start without a switch end with).
extern const wchar_t* const kUsageWindowStart;
extern const wchar_t* const kUsageConsoleStart;
extern const wchar_t* const kUsage;
extern const wchar_t* const kUsageCodes;

// The console program: a stop asked for by Ctrl+C, Ctrl+Break or its console closed, in the log
// and, for the configuration engine, in English; the engine's input that never ended ("%s": the
// seconds waited).
extern const wchar_t* const kStopped;
extern const wchar_t* const kDscStopped;
extern const wchar_t* const kDscInputDidNotEnd;

// The configuration engine's refusals, in English as its own messages are ("%s": what the line
// names, filled in order). Each ends the run before anything is changed, unless it says otherwise.
extern const wchar_t* const kDscWow64;
extern const wchar_t* const kDscOldWindows;
extern const wchar_t* const kDscAnotherInstance;
extern const wchar_t* const kDscDirectoryNotWritable;
extern const wchar_t* const kDscOutOfMemory;
extern const wchar_t* const kDscRecordDamaged;
extern const wchar_t* const kDscRecordDamagedWhatIf;
extern const wchar_t* const kDscRecordNotStored;
extern const wchar_t* const kDscRotatingDrive;
extern const wchar_t* const kDscTrimStaysOn;
extern const wchar_t* const kDscCannotChange;
extern const wchar_t* const kDscNotInForce;     // after the change
extern const wchar_t* const kDscCommandFailed;  // after the change
extern const wchar_t* const kDscNothingChanged;
extern const wchar_t* const kDscKeepRecordStep;   // what-if: the record kept first
extern const wchar_t* const kDscWrittenNoteStep;  // what-if: Korvane's note of what it wrote
// The document on standard input.
extern const wchar_t* const kDscNoInput;
extern const wchar_t* const kDscInvalidJson;
extern const wchar_t* const kDscNotOneObject;
extern const wchar_t* const kDscNotBoolean;
extern const wchar_t* const kDscWrongType;
extern const wchar_t* const kDscUnknownProperty;

// Who set each option's value in force (the option's name, then when Korvane wrote it).
extern const wchar_t* const kSourceWindows;
extern const wchar_t* const kSourceKorvane;
extern const wchar_t* const kSourceChanged;
extern const wchar_t* const kSourceChangedSince;
extern const wchar_t* const kSourceKorvaneUndated;
extern const wchar_t* const kSourceUnknown;
extern const wchar_t* const kWrittenAtNotUtc;
// The TRIM query's answer when it is none: quoted, and when nothing came.
extern const wchar_t* const kTrimAnswerUnknown;
extern const wchar_t* const kTrimNoAnswer;
// The configuration engine's: a restart still needed, named in an error line; what-if's step for it.
extern const wchar_t* const kDscRestartStillNeeded;
extern const wchar_t* const kDscRestartStep;

}  // namespace logtext
}  // namespace korvane
