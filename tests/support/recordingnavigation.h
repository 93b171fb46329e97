#pragma once

#include "dialogservice.h"
#include "navigationservice.h"

#include <QStringList>

#include <functional>

namespace kelvadon::test {

// Records the routes view models ask for (the real router is tested with
// the window).
class RecordingNavigation final : public NavigationService {
public:
    void replaceWith(const QString &route) override
    {
        routes.append(route);
        if (onReplace)
            onReplace(route);
    }
    QStringList routes;
    std::function<void(const QString &)> onReplace;
};

} // namespace kelvadon::test
