#include "engine/original_values.h"

#include <unordered_map>
#include <unordered_set>

#include "engine/catalogue.h"

namespace korvane {

const wchar_t* const kOwnKey = L"SOFTWARE\\Korvane";
const wchar_t* const kRecordValue = L"OriginalValues";
const wchar_t* const kCapturedAtValue = L"CapturedAt";
const wchar_t* const kRecordMark = L"Korvane original values 1";

namespace {

const wchar_t* const kPowerKey = L"SYSTEM\\CurrentControlSet\\Control\\Power";
constexpr std::uint32_t kReadAccess = kKeyRead | kKeyWow64_64;

using W = WhenAbsent;

// What the commands the program starts write, beside the catalogue's own values.
// ExistingPageFiles is left out: the system rewrites it at every start from the page files it
// opened, and neither page-file command touches it. AutomaticManagedPagefile is not a registry
// value: the system derives it from PagingFiles ("?:\pagefile.sys"), so it comes back with it.
// A service's values are changed only where the service is installed, and a start type
// command never creates DelayedAutoStart.
const CaptureSpot kCommandValues[] = {
    {keys::FileSystem, L"DisableDeleteNotification", W::Removed},  // fsutil behavior set disabledeletenotify
    // fsutil sets it only when asked for ReFS by name, which the program never does
    {keys::FileSystem, L"RefsDisableDeleteNotification", W::LeftOut},
    {kPowerKey, L"HibernateEnabled", W::Removed},  // powercfg /h
    {keys::SysMain, L"Start", W::Removed},         // sc config, and the start-up's own write
    {keys::SysMain, L"DelayedAutoStart", W::LeftOut},
    {keys::DefragSvc, L"Start", W::LeftOut},
    {keys::DefragSvc, L"DelayedAutoStart", W::LeftOut},
    {keys::WSearch, L"DelayedAutoStart", W::LeftOut},
    {keys::MemoryManagement, L"PagingFiles", W::LeftOut},  // only a configured page file is removed
    {keys::OptimalLayout, L"LayoutFilePath", W::LeftOut},  // only ever deleted
};

// Whether the program may create an option's value where it is missing: the defaults of the
// state reading, and what apply writes for a ticked option whose value is missing. Indexing is
// written only where the service is installed, the defragmentation service only through sc.
WhenAbsent CatalogueWhenAbsent(const OptionInfo& row) {
    if (row.createdWhenMissing) return W::Removed;
    switch (row.option) {
        case Option::BootDefrag:
        case Option::LayoutIni: return W::Removed;
        case Option::SystemRestore: return W::RemovedOffServer;
        default: return W::LeftOut;
    }
}

bool IsServiceKey(const Str& key) { return AsciiUpper(key).find(L"\\SERVICES\\") != Str::npos; }

bool SameName(const Str& a, const Str& b) { return AsciiUpper(a) == AsciiUpper(b); }

// The key and its ancestors below the root's first level, parents first.
std::vector<Str> KeyAndAncestors(const Str& key) {
    std::vector<Str> out;
    size_t p = key.find(L'\\');
    if (p == Str::npos) return {key};
    while (p != Str::npos) {
        p = key.find(L'\\', p + 1);
        out.push_back(p == Str::npos ? key : key.substr(0, p));
    }
    return out;
}

// Restoring these after the firmware has been switched to AHCI leaves Windows unable to start.
bool IsStorageDriverKey(const Str& path) {
    const Str upper = AsciiUpper(path) + L"\\";
    for (const wchar_t* driver : {L"\\SERVICES\\MSAHCI\\", L"\\SERVICES\\STORAHCI\\"})
        if (upper.find(driver) != Str::npos) return true;
    return false;
}

class KeyHandle {
public:
    explicit KeyHandle(RegistryApi& registry) : registry_(registry) {}
    ~KeyHandle() {
        if (key) registry_.CloseKey(key);
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    RegistryApi::Key key = 0;

private:
    RegistryApi& registry_;
};

// kErrSuccess with the data, kErrFileNotFound, or another error (kErrMoreData: over the limit).
long ReadBounded(RegistryApi& registry, RegistryApi::Key key, const Str& name, std::uint32_t limit, std::uint32_t* type,
                 Bytes* data) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::uint32_t size = 0;
        long r = registry.QueryValue(key, name, type, nullptr, &size);
        if (r != kErrSuccess) return r;
        if (size > limit) return kErrMoreData;
        Bytes buf(size + 1u);  // never an empty buffer: a null one asks only for the size
        r = registry.QueryValue(key, name, type, buf.data(), &size);
        if (r == kErrMoreData) continue;  // it grew between the two calls
        if (r != kErrSuccess) return r;
        if (size > limit || size >= buf.size()) return kErrMoreData;
        buf.resize(size);
        *data = std::move(buf);
        return kErrSuccess;
    }
    return kErrMoreData;
}

// ---- record text

const wchar_t kHexDigits[] = L"0123456789abcdef";

Str Hex(const Bytes& data) {
    Str s;
    for (std::uint8_t b : data) {
        s += kHexDigits[b >> 4];
        s += kHexDigits[b & 15];
    }
    return s;
}

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

std::optional<Bytes> FromHex(const Str& s) {
    if (s.size() % 2) return std::nullopt;
    Bytes b;
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        b.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return b;
}

std::optional<std::uint32_t> FromDecimal(const Str& s) {
    if (s.empty() || s.size() > 10) return std::nullopt;
    std::uint64_t v = 0;
    for (wchar_t c : s) {
        if (c < L'0' || c > L'9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - L'0');
    }
    if (v > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

std::vector<Str> SplitOn(const Str& s, wchar_t sep) {
    std::vector<Str> out(1);
    for (wchar_t c : s) {
        if (c == sep)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

const wchar_t* RootWord(RootKey root) { return root == RootKey::LocalMachine ? L"HKLM" : L"HKCU"; }

std::optional<RootKey> RootOf(const Str& word) {
    if (word == L"HKLM") return RootKey::LocalMachine;
    if (word == L"HKCU") return RootKey::CurrentUser;
    return std::nullopt;
}

// Tabs and line breaks would break the record's fields.
Str Flat(const Str& s) {
    Str out = s;
    for (auto& c : out)
        if (c < 0x20) c = L' ';
    return out;
}

void PutUnit(Bytes& b, unsigned u) {
    b.push_back(static_cast<std::uint8_t>(u & 0xFF));
    b.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
}

void PutUtf16(Bytes& b, const Str& s) {
    for (wchar_t c : s) {
        auto u = static_cast<std::uint32_t>(c);
        if (u > 0xFFFF) {
            u -= 0x10000;
            PutUnit(b, 0xD800 + (u >> 10));
            PutUnit(b, 0xDC00 + (u & 0x3FF));
        } else {
            PutUnit(b, u);
        }
    }
}

// ---- script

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
    Str s;
    for (size_t i = 0; i + 2 < data.size(); i += 2) {
        auto c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (c < 0x20) return std::nullopt;
        s += c;
    }
    if (data[data.size() - 2] || data[data.size() - 1]) return std::nullopt;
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
        std::uint32_t d = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
        Str digits(8, L'0');
        for (int i = 7; i >= 0; --i, d >>= 4) digits[static_cast<size_t>(i)] = kHexDigits[d & 15];
        return head + L"dword:" + digits;
    }
    if (type == kRegSz)
        if (auto s = PlainString(data)) return head + Quoted(*s);
    return HexData(head + TypeTag(type), data);
}

bool HasControlCharacter(const Str& s) {
    for (wchar_t c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// Names compare without regard to ASCII case, as the registry compares them.
Str Folded(const Str& s) { return AsciiUpper(s); }
Str SpotId(const Str& key, const Str& name) { return Folded(key) + L'\0' + Folded(name); }

}  // namespace

std::vector<CaptureSpot> CaptureList() {
    std::vector<CaptureSpot> out;
    auto add = [&](const CaptureSpot& spot) {
        for (const auto& s : out)
            if (SameName(s.key, spot.key) && SameName(s.name, spot.name)) return;
        out.push_back(spot);
    };
    for (const OptionInfo& row : kCatalogue)
        if (row.key) add({row.key, row.value, CatalogueWhenAbsent(row)});
    for (const CaptureSpot& s : kCommandValues) add(s);
    return out;
}

OriginalRecord Capture(RegistryApi& registry, const Str& capturedAt) {
    OriginalRecord record;
    record.capturedAt = capturedAt;
    std::unordered_set<Str> keysSeen;
    for (const CaptureSpot& spot : CaptureList()) {
        for (const Str& path : KeyAndAncestors(spot.key)) {
            if (!keysSeen.insert(Folded(path)).second) continue;
            KeyHandle h(registry);
            long r = registry.OpenKey(RootKey::LocalMachine, path, kReadAccess, false, &h.key);
            if (r != kErrSuccess) h.key = 0;
            record.keys.push_back({RootKey::LocalMachine, path, r != kErrFileNotFound});
        }
        OriginalValue v;
        v.key = spot.key;
        v.name = spot.name;
        KeyHandle h(registry);
        long r = registry.OpenKey(RootKey::LocalMachine, spot.key, kReadAccess, false, &h.key);
        if (r != kErrSuccess) h.key = 0;
        if (r == kErrSuccess) r = ReadBounded(registry, h.key, spot.name, kMaxCapturedValueBytes, &v.type, &v.data);
        v.state = r == kErrSuccess        ? ValueState::Present
                  : r == kErrFileNotFound ? ValueState::Absent
                                          : ValueState::Unreadable;
        if (v.state != ValueState::Present) {
            v.type = kRegNone;
            v.data.clear();
        }
        record.values.push_back(std::move(v));
    }
    return record;
}

Bytes SerialiseRecord(const OriginalRecord& record) {
    std::vector<Str> items{kRecordMark, L"captured\t" + Flat(record.capturedAt)};
    for (const auto& k : record.keys)
        items.push_back(Str(L"key\t") + RootWord(k.root) + L"\t" + Flat(k.path) + L"\t" +
                        (k.existed ? L"present" : L"absent"));
    for (const auto& v : record.values) {
        Str item = Str(L"value\t") + RootWord(v.root) + L"\t" + Flat(v.key) + L"\t" + Flat(v.name) + L"\t";
        if (v.state == ValueState::Present)
            item += L"present\t" + std::to_wstring(v.type) + L"\t" + Hex(v.data);
        else
            item += v.state == ValueState::Absent ? L"absent" : L"unreadable";
        items.push_back(item);
    }
    Bytes b;
    for (const Str& item : items) {
        PutUtf16(b, item);
        PutUnit(b, 0);
    }
    PutUnit(b, 0);
    return b;
}

std::optional<OriginalRecord> ParseRecord(std::uint32_t type, const Bytes& data) {
    if (type != kRegMultiSz || data.size() % 2 || data.size() < 2) return std::nullopt;
    Str text;
    for (size_t i = 0; i < data.size(); i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    if (text.back() != 0) return std::nullopt;
    text.pop_back();
    std::vector<Str> items = SplitOn(text, L'\0');
    while (!items.empty() && items.back().empty()) items.pop_back();
    if (items.size() < 2 || items[0] != kRecordMark) return std::nullopt;

    // Only what this program captures, each once: anything else was not written by it.
    std::unordered_set<Str> allowedKeys, allowedValues, keysSeen, valuesSeen;
    for (const CaptureSpot& spot : CaptureList()) {
        allowedValues.insert(SpotId(spot.key, spot.name));
        for (const Str& path : KeyAndAncestors(spot.key)) allowedKeys.insert(Folded(path));
    }
    OriginalRecord record;
    for (size_t i = 1; i < items.size(); ++i) {
        std::vector<Str> f = SplitOn(items[i], L'\t');
        if (i == 1) {
            if (f.size() != 2 || f[0] != L"captured") return std::nullopt;
            if (HasControlCharacter(f[1])) return std::nullopt;
            record.capturedAt = f[1];
            continue;
        }
        if (f.size() < 4) return std::nullopt;
        std::optional<RootKey> root = RootOf(f[1]);
        if (root != RootKey::LocalMachine || HasControlCharacter(f[2]) || HasControlCharacter(f[3]))
            return std::nullopt;
        if (f[0] == L"key" && f.size() == 4) {
            if (f[3] != L"present" && f[3] != L"absent") return std::nullopt;
            if (!allowedKeys.count(Folded(f[2])) || !keysSeen.insert(Folded(f[2])).second) return std::nullopt;
            record.keys.push_back({*root, f[2], f[3] == L"present"});
        } else if (f[0] == L"value" && f.size() >= 5) {
            const Str id = SpotId(f[2], f[3]);
            if (!allowedValues.count(id) || !valuesSeen.insert(id).second) return std::nullopt;
            OriginalValue v;
            v.root = *root;
            v.key = f[2];
            v.name = f[3];
            if (f[4] == L"present" && f.size() == 7) {
                std::optional<std::uint32_t> t = FromDecimal(f[5]);
                std::optional<Bytes> d = FromHex(f[6]);
                if (!t || !d) return std::nullopt;
                v.state = ValueState::Present;
                v.type = *t;
                v.data = std::move(*d);
            } else if (f[4] == L"absent" && f.size() == 5) {
                v.state = ValueState::Absent;
            } else if (f[4] == L"unreadable" && f.size() == 5) {
                v.state = ValueState::Unreadable;
            } else {
                return std::nullopt;
            }
            record.values.push_back(std::move(v));
        } else {
            return std::nullopt;
        }
    }
    return record;
}

namespace {

// What is there already under the key, if anything; anything other than "not found" counts as there.
std::optional<KeptRecord> LookUpRecord(RegistryApi& registry, RegistryApi::Key key) {
    std::uint32_t type = kRegNone;
    Bytes data;
    long r = ReadBounded(registry, key, kRecordValue, kMaxRecordBytes, &type, &data);
    if (r == kErrFileNotFound) return std::nullopt;
    KeptRecord found;
    if (r == kErrSuccess) found.record = ParseRecord(type, data);
    found.outcome = found.record ? RecordOutcome::Kept : RecordOutcome::Damaged;
    return found;
}

}  // namespace

KeptRecord ReadOriginalValues(RegistryApi& registry) {
    KeyHandle h(registry);
    long r = registry.OpenKey(RootKey::LocalMachine, kOwnKey, kReadAccess, false, &h.key);
    if (r != kErrSuccess) h.key = 0;
    if (r == kErrFileNotFound) return {RecordOutcome::Missing, std::nullopt};
    if (r != kErrSuccess) return {RecordOutcome::Damaged, std::nullopt};
    if (auto found = LookUpRecord(registry, h.key)) return *found;
    return {RecordOutcome::Missing, std::nullopt};
}

long ReadValue(RegistryApi& registry, const Str& key, const Str& name, StoredValue* out) {
    KeyHandle h(registry);
    long r = registry.OpenKey(RootKey::LocalMachine, key, kReadAccess, false, &h.key);
    if (r != kErrSuccess) {
        h.key = 0;
        return r;
    }
    return ReadBounded(registry, h.key, name, kMaxCapturedValueBytes, &out->type, &out->data);
}

KeptRecord KeepOriginalValues(RegistryApi& registry, const Str& capturedAt) {
    auto lookUp = [&](RegistryApi::Key key) { return LookUpRecord(registry, key); };
    {
        const KeptRecord there = ReadOriginalValues(registry);
        if (there.outcome != RecordOutcome::Missing) return there;
    }

    KeptRecord result{RecordOutcome::NotStored, Capture(registry, capturedAt)};
    KeyHandle h(registry);
    if (registry.OpenKey(RootKey::LocalMachine, kOwnKey, kAccessRule, true, &h.key) != kErrSuccess) {
        h.key = 0;
        return result;
    }
    if (auto found = lookUp(h.key)) return *found;  // appeared meanwhile: still never replaced
    const Bytes data = SerialiseRecord(*result.record);
    if (registry.SetValue(h.key, kRecordValue, kRegMultiSz, data.data(), static_cast<std::uint32_t>(data.size())) !=
        kErrSuccess)
        return result;
    Bytes when;
    PutUtf16(when, Flat(capturedAt));
    PutUnit(when, 0);
    registry.SetValue(h.key, kCapturedAtValue, kRegSz, when.data(), static_cast<std::uint32_t>(when.size()));
    result.outcome = RecordOutcome::Stored;
    return result;
}

std::vector<RestoreKey> RestoreSteps(const OriginalRecord& record, bool server) {
    std::unordered_map<Str, WhenAbsent> spots;
    for (const CaptureSpot& spot : CaptureList()) spots[SpotId(spot.key, spot.name)] = spot.absent;
    std::unordered_map<Str, bool> existed;
    for (const OriginalKey& k : record.keys)
        if (k.root == RootKey::LocalMachine) existed[Folded(k.path)] = k.existed;

    std::vector<RestoreKey> out;
    std::unordered_map<Str, size_t> at;  // the key's place in out
    for (const OriginalValue& v : record.values) {
        auto spot = spots.find(SpotId(v.key, v.name));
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
            auto key = existed.find(Folded(v.key));
            if (IsServiceKey(v.key) && (key == existed.end() || !key->second)) continue;
            step.action = RestoreValue::Action::Remove;
        }
        auto [place, added] = at.emplace(Folded(v.key), out.size());
        if (added) out.push_back({v.key, {}});
        out[place->second].values.push_back(std::move(step));
    }
    return out;
}

std::vector<Str> KeysGone(RegistryApi& registry, const std::vector<RestoreKey>& steps) {
    std::vector<Str> gone;
    for (const RestoreKey& key : steps) {
        KeyHandle h(registry);
        const long r = registry.OpenKey(RootKey::LocalMachine, key.key, kReadAccess, false, &h.key);
        if (r != kErrSuccess) h.key = 0;
        // Only "not found" is gone: a key that does not open otherwise is still there.
        if (r == kErrFileNotFound) gone.push_back(key.key);
    }
    return gone;
}

Str RestoreScriptText(const OriginalRecord& record, const RestoreTarget& target) {
    const Str nl = L"\r\n";
    const Str computer = Flat(target.computerName);
    Str out = L"Windows Registry Editor Version 5.00" + nl + nl;
    const Str when = record.capturedAt.empty() ? Str() : L" " + Flat(record.capturedAt);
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
    for (const Str& key : target.keysGone) gone.insert(Folded(key));
    for (const RestoreKey& key : RestoreSteps(record, target.server)) {
        // A [key] line creates the key when imported.
        if (gone.count(Folded(key.key))) continue;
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
