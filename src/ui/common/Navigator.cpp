/*
 * Keeps a table of named routes and turns push and pop requests into signals for the QML
 * StackView, which reports its depth back through setDepth. Models pushed with a page are parked
 * under the navigator until adopt hands them to that page. When no page was made, adopt schedules
 * the model's deletion instead.
 */
#include "ui/common/Navigator.h"

#include "core/startup/Logging.h"

#include <QQmlEngine>

namespace kestrine {

namespace {
constexpr Logger log{"Navigator"};
}

void Navigator::registerRoute(const QString &name, const QUrl &page, ModelFactory makeModel, QVariantMap fixed)
{
    // Registering a name again replaces the earlier route.
    m_routes.insert(name, Route{page, std::move(makeModel), std::move(fixed)});
}

bool Navigator::push(const QString &route, const QVariantMap &arguments)
{
    const auto it = m_routes.constFind(route);
    if (it == m_routes.constEnd()) {
        log.warning(QStringLiteral("No page is registered for the route \"%1\"").arg(route));
        return false;
    }
    QVariantMap properties = it->fixed;
    // Arguments override fixed properties of the same name, and a factory's model then overrides
    // any "model" argument.
    properties.insert(arguments);
    if (it->makeModel)
        properties.insert(QStringLiteral("model"), QVariant::fromValue(hold(it->makeModel(arguments))));
    emit pushRequested(it->page, properties);
    return true;
}

bool Navigator::pushWithModel(const QString &route, QObject *model)
{
    const auto it = m_routes.constFind(route);
    if (it == m_routes.constEnd()) {
        log.warning(QStringLiteral("No page is registered for the route \"%1\"").arg(route));
        delete model;
        return false;
    }
    QVariantMap properties = it->fixed;
    properties.insert(QStringLiteral("model"), QVariant::fromValue(hold(model)));
    emit pushRequested(it->page, properties);
    return true;
}

QObject *Navigator::hold(QObject *model)
{
    // Held here until the page adopts it, so it cannot leak or be collected by the engine.
    model->setParent(this);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

bool Navigator::pop()
{
    // Depth 1 means only the home page is left, so nothing is popped.
    if (m_depth <= 1)
        return false;
    emit popRequested();
    return true;
}

void Navigator::popToHome(bool keepPairingApproval)
{
    if (m_depth > 1)
        emit popToHomeRequested(keepPairingApproval);
}

void Navigator::setDepth(int depth)
{
    if (depth == m_depth)
        return;
    m_depth = depth;
    emit depthChanged();
}

void Navigator::adopt(QObject *model, QObject *page)
{
    // Only a model still parked here is handled, so a second call or an object from elsewhere does
    // nothing.
    if (!model || model->parent() != this)
        return;
    if (page)
        model->setParent(page);
    else
        model->deleteLater();
}

} // namespace kestrine
