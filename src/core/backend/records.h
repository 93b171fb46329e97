/*
 * Typed views over backend objects, one class per backend class name. ParseRecord adds enum and
 * pointer helpers on top of ParseObject's field access. KELVADON_RECORD gives each record its
 * class name and two constructors: one creates a new object of that class, and one wraps an
 * existing object, as the service does with query results. Accessors read and write fields under
 * fixed key names, and readers give a default or none where a value is absent or not of the
 * expected kind.
 */
#pragma once

#include "enums.h"
#include "parse/parseclient.h"
#include "parse/parseobject.h"

#include <optional>

namespace kelvadon {

using parse::ParseFile;
using parse::ParseObject;
using parse::ParseUser;

// Base of the typed backend records: enum fields are read by exact member
// name, and a name this build does not know (written by a newer client)
// reads as the field's default instead of failing.
class ParseRecord : public ParseObject {
public:
    using ParseObject::ParseObject;
    // Explicit, so a plain ParseObject never silently becomes a record; the class name is not
    // checked.
    explicit ParseRecord(const ParseObject &o) : ParseObject(o) {}

protected:
    // Any stored string that is not one of the member names reads as fallback; for example a state
    // of "merged" reads as ReviewState::draft.
    template<typename E>
    E getEnum(const QString &key, E fallback) const
    {
        return enumFromName<E>(getString(key)).value_or(fallback);
    }
    // Writes the bare member name, for example ReviewerStatus::changesRequested as
    // "changesRequested".
    template<typename E>
    void setEnum(const QString &key, E value)
    {
        setString(key, enumName(value));
    }
    // Wraps the object from getPointer in T, or gives none; the service uses include() where it
    // needs the target's fields.
    template<typename T>
    std::optional<T> getTyped(const QString &key) const
    {
        auto p = getPointer(key);
        return p ? std::optional<T>(T(*p)) : std::nullopt;
    }
};

// The class name is an inline static member, so there is one definition across all translation
// units; the default constructor starts a new object of that class.
#define KELVADON_RECORD(Type, Name)                                                                                    \
public:                                                                                                                \
    static inline const QString kClassName = QStringLiteral(Name);                                                     \
    Type() : ParseRecord(kClassName) {}                                                                                \
    explicit Type(const ParseObject &o) : ParseRecord(o) {}

// The service keeps one of these per hosted repository, keyed by its normalised url.
class ParseRepository : public ParseRecord {
    KELVADON_RECORD(ParseRepository, "Repository")
    QString url() const { return getString(QStringLiteral("url")); }
    void setUrl(const QString &v) { setString(QStringLiteral("url"), v); }
};

class ParseAgent : public ParseRecord {
    KELVADON_RECORD(ParseAgent, "Agent")
    QString name() const { return getString(QStringLiteral("name")); }
    QString model() const { return getString(QStringLiteral("model")); }
    // Unknown or unrecognised vendors read as ModelVendor::unknown.
    ModelVendor vendor() const { return getEnum(QStringLiteral("vendor"), ModelVendor::unknown); }
    // Passes true as the default, so an agent without the flag is treated as enabled.
    bool enabled() const { return getBool(QStringLiteral("enabled"), true); }
    std::optional<ParseFile> avatarFile() const { return getFile(QStringLiteral("avatarFile")); }
};

// One review of a repository by its creating user, with its state, optional pull request number,
// rating and tutorial progress.
class ParseReview : public ParseRecord {
    KELVADON_RECORD(ParseReview, "Review")
    std::optional<ParseUser> user() const { return getTyped<ParseUser>(QStringLiteral("user")); }
    void setUser(const ParseObject &v) { setPointer(QStringLiteral("user"), v); }
    std::optional<ParseRepository> repo() const { return getTyped<ParseRepository>(QStringLiteral("repo")); }
    void setRepo(const ParseObject &v) { setPointer(QStringLiteral("repo"), v); }
    QString title() const { return getString(QStringLiteral("title")); }
    void setTitle(const QString &v) { setString(QStringLiteral("title"), v); }
    // An unrecognised state reads as draft.
    ReviewState state() const { return getEnum(QStringLiteral("state"), ReviewState::draft); }
    void setState(ReviewState v) { setEnum(QStringLiteral("state"), v); }
    std::optional<qint64> pullNumber() const { return getOptionalInt(QStringLiteral("pullNumber")); }
    void setPullNumber(qint64 v) { setInt(QStringLiteral("pullNumber"), v); }
    // Stored as a double here, while the reviewer and agent ratings below are integers.
    std::optional<double> rating() const { return getOptionalDouble(QStringLiteral("rating")); }
    void setRating(double v) { setDouble(QStringLiteral("rating"), v); }
    // Returns none unless the stored value is a JSON string, so a null or missing hash is told
    // apart from an empty one.
    std::optional<QString> stagedTreeHash() const { return optionalString(QStringLiteral("stagedTreeHash")); }
    void setStagedTreeHash(const QString &v) { setString(QStringLiteral("stagedTreeHash"), v); }
    std::optional<QString> reworkCommitSha() const { return optionalString(QStringLiteral("reworkCommitSha")); }
    void setReworkCommitSha(const QString &v) { setString(QStringLiteral("reworkCommitSha"), v); }
    bool tutorial() const { return getBool(QStringLiteral("tutorial"), false); }
    void setTutorial(bool v) { setBool(QStringLiteral("tutorial"), v); }
    // An absent step reads as 0.
    qint64 tutorialStep() const { return getOptionalInt(QStringLiteral("tutorialStep")).value_or(0); }
    void setTutorialStep(qint64 v) { setInt(QStringLiteral("tutorialStep"), v); }

private:
    // Reads the raw JSON value rather than getString, which is what lets none be told apart from
    // an empty string.
    std::optional<QString> optionalString(const QString &key) const
    {
        const QJsonValue v = value(key);
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    }
};

// One user's part in a review: role and reviewer status, with repository and review pointers.
class ParseReviewUser : public ParseRecord {
    KELVADON_RECORD(ParseReviewUser, "ReviewUser")
    std::optional<ParseUser> user() const { return getTyped<ParseUser>(QStringLiteral("user")); }
    void setUser(const ParseObject &v) { setPointer(QStringLiteral("user"), v); }
    std::optional<ParseReview> review() const { return getTyped<ParseReview>(QStringLiteral("review")); }
    void setReview(const ParseObject &v) { setPointer(QStringLiteral("review"), v); }
    std::optional<ParseRepository> repo() const { return getTyped<ParseRepository>(QStringLiteral("repo")); }
    void setRepo(const ParseObject &v) { setPointer(QStringLiteral("repo"), v); }
    // Unrecognised roles read as observer and unrecognised statuses as pending.
    ReviewUserRole role() const { return getEnum(QStringLiteral("role"), ReviewUserRole::observer); }
    void setRole(ReviewUserRole v) { setEnum(QStringLiteral("role"), v); }
    ReviewerStatus status() const { return getEnum(QStringLiteral("status"), ReviewerStatus::pending); }
    void setStatus(ReviewerStatus v) { setEnum(QStringLiteral("status"), v); }
    std::optional<qint64> rating() const { return getOptionalInt(QStringLiteral("rating")); }
    void setRating(qint64 v) { setInt(QStringLiteral("rating"), v); }
};

// One commit hash attached to a review.
class ParseReviewCommit : public ParseRecord {
    KELVADON_RECORD(ParseReviewCommit, "ReviewCommit")
    QString hash() const { return getString(QStringLiteral("hash")); }
    void setHash(const QString &v) { setString(QStringLiteral("hash"), v); }
    std::optional<ParseReview> review() const { return getTyped<ParseReview>(QStringLiteral("review")); }
    void setReview(const ParseObject &v) { setPointer(QStringLiteral("review"), v); }
};

// One agent's run on a review; an unrecognised status reads as pending.
class ParseReviewAgent : public ParseRecord {
    KELVADON_RECORD(ParseReviewAgent, "ReviewAgent")
    std::optional<ParseAgent> agent() const { return getTyped<ParseAgent>(QStringLiteral("agent")); }
    void setAgent(const ParseObject &v) { setPointer(QStringLiteral("agent"), v); }
    std::optional<ParseReview> review() const { return getTyped<ParseReview>(QStringLiteral("review")); }
    void setReview(const ParseObject &v) { setPointer(QStringLiteral("review"), v); }
    AgentStatus status() const { return getEnum(QStringLiteral("status"), AgentStatus::pending); }
    void setStatus(AgentStatus v) { setEnum(QStringLiteral("status"), v); }
    std::optional<qint64> rating() const { return getOptionalInt(QStringLiteral("rating")); }
    void setRating(qint64 v) { setInt(QStringLiteral("rating"), v); }
};

// A comment or defect on one line of one file at one hash; the author is held in either the user
// or the agent pointer.
class ParseReviewAnnotation : public ParseRecord {
    KELVADON_RECORD(ParseReviewAnnotation, "ReviewAnnotation")
    std::optional<ParseReview> review() const { return getTyped<ParseReview>(QStringLiteral("review")); }
    void setReview(const ParseObject &v) { setPointer(QStringLiteral("review"), v); }
    std::optional<ParseUser> user() const { return getTyped<ParseUser>(QStringLiteral("user")); }
    void setUser(const ParseObject &v) { setPointer(QStringLiteral("user"), v); }
    std::optional<ParseAgent> agent() const { return getTyped<ParseAgent>(QStringLiteral("agent")); }
    void setAgent(const ParseObject &v) { setPointer(QStringLiteral("agent"), v); }
    QString body() const { return getString(QStringLiteral("body")); }
    void setBody(const QString &v) { setString(QStringLiteral("body"), v); }
    // An unrecognised type reads as a plain comment.
    AnnotationType type() const { return getEnum(QStringLiteral("type"), AnnotationType::comment); }
    void setType(AnnotationType v) { setEnum(QStringLiteral("type"), v); }
    QString filePath() const { return getString(QStringLiteral("filePath")); }
    void setFilePath(const QString &v) { setString(QStringLiteral("filePath"), v); }
    // An absent line number reads as 0.
    qint64 lineNumber() const { return getOptionalInt(QStringLiteral("lineNumber")).value_or(0); }
    void setLineNumber(qint64 v) { setInt(QStringLiteral("lineNumber"), v); }
    QString hash() const { return getString(QStringLiteral("hash")); }
    void setHash(const QString &v) { setString(QStringLiteral("hash"), v); }
};

// One user's link to a shared repository, with that user's names, per-system clone path and last
// opened time.
class ParseUserRepository : public ParseRecord {
    KELVADON_RECORD(ParseUserRepository, "UserRepository")
    std::optional<ParseUser> user() const { return getTyped<ParseUser>(QStringLiteral("user")); }
    void setUser(const ParseObject &v) { setPointer(QStringLiteral("user"), v); }
    std::optional<ParseRepository> repository() const { return getTyped<ParseRepository>(QStringLiteral("repository")); }
    void setRepository(const ParseObject &v) { setPointer(QStringLiteral("repository"), v); }
    QString displayName() const { return getString(QStringLiteral("displayName")); }
    void setDisplayName(const QString &v) { setString(QStringLiteral("displayName"), v); }
    QString accountName() const { return getString(QStringLiteral("accountName")); }
    void setAccountName(const QString &v) { setString(QStringLiteral("accountName"), v); }
    // Always reads the Windows key, whatever system the build targets, unlike localPath below.
    QString localPathWindows() const { return getString(QStringLiteral("localPathWindows")); }
    // None when absent; unset removes the field, and the recent-list query leaves out links
    // without it.
    std::optional<QDateTime> lastOpenedAt() const { return getDate(QStringLiteral("lastOpenedAt")); }
    void setLastOpenedAt(const QDateTime &v) { setDate(QStringLiteral("lastOpenedAt"), v); }
    void clearLastOpenedAt() { unset(QStringLiteral("lastOpenedAt")); }

    // Clone paths are per operating system, so that one user's machines do
    // not overwrite each other's paths.
    static QString localPathKey();
    // Uses the build's own key, so a path written on one system is not what localPath returns on
    // another.
    QString localPath() const { return getString(localPathKey()); }
    void setLocalPath(const QString &v) { setString(localPathKey(), v); }
};

// A message to one target user about a review, created by another user.
class KelvadonNotification : public ParseRecord {
    KELVADON_RECORD(KelvadonNotification, "Notification")
    std::optional<ParseUser> targetUser() const { return getTyped<ParseUser>(QStringLiteral("targetUser")); }
    void setTargetUser(const ParseObject &v) { setPointer(QStringLiteral("targetUser"), v); }
    std::optional<ParseUser> creator() const { return getTyped<ParseUser>(QStringLiteral("creator")); }
    void setCreator(const ParseObject &v) { setPointer(QStringLiteral("creator"), v); }
    std::optional<ParseReview> review() const { return getTyped<ParseReview>(QStringLiteral("review")); }
    void setReview(const ParseObject &v) { setPointer(QStringLiteral("review"), v); }
    QString message() const { return getString(QStringLiteral("message")); }
    void setMessage(const QString &v) { setString(QStringLiteral("message"), v); }
    // An unrecognised type reads as reviewCreated.
    NotificationType type() const { return getEnum(QStringLiteral("type"), NotificationType::reviewCreated); }
    void setType(NotificationType v) { setEnum(QStringLiteral("type"), v); }
    // Passes false as the default, so a notification without the flag counts as unread.
    bool isRead() const { return getBool(QStringLiteral("isRead"), false); }
    void setIsRead(bool v) { setBool(QStringLiteral("isRead"), v); }
};

#undef KELVADON_RECORD

} // namespace kelvadon
