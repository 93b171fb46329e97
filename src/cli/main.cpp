// Command-line companion: scriptable access to the same core the app uses.
#include "parse/parseclient.h"
#include "settings/backendsettings.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

using namespace kelvadon;

namespace {

constexpr int kBadInput = 2;

class NoSession final : public parse::SessionStore {
public:
    QCoro::Task<std::optional<QByteArray>> load() override { co_return std::nullopt; }
    QCoro::Task<> save(QByteArray) override { co_return; }
    QCoro::Task<> clear() override { co_return; }
};

void printJson(const QJsonObject &o)
{
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Indented).constData(), stdout);
}

int usage()
{
    std::fputs("usage: kelvadon-cli backend health\n"
               "  Checks the configured backend and prints {\"serverUrl\", \"ok\", \"error\"} as JSON.\n",
               stderr);
    return kBadInput;
}

QCoro::Task<int> backendHealth()
{
    QStringList problems;
    const BackendSettings settings = BackendSettings::load(QProcessEnvironment::systemEnvironment(), &problems);
    for (const QString &p : std::as_const(problems))
        std::fprintf(stderr, "%s\n", qPrintable(p));
    parse::ParseClient client(settings.config, std::make_shared<NoSession>());
    auto answer = co_await client.request("GET", u"health"_s);
    const bool ok = answer && answer->toObject().value(u"status"_s).toString() == QLatin1String("ok");
    QJsonObject out{{u"serverUrl"_s, settings.config.serverUrl.toString()}, {u"ok"_s, ok}};
    if (!answer)
        out.insert(u"error"_s, answer.error().message);
    printJson(out);
    co_return ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args == QStringList{u"backend"_s, u"health"_s})
        return QCoro::waitFor(backendHealth());
    return usage();
}
