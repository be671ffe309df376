#include "safety/instance_lock.h"

namespace korvane {

MutexOutcome TakeInstanceLock(InstanceLockSteps& steps, const Str& name) {
    const Str alias = kInstanceNamespace;
    bool inNamespace = false;
    for (int attempt = 0; attempt < kNamespaceAttempts && !inNamespace; ++attempt) {
        const InstanceLockSteps::Namespace made = steps.CreateNamespace(alias);
        if (made == InstanceLockSteps::Namespace::Unavailable) break;
        inNamespace = made == InstanceLockSteps::Namespace::Created || steps.OpenNamespace(alias);
    }
    // Only administrators can make anything in the namespace: whatever holds the name there is a copy.
    if (inNamespace) return steps.NamedMutex(alias + L"\\" + name).outcome;

    const InstanceLockSteps::Mutex plain = steps.NamedMutex(name);
    // A name anyone may take: held by someone else than an administrator, it is a squat and ignored.
    if (plain.existed && !plain.administratorsOwn) return MutexOutcome::Failed;
    return plain.outcome;
}

}  // namespace korvane
