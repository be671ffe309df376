// Every text the window shows that is not an option's (those are the catalogue's): the captions,
// the footer's lines, the links' descriptions and the notices, each once.
#pragma once

namespace korvane::texts {

// The about caption around the version: "Korvane x64.Версия 2.10.Автор:Orlek".
extern const wchar_t* const kAboutVersion;
extern const wchar_t* const kAboutAuthor;

// Captions of the main window.
extern const wchar_t* const kManualActions;
extern const wchar_t* const kDefragLink;
extern const wchar_t* const kDrivePropertiesLink;
extern const wchar_t* const kSpecialActions;
extern const wchar_t* const kRemovePageFileLink;
extern const wchar_t* const kEnableAhciLink;
extern const wchar_t* const kSaveLink;
extern const wchar_t* const kLoadLink;
extern const wchar_t* const kApply;
extern const wchar_t* const kExit;

// The footer at rest (its first line is the about caption), and its lines on hover.
extern const wchar_t* const kTagline;
extern const wchar_t* const kKeysHint;
extern const wchar_t* const kAuthorPageLine;
extern const wchar_t* const kSaveLinkLine;
extern const wchar_t* const kLoadLinkLine;
extern const wchar_t* const kTrimOnLine;
extern const wchar_t* const kTrimOffLine;
extern const wchar_t* const kValueMissingLine;
// Beside the buttons while an option is described: who set its value in force (the date on a
// second line after Korvane's).
extern const wchar_t* const kSourceWindows;
extern const wchar_t* const kSourceKorvane;
extern const wchar_t* const kSourceChanged;
extern const wchar_t* const kSourceUnknown;
// The links' descriptions, lines 1 and 2.
extern const wchar_t* const kDefragLine1;
extern const wchar_t* const kDefragLine2;
extern const wchar_t* const kDrivePropertiesLine1;
extern const wchar_t* const kDrivePropertiesLine2;
extern const wchar_t* const kRemovePageFileLine1;
extern const wchar_t* const kRemovePageFileLine2;
extern const wchar_t* const kEnableAhciLine1;
extern const wchar_t* const kEnableAhciLine2;

// The restart prompt and the notices.
extern const wchar_t* const kRestartQuestion;
extern const wchar_t* const kYes;
extern const wchar_t* const kNo;
extern const wchar_t* const kOk;       // Cyrillic "ОК"
extern const wchar_t* const kOkLatin;  // the damaged-file notice's Latin "OK"
extern const wchar_t* const kApplied;
extern const wchar_t* const kSaved;
extern const wchar_t* const kLoaded;
extern const wchar_t* const kNotApplied;
extern const wchar_t* const kSaveDamaged;
// Before the first apply without the original values kept: why, then how to go on.
extern const wchar_t* const kNoWayBackDamaged;
extern const wchar_t* const kNoWayBackNotStored;
extern const wchar_t* const kApplyAgain;
// After the start when the restore script could not be made this PC's: first and last line.
extern const wchar_t* const kScriptNotWritten;
extern const wchar_t* const kScriptNotToUse;

// The system drive: the system menu's item, the facts' dialog, and Apply's question ("%s": the
// volume's disks; the options one to a line).
extern const wchar_t* const kDriveMenuItem;
extern const wchar_t* const kDriveFactsTitle;
extern const wchar_t* const kDriveFactsHelp;
// While the facts are read ("%s": the deadline in seconds).
extern const wchar_t* const kDriveReading;
extern const wchar_t* const kDriveReadingBeforeApply;
extern const wchar_t* const kClose;
extern const wchar_t* const kRotatingDrive;
extern const wchar_t* const kSlowingOptions;
extern const wchar_t* const kApplyAnyway;
extern const wchar_t* const kNvmeDrive;
extern const wchar_t* const kAhciNotForNvme;
extern const wchar_t* const kApplyChanges;

// The original settings: the system menu's item, the dialog's title, its first line (the record
// kept, with "%s" its time; or why there is none), the columns, the words for a state, why a row
// cannot be given back, the hint, the button, and the line after giving back.
extern const wchar_t* const kOriginalMenuItem;
extern const wchar_t* const kOriginalTitle;
extern const wchar_t* const kOriginalKeptAt;
extern const wchar_t* const kOriginalKept;
extern const wchar_t* const kOriginalDamaged;
extern const wchar_t* const kOriginalNotStored;
extern const wchar_t* const kColumnOption;
extern const wchar_t* const kColumnBefore;
extern const wchar_t* const kColumnNow;
extern const wchar_t* const kColumnSource;
extern const wchar_t* const kColumnBack;
extern const wchar_t* const kWordOn;
extern const wchar_t* const kWordOff;
extern const wchar_t* const kWordNoValueBefore;
extern const wchar_t* const kWordNoValueNow;
extern const wchar_t* const kWordUnknown;
extern const wchar_t* const kReasonAsRecorded;
extern const wchar_t* const kReasonNotHere;
extern const wchar_t* const kReasonNotRecorded;
extern const wchar_t* const kOriginalHint;
extern const wchar_t* const kOriginalHelpPage;  // after the help file's path when it could not be opened
extern const wchar_t* const kGiveBack;
extern const wchar_t* const kGivenBack;
extern const wchar_t* const kNothingToGiveBack;
extern const wchar_t* const kRecordGone;  // damaged or gone since the dialog opened

// Message boxes: the start refused, and the ending of an error.
extern const wchar_t* const kStartImpossible;
extern const wchar_t* const kWillClose;  // after the error's own text
extern const wchar_t* const kOutOfMemory;

}  // namespace korvane::texts
