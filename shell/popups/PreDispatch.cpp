#include "shell/popups/PreDispatch.h"

#include <utility>
#include <vector>

namespace {

struct Entry {
    int id;
    PreDispatchObserver observer;
};

// UI thread only, as the loops that run them.
std::vector<Entry>& Observers() {
    static std::vector<Entry> observers;
    return observers;
}

}  // namespace

int AddPreDispatchObserver(PreDispatchObserver observer) {
    static int nextId = 1;
    Observers().push_back({nextId, std::move(observer)});
    return nextId++;
}

void RemovePreDispatchObserver(int id) {
    std::erase_if(Observers(), [id](const Entry& entry) { return entry.id == id; });
}

bool RunPreDispatchObservers(const MSG& msg) {
    // An observer may remove itself (or add another) while it runs: run a copy.
    const std::vector<Entry> observers = Observers();
    for (const Entry& entry : observers)
        if (entry.observer(msg)) return true;
    return false;
}
