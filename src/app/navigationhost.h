#pragma once

#include "navigationservice.h"

#include <QPointer>
#include <QWidget>

namespace kelvadon {

// The registry's navigation service. Services exist before the window, so
// this forwards to the window's router once main() has made it.
class NavigationHost : public NavigationService {
public:
    template<typename RouterT>
    void setRouter(RouterT *router)
    {
        m_widget = router;
        m_target = router;
    }
    void replaceWith(const QString &route) override
    {
        if (m_widget && m_target)
            m_target->replaceWith(route);
    }

private:
    QPointer<QWidget> m_widget;
    NavigationService *m_target = nullptr;
};

} // namespace kelvadon
