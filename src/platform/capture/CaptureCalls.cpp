/*
 * Sends the capture calls over a PlatformChannel, packing each request's arguments into a
 * QVariantMap under fixed keys. answerOrNull catches and logs a thrown call failure, and truthOf
 * reduces its result through isTrueAnswer, so these tasks return false rather than throw when a
 * call fails.
 */
#include "platform/capture/CaptureCalls.h"

#include "platform/capture/PlatformLog.h"

namespace kestrine {

namespace {

// A call whose failure counts as a refusal.
QCoro::Task<bool> truthOf(PlatformChannel &channel, QString method, QVariantMap arguments)
{
    co_return isTrueAnswer(co_await answerOrNull(channel, std::move(method), std::move(arguments)));
}

} // namespace

QCoro::Task<QVariant> answerOrNull(PlatformChannel &channel, QString method, QVariantMap arguments)
{
    try {
        co_return co_await channel.invokeMethod(method, std::move(arguments));
    } catch (const std::exception &e) {
        loggers::platform.warning(QStringLiteral("Platform call %1 failed").arg(method), QString::fromUtf8(e.what()));
        co_return QVariant();
    }
}

bool isTrueAnswer(const QVariant &answer)
{
    // Another type, such as the int 1 or the string "true", counts as false; only a Bool true
    // passes.
    return answer.typeId() == QMetaType::Bool && answer.toBool();
}

QCoro::Task<bool> requestScreenCapture(PlatformChannel &channel, QString imagePath, bool includeCursor,
                                       int modeOrMonitor, bool keepFile)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("imagePath"), imagePath);
    arguments.insert(QStringLiteral("includeCursor"), includeCursor);
    arguments.insert(QStringLiteral("modeOrMonitor"), modeOrMonitor);
    // The "transient" key is sent only when true; its absence asks for a durable file.
    if (!keepFile)
        arguments.insert(QStringLiteral("transient"), true);
    co_return co_await truthOf(channel, QStringLiteral("captureScreen"), std::move(arguments));
}

QCoro::Task<> centerWindow(PlatformChannel &channel)
{
    // Routed through truthOf only for its failure handling; the result is dropped.
    co_await truthOf(channel, QStringLiteral("centerWindow"), QVariantMap());
}

QCoro::Task<bool> copyImage(PlatformChannel &channel, QString imagePath)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("imagePath"), imagePath);
    co_return co_await truthOf(channel, QStringLiteral("copyImage"), std::move(arguments));
}

} // namespace kestrine
