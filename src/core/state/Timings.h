#pragma once

#include "core/state/Container.h"
#include "core/records/DateTime.h"

#include <chrono>
#include <functional>

namespace kestrine {

using std::chrono::milliseconds;

// Every wait of the program in one place, so tests can shorten them; the defaults are the real ones.
struct Timings {
    milliseconds startupTasksDelay{3000};
    // The single-instance request: connecting to this device's own port (nothing listening
    // fails at once), then the handshake and the answer of a copy that accepted, which a busy
    // machine may take a while over.
    milliseconds singleInstanceTimeout{100};
    milliseconds singleInstanceAnswerTimeout{10000};
    // A TLS client that has not finished its handshake by then is dropped.
    milliseconds serverHandshakeTimeout{5000};
    // How long a refused request may keep sending before its connection is closed on it.
    milliseconds serverDrainTimeout{2000};
    // Connect and send time-outs of peer requests: discovery and self-checks, and the requests
    // that may wait for a person or a large file (30 days).
    milliseconds shortClientTimeout{2000};
    milliseconds longClientTimeout{std::chrono::hours(24 * 30)};
    // How long an info, hello or self-check answer may take once the request is out.
    milliseconds shortAnswerTimeout{5000};
    // Upload progress reaches its watchers at most this often.
    milliseconds uploadProgressInterval{100};
    // A receive session whose uploads made no progress for this long is closed.
    milliseconds receiveSessionIdleTimeout{120000};
    // A pairing request nobody answers by then is declined, so it cannot hold the one pairing
    // slot (and the asker's connection) for ever.
    milliseconds pairApprovalTimeout{60000};
    // After a capture answered "unpaired", the new pairing request waits this long.
    milliseconds repairAfterUnpairedDelay{2000};
    // The wait of a discovery scan between this device's announcement and its first probes: the
    // peers that heard it greet it meanwhile, and need no probe.
    milliseconds announcementProbeDelay{500};
    // How often a stop of the multicast listener looks whether a start still binds its socket.
    milliseconds multicastStopPoll{50};
    // How often the local addresses are read again.
    milliseconds networkRefreshInterval{5000};
    // Before this device captures itself: the hidden window needs this long to leave the screen.
    milliseconds windowHideDelay{500};
    // The settings page's first-start notice waits this long after the page is shown.
    milliseconds translationNoticeDelay{1000};
    // After new network settings restarted the server, the multicast listener follows this late.
    milliseconds multicastRestartDelay{1000};
};

extern const Provider<Timings> timingsProvider;

// The clocks of the program, so tests can fix the time. `nowUtc` is the wall clock (trash
// times, import times, purge cutoff); `monotonic` only measures intervals (progress stopwatches).
struct Clock {
    std::function<DateTime()> nowUtc = [] { return DateTime::nowUtc(); };
    std::function<milliseconds()> monotonic = [] {
        return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    };
};

extern const Provider<Clock> clockProvider;

} // namespace kestrine
