#include "core/Revision.h"

#include <atomic>

namespace {
// 0 is the revision of nothing changed yet.
std::atomic<Revision> g_nLastRevision{0};
} // namespace

Revision NextRevision() {
    return g_nLastRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}
