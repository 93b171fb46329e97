#pragma once

#include "parseobject.h"

#include <QJsonObject>
#include <QStringList>
#include <QUrlQuery>

namespace kelvadon::parse {

// A query on one class, in the REST interface's terms. Builders return the
// query itself so clauses chain. The same "where" object serves REST finds
// and LiveQuery subscriptions.
class ParseQuery {
public:
    explicit ParseQuery(QString className);

    const QString &className() const { return m_className; }

    // Equality. For array fields use whereContainsAll: array equality does
    // not work on every database the server runs on.
    ParseQuery &whereEqualTo(const QString &key, const QJsonValue &value);
    ParseQuery &whereEqualTo(const QString &key, const ParseObject &pointerTarget);
    ParseQuery &whereNotEqualTo(const QString &key, const QJsonValue &value);
    ParseQuery &whereContainedIn(const QString &key, const QJsonArray &values);
    ParseQuery &whereNotContainedIn(const QString &key, const QJsonArray &values);
    ParseQuery &whereContainsAll(const QString &key, const QJsonArray &values);
    ParseQuery &whereLessThan(const QString &key, const QDateTime &value);
    ParseQuery &whereGreaterThan(const QString &key, const QDateTime &value);
    ParseQuery &whereLessThan(const QString &key, double value);
    ParseQuery &whereGreaterThan(const QString &key, double value);
    ParseQuery &whereExists(const QString &key);
    ParseQuery &whereDoesNotExist(const QString &key);
    // Records whose pointer `key` points at a record matched by `inner`.
    ParseQuery &whereMatchesQuery(const QString &key, const ParseQuery &inner);

    // Ordering keys apply in the order added.
    ParseQuery &orderByAscending(const QString &key);
    ParseQuery &orderByDescending(const QString &key);
    // Dotted paths ("review.repo") include nested pointers.
    ParseQuery &include(const QString &key);
    ParseQuery &setLimit(int limit);
    ParseQuery &setSkip(int skip);

    const QJsonObject &where() const { return m_where; }
    const QStringList &order() const { return m_order; }
    const QStringList &includes() const { return m_include; }
    int limit() const { return m_limit; }
    int skip() const { return m_skip; }

    // The URL query of GET /classes/<className>.
    QUrlQuery toUrlQuery() const;

private:
    void addCondition(const QString &key, const QString &op, const QJsonValue &value);

    QString m_className;
    QJsonObject m_where;
    QStringList m_order;
    QStringList m_include;
    int m_limit = -1;
    int m_skip = 0;
};

} // namespace kelvadon::parse
