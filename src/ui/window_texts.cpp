#include "ui/window_texts.h"

namespace korvane::texts {

const wchar_t* const kAboutVersion = L".Версия ";
const wchar_t* const kAboutAuthor = L".Автор:Orlek";

const wchar_t* const kManualActions = L"Действия вручную:";
const wchar_t* const kDefragLink = L"Отключите дефрагментацию диска по расписанию";
const wchar_t* const kDrivePropertiesLink = L"Отключите индексирование содержимого файлов на диске";
const wchar_t* const kSpecialActions = L"Особые действия:";
const wchar_t* const kRemovePageFileLink = L"Полностью отключить и удалить файл подкачки";
const wchar_t* const kEnableAhciLink = L"Включить режим AHCI в операционной системе";
const wchar_t* const kSaveLink = L"Сохранить состояние опций.";
const wchar_t* const kLoadLink = L"Загрузить состояние опций. ";
const wchar_t* const kApply = L"Применить изменения";
const wchar_t* const kExit = L"Выход из программы";

const wchar_t* const kTagline = L"Программа для быстрой настройки системы под SSD.";
const wchar_t* const kKeysHint = L"Ctrl+A - выделить всё.Ctrl+Z - сбросить всё.F1 - справка.";
const wchar_t* const kAuthorPageLine = L"Переход на сайт автора программы.";
const wchar_t* const kSaveLinkLine = L"Сохранение текущего состояния опций.";
const wchar_t* const kLoadLinkLine = L"Загрузка сохранённого состояния опций.";
const wchar_t* const kTrimOnLine = L"На данный момент Trim ВКЛЮЧЁН в системе.";
const wchar_t* const kTrimOffLine = L"На данный момент Trim ОТКЛЮЧЁН.Рекомендуется включить.";
const wchar_t* const kValueMissingLine = L"Ключ отсутствует в реестре";
const wchar_t* const kSourceWindows = L"как в Windows";
const wchar_t* const kSourceKorvane = L"задано Korvane";
const wchar_t* const kSourceChanged = L"изменено извне";
const wchar_t* const kSourceUnknown = L"кем задано —\r\nнеизвестно";
const wchar_t* const kDefragLine1 = L"Для SSD дефрагментация не нужна.";
const wchar_t* const kDefragLine2 = L"Отключите автоматическую дефрагментацию диска.";
const wchar_t* const kDrivePropertiesLine1 = L"Для SSD индексирование рекомендуется отключить.";
const wchar_t* const kDrivePropertiesLine2 = L"Примените изменение к диску и ко всем папкам и файлам.";
const wchar_t* const kRemovePageFileLine1 = L"Отключает файл подкачки и удаляет его после перезагрузки.";
const wchar_t* const kRemovePageFileLine2 = L"Необходимо иметь большое количество оперативной памяти.";
const wchar_t* const kEnableAhciLine1 = L"Активирует режим AHCI в реестре операционной системы.";
const wchar_t* const kEnableAhciLine2 = L"Для дальнейших действий читайте файл справки.";

const wchar_t* const kRestartQuestion = L"Выполнить перезагрузку сейчас ?";
const wchar_t* const kYes = L"Да";
const wchar_t* const kNo = L"Нет";
const wchar_t* const kOk = L"ОК";
const wchar_t* const kOkLatin = L"OK";
const wchar_t* const kApplied = L"Изменения успешно применены !";
const wchar_t* const kSaved = L"Состояние опций успешно сохранено.";
const wchar_t* const kLoaded = L"Состояние опций успешно загружено.";
const wchar_t* const kNotApplied = L"Кнопка \"Применить изменения\" не была нажата.";
const wchar_t* const kSaveDamaged = L"Файл сохранения повреждён.";
const wchar_t* const kNoWayBackDamaged =
    L"Запись исходных настроек повреждена: изменения, которые\r\n"
    L"вы примените, программа не сможет отменить.\r\n"
    L"Если система сейчас в исходном состоянии, удалите раздел\r\n"
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane и запустите программу снова.\r\n";
const wchar_t* const kNoWayBackNotStored =
    L"Исходные настройки не удалось сохранить: изменения, которые\r\n"
    L"вы примените, программа не сможет отменить.\r\n"
    L"Проверьте права на раздел HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\r\n"
    L"и запустите программу снова.\r\n";
const wchar_t* const kScriptNotWritten = L"Не удалось записать файл исходных настроек этого компьютера:";
const wchar_t* const kScriptNotToUse = L"Не используйте этот файл: в нём могут быть чужие настройки.";
const wchar_t* const kApplyAgain =
    L"Чтобы всё же применить их, нажмите «Применить изменения»\r\n"
    L"ещё раз.";

const wchar_t* const kStartImpossible = L"Запуск программы невозможен! Программа будет закрыта.";
const wchar_t* const kWillClose = L". Программа будет закрыта.";
const wchar_t* const kOutOfMemory = L"Out of memory. Программа будет закрыта.";

const wchar_t* const kDriveMenuItem = L"Накопитель…\tCtrl+D";
const wchar_t* const kDriveFactsTitle = L"Korvane — накопитель";
const wchar_t* const kDriveFactsHelp = L"Что значит каждая строка и что делать: F1, страница \"Накопитель\".";
const wchar_t* const kDriveReading = L"Сведения о накопителе: читаю… (не дольше %s с)";
const wchar_t* const kDriveReadingBeforeApply =
    L"Перед применением читаю сведения о накопителе… (не дольше %s с)\r\nКнопка «Нет» отменяет применение.";
const wchar_t* const kClose = L"Закрыть";
const wchar_t* const kRotatingDrive = L"Том Windows на %s — это жёсткий диск.";
const wchar_t* const kSlowingOptions = L"Эти отмеченные опции замедлят его:";
const wchar_t* const kApplyAnyway = L"Применить всё же?";
const wchar_t* const kNvmeDrive = L"Том Windows на %s.";
const wchar_t* const kAhciNotForNvme = L"Режим AHCI его не касается: он нужен только дискам SATA.";
const wchar_t* const kApplyChanges = L"Применить изменения?";

const wchar_t* const kOriginalMenuItem = L"Исходные настройки…\tCtrl+R";
const wchar_t* const kOriginalTitle = L"Korvane — исходные настройки";
const wchar_t* const kOriginalKeptAt = L"Исходные настройки этого компьютера сохранены %s, до первого изменения.";
const wchar_t* const kOriginalKept = L"Исходные настройки этого компьютера сохранены до первого изменения.";
const wchar_t* const kOriginalDamaged = L"Запись исходных настроек повреждена: вернуть их программа не может.";
const wchar_t* const kOriginalNotStored =
    L"Исходные настройки не удалось сохранить при первом запуске: вернуть их программа не может.";
const wchar_t* const kColumnOption = L"Опция";
const wchar_t* const kColumnBefore = L"До Korvane";
const wchar_t* const kColumnNow = L"Сейчас";
const wchar_t* const kColumnSource = L"Кем задано";
const wchar_t* const kColumnBack = L"Вернуть";
const wchar_t* const kWordOn = L"включено";
const wchar_t* const kWordOff = L"выключено";
const wchar_t* const kWordNoValueBefore = L"значения не было";
const wchar_t* const kWordNoValueNow = L"значения нет";
const wchar_t* const kWordUnknown = L"неизвестно";
const wchar_t* const kReasonAsRecorded = L"уже как было";
const wchar_t* const kReasonNotHere = L"нет в системе";
const wchar_t* const kReasonNotRecorded = L"нет записи";
const wchar_t* const kOriginalHint =
    L"Снятая галочка в окне — не путь назад: она записывает значение программы. F1 — справка.";
const wchar_t* const kOriginalHelpPage = L", страница «Исходные настройки»";
const wchar_t* const kGiveBack = L"Вернуть выбранные";
const wchar_t* const kGivenBack = L"Исходные настройки возвращены.";
const wchar_t* const kNothingToGiveBack = L"Возвращать было нечего.";
const wchar_t* const kRecordGone = L"Запись повреждена: ничего не изменено.";

}  // namespace korvane::texts
