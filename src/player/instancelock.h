#pragma once

#include "base/posixfile.h"

#include <QString>

namespace zel {

// One running player per user: a lock on a file in the user's runtime folder. The
// system drops the lock with the process, so a crashed run never leaves it held.
class InstanceLock {
public:
    InstanceLock() = default;

    // Takes the lock; false when another process holds it. A lock file that cannot be
    // made at all does not stop the program.
    bool Acquire();

    // The lock file's path.
    static QString LockPath();

private:
    posix::UniqueFd fd_;
};

} // namespace zel
