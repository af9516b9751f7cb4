#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace kestrine {

// A call on a platform channel that did not answer: an unknown method, a missing or wrong-typed
// argument, or a service this platform does not have. Callers count it as a refusal.
class PlatformCallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A named set of platform methods, each taking a map of arguments and answering asynchronously.
// An invalid QVariant is the null answer. Tests replace a channel with a fake of their own.
class PlatformChannel {
public:
    virtual ~PlatformChannel() = default;
    // Throws PlatformCallError (inside the task) when the call fails.
    virtual QCoro::Task<QVariant> invokeMethod(QString method, QVariantMap arguments = {}) = 0;
};

// A channel whose every call fails, for a platform that lacks the service (the macOS capture
// channel anywhere but on macOS).
class UnavailableChannel : public PlatformChannel {
public:
    explicit UnavailableChannel(QString channelName) : m_channelName(std::move(channelName)) {}
    QCoro::Task<QVariant> invokeMethod(QString method, QVariantMap arguments = {}) override;

private:
    QString m_channelName;
};

// The argument `name` of a call, of the type T; throws PlatformCallError when it is absent or
// of another type.
bool boolArgument(const QVariantMap &arguments, const QString &name);
int intArgument(const QVariantMap &arguments, const QString &name);
QString stringArgument(const QVariantMap &arguments, const QString &name);

} // namespace kestrine
