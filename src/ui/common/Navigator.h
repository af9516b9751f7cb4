#pragma once

#include <QHash>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace kestrine {

// The pages above the home page. C++ asks for pages by route name; the window's StackView does
// the pushing and reports its depth back. Each route names its QML page and, optionally, how to
// make the page's view model, which the page then owns (`model` property): a model outlives
// nothing, so a coroutine that holds it by QPointer sees when its page has gone.
class Navigator : public QObject {
    Q_OBJECT
    // Pages on the stack, the home page included; the StackView writes it.
    Q_PROPERTY(int depth READ depth WRITE setDepth NOTIFY depthChanged)
public:
    using ModelFactory = std::function<QObject *(const QVariantMap &arguments)>;

    using QObject::QObject;

    // `fixed` are initial properties every push of the route gets (arguments override them).
    void registerRoute(const QString &name, const QUrl &page, ModelFactory makeModel = {}, QVariantMap fixed = {});
    bool hasRoute(const QString &name) const { return m_routes.contains(name); }

    // Pushes the route's page with `arguments` as its initial properties (and its model). An
    // unknown route pushes nothing and returns false.
    Q_INVOKABLE bool push(const QString &route, const QVariantMap &arguments = {});
    // Pushes the route's page with a model the caller made (for what a QVariant cannot carry);
    // the page owns it from now on, and it is deleted at once when the route is unknown.
    bool pushWithModel(const QString &route, QObject *model);
    // Pops the top page; false on the home page.
    Q_INVOKABLE bool pop();
    // Pops every page above the home page. With keepPairingApproval a page that waits for the
    // user's answer to a pairing request (`keepOnPopToHome: true`) stays, with what lies below it.
    void popToHome(bool keepPairingApproval);

    int depth() const { return m_depth; }
    void setDepth(int depth);

    // The StackView made `page` for the model pushed with it; the page now owns the model. A
    // page that could not be made leaves its model to be deleted.
    Q_INVOKABLE void adopt(QObject *model, QObject *page);

signals:
    void pushRequested(const QUrl &page, const QVariantMap &properties);
    void popRequested();
    void popToHomeRequested(bool keepPairingApproval);
    void depthChanged();

private:
    struct Route {
        QUrl page;
        ModelFactory makeModel;
        QVariantMap fixed;
    };
    QObject *hold(QObject *model);

    QHash<QString, Route> m_routes;
    int m_depth = 1;
};

} // namespace kestrine
