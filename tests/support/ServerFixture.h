#pragma once

// A container with everything the server notifier reads, and a log recorder.

#include "network/server/ServerNotifier.h"

#include "core/state/CoreProviders.h"
#include "core/identity/Identity.h"
#include "core/startup/Logging.h"
#include "core/identity/SecurityProvider.h"
#include "core/state/Timings.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace kestrine::test {

inline DeviceInfo testDeviceInfo() { return DeviceInfo{DeviceType::windows, QStringLiteral("Linux"), 2}; }

struct ServerFixture {
    explicit ServerFixture(const StoredSecurityContext &identity)
    {
        container.overrideWith(persistenceProvider,
                               std::make_shared<PersistenceService>(
                                   PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")))));
        container.overrideWith(deviceRawInfoProvider, std::make_shared<DeviceInfo>(testDeviceInfo()));
        container.overrideWith(securityProvider, std::make_shared<SecurityNotifier>(container, identity));
        auto timings = std::make_shared<Timings>();
        timings->serverDrainTimeout = std::chrono::milliseconds(300);
        timings->serverHandshakeTimeout = std::chrono::milliseconds(300);
        container.overrideWith(timingsProvider, timings);
    }

    ServerNotifier &server() { return container.read(serverProvider); }

    QTemporaryDir dir;
    Container container;
};

// Records every log line while it lives.
class LogRecorder {
public:
    LogRecorder()
    {
        m_previous = logging::setListener([this](const LogRecord &record) { records.push_back(record); });
    }
    ~LogRecorder() { logging::setListener(m_previous); }

    QStringList messagesOf(const QString &loggerName) const
    {
        QStringList messages;
        for (const LogRecord &record : records) {
            if (record.loggerName == loggerName)
                messages << record.message;
        }
        return messages;
    }

    std::vector<LogRecord> records;

private:
    logging::Listener m_previous;
};

} // namespace kestrine::test
