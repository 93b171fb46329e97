#include "appstart.h"
#include "auth/webengineauthflow.h"
#include "githubbrowserapp.h"
#include "registry/serviceregistry.h"
#include "settings/analyticssettings.h"
#include "settings/backendsettings.h"
#include "setuplocator.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>

#include <memory>

using namespace Qt::StringLiterals;

using namespace kelvadon;

namespace {

QCoro::Task<> start(ServiceRegistry &registry, std::unique_ptr<GitHubBrowserApp> &window)
{
    try {
        co_await startApplication(registry, window);
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, u"Kelvadon"_s, u"Kelvadon could not start: "_s + QString::fromUtf8(e.what()));
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef NDEBUG
    // Release builds print nothing of their own; QT_LOGGING_RULES still
    // overrides this when someone needs the logs.
    QLoggingCategory::setFilterRules(u"kelvadon.*=false"_s);
#endif
    // Fractional scale factors (125 %, 150 %) as the system sets them,
    // rather than rounded to whole numbers.
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // The web sign-in's callback scheme must be known before the app starts.
    registerAuthCallbackScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Kelvadon"_s);
    QApplication::setApplicationDisplayName(u"Kelvadon"_s);
    QApplication::setOrganizationName(u"Kelvadon"_s);
    QApplication::setApplicationVersion(QStringLiteral(KELVADON_VERSION));

    QStringList problems;
    const BackendSettings settings = BackendSettings::load(QProcessEnvironment::systemEnvironment(), &problems);
    const AnalyticsSettings analytics = AnalyticsSettings::load(QProcessEnvironment::systemEnvironment(), &problems);
    for (const QString &p : std::as_const(problems))
        qWarning("%s", qPrintable(p));

    auto &registry = ServiceRegistry::instance();
    setupLocator(registry, settings, analytics);

    int status = 0;
    {
        std::unique_ptr<GitHubBrowserApp> window;
        start(registry, window);
        status = app.exec();
        window.reset();
    }
    // Services are QObjects: they must go before the application object.
    registry.reset();
    return status;
}
