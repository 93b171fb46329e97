/*
 * Turns a raw hosting answer into a JSON document and checks that it is an object, raising errors
 * that name the service or the record expected.
 */
#include "hosting/jsonanswer.h"

#include "hosting/hostingerrors.h"

using namespace Qt::StringLiterals;

namespace kelvadon::hosting {

QJsonDocument parseJson(const QByteArray &body, const QString &serviceName)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw HostingError(200, u"%1 sent an answer that is not valid JSON (%2)."_s.arg(serviceName,
                                                                                         error.errorString()));
    return doc;
}

QJsonObject requireObject(const QJsonDocument &doc, const char *what)
{
    // Arrays and the empty document that an empty body parses to both fail here.
    if (!doc.isObject())
        throw JsonTypeError(u"%1: expected an object"_s.arg(QLatin1StringView(what)));
    return doc.object();
}

} // namespace kelvadon::hosting
