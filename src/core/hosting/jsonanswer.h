#pragma once

#include "model/jsonfields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace kelvadon::hosting {

// Parses a hosting answer; not JSON (or invalid UTF-8) raises HostingError.
QJsonDocument parseJson(const QByteArray &body, const QString &serviceName);
// The answer as an object; anything else raises JsonTypeError.
QJsonObject requireObject(const QJsonDocument &doc, const char *what);

// Maps every element of a JSON array of objects; a non-array or an element
// that is not an object raises JsonTypeError, as does a record constructor.
template<typename T, typename F>
QList<T> mapObjects(const QJsonValue &list, const char *what, F &&make)
{
    if (!list.isArray())
        throw JsonTypeError(QStringLiteral("%1: expected a list").arg(QLatin1StringView(what)));
    const QJsonArray array = list.toArray();
    QList<T> out;
    out.reserve(array.size());
    for (const QJsonValue &v : array) {
        if (!v.isObject())
            throw JsonTypeError(QStringLiteral("%1: expected objects in the list").arg(QLatin1StringView(what)));
        out.append(make(v.toObject()));
    }
    return out;
}

} // namespace kelvadon::hosting
