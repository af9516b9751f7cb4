#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrine {

// Cancels a running request; whoever started the request registers what cancelling means.
class CancelToken {
public:
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        auto callbacks = std::move(m_callbacks);
        for (auto &callback : callbacks)
            callback();
    }
    bool isCancelled() const { return m_cancelled; }
    void onCancel(std::function<void()> callback)
    {
        if (m_cancelled)
            callback();
        else
            m_callbacks.push_back(std::move(callback));
    }

private:
    bool m_cancelled = false;
    std::vector<std::function<void()>> m_callbacks;
};

// Carries one yes/no answer from whoever decides to whoever waits; later answers are ignored.
class AnswerChannel : public QObject {
    Q_OBJECT
public:
    bool answer(bool value)
    {
        if (m_answer)
            return false;
        m_answer = value;
        emit answered(value);
        return true;
    }
    std::optional<bool> result() const { return m_answer; }

signals:
    void answered(bool value);

private:
    std::optional<bool> m_answer;
};

} // namespace kestrine
