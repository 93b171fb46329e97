#pragma once

#include "navigationservice.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace kelvadon {

// Shows one top-level screen at a time, made from a route table. Replacing
// the route drops the current screen entirely: there is no history.
class Router : public QWidget, public NavigationService {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *()>;

    explicit Router(QWidget *parent = nullptr);

    void addRoute(const QString &route, PageFactory factory);
    // Unknown routes are a programming error: logged and ignored.
    void replaceWith(const QString &route) override;

    const QString &currentRoute() const { return m_currentRoute; }
    QWidget *currentPage() const { return m_current; }

Q_SIGNALS:
    // After the new page is in place.
    void routeChanged(const QString &route);

private:
    QHash<QString, PageFactory> m_routes;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_current;
    QString m_currentRoute;
};

} // namespace kelvadon
