#include "engine/restore_script.h"

#include <unordered_map>
#include <unordered_set>

#include "engine/catalogue.h"
#include "engine/codec.h"
#include "engine/registry.h"

namespace korvane {

namespace {

const wchar_t kHexDigits[] = L"0123456789abcdef";

bool IsServiceKey(const Str& key) { return AsciiUpper(key).find(L"\\SERVICES\\") != Str::npos; }

// Restoring these after the firmware has been switched to AHCI leaves Windows unable to start.
bool IsStorageDriverKey(const Str& path) {
    const Str upper = AsciiUpper(path) + L"\\";
    for (const wchar_t* driver : {keys::Msahci, keys::Storahci})
        if (upper.rfind(AsciiUpper(driver) + L"\\", 0) == 0) return true;
    return false;
}

Str Quoted(const Str& s) {
    Str out = L"\"";
    for (wchar_t c : s) {
        if (c == L'\\' || c == L'"') out += L'\\';
        out += c;
    }
    return out + L"\"";
}

Str NamePart(const Str& name) { return name.empty() ? Str(L"@") : Quoted(name); }

// A REG_SZ the editor writes back byte for byte from its quoted form: one final zero unit,
// nothing after it, no other zero and no control character.
std::optional<Str> PlainString(const Bytes& data) {
    if (data.size() < 2 || data.size() % 2) return std::nullopt;
    Str s = Utf16Units(data.data(), data.size());
    if (s.back() != 0) return std::nullopt;
    s.pop_back();
    for (wchar_t c : s)
        if (c < 0x20) return std::nullopt;
    return s;
}

// hex lists folded as the editor folds them: a line ends with ",\" before 80 columns.
Str HexData(const Str& head, const Bytes& data) {
    Str out = head;
    size_t column = head.size();
    for (size_t i = 0; i < data.size(); ++i) {
        Str item;
        item += kHexDigits[data[i] >> 4];
        item += kHexDigits[data[i] & 15];
        if (i + 1 < data.size()) item += L',';
        if (i > 0 && column + item.size() > 78) {
            out += L"\\\r\n  ";
            column = 2;
        }
        out += item;
        column += item.size();
    }
    return out;
}

Str TypeTag(std::uint32_t type) {
    if (type == kRegBinary) return L"hex:";
    Str digits;
    do {
        digits.insert(digits.begin(), kHexDigits[type & 15]);
        type >>= 4;
    } while (type);
    return L"hex(" + digits + L"):";
}

// A value set as it was: the dword and quoted forms where they carry it byte for byte, else hex.
Str ValueLine(const Str& name, std::uint32_t type, const Bytes& data) {
    const Str head = NamePart(name) + L"=";
    if (type == kRegDword && data.size() == 4) {
        std::uint32_t d = DwordFrom(data.data());
        Str digits(8, L'0');
        for (int i = 7; i >= 0; --i, d >>= 4) digits[static_cast<size_t>(i)] = kHexDigits[d & 15];
        return head + L"dword:" + digits;
    }
    if (type == kRegSz)
        if (auto s = PlainString(data)) return head + Quoted(*s);
    return HexData(head + TypeTag(type), data);
}

}  // namespace

std::vector<RestoreKey> RestoreSteps(const OriginalRecord& record, bool server) {
    std::unordered_map<Str, WhenAbsent> spots;
    for (const CaptureSpot& spot : CaptureList()) spots[PlaceId(spot.key, spot.name)] = spot.absent;
    std::unordered_map<Str, bool> existed;
    for (const OriginalKey& k : record.keys)
        if (k.root == RootKey::LocalMachine) existed[AsciiUpper(k.path)] = k.existed;

    std::vector<RestoreKey> out;
    std::unordered_map<Str, size_t> at;  // the key's place in out
    for (const OriginalValue& v : record.values) {
        auto spot = spots.find(PlaceId(v.key, v.name));
        // Only what the program captures, never a storage driver, only the local machine's.
        if (v.root != RootKey::LocalMachine || spot == spots.end() || IsStorageDriverKey(v.key)) continue;
        // What the program never writes on a server is not its to give back there.
        if (spot->second == WhenAbsent::RemovedOffServer && server) continue;
        RestoreValue step;
        step.name = v.name;
        if (v.state == ValueState::Present) {
            step.type = v.type;
            step.data = v.data;
        } else if (v.state == ValueState::Unreadable) {
            step.action = RestoreValue::Action::Unreadable;
        } else {
            // Missing at the first start: removed only where the program itself creates it.
            const WhenAbsent absent = spot->second;
            if (absent == WhenAbsent::LeftOut) continue;
            // A service installed since is not the program's to touch.
            auto key = existed.find(AsciiUpper(v.key));
            if (IsServiceKey(v.key) && (key == existed.end() || !key->second)) continue;
            step.action = RestoreValue::Action::Remove;
        }
        auto [place, added] = at.emplace(AsciiUpper(v.key), out.size());
        if (added) out.push_back({v.key, {}});
        out[place->second].values.push_back(std::move(step));
    }
    return out;
}

std::vector<Str> KeysGone(RegistryApi& registry, const std::vector<RestoreKey>& steps) {
    std::vector<Str> gone;
    for (const RestoreKey& key : steps) {
        RegistryKey reg(registry);
        // Only "not found" is gone: a key that does not open otherwise is still there.
        if (reg.OpenReadOnly(key.key) == kErrFileNotFound) gone.push_back(key.key);
    }
    return gone;
}

Str RestoreScriptText(const OriginalRecord& record, const RestoreTarget& target) {
    const Str nl = L"\r\n";
    const Str computer = OneLine(target.computerName);
    Str out = L"Windows Registry Editor Version 5.00" + nl + nl;
    const Str when = record.capturedAt.empty() ? Str() : L" " + OneLine(record.capturedAt);
    out += L"; Исходные настройки Windows компьютера " + computer + L", сохранённые программой Korvane" + when +
           L" до того, как она впервые что-либо изменила." + nl;
    out += L"; Этот файл только для компьютера " + computer +
           L": на другом компьютере он вернёт не его настройки. Программа переписывает его при каждом запуске." + nl;
    out +=
        L"; Чтобы вернуть настройки: дважды щёлкните этот файл, подтвердите внесение сведений в реестр и "
        L"перезагрузите компьютер." +
        nl;
    out +=
        L"; Возвращаются только значения, которые программа могла изменить; значения, которые она создала, "
        L"удаляются. Разделы реестра файл не удаляет." +
        nl;
    out +=
        L"; Гибернация, файл подкачки и службы возвращаются после перезагрузки; если гибернация не "
        L"вернулась, выполните от имени администратора: powercfg /h on" +
        nl;
    out +=
        L"; Значения драйверов AHCI (msahci, storahci) сюда намеренно не входят: если контроллер диска "
        L"уже переключён в режим AHCI в BIOS (UEFI), их возврат сделает Windows незагружаемой." +
        nl;
    out +=
        L"; Чтобы отменить переход на AHCI, сначала переключите контроллер обратно в BIOS (UEFI); "
        L"или просто оставьте драйвер AHCI включённым: он ничему не мешает." +
        nl;

    std::unordered_set<Str> gone;
    for (const Str& key : target.keysGone) gone.insert(AsciiUpper(key));
    for (const RestoreKey& key : RestoreSteps(record, target.server)) {
        // A [key] line creates the key when imported.
        if (gone.count(AsciiUpper(key.key))) continue;
        out += nl + L"[HKEY_LOCAL_MACHINE\\" + key.key + L"]" + nl;
        for (const RestoreValue& v : key.values) {
            switch (v.action) {
                case RestoreValue::Action::Unreadable:
                    out +=
                        L"; " + NamePart(v.name) + L": не удалось прочитать при сохранении, не восстанавливается" + nl;
                    break;
                case RestoreValue::Action::Remove: out += NamePart(v.name) + L"=-" + nl; break;
                case RestoreValue::Action::Set: out += ValueLine(v.name, v.type, v.data) + nl; break;
            }
        }
    }
    return out;
}

Bytes RestoreScriptBytes(const OriginalRecord& record, const RestoreTarget& target) {
    Bytes b{0xFF, 0xFE};
    PutUtf16(b, RestoreScriptText(record, target));
    return b;
}

Str RestoreFileName(const Str& computerName) {
    Str safe;
    for (wchar_t c : computerName) safe += c < 0x20 || Str(L"\\/:*?\"<>|").find(c) != Str::npos ? L'_' : c;
    // Windows drops trailing dots and blanks from a file name.
    while (!safe.empty() && (safe.back() == L'.' || safe.back() == L' ')) safe.pop_back();
    if (safe.empty()) return L"Korvane - исходные настройки.reg";
    return L"Korvane - исходные настройки (" + safe + L").reg";
}

RestoreFileOutcome SyncRestoreFile(FileApi& files, const OriginalRecord& record, const RestoreTarget& target,
                                   Str* reason) {
    const Str name = RestoreFileName(target.computerName);
    const Bytes script = RestoreScriptBytes(record, target);
    const bool there = files.PathExists(name);
    if (files.FileExists(name)) {
        Bytes found;
        Str why;
        // One byte more than the script: a longer file differs without being read whole.
        if (files.ReadAll(name, script.size() + 1, &found, &why) && found == script && files.ProtectedAsWritten(name))
            return RestoreFileOutcome::Unchanged;
    }
    Str why;
    if (files.WriteProtected(name, script, &why))
        return there ? RestoreFileOutcome::Rewritten : RestoreFileOutcome::Written;
    if (reason) *reason = why;
    return RestoreFileOutcome::NotWritten;
}

}  // namespace korvane
