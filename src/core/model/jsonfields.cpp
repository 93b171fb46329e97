/*
 * Implements the path-based JSON readers. `at` walks a key path through nested objects, and every
 * optional and required reader goes through it, so an absent step, a null or a wrong type is
 * handled in one place. Integers pass through `integral`, which accepts only finite whole doubles
 * inside the exactly representable range. Required readers turn a miss into a JsonTypeError whose
 * message names the record and the quoted, dotted key path.
 */
#include "model/jsonfields.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace kelvadon::json {

namespace {

// Quotes each key and joins the keys with dots, so {"links","html","href"} becomes
// "links"."html"."href"; an empty path gives empty text.
QString pathText(std::initializer_list<QLatin1StringView> path)
{
    QStringList parts;
    for (QLatin1StringView p : path)
        parts.append(u'"' + QString(p) + u'"');
    return parts.join(u'.');
}

[[noreturn]] void fail(const char *record, std::initializer_list<QLatin1StringView> path, const char *expected)
{
    throw JsonTypeError(u"%1: expected %2 at %3"_s.arg(QLatin1StringView(record), QLatin1StringView(expected),
                                                        pathText(path)));
}

// JSON numbers always arrive as doubles: 3.0 gives 3, while 3.5, a string or a bool give none.
std::optional<qint64> integral(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // Whole numbers only, and only those a double holds exactly.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

} // namespace

QJsonValue at(const QJsonObject &o, std::initializer_list<QLatin1StringView> path)
{
    // Starts from the whole object, so an empty path returns o itself.
    QJsonValue v(o);
    for (QLatin1StringView key : path) {
        if (!v.isObject())
            return QJsonValue(QJsonValue::Undefined);
        v = v.toObject().value(key);
    }
    return v;
}

// A key that holds JSON null counts as not present, the same as a missing key.
bool present(const QJsonObject &o, std::initializer_list<QLatin1StringView> path)
{
    const QJsonValue v = at(o, path);
    return !v.isUndefined() && !v.isNull();
}

std::optional<QString> optString(const QJsonObject &o, std::initializer_list<QLatin1StringView> path)
{
    const QJsonValue v = at(o, path);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<qint64> optInt(const QJsonObject &o, std::initializer_list<QLatin1StringView> path)
{
    return integral(at(o, path));
}

std::optional<bool> optBool(const QJsonObject &o, std::initializer_list<QLatin1StringView> path)
{
    const QJsonValue v = at(o, path);
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

std::optional<QDateTime> optDate(const QJsonObject &o, std::initializer_list<QLatin1StringView> path)
{
    const auto text = optString(o, path);
    if (!text)
        return std::nullopt;
    QDateTime d = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}

QString reqString(const QJsonObject &o, std::initializer_list<QLatin1StringView> path, const char *record)
{
    const QJsonValue v = at(o, path);
    if (!v.isString())
        fail(record, path, "text");
    return v.toString();
}

qint64 reqInt(const QJsonObject &o, std::initializer_list<QLatin1StringView> path, const char *record)
{
    const auto n = integral(at(o, path));
    if (!n)
        fail(record, path, "an integer");
    return *n;
}

} // namespace kelvadon::json
