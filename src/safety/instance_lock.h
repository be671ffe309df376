// One running copy per machine, held by a named mutex that a standard user cannot create first: it
// lives in a private namespace whose boundary requires the Administrators group. Where no such
// namespace can be had, the plain name serves, and a mutex of that name counts only when an
// administrator (the Administrators group or SYSTEM) owns it.
#pragma once
#include "engine/platform.h"

namespace korvane {

// The namespace's alias; the mutex is "<alias>\<name>".
constexpr const wchar_t* kInstanceNamespace = L"Korvane";

// The Win32 calls; every handle they make is kept for the process's life.
class InstanceLockSteps {
public:
    enum class Namespace { Created, Exists, Unavailable };
    struct Mutex {
        MutexOutcome outcome = MutexOutcome::Failed;  // of WaitForSingleObject(mutex, 0); Failed: no mutex
        bool existed = false;                         // the name was taken (ERROR_ALREADY_EXISTS)
        bool administratorsOwn = false;               // its owner is the Administrators group or SYSTEM
    };
    virtual ~InstanceLockSteps() = default;
    // CreatePrivateNamespaceW: boundary the Administrators group, open to Administrators and SYSTEM only.
    virtual Namespace CreateNamespace(const Str& alias) = 0;
    virtual bool OpenNamespace(const Str& alias) = 0;  // OpenPrivateNamespaceW with the same boundary
    // CreateMutexW (owned by the Administrators group, open to Administrators and SYSTEM only), then
    // WaitForSingleObject(mutex, 0).
    virtual Mutex NamedMutex(const Str& name) = 0;
};

// How many times a namespace that exists but cannot be opened (its last holder just ended) is made again.
constexpr int kNamespaceAttempts = 4;

// The instance mutex of that name: Acquired or Abandoned, this copy holds it; TimedOut, another
// copy does; Failed, none could be had (the start goes on: a squatted plain name is Failed too).
MutexOutcome TakeInstanceLock(InstanceLockSteps& steps, const Str& name);

}  // namespace korvane
