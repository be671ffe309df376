#include "safety/process_tree.h"

#include <algorithm>
#include <utility>

namespace korvane {

std::vector<std::uint32_t> EndDescendants(ProcessTreeSteps& steps, std::uint32_t root, std::uint64_t rootCreated,
                                          std::uint64_t snapshotTaken, const std::vector<ProcessRecord>& snapshot) {
    std::vector<std::uint32_t> ended;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> parents{{root, rootCreated}};
    auto seen = [&](std::uint32_t pid) {
        return pid == root || std::find(ended.begin(), ended.end(), pid) != ended.end();
    };
    for (size_t i = 0; i < parents.size(); ++i) {
        for (const ProcessRecord& e : snapshot) {
            if (e.parentPid != parents[i].first || seen(e.pid)) continue;
            ProcessTreeSteps::Handle process = 0;
            std::uint64_t created = 0;
            if (!steps.Open(e.pid, &process, &created)) continue;
            if (created >= parents[i].second && created <= snapshotTaken) {
                steps.Terminate(process);
                ended.push_back(e.pid);
                parents.emplace_back(e.pid, created);
            }
            steps.Close(process);
        }
    }
    return ended;
}

bool EndListed(ProcessTreeSteps& steps, std::uint32_t pid, std::uint64_t snapshotTaken) {
    ProcessTreeSteps::Handle process = 0;
    std::uint64_t created = 0;
    if (!steps.Open(pid, &process, &created)) return false;
    const bool listed = created <= snapshotTaken;
    if (listed) steps.Terminate(process);
    steps.Close(process);
    return listed;
}

}  // namespace korvane
