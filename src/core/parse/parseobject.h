#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace kelvadon::parse {

// A file stored by the backend: the name it was saved under and the URL that
// any client can load it from.
struct ParseFile {
    QString name;
    QString url;

    QJsonObject toJson() const;
    static std::optional<ParseFile> fromJson(const QJsonValue &value);
    bool operator==(const ParseFile &) const = default;
};

// One backend record: class name plus its fields as the REST interface sends
// them. A plain value type (QJsonObject is implicitly shared, so copies are
// cheap). Typed records of the individual classes derive from it and add
// accessors only, never state, so slicing one to a ParseObject loses nothing.
//
// Field writes are remembered as pending changes; save() sends only those.
class ParseObject {
public:
    ParseObject() = default;
    explicit ParseObject(QString className, QString objectId = {});

    // Builds a record from a REST or LiveQuery JSON object. "className" and
    // "__type" keys in the object are taken as metadata, not fields.
    static ParseObject fromJson(const QString &className, const QJsonObject &json);

    const QString &className() const { return m_className; }
    QString objectId() const;
    std::optional<QDateTime> createdAt() const;
    std::optional<QDateTime> updatedAt() const;
    bool isNew() const { return objectId().isEmpty(); }
    // True when the record carries nothing but its identity, as a pointer
    // field whose target was not included in the query does.
    bool isPointerOnly() const;

    bool has(const QString &key) const;
    QJsonValue value(const QString &key) const;

    // Typed reads. A missing key, a null, or a value of another type gives
    // the fallback: stored data written by another client must never crash
    // or poison a screen.
    QString getString(const QString &key, const QString &fallback = {}) const;
    bool getBool(const QString &key, bool fallback = false) const;
    double getDouble(const QString &key, double fallback = 0) const;
    std::optional<double> getOptionalDouble(const QString &key) const;
    std::optional<qint64> getOptionalInt(const QString &key) const;
    std::optional<QDateTime> getDate(const QString &key) const;
    std::optional<ParseFile> getFile(const QString &key) const;
    // A pointer field (or an included record) as a record of the target
    // class; none when absent or not a pointer.
    std::optional<ParseObject> getPointer(const QString &key) const;
    QJsonArray getArray(const QString &key) const;

    void set(const QString &key, const QJsonValue &value);
    void setString(const QString &key, const QString &value) { set(key, value); }
    void setBool(const QString &key, bool value) { set(key, value); }
    void setDouble(const QString &key, double value) { set(key, value); }
    void setInt(const QString &key, qint64 value) { set(key, value); }
    void setDate(const QString &key, const QDateTime &value);
    void setFile(const QString &key, const ParseFile &file);
    void setPointer(const QString &key, const ParseObject &target);
    // Removes the field on the server at the next save.
    void unset(const QString &key);

    // The pointer form {"__type": "Pointer", "className", "objectId"}.
    QJsonObject toPointer() const;
    // All fields, including objectId and dates.
    const QJsonObject &toJson() const { return m_data; }
    // Only the changed fields, in the REST write form.
    const QJsonObject &pendingChanges() const { return m_changes; }
    bool isDirty() const { return !m_changes.isEmpty(); }

    // Applies a save answer (objectId, createdAt, updatedAt, server-set
    // fields) and forgets the pending changes.
    void applySaveResult(const QJsonObject &answer);

    bool operator==(const ParseObject &other) const;

    static QJsonObject encodeDate(const QDateTime &value);
    static std::optional<QDateTime> decodeDate(const QJsonValue &value);

private:
    QString m_className;
    QJsonObject m_data;
    QJsonObject m_changes;
};

} // namespace kelvadon::parse

Q_DECLARE_METATYPE(kelvadon::parse::ParseObject)
