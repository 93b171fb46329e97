/*
 * Keeps a table from route names to page factories and shows one route's page at a time in a
 * margin-free layout, deleting the previous page after each switch.
 */
#include "router.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcRouter, "kelvadon.router", QtInfoMsg)

namespace kelvadon {

Router::Router(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void Router::addRoute(const QString &route, PageFactory factory)
{
    // A second factory for the same route replaces the first.
    m_routes.insert(route, std::move(factory));
}

void Router::replaceWith(const QString &route)
{
    const auto it = m_routes.constFind(route);
    if (it == m_routes.constEnd()) {
        qCWarning(lcRouter) << "No screen for route" << route;
        return;
    }
    // The new page is built before the old one is removed.
    QWidget *page = (*it)();
    if (m_current) {
        // Usually called from inside the current page's view model: let it
        // finish its call before it goes.
        m_current->hide();
        m_layout->removeWidget(m_current);
        m_current->deleteLater();
    }
    m_current = page;
    m_currentRoute = route;
    m_layout->addWidget(page);
    page->show();
    page->setFocus();
    Q_EMIT routeChanged(route);
}

} // namespace kelvadon
