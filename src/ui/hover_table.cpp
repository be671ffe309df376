#include "ui/hover_table.h"

namespace korvane {

namespace {

const wchar_t* const kKeysHint = L"Ctrl+A - выделить всё.Ctrl+Z - сбросить всё.F1 - справка.";

// In the order of HoverLink.
const HoverRow kLinkRows[] = {
    // Defrag
    {L"Для SSD дефрагментация не нужна.", L"Отключите автоматическую дефрагментацию диска.", kKeysHint, 0,
     HoverFlagLine::None},
    // DriveProperties
    {L"Для SSD индексирование рекомендуется отключить.", L"Примените изменение к диску и ко всем папкам и файлам.",
     kKeysHint, 0, HoverFlagLine::None},
    // RemovePageFile
    {L"Отключает файл подкачки и удаляет его после перезагрузки.",
     L"Необходимо иметь большое количество оперативной памяти.", kKeysHint, 0, HoverFlagLine::None},
    // EnableAhci
    {L"Активирует режим AHCI в реестре операционной системы.", L"Для дальнейших действий читайте файл справки.",
     kKeysHint, 0, HoverFlagLine::None},
};

}  // namespace

const wchar_t* const kTrimOnLine = L"На данный момент Trim ВКЛЮЧЁН в системе.";
const wchar_t* const kTrimOffLine = L"На данный момент Trim ОТКЛЮЧЁН.Рекомендуется включить.";
const wchar_t* const kValueMissingLine = L"Ключ отсутствует в реестре";
const wchar_t* const kSaveLinkLine = L"Сохранение текущего состояния опций.";
const wchar_t* const kLoadLinkLine = L"Загрузка сохранённого состояния опций.";

HoverRow OptionHover(Option option, const SystemState& state, int markerOffset) {
    const OptionInfo& row = Info(option);
    const Description& d = row.hover;
    const bool trim = row.hook == OptionHook::Trim;
    const wchar_t* line3 = state.ValuePresent(option) ? d.line3 : kValueMissingLine;
    return {d.line1, d.line2, line3, markerOffset, trim ? HoverFlagLine::TrimState : HoverFlagLine::None};
}
const HoverRow& LinkHover(HoverLink link) { return kLinkRows[static_cast<size_t>(link)]; }

}  // namespace korvane
