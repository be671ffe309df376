#include "engine/original_values.h"

#include <unordered_set>

#include "engine/catalogue.h"
#include "engine/codec.h"
#include "engine/registry.h"

namespace korvane {

const wchar_t* const kOwnKey = L"SOFTWARE\\Korvane";
const wchar_t* const kRecordValue = L"OriginalValues";
const wchar_t* const kCapturedAtValue = L"CapturedAt";
const wchar_t* const kRecordMark = L"Korvane original values 1";

namespace {

using W = WhenAbsent;

// What the program's commands change beside the options' values, and belongs to no option:
// given back only by the whole way back. ExistingPageFiles is left out: the system rewrites it at
// every start from the page files it opened, and neither page-file command touches it.
// AutomaticManagedPagefile is not a registry value: the system derives it from PagingFiles
// ("?:\pagefile.sys"), so it comes back with it.
const CaptureSpot kPlacesOfNoOption[] = {
    {keys::MemoryManagement, L"PagingFiles", W::LeftOut},  // only a configured page file is removed
};

// Whether the program may create an option's value where it is missing: the defaults of the
// state reading, and what apply writes for an option asked on whose value is missing. Indexing is
// written only where the service is installed, the defragmentation service only through sc.
WhenAbsent CatalogueWhenAbsent(const OptionInfo& row) {
    switch (row.missing) {
        case WhenMissing::CreatedAtStart: return W::Removed;
        case WhenMissing::CreatedByApply:
            return row.available == Availability::NotOnServer ? W::RemovedOffServer : W::Removed;
        case WhenMissing::NeverMissing: return W::LeftOut;
    }
    return W::LeftOut;
}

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

bool HasControlCharacter(const Str& s) {
    for (wchar_t c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

Str OneLine(const Str& s) {
    Str out = s;
    for (auto& c : out)
        if (c < 0x20) c = L' ';
    return out;
}

Str PlaceId(const Str& key, const Str& name) { return AsciiUpper(key) + L'\0' + AsciiUpper(name); }

std::vector<CaptureSpot> CaptureList() {
    std::vector<CaptureSpot> out;
    auto add = [&](const CaptureSpot& spot) {
        for (const auto& s : out)
            if (SameName(s.key, spot.key) && SameName(s.name, spot.name)) return;
        out.push_back(spot);
    };
    for (const OptionInfo& row : kCatalogue)
        if (row.key) add({row.key, row.value, CatalogueWhenAbsent(row)});
    // What the options' commands and hooks change beside, in the order apply runs the options. A
    // service's values are changed only where the service is installed, and a start type command
    // never creates DelayedAutoStart.
    for (Option o : kApplyOrder)
        for (const OtherPlace& other : Info(o).also)
            if (other.place.key) add({other.place.key, other.place.name, other.created ? W::Removed : W::LeftOut});
    for (const CaptureSpot& s : kPlacesOfNoOption) add(s);
    return out;
}

OriginalRecord Capture(RegistryApi& registry, const Str& capturedAt) {
    OriginalRecord record;
    record.capturedAt = capturedAt;
    std::unordered_set<Str> keysSeen;
    for (const CaptureSpot& spot : CaptureList()) {
        for (const Str& path : KeyAndAncestors(spot.key)) {
            if (!keysSeen.insert(AsciiUpper(path)).second) continue;
            RegistryKey key(registry);
            record.keys.push_back({RootKey::LocalMachine, path, key.OpenReadOnly(path) != kErrFileNotFound});
        }
        OriginalValue v;
        v.key = spot.key;
        v.name = spot.name;
        StoredValue found;
        const long r = ReadValue(registry, spot.key, spot.name, &found);
        v.state = r == kErrSuccess        ? ValueState::Present
                  : r == kErrFileNotFound ? ValueState::Absent
                                          : ValueState::Unreadable;
        if (v.state == ValueState::Present) {
            v.type = found.type;
            v.data = std::move(found.data);
        }
        record.values.push_back(std::move(v));
    }
    return record;
}

Bytes SerialiseRecord(const OriginalRecord& record) {
    std::vector<Str> items{kRecordMark, L"captured\t" + OneLine(record.capturedAt)};
    for (const auto& k : record.keys)
        items.push_back(Str(L"key\t") + RootWord(k.root) + L"\t" + OneLine(k.path) + L"\t" +
                        (k.existed ? L"present" : L"absent"));
    for (const auto& v : record.values) {
        Str item = Str(L"value\t") + RootWord(v.root) + L"\t" + OneLine(v.key) + L"\t" + OneLine(v.name) + L"\t";
        if (v.state == ValueState::Present)
            item += L"present\t" + std::to_wstring(v.type) + L"\t" + Hex(v.data);
        else
            item += v.state == ValueState::Absent ? L"absent" : L"unreadable";
        items.push_back(item);
    }
    Bytes b;
    for (const Str& item : items) {
        PutUtf16(b, item);
        PutUtf16Unit(b, 0);
    }
    PutUtf16Unit(b, 0);
    return b;
}

namespace {

// One item of the record after its mark: a key or a value, each allowed only once.
struct RecordReader {
    std::unordered_set<Str> allowedKeys, allowedValues, keysSeen, valuesSeen;
    OriginalRecord record;

    RecordReader() {
        for (const CaptureSpot& spot : CaptureList()) {
            allowedValues.insert(PlaceId(spot.key, spot.name));
            for (const Str& path : KeyAndAncestors(spot.key)) allowedKeys.insert(AsciiUpper(path));
        }
    }

    bool Captured(const std::vector<Str>& f) {
        if (f.size() != 2 || f[0] != L"captured" || HasControlCharacter(f[1])) return false;
        record.capturedAt = f[1];
        return true;
    }

    bool Key(const std::vector<Str>& f) {
        if (f[3] != L"present" && f[3] != L"absent") return false;
        if (!allowedKeys.count(AsciiUpper(f[2])) || !keysSeen.insert(AsciiUpper(f[2])).second) return false;
        record.keys.push_back({RootKey::LocalMachine, f[2], f[3] == L"present"});
        return true;
    }

    bool Value(const std::vector<Str>& f) {
        const Str id = PlaceId(f[2], f[3]);
        if (!allowedValues.count(id) || !valuesSeen.insert(id).second) return false;
        OriginalValue v;
        v.key = f[2];
        v.name = f[3];
        if (f[4] == L"present" && f.size() == 7) {
            std::optional<std::uint32_t> t = FromDecimal(f[5]);
            std::optional<Bytes> d = FromHex(f[6]);
            if (!t || !d) return false;
            v.state = ValueState::Present;
            v.type = *t;
            v.data = std::move(*d);
        } else if (f[4] == L"absent" && f.size() == 5) {
            v.state = ValueState::Absent;
        } else if (f[4] == L"unreadable" && f.size() == 5) {
            v.state = ValueState::Unreadable;
        } else {
            return false;
        }
        record.values.push_back(std::move(v));
        return true;
    }

    // Every capture lists the key of each value it holds (and its ancestors): a value without its
    // key was not written by this program, and the way back could not tell whether it existed.
    bool EveryValuesKeyListed() const {
        for (const OriginalValue& v : record.values)
            if (!keysSeen.count(AsciiUpper(v.key))) return false;
        return true;
    }

    bool Item(const Str& item) {
        const std::vector<Str> f = SplitOn(item, L'\t');
        if (f.size() < 4) return false;
        if (RootOf(f[1]) != RootKey::LocalMachine || HasControlCharacter(f[2]) || HasControlCharacter(f[3]))
            return false;
        if (f[0] == L"key" && f.size() == 4) return Key(f);
        if (f[0] == L"value" && f.size() >= 5) return Value(f);
        return false;
    }
};

}  // namespace

std::optional<OriginalRecord> ParseRecord(std::uint32_t type, const Bytes& data) {
    if (type != kRegMultiSz || data.size() % 2 || data.size() < 2) return std::nullopt;
    Str text = Utf16Units(data.data(), data.size());
    if (text.back() != 0) return std::nullopt;
    text.pop_back();
    std::vector<Str> items = SplitOn(text, L'\0');
    while (!items.empty() && items.back().empty()) items.pop_back();
    if (items.size() < 2 || items[0] != kRecordMark) return std::nullopt;

    // Only what this program captures, each once: anything else was not written by it.
    RecordReader reader;
    if (!reader.Captured(SplitOn(items[1], L'\t'))) return std::nullopt;
    for (size_t i = 2; i < items.size(); ++i)
        if (!reader.Item(items[i])) return std::nullopt;
    if (!reader.EveryValuesKeyListed()) return std::nullopt;
    return std::move(reader.record);
}

namespace {

// What is there already under the key, if anything; anything other than "not found" counts as there.
std::optional<KeptRecord> LookUpRecord(RegistryKey& key) {
    std::uint32_t type = kRegNone;
    Bytes data;
    long r = key.ReadBounded(kRecordValue, kMaxRecordBytes, &type, &data);
    if (r == kErrFileNotFound) return std::nullopt;
    KeptRecord found;
    if (r == kErrSuccess) found.record = ParseRecord(type, data);
    found.outcome = found.record ? RecordOutcome::Kept : RecordOutcome::Damaged;
    return found;
}

}  // namespace

KeptRecord ReadOriginalValues(RegistryApi& registry) {
    RegistryKey key(registry);
    const long r = key.OpenReadOnly(kOwnKey);
    if (r == kErrFileNotFound) return {RecordOutcome::Missing, std::nullopt};
    if (r != kErrSuccess) return {RecordOutcome::Damaged, std::nullopt};
    if (auto found = LookUpRecord(key)) return *found;
    return {RecordOutcome::Missing, std::nullopt};
}

long ReadValue(RegistryApi& registry, const Str& key, const Str& name, StoredValue* out) {
    RegistryKey reg(registry);
    const long r = reg.OpenReadOnly(key);
    if (r != kErrSuccess) return r;
    return reg.ReadBounded(name, kMaxCapturedValueBytes, &out->type, &out->data);
}

KeptRecord KeepOriginalValues(RegistryApi& registry, const Str& capturedAt) {
    {
        const KeptRecord there = ReadOriginalValues(registry);
        if (there.outcome != RecordOutcome::Missing) return there;
    }

    KeptRecord result{RecordOutcome::NotStored, Capture(registry, capturedAt)};
    RegistryKey key(registry);
    if (key.Open(kOwnKey, true) != kErrSuccess) return result;
    if (auto found = LookUpRecord(key)) return *found;  // appeared meanwhile: still never replaced
    if (key.SetRaw(kRecordValue, kRegMultiSz, SerialiseRecord(*result.record)) != kErrSuccess) return result;
    Bytes when;
    PutUtf16(when, OneLine(capturedAt));
    PutUtf16Unit(when, 0);
    key.SetRaw(kCapturedAtValue, kRegSz, when);
    result.outcome = RecordOutcome::Stored;
    return result;
}

}  // namespace korvane
