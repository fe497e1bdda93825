/*
 * Counts the synchronisation points passed and, when QV_SYNC_EXIT_AT is positive, ends the process
 * at that numbered point.
 */
#include "data/offline/SyncHook.h"

#include <QtGlobal>
#include <atomic>
#include <unistd.h>

namespace data::offline {

void passSyncPoint()
{
    static const int exitAt = qEnvironmentVariableIntValue("QV_SYNC_EXIT_AT");
    static std::atomic<int> passed{0};
    if (exitAt > 0 && ++passed == exitAt)
        ::_exit(9);
}

} // namespace data::offline
