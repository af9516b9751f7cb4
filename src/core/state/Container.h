#pragma once

#include "core/state/Stopping.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace kestrine {

class Container;

// Reading a provider whose value cannot be made (a start-up override that is missing).
class ProviderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A key into the container and the recipe for its value. Providers are immutable globals; the
// values they make live in one container, so a test builds its own container with its own fakes.
template <class T> struct Provider {
    const char *name;
    std::function<std::shared_ptr<T>(Container &)> create;
};

// A provider whose value must be supplied at start-up; reading it without one fails with `message`.
template <class T> Provider<T> overrideOnlyProvider(const char *name, const char *message)
{
    return Provider<T>{name, [message](Container &) -> std::shared_ptr<T> { throw ProviderError(message); }};
}

// Holds every piece of mutable state of the program. Values are made on first read, live as long
// as the container, and are destroyed in the reverse order of their making.
class Container : public QObject {
    Q_OBJECT
public:
    Container() = default;
    ~Container() override;

    template <class T> T &read(const Provider<T> &provider) { return *get(provider); }

    template <class T> std::shared_ptr<T> get(const Provider<T> &provider)
    {
        if (auto it = m_values.find(&provider); it != m_values.end())
            return std::static_pointer_cast<T>(it->second);
        std::shared_ptr<T> value = provider.create(*this);
        m_values.emplace(&provider, value);
        m_creationOrder.push_back(value);
        return value;
    }

    // Supplies a provider's value before anything reads it.
    template <class T> void overrideWith(const Provider<T> &provider, std::shared_ptr<T> value)
    {
        m_values[&provider] = value;
        m_creationOrder.push_back(std::move(value));
    }

    // Stopped first when the container goes: work still waiting on it ends while all it touches lives.
    const StopSource &stopSource() const { return m_stop; }

    // Messages of actions' after-steps and other failures nobody waits for. Start-up installs no
    // observer, so these stay silent in the program; tests install one to see them.
    using Observer = std::function<void(const QString &message)>;
    void setObserver(Observer observer) { m_observer = std::move(observer); }
    void report(const QString &message) const
    {
        if (m_observer)
            m_observer(message);
    }

private:
    std::unordered_map<const void *, std::shared_ptr<void>> m_values;
    std::vector<std::shared_ptr<void>> m_creationOrder;
    Observer m_observer;
    StopSource m_stop;
};

// Base of every state holder the user interface and the services watch.
class Notifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};

// Holds an immutable value and tells its watchers whenever it is replaced by a different one.
template <class S> class StateNotifier : public Notifier {
public:
    explicit StateNotifier(S initial = S{}) : m_state(std::move(initial)) {}
    const S &state() const { return m_state; }

protected:
    void setState(S next)
    {
        if (next == m_state)
            return;
        m_state = std::move(next);
        emit changed();
    }

private:
    S m_state;
};

// A value computed from other notifiers: recomputed synchronously whenever one of them publishes,
// and published to its own watchers only when the result differs.
template <class T> class ViewNotifier : public StateNotifier<T> {
public:
    ViewNotifier(std::function<T()> compute, std::initializer_list<Notifier *> sources)
        : StateNotifier<T>(compute()), m_compute(std::move(compute))
    {
        for (Notifier *source : sources)
            QObject::connect(source, &Notifier::changed, this, [this] { this->setState(m_compute()); });
    }

private:
    std::function<T()> m_compute;
};

// A state change with a reduce step and, optionally, work that follows once the new state is out.
template <class S> class Action {
public:
    virtual ~Action() = default;
    virtual S reduce(const S &state) const = 0;
    virtual bool hasAfter() const { return false; }
    virtual QCoro::Task<> after(Container &) const { co_return; }
};

// A notifier whose state changes only through dispatched actions.
template <class S> class ReduxNotifier : public StateNotifier<S> {
public:
    ReduxNotifier(Container &container, S initial) : StateNotifier<S>(std::move(initial)), m_container(container) {}

    // Runs reduce, publishes, then the after-step. An error of the reduce step (or of
    // beforePublish) reaches the caller and leaves the state as it was; an after-step error goes
    // to the container's observer only. The action is taken by value: the after-step may outlive
    // the caller's expression.
    template <class A> QCoro::Task<> dispatch(A action)
    {
        static_assert(std::is_base_of_v<Action<S>, A>);
        S next = action.reduce(this->state());
        beforePublish(next);
        this->setState(std::move(next));
        if (!action.hasAfter())
            co_return;
        try {
            co_await action.after(m_container);
        } catch (const std::exception &e) {
            m_container.report(QString::fromUtf8(e.what()));
        }
    }

protected:
    // Stores the state that is about to be published (a stored list is written first).
    virtual void beforePublish(const S &) {}
    Container &container() const { return m_container; }

private:
    Container &m_container;
};

} // namespace kestrine
