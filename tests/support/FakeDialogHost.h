#pragma once

#include "ui/common/DialogHost.h"

#include <QList>
#include <QUrl>
#include <QVariantMap>

#include <deque>
#include <memory>
#include <optional>

namespace kestrine::test {

// Records every dialog it is asked to open and answers with the scripted answers in order (none
// once they run out). Deletes a dialog's model as the real host does when the dialog goes.
class FakeDialogHost : public DialogHost {
public:
    struct Opened {
        QUrl source;
        QVariantMap properties;
    };
    QList<Opened> opened;
    std::deque<std::optional<QVariant>> answers;

    QCoro::Task<std::optional<QVariant>> open(QUrl source, QVariantMap properties) override
    {
        std::unique_ptr<QObject> model(properties.value(QStringLiteral("model")).value<QObject *>());
        properties.remove(QStringLiteral("model"));
        opened.append({source, properties});
        std::optional<QVariant> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }

    QString lastFile() const { return opened.isEmpty() ? QString() : opened.last().source.fileName(); }
};

} // namespace kestrine::test
