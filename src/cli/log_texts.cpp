#include "cli/log_texts.h"

namespace korvane {

Str Fill(const Str& pattern, std::initializer_list<Str> args) {
    Str out;
    size_t from = 0;
    for (const Str& arg : args) {
        const size_t at = pattern.find(L"%s", from);
        if (at == Str::npos) break;
        out += pattern.substr(from, at - from) + arg;
        from = at + 2;
    }
    return out + pattern.substr(from);
}

namespace logtext {

const wchar_t* const kFailureMark = L"ОШИБКА: ";

const wchar_t* const kWow64 =
    L"32-разрядная программа не работает в 64-разрядной Windows: запустите 64-разрядную программу (Korvane x64.exe или "
    L"Korvane x64.com).";
const wchar_t* const kOldWindows = L"Версия Windows %s не поддерживается: нужна Windows 7 или новее.";
const wchar_t* const kAnotherInstance = L"Уже работает другая копия Korvane.";
const wchar_t* const kDirectoryNotWritable = L"Запуск программы невозможен: нет права записи в рабочую папку.";
const wchar_t* const kOutOfMemory = L"Недостаточно памяти.";

const wchar_t* const kRecordDamagedKept = L"Запись исходных значений повреждена: она не заменяется.";
const wchar_t* const kRecordNotStored = L"Исходные значения прочитаны, но не сохранены в реестре.";
const wchar_t* const kRecordStored = L"Исходные значения сохранены";
const wchar_t* const kRecordKept = L"Исходные значения были сохранены ранее";
const wchar_t* const kScriptWritten = L"; записан файл %s.";
const wchar_t* const kScriptRewritten = L"; файл %s отличался и записан заново.";
const wchar_t* const kScriptUnchanged = L"; файл %s уже есть.";
const wchar_t* const kScriptProblem =
    L"Файл \"%s\" в рабочей папке не удалось записать как файл исходных настроек этого компьютера (%s). Не "
    L"используйте его: в нём могут быть чужие настройки. Исходные настройки возвращает ключ /restore.";

const wchar_t* const kFileRefused = L"Файл \"%s\": %s.";
const wchar_t* const kFileMissing = L"Файл \"%s\" не найден.";
const wchar_t* const kFileUnreadable = L"Не удалось прочитать файл \"%s\": %s";
const wchar_t* const kFileDamaged = L"Файл \"%s\" повреждён: ничего не сделано.";
const wchar_t* const kFileNotWritten = L"Не удалось записать файл \"%s\": %s";
const wchar_t* const kSaved = L"Состояние опций записано в файл \"%s\".";
const wchar_t* const kReportWritten = L"Отчёт записан в файл \"%s\".";
const wchar_t* const kLoaded = L"Загружено из файла \"%s\"; опции теперь: %s";
const wchar_t* const kSystemState = L"Состояние опций в системе: ";
const wchar_t* const kSystemAndFile = L"Состояние опций в системе: %s; в файле: %s";
const wchar_t* const kDifference = L"%s: нужно %s, сейчас %s.";
const wchar_t* const kNotInForce = L"Не действует после применения: ";
const wchar_t* const kDiffers = L"Отличается: ";
const wchar_t* const kSystemMatches = L"Система совпадает с файлом.";
const wchar_t* const kSystemDiffers = L"Система отличается от файла.";

const wchar_t* const kApplied = L"Изменения применены.";
const wchar_t* const kCommandsTimedOut = L"Запущенные команды не завершились за 2 минуты.";
const wchar_t* const kCommandEnded = L"Команда завершилась с кодом %s: %s";
const wchar_t* const kCommandEndedAsWanted = L"Команда завершилась с кодом %s (служба уже в нужном состоянии): %s";
const wchar_t* const kExitCodeUnknown = L"Код завершения команды неизвестен: ";
const wchar_t* const kRestartNeeded = L"Нужна перезагрузка Windows.";
const wchar_t* const kNoRestartNeeded = L"Перезагрузка не нужна.";
const wchar_t* const kNoRecord = L"Записи исходных настроек нет: возвращать нечего, ничего не изменено.";
const wchar_t* const kRecordDamaged =
    L"Запись исходных настроек (%s, значение OriginalValues) не читается или повреждена: возвращать не из чего, "
    L"ничего не изменено. Программа эту запись не заменяет; верните настройки вручную или, если система уже в "
    L"исходном состоянии, удалите это значение.";
const wchar_t* const kAlreadyAsRecorded = L"Всё уже как в записи исходных настроек.";
const wchar_t* const kRestored = L"Исходные настройки возвращены.";
const wchar_t* const kRestoredOptions = L"Исходные настройки возвращены: %s.";
const wchar_t* const kOptionsAsRecorded = L"%s: всё уже как в записи исходных настроек.";
const wchar_t* const kKeyGone =
    L"Раздела HKEY_LOCAL_MACHINE\\%s сейчас нет: он не создаётся, его значения не возвращаются.";
const wchar_t* const kApplyRecordDamaged =
    L"Запись исходных настроек (%s, значение OriginalValues) не читается или повреждена: без неё изменения нельзя "
    L"будет отменить, поэтому ничего не изменено. Программа эту запись не заменяет. Если система сейчас в исходном "
    L"состоянии, удалите это значение: следующий запуск сохранит текущие значения как исходные.";
const wchar_t* const kApplyRecordNotStored =
    L"Исходные значения не удалось сохранить в %s: без них изменения нельзя будет отменить, поэтому ничего не "
    L"изменено. Проверьте, что программа запущена от имени администратора или SYSTEM и может писать в этот раздел, "
    L"и запустите её снова.";

const wchar_t* const kRegistry = L"Реестр: ";
const wchar_t* const kWritten = L" записан";
const wchar_t* const kNotWritten = L" не записан";
const wchar_t* const kDeleted = L" удалён";
const wchar_t* const kQuery = L"Запрос: ";
const wchar_t* const kCommand = L"Команда: ";
const wchar_t* const kCommandNotStarted = L"Команда не запущена: ";
const wchar_t* const kCommandNotStartedError = L"Команда не запущена (ошибка %s): %s";

const wchar_t* const kExtraWord = L"Лишний параметр \"%s\".";
const wchar_t* const kSwitchTwice = L"Ключ %s указан более одного раза.";
const wchar_t* const kUnknownSwitch = L"Неизвестный ключ \"%s\".";
const wchar_t* const kNoFileAfter = L"После ключа %s не указан файл.";
const wchar_t* const kUsageAlone = L"Ключ /? указывается без других параметров.";
const wchar_t* const kSwitchesTogether = L"Ключи %s и %s нельзя указывать вместе.";
const wchar_t* const kLogAlone = L"Ключ /log указывается только вместе с /save, /apply, /verify, /restore или /report.";
const wchar_t* const kAnyDriveAlone = L"Ключ /anydrive указывается только вместе с /apply.";
const wchar_t* const kRestoreNameUnknown =
    L"Неизвестное имя опции \"%s\" после /restore: имена те же, что в отчёте /report (%s).";
const wchar_t* const kRestoreNameTwice = L"Опция \"%s\" названа после /restore более одного раза.";
const wchar_t* const kRestoreNameEmpty =
    L"Пустое имя опции после /restore: имена разделяются одной запятой, без пробелов.";
const wchar_t* const kUnknownOperation = L"Неизвестная операция \"%s\" ключа /dsc: нужна get, test, set или export.";
const wchar_t* const kNoOperation = L"После ключа /dsc не указана операция (get, test, set или export).";
const wchar_t* const kWhatIfOnlyWithSet = L"Ключ /whatif указывается только с /dsc set.";
const wchar_t* const kWhatIfTwice = L"Ключ /whatif указан более одного раза.";

const wchar_t* const kDscWow64 = L"the 32-bit program does not run on 64-bit Windows: use Korvane x64.com";
const wchar_t* const kDscOldWindows = L"Windows %s is not supported: Windows 7 or later is needed";
const wchar_t* const kDscAnotherInstance = L"another copy of Korvane is running";
const wchar_t* const kDscDirectoryNotWritable = L"the program's working folder is not writable";
const wchar_t* const kDscOutOfMemory = L"out of memory";
const wchar_t* const kDscRecordDamaged =
    L"the record of the original values (%s, OriginalValues) is damaged: without it no change could be undone, "
    L"so nothing changed";
const wchar_t* const kDscRecordDamagedWhatIf =
    L"the record of the original values (%s, OriginalValues) is damaged: set would change nothing";
const wchar_t* const kDscRecordNotStored =
    L"the original values could not be kept under %s (run it elevated, as an administrator or SYSTEM): without "
    L"them no change could be undone, so nothing changed";
const wchar_t* const kDscRotatingDrive =
    L"the system drive is a rotating hard disk, which these settings for an SSD would slow down; nothing changed "
    L"(add \"allowAnyDrive\": true to change it anyway)";
const wchar_t* const kDscTrimStaysOn = L"'trim': TRIM is on, and Korvane never turns it off; nothing changed";
const wchar_t* const kDscCannotChange = L"'%s' cannot be changed on this system; nothing changed";
const wchar_t* const kDscNotInForce = L"not in force after the change: %s";
const wchar_t* const kDscCommandFailed = L"a command Korvane started failed (the log names it)";
const wchar_t* const kDscNothingChanged = L"%s; nothing changed";
const wchar_t* const kDscKeepRecordStep = L"Keep the system's original values under %s";
const wchar_t* const kDscWrittenNoteStep = L"Note what was written, and when, under %s";
const wchar_t* const kDscNoInput = L"no input: a JSON object is expected on standard input";
const wchar_t* const kDscInvalidJson = L"invalid JSON input: %s";
const wchar_t* const kDscNotOneObject = L"the input must be one JSON object";
const wchar_t* const kDscNotBoolean = L"property '%s' must be a boolean (true or false)";
const wchar_t* const kDscWrongType = L"property '%s' has the wrong type";
const wchar_t* const kDscUnknownProperty = L"unknown property '%s'";

const wchar_t* const kSourceWindows = L"%s: как было в Windows до Korvane.";
const wchar_t* const kSourceKorvane = L"%s: как записала Korvane %s.";
const wchar_t* const kSourceChanged = L"%s: изменено не Korvane (политикой, обновлением или другой программой).";
const wchar_t* const kSourceChangedSince =
    L"%s: изменено не Korvane (политикой, обновлением или другой программой) "
    L"(Korvane записала %s).";
const wchar_t* const kSourceKorvaneUndated = L"%s: как записала Korvane.";
const wchar_t* const kSourceUnknown =
    L"%s: кем задано, неизвестно: запись исходных значений повреждена, а Korvane это значение не записывала.";
const wchar_t* const kWrittenAtNotUtc =
    L"%s: время записи Korvane «%s» не является временем UTC вида 2026-12-19T16:00:00Z и не указывается.";
const wchar_t* const kTrimAnswerUnknown =
    L"Ответ fsutil о TRIM не является его строкой ответа: TRIM в Windows неизвестен (флажок считается снятым). "
    L"Ответ: «%s».";
const wchar_t* const kTrimNoAnswer = L"fsutil не ответил о TRIM: TRIM в Windows неизвестен (флажок считается снятым).";
const wchar_t* const kDscRestartStillNeeded = L"Windows must still be restarted for %s to take full effect";
const wchar_t* const kDscRestartStep = L"Restart Windows for %s to take full effect (Korvane never restarts it)";

const wchar_t* const kUsageWindowStart =
    L"Запуск без ключей (слов, начинающихся с \"/\") открывает окно программы.\n"
    L"\n";
const wchar_t* const kUsageConsoleStart =
    L"Консольная программа (Korvane x64.com, Korvane x32.com) принимает те же ключи и никогда не "
    L"открывает окон: она ждёт конца работы и завершается с её кодом, каждый шаг выводит на стандартный "
    L"поток ошибок (для /dsc — строками трассировки DSC), на стандартный вывод — только результат. Без ключей "
    L"она показывает эту справку. Ctrl+C во время изменения: начатая опция доводится до конца, следующие не "
    L"начинаются, код 1603.\n"
    L"\n";
const wchar_t* const kUsage =
    L"Без окна и без вопросов, для развёртывания на многих компьютерах:\n"
    L"/save ФАЙЛ — записать в ФАЙЛ состояние опций системы в формате файла \"Save\".\n"
    L"/apply ФАЙЛ — загрузить состояние опций из ФАЙЛА (формат файла \"Save\") и применить его, "
    L"как кнопка \"Применить изменения\". Windows программа не перезагружает.\n"
    L"/verify ФАЙЛ — только сравнить систему с ФАЙЛОМ, ничего не меняя.\n"
    L"/restore [ОПЦИЯ[,ОПЦИЯ…]] — вернуть исходные настройки из записи программы в реестре; с именами "
    L"опций (как в отчёте /report, через запятую без пробелов) — только их, например "
    L"/restore superfetchOff,indexingOff.\n"
    L"/report ФАЙЛ — записать в ФАЙЛ отчёт для инвентаризации (JSON, UTF-8): компьютер, Windows, "
    L"накопитель, опции; ничего не меняя.\n"
    L"/anydrive — вместе с /apply: применять и на жёстком диске (без него /apply на системном жёстком диске "
    L"отказывается с кодом 1603).\n"
    L"/dsc get|test|set|export [/whatif] — операция ресурса Korvane/SsdTuning для Microsoft DSC: "
    L"объект JSON на стандартном вводе, ответ JSON на стандартном выводе (см. korvane.dsc.resource.json).\n"
    L"/log ФАЙЛ — дописывать в ФАЙЛ (UTF-8) строку о каждом шаге; ошибки также попадают "
    L"в журнал Windows \"Приложение\" (источник \"Korvane\"). Необязателен.\n"
    L"/? — показать эту справку.\n"
    L"Путь с пробелами заключайте в кавычки.\n";
const wchar_t* const kUsageCodes =
    L"\n"
    L"Коды завершения:\n"
    L"0 — выполнено; для /verify: система совпадает с ФАЙЛОМ%s;\n"
    L"1 — /verify: система отличается от ФАЙЛА;\n"
    L"3010 — выполнено, нужна перезагрузка Windows;\n"
    L"1639 — неверная командная строка или %s;\n"
    L"1618 — уже запущена другая копия программы;\n"
    L"1633 — Windows старше 7 или 32-битная программа на 64-битной Windows;\n"
    L"1632 — нет права записи в рабочую папку;\n"
    L"1619 — ФАЙЛ не найден или не читается;\n"
    L"1620 — ФАЙЛ повреждён;\n"
    L"1603 — другая ошибка (реестр, команда завершилась с ошибкой, журнал /log, нет записи исходных "
    L"настроек для /restore и прочее).";

const wchar_t* const kStopped =
    L"Прервано (Ctrl+C, Ctrl+Break или закрытие консоли): начатая опция записана до конца, следующие не "
    L"начаты; уже запущенные команды доработают сами.";
const wchar_t* const kDscStopped =
    L"stopped by Ctrl+C, Ctrl+Break or the console closing: the setting being written was finished, none "
    L"after it was begun (commands already started finish on their own)";
const wchar_t* const kDscInputDidNotEnd =
    L"the input did not end within %s s (standard input was never closed); nothing changed";

// The system drive.
const wchar_t* const kDriveFact = L"Накопитель: %s.";
const wchar_t* const kDriveRotating =
    L"Системный том %s: на %s — жёстком диске: настройки для SSD его замедлят. Ничего не изменено; чтобы "
    L"применить их всё же, добавьте /anydrive.";
const wchar_t* const kDriveRotatingAnyway =
    L"Системный том %s: на %s — жёстком диске; применяется, как велит /anydrive.";
const wchar_t* const kDriveUnknown = L"Тип системного накопителя неизвестен: применяется без проверки.";

}  // namespace logtext
}  // namespace korvane
