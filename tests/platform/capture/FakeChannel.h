#pragma once

#include "platform/capture/PlatformChannel.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <optional>

namespace kestrine::test {

// A platform channel that answers from a table: a method without an answer fails the call.
class FakeChannel : public PlatformChannel {
public:
    QHash<QString, QVariant> answers;
    QList<QPair<QString, QVariantMap>> calls;

    QCoro::Task<QVariant> invokeMethod(QString method, QVariantMap arguments = {}) override
    {
        calls.append({method, arguments});
        if (!answers.contains(method))
            throw PlatformCallError("no answer for " + method.toStdString());
        co_return answers.value(method);
    }

    QStringList methodsCalled() const
    {
        QStringList names;
        for (const auto &call : calls)
            names.append(call.first);
        return names;
    }
};

} // namespace kestrine::test
