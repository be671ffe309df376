// The single-instance mutex: in the administrators' private namespace, else under the plain name
// only when administrators own it.
#include <gtest/gtest.h>

#include <string>

#include "safety/instance_lock.h"
#include "machine.h"

namespace korvane::test {
namespace {

struct FakeLock : InstanceLockSteps {
    std::vector<Namespace> creates;  // answers of CreateNamespace, in order; the last repeats
    std::vector<bool> opens;         // answers of OpenNamespace, in order; the last repeats
    Mutex mutex;
    std::vector<std::string> calls;

    template <class T> static T Next(std::vector<T>& answers) {
        T a = answers.front();
        if (answers.size() > 1) answers.erase(answers.begin());
        return a;
    }
    Namespace CreateNamespace(const Str& alias) override {
        calls.push_back("create namespace " + Narrow(alias));
        return Next(creates);
    }
    bool OpenNamespace(const Str& alias) override {
        calls.push_back("open namespace " + Narrow(alias));
        return Next(opens);
    }
    Mutex NamedMutex(const Str& name) override {
        calls.push_back("mutex " + Narrow(name));
        return mutex;
    }
};

const Str kName = L"Korvane x64OneInstance32.Default";
using Ns = InstanceLockSteps::Namespace;

TEST(InstanceLock, InTheNamespaceWhateverHoldsTheNameIsACopy) {
    struct Case {
        const char* what;
        std::vector<Ns> creates;
        std::vector<bool> opens;
        MutexOutcome held;
        std::vector<std::string> calls;
    };
    const std::string mutex = "mutex Korvane\\Korvane x64OneInstance32.Default";
    for (const Case& c : {
             Case{"first copy", {Ns::Created}, {true}, MutexOutcome::Acquired, {"create namespace Korvane", mutex}},
             Case{"a copy runs",
                  {Ns::Exists},
                  {true},
                  MutexOutcome::TimedOut,
                  {"create namespace Korvane", "open namespace Korvane", mutex}},
             Case{"the namespace's last holder just ended",
                  {Ns::Exists, Ns::Created},
                  {false},
                  MutexOutcome::Acquired,
                  {"create namespace Korvane", "open namespace Korvane", "create namespace Korvane", mutex}},
             Case{"an abandoned copy",
                  {Ns::Created},
                  {true},
                  MutexOutcome::Abandoned,
                  {"create namespace Korvane", mutex}},
         }) {
        SCOPED_TRACE(c.what);
        FakeLock f;
        f.creates = c.creates;
        f.opens = c.opens;
        // Owner and existence do not matter inside the namespace.
        f.mutex = {c.held, c.held == MutexOutcome::TimedOut, false};
        EXPECT_EQ(TakeInstanceLock(f, kName), c.held);
        EXPECT_EQ(f.calls, c.calls);
    }
}

// The plain name, where the namespace cannot be had: a standard user who took it first neither
// stops an administrator's run nor is waited for.
TEST(InstanceLock, WithoutTheNamespaceThePlainNameCountsWhenAdministratorsOwnIt) {
    struct Case {
        const char* what;
        InstanceLockSteps::Mutex mutex;
        MutexOutcome outcome;
    };
    for (const Case& c : {
             Case{"first copy", {MutexOutcome::Acquired, false, true}, MutexOutcome::Acquired},
             Case{"a copy runs", {MutexOutcome::TimedOut, true, true}, MutexOutcome::TimedOut},
             Case{"squatted and held", {MutexOutcome::TimedOut, true, false}, MutexOutcome::Failed},
             Case{"squatted, not held", {MutexOutcome::Acquired, true, false}, MutexOutcome::Failed},
             Case{"squatted, closed to administrators", {MutexOutcome::Failed, false, false}, MutexOutcome::Failed},
         }) {
        SCOPED_TRACE(c.what);
        FakeLock f;
        f.creates = {Ns::Unavailable};
        f.mutex = c.mutex;
        EXPECT_EQ(TakeInstanceLock(f, kName), c.outcome);
        EXPECT_EQ(f.calls,
                  (std::vector<std::string>{"create namespace Korvane", "mutex Korvane x64OneInstance32.Default"}));
    }
}

TEST(InstanceLock, ANamespaceThatNeverOpensEndsInThePlainName) {
    FakeLock f;
    f.creates = {Ns::Exists};
    f.opens = {false};
    f.mutex = {MutexOutcome::Acquired, false, true};
    EXPECT_EQ(TakeInstanceLock(f, kName), MutexOutcome::Acquired);
    EXPECT_EQ(std::count(f.calls.begin(), f.calls.end(), "create namespace Korvane"), kNamespaceAttempts);
    EXPECT_EQ(f.calls.back(), "mutex Korvane x64OneInstance32.Default");
}

}  // namespace
}  // namespace korvane::test
