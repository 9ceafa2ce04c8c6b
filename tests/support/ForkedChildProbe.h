#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport
{
    /** A child forked to run `work`, with every Unix socket it shares with its parent (the toolkit's message
        queue, the display connection) taken over in the child by one end of a new pair whose other end the
        parent holds: what the child writes to its parent's queue or display reaches the test, not the
        parent's own connections, and a round trip there never answers. The parent waits for the child's end
        or its first such byte, whichever comes first; `idle` runs between waits (a parent that runs its
        message loop passes one), and a child still running after `limit` is killed. */
    class ForkedChildProbe
    {
    public:
        struct Outcome
        {
            /** The child's exit code, 128 + the signal that ended it, or -1 when it was killed. */
            int exitCode = -1;
            /** Bytes the child wrote to the sockets it shares with its parent before it ended or was killed. */
            std::size_t bytesToParentSockets = 0;
            /** How many sockets it shared with its parent (taken over in the child). */
            int sharedSockets = 0;

            bool clean() const { return exitCode == 0 && bytesToParentSockets == 0; }
            std::string describe() const;
        };

        static Outcome run (const std::function<int()>& work, const std::function<void()>& idle = {},
                            std::chrono::seconds limit = std::chrono::seconds (60));
    };
}
