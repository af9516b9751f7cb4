/*
 * Gives the channel that fails every call on platforms without one, and readers that take an
 * argument of one exact type out of a call's map or throw PlatformCallError.
 */
#include "platform/capture/PlatformChannel.h"

namespace kestrine {

QCoro::Task<QVariant> UnavailableChannel::invokeMethod(QString method, QVariantMap)
{
    throw PlatformCallError(QStringLiteral("The %1 channel has no method %2 on this platform")
                                .arg(m_channelName, method)
                                .toStdString());
    // Never reached; this co_return is what makes the function a coroutine returning a Task.
    co_return QVariant();
}

namespace {

QVariant typedArgument(const QVariantMap &arguments, const QString &name, QMetaType::Type type)
{
    const auto it = arguments.constFind(name);
    // Types must match exactly: a missing argument, or an int read as a bool, throws instead of
    // converting.
    if (it == arguments.constEnd() || it->typeId() != type)
        throw PlatformCallError(QStringLiteral("Argument %1 is missing or not a %2")
                                    .arg(name, QString::fromLatin1(QMetaType(type).name()))
                                    .toStdString());
    return *it;
}

} // namespace

bool boolArgument(const QVariantMap &arguments, const QString &name)
{
    return typedArgument(arguments, name, QMetaType::Bool).toBool();
}

int intArgument(const QVariantMap &arguments, const QString &name)
{
    return typedArgument(arguments, name, QMetaType::Int).toInt();
}

QString stringArgument(const QVariantMap &arguments, const QString &name)
{
    return typedArgument(arguments, name, QMetaType::QString).toString();
}

} // namespace kestrine
