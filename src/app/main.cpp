#include "backend/parseservice.h"
#include "backendstatusviewmodel.h"
#include "mainwindow.h"
#include "registry/serviceregistry.h"
#include "settings/backendsettings.h"
#include "setuplocator.h"

#include <QApplication>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

using namespace kelvadon;

namespace {

QCoro::Task<> start(BackendStatusViewModel &viewModel)
{
    auto &registry = ServiceRegistry::instance();
    co_await registry.get<ParseService>().initialize();
    co_await viewModel.refresh();
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef NDEBUG
    // Release builds print nothing of their own; QT_LOGGING_RULES still
    // overrides this when someone needs the logs.
    QLoggingCategory::setFilterRules(u"kelvadon.*=false"_s);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Kelvadon"_s);
    QApplication::setOrganizationName(u"Kelvadon"_s);
    QApplication::setApplicationVersion(QStringLiteral(KELVADON_VERSION));

    QStringList problems;
    const BackendSettings settings = BackendSettings::load(QProcessEnvironment::systemEnvironment(), &problems);
    for (const QString &p : std::as_const(problems))
        qWarning("%s", qPrintable(p));

    auto &registry = ServiceRegistry::instance();
    setupLocator(registry, settings);

    int status = 0;
    {
        BackendStatusViewModel viewModel(registry.get<ParseService>());
        MainWindow window(viewModel);
        window.show();
        start(viewModel);
        status = app.exec();
    }
    // Services are QObjects: they must go before the application object.
    registry.reset();
    return status;
}
