#include "hostingstandin.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace kelvadon::test {

std::optional<HostingStandin> HostingStandin::fromEnvironment(QString *whyNot)
{
    // An unset variable and an empty one are treated alike; whyNot is written without a check, so
    // it must point to a string.
    const QString base = QProcessEnvironment::systemEnvironment().value(u"KELVADON_HOSTING_URL"_s);
    if (base.isEmpty()) {
        *whyNot = u"KELVADON_HOSTING_URL is not set: run the tests through scripts/test, which starts the "
                  "hosting stand-in."_s;
        return std::nullopt;
    }
    HostingStandin s(base);
    // The probe takes an empty body as no answer, because call returns an empty array on any
    // network error; a health route that answered with an empty body would also count as down.
    if (s.call("GET", u"/_health"_s).isEmpty()) {
        *whyNot = u"The hosting stand-in does not answer at "_s + base;
        return std::nullopt;
    }
    return s;
}

QByteArray HostingStandin::call(const QByteArray &method, const QString &path, const QByteArray &body) const
{
    // Control calls are test set-up, not the code under test: a nested
    // loop keeps the tests readable.
    QNetworkAccessManager network;
    // The path is joined to the base as plain text with no separator added, so it must start with
    // a slash.
    QNetworkRequest request(QUrl(m_base + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    request.setTransferTimeout(10000);
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // QNetworkReply also reports HTTP error statuses such as 404 or 500 as errors, so their bodies
    // are dropped as well.
    const QByteArray answer = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    delete reply;
    return answer;
}

void HostingStandin::reset() const
{
    call("POST", u"/_reset"_s);
}

void HostingStandin::script(const QJsonObject &rule) const
{
    call("POST", u"/_control"_s, QJsonDocument(rule).toJson(QJsonDocument::Compact));
}

QJsonArray HostingStandin::requests() const
{
    // A body that is not a JSON array, including the empty answer of a failed call, yields an
    // empty array.
    return QJsonDocument::fromJson(call("GET", u"/_requests"_s)).array();
}

QList<QJsonObject> HostingStandin::requestsMatching(const QString &method, const QString &pathPart) const
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : requests()) {
        const QJsonObject r = v.toObject();
        // The method must match exactly and case-sensitively, while the path test is a substring
        // anywhere in the full path, service prefix included.
        if (r.value("method"_L1).toString() == method && r.value("path"_L1).toString().contains(pathPart))
            out.append(r);
    }
    return out;
}

QList<QJsonObject> HostingStandin::requestsTo(const QString &pathPrefix) const
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : requests()) {
        QString path = v.toObject().value("path"_L1).toString();
        // A leading service prefix is stripped first, so one prefix such as /user matches GitHub
        // and Bitbucket calls alike: /bitbucket/2.0/user becomes /user.
        for (const QString &service : {u"/github/api"_s, u"/bitbucket/2.0"_s}) {
            if (path.startsWith(service))
                path = path.mid(service.size());
        }
        if (path.startsWith(pathPrefix))
            out.append(v.toObject());
    }
    return out;
}

} // namespace kelvadon::test
