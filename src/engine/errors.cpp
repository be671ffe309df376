#include "engine/errors.h"

namespace korvane {

Str Format1(const Str& pattern, const Str& arg) {
    Str r = pattern;
    size_t p = r.find(L"%s");
    if (p != Str::npos) r.replace(p, 2, arg);
    return r;
}

namespace messages {
const wchar_t* const kGetDataFailed = L"Failed to get data for '%s'";
const wchar_t* const kInvalidDataType = L"Invalid data type for '%s'";
const wchar_t* const kSetDataFailed = L"Failed to set data for '%s'";
const wchar_t* const kDeleteFailed = L"Failed to delete '%s'";
const wchar_t* const kNoRecordForScript = L"записи исходных настроек нет или она повреждена";
const wchar_t* const kListGetDataFailed = L"Error RegistryExt Get Data Failed on ";
const wchar_t* const kListInvalidType = L"Error RegistryExt Invalid RegType on ";
const wchar_t* const kNoHelpFile = L"Нет файла справки: ";
const wchar_t* const kHelpIsAt = L"Справка: ";
const wchar_t* const kAuthorPageIsAt = L"Сайт автора: ";
}  // namespace messages

}  // namespace korvane
