#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>

namespace kelvadon {

// A hosting answer lacks a required key or has it with the wrong type. The
// message names the key path, so a log line says what the server got wrong.
class JsonTypeError : public std::runtime_error {
public:
    explicit JsonTypeError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Readers for the hosting records' JSON constructors. A path like
// {"commit", "author", "name"} walks nested objects; an absent or non-object
// step counts as an absent key. Optional readers give none for an absent,
// null or wrongly typed value (servers add and change fields; a record
// should survive that), required readers throw JsonTypeError.
namespace json {

QJsonValue at(const QJsonObject &o, std::initializer_list<QLatin1StringView> path);

std::optional<QString> optString(const QJsonObject &o, std::initializer_list<QLatin1StringView> path);
std::optional<qint64> optInt(const QJsonObject &o, std::initializer_list<QLatin1StringView> path);
std::optional<bool> optBool(const QJsonObject &o, std::initializer_list<QLatin1StringView> path);
// ISO-8601 text; text that is no date also gives none.
std::optional<QDateTime> optDate(const QJsonObject &o, std::initializer_list<QLatin1StringView> path);
bool present(const QJsonObject &o, std::initializer_list<QLatin1StringView> path);

QString reqString(const QJsonObject &o, std::initializer_list<QLatin1StringView> path, const char *record);
qint64 reqInt(const QJsonObject &o, std::initializer_list<QLatin1StringView> path, const char *record);

} // namespace json
} // namespace kelvadon
