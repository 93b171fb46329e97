/*
 * Builds a Parse REST query in parts: the where object, ordering keys, included pointer paths,
 * limit and skip, kept as fields and turned into a URL query only by toUrlQuery. Equality stores
 * the value directly under its key, while every other operator goes through addCondition, which
 * gathers operators on one key into a nested object. Builders change and return the same query so
 * calls chain.
 */
#include "parsequery.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace kelvadon::parse {

ParseQuery::ParseQuery(QString className) : m_className(std::move(className)) {}

ParseQuery &ParseQuery::whereEqualTo(const QString &key, const QJsonValue &value)
{
    m_where.insert(key, value);
    return *this;
}

ParseQuery &ParseQuery::whereEqualTo(const QString &key, const ParseObject &pointerTarget)
{
    // The target goes in its pointer form, so a target that isNew matches on an empty objectId.
    return whereEqualTo(key, pointerTarget.toPointer());
}

void ParseQuery::addCondition(const QString &key, const QString &op, const QJsonValue &value)
{
    // Several operators on one key combine into one object; a previous plain
    // equality on that key is replaced.
    QJsonObject conditions = m_where.value(key).toObject();
    // A pointer or date equality is itself an object tagged "__type", and without this reset the
    // operator would be merged into it; a scalar equality gives an empty object from toObject and
    // is replaced as well. Example: whereGreaterThan("stars", 5) then whereLessThan("stars", 10)
    // gives {"stars": {"$gt": 5, "$lt": 10}}, and repeating an operator overwrites its value.
    if (conditions.contains(u"__type"_s))
        conditions = {};
    conditions.insert(op, value);
    m_where.insert(key, conditions);
}

ParseQuery &ParseQuery::whereNotEqualTo(const QString &key, const QJsonValue &value)
{
    addCondition(key, u"$ne"_s, value);
    return *this;
}

ParseQuery &ParseQuery::whereContainedIn(const QString &key, const QJsonArray &values)
{
    addCondition(key, u"$in"_s, values);
    return *this;
}

ParseQuery &ParseQuery::whereNotContainedIn(const QString &key, const QJsonArray &values)
{
    addCondition(key, u"$nin"_s, values);
    return *this;
}

ParseQuery &ParseQuery::whereContainsAll(const QString &key, const QJsonArray &values)
{
    addCondition(key, u"$all"_s, values);
    return *this;
}

ParseQuery &ParseQuery::whereLessThan(const QString &key, const QDateTime &value)
{
    addCondition(key, u"$lt"_s, ParseObject::encodeDate(value));
    return *this;
}

ParseQuery &ParseQuery::whereGreaterThan(const QString &key, const QDateTime &value)
{
    addCondition(key, u"$gt"_s, ParseObject::encodeDate(value));
    return *this;
}

ParseQuery &ParseQuery::whereLessThan(const QString &key, double value)
{
    addCondition(key, u"$lt"_s, value);
    return *this;
}

ParseQuery &ParseQuery::whereGreaterThan(const QString &key, double value)
{
    addCondition(key, u"$gt"_s, value);
    return *this;
}

ParseQuery &ParseQuery::whereExists(const QString &key)
{
    addCondition(key, u"$exists"_s, true);
    return *this;
}

ParseQuery &ParseQuery::whereDoesNotExist(const QString &key)
{
    addCondition(key, u"$exists"_s, false);
    return *this;
}

ParseQuery &ParseQuery::whereMatchesQuery(const QString &key, const ParseQuery &inner)
{
    // Only the inner where and class name are carried; its order, includes, limit and skip are not
    // sent.
    addCondition(key, u"$inQuery"_s,
                 QJsonObject{{u"where"_s, inner.m_where}, {u"className"_s, inner.m_className}});
    return *this;
}

ParseQuery &ParseQuery::orderByAscending(const QString &key)
{
    m_order.append(key);
    return *this;
}

ParseQuery &ParseQuery::orderByDescending(const QString &key)
{
    // A leading '-' marks descending in the REST order string, so orderByAscending("rating") then
    // orderByDescending("createdAt") gives "rating,-createdAt".
    m_order.append(QLatin1Char('-') + key);
    return *this;
}

ParseQuery &ParseQuery::include(const QString &key)
{
    // Repeated includes of one path keep a single entry.
    if (!m_include.contains(key))
        m_include.append(key);
    return *this;
}

ParseQuery &ParseQuery::setLimit(int limit)
{
    m_limit = limit;
    return *this;
}

ParseQuery &ParseQuery::setSkip(int skip)
{
    m_skip = skip;
    return *this;
}

QUrlQuery ParseQuery::toUrlQuery() const
{
    QUrlQuery q;
    // Encode the JSON fully: '+' and '&' inside values must not be read as
    // separators by the server.
    auto put = [&q](const QString &key, const QString &value) {
        q.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    if (!m_where.isEmpty())
        put(u"where"_s, QString::fromUtf8(QJsonDocument(m_where).toJson(QJsonDocument::Compact)));
    if (!m_order.isEmpty())
        put(u"order"_s, m_order.join(QLatin1Char(',')));
    if (!m_include.isEmpty())
        put(u"include"_s, m_include.join(QLatin1Char(',')));
    // The default of -1 leaves the parameter out so the server applies its own limit, while
    // setLimit(0) sends limit=0; a skip of 0 is left out because it changes nothing.
    if (m_limit >= 0)
        put(u"limit"_s, QString::number(m_limit));
    if (m_skip > 0)
        put(u"skip"_s, QString::number(m_skip));
    return q;
}

} // namespace kelvadon::parse
