/*
 * Holds a backend record as two JSON objects: m_data with every known field, which the typed
 * getters read, and m_changes with only the writes since the last save, in the REST write form.
 * Each setter writes both, unset removes the key from m_data and records a Delete operation, and
 * applySaveResult merges the server's answer into m_data and empties m_changes. Dates, files and
 * pointers travel as JSON objects tagged by "__type", which the encode and decode helpers and
 * getPointer check before converting.
 */
#include "parseobject.h"

using namespace Qt::StringLiterals;

namespace kelvadon::parse {

namespace {
const QString kType = u"__type"_s;
const QString kObjectId = u"objectId"_s;
const QString kClassName = u"className"_s;
} // namespace

QJsonObject ParseFile::toJson() const
{
    return QJsonObject{{kType, u"File"_s}, {u"name"_s, name}, {u"url"_s, url}};
}

// Anything that is not an object tagged "File" with a non-empty name gives none; a missing url is
// kept as an empty string.
std::optional<ParseFile> ParseFile::fromJson(const QJsonValue &value)
{
    const QJsonObject o = value.toObject();
    if (o.value(kType).toString() != QLatin1String("File"))
        return std::nullopt;
    const QString name = o.value(u"name"_s).toString();
    if (name.isEmpty())
        return std::nullopt;
    return ParseFile{name, o.value(u"url"_s).toString()};
}

ParseObject::ParseObject(QString className, QString objectId)
    : m_className(std::move(className))
{
    if (!objectId.isEmpty())
        m_data.insert(kObjectId, objectId);
}

ParseObject ParseObject::fromJson(const QString &className, const QJsonObject &json)
{
    ParseObject o;
    // A "className" key in the JSON wins over the argument, so an included pointer names its own
    // class; both metadata keys are then dropped so toJson and equality see only record fields.
    o.m_className = json.value(kClassName).toString(className);
    o.m_data = json;
    o.m_data.remove(kClassName);
    o.m_data.remove(kType);
    return o;
}

QString ParseObject::objectId() const
{
    return m_data.value(kObjectId).toString();
}

std::optional<QDateTime> ParseObject::createdAt() const
{
    return decodeDate(m_data.value(u"createdAt"_s));
}

std::optional<QDateTime> ParseObject::updatedAt() const
{
    return decodeDate(m_data.value(u"updatedAt"_s));
}

bool ParseObject::isPointerOnly() const
{
    // A pointer JSON such as {"__type": "Pointer", "className": "Repo", "objectId": "a1"} passes,
    // because fromJson strips the two metadata keys and leaves one; any further field, even
    // createdAt, makes it a full record.
    return m_data.size() == 1 && m_data.contains(kObjectId);
}

bool ParseObject::has(const QString &key) const
{
    const QJsonValue v = m_data.value(key);
    // An explicit JSON null counts as absent, in line with the fallback rule of the typed getters.
    return !v.isUndefined() && !v.isNull();
}

QJsonValue ParseObject::value(const QString &key) const
{
    return m_data.value(key);
}

QString ParseObject::getString(const QString &key, const QString &fallback) const
{
    const QJsonValue v = m_data.value(key);
    return v.isString() ? v.toString() : fallback;
}

bool ParseObject::getBool(const QString &key, bool fallback) const
{
    const QJsonValue v = m_data.value(key);
    return v.isBool() ? v.toBool() : fallback;
}

double ParseObject::getDouble(const QString &key, double fallback) const
{
    // Only JSON numbers count, so a stored string "3" gives the fallback rather than 3.
    return getOptionalDouble(key).value_or(fallback);
}

std::optional<double> ParseObject::getOptionalDouble(const QString &key) const
{
    const QJsonValue v = m_data.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

std::optional<qint64> ParseObject::getOptionalInt(const QString &key) const
{
    const auto d = getOptionalDouble(key);
    // JSON numbers beyond 2^53 are not exact anyway; anything outside qint64
    // would be undefined behaviour to convert.
    if (!d || !(*d >= -9.0e15 && *d <= 9.0e15))
        return std::nullopt;
    // The cast truncates toward zero, so 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<qint64>(*d);
}

std::optional<QDateTime> ParseObject::getDate(const QString &key) const
{
    return decodeDate(m_data.value(key));
}

std::optional<ParseFile> ParseObject::getFile(const QString &key) const
{
    return ParseFile::fromJson(m_data.value(key));
}

std::optional<ParseObject> ParseObject::getPointer(const QString &key) const
{
    const QJsonObject o = m_data.value(key).toObject();
    const QString type = o.value(kType).toString();
    // "Object" is the tag an included record carries; requiring a string objectId rejects objects
    // that merely share the tag. fromJson then strips the tag and className from the copy.
    if ((type != QLatin1String("Pointer") && type != QLatin1String("Object")) || !o.value(kObjectId).isString())
        return std::nullopt;
    return fromJson(o.value(kClassName).toString(), o);
}

QJsonArray ParseObject::getArray(const QString &key) const
{
    return m_data.value(key).toArray();
}

void ParseObject::set(const QString &key, const QJsonValue &value)
{
    m_data.insert(key, value);
    m_changes.insert(key, value);
}

void ParseObject::setDate(const QString &key, const QDateTime &value)
{
    set(key, encodeDate(value));
}

void ParseObject::setFile(const QString &key, const ParseFile &file)
{
    set(key, file.toJson());
}

void ParseObject::setPointer(const QString &key, const ParseObject &target)
{
    // Keep the full target locally so reads after the write still see its
    // fields; only the pointer form goes over the wire.
    QJsonObject local = target.m_data;
    // Tagging the local copy as the server would lets getPointer read it back as a record, and its
    // isPointerOnly result matches the target's.
    local.insert(kType, target.isPointerOnly() ? u"Pointer"_s : u"Object"_s);
    local.insert(kClassName, target.m_className);
    m_data.insert(key, local);
    m_changes.insert(key, target.toPointer());
}

void ParseObject::unset(const QString &key)
{
    m_data.remove(key);
    // m_data loses the key at once, so has() turns false before the save, while the Delete
    // operation makes the server clear the field.
    m_changes.insert(key, QJsonObject{{u"__op"_s, u"Delete"_s}});
}

QJsonObject ParseObject::toPointer() const
{
    // A record that isNew yields an empty objectId here.
    return QJsonObject{{kType, u"Pointer"_s}, {kClassName, m_className}, {kObjectId, objectId()}};
}

void ParseObject::applySaveResult(const QJsonObject &answer)
{
    // Keys in the answer overwrite local values and keys absent from it are kept, so fields
    // written before the save stay readable afterwards.
    for (auto it = answer.begin(); it != answer.end(); ++it)
        m_data.insert(it.key(), it.value());
    m_changes = {};
}

bool ParseObject::operator==(const ParseObject &other) const
{
    // Pending changes are ignored: a dirty copy compares equal to a clean one with the same field
    // values.
    return m_className == other.m_className && m_data == other.m_data;
}

QJsonObject ParseObject::encodeDate(const QDateTime &value)
{
    // Converting to UTC first makes the iso string the same instant in UTC with milliseconds,
    // whatever time zone the input carries.
    return QJsonObject{{kType, u"Date"_s},
                       {u"iso"_s, value.toUTC().toString(Qt::ISODateWithMs)}};
}

std::optional<QDateTime> ParseObject::decodeDate(const QJsonValue &value)
{
    // createdAt/updatedAt arrive as bare strings, other dates as
    // {"__type": "Date", "iso": ...}.
    QString iso;
    if (value.isString())
        iso = value.toString();
    else if (value.toObject().value(kType).toString() == QLatin1String("Date"))
        iso = value.toObject().value(u"iso"_s).toString();
    if (iso.isEmpty())
        return std::nullopt;
    // An unparsable string gives none rather than an invalid QDateTime, and a valid result is
    // always returned in UTC.
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    return dt.toUTC();
}

} // namespace kelvadon::parse
