/*
 * Builds plain hosting records from GitHub and Bitbucket JSON, mapping each service's field names
 * and shapes onto one record shape. Required keys go through reqString and reqInt, which raise
 * JsonTypeError; optional keys use the opt helpers together with local helpers that clamp counts,
 * bound line numbers and pick the first text present. Bitbucket records need extra derivation: a
 * file's status comes from its old and new sides, the pull request state is mapped, and a
 * comment's line comes from its inline "to" or "from". CommitFile also has a stored form that
 * toJson and fromJson read and write with the same keys.
 */
#include "model/hostingrecords.h"

#include "model/jsonfields.h"

#include <QJsonValue>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelvadon {

using namespace json;

namespace {

int count(const QJsonObject &o, QLatin1StringView key)
{
    const auto n = optInt(o, {key});
    // A missing value gives 0, a negative count is raised to 0, and a count beyond int is held at
    // INT_MAX: -3 gives 0 and 5000000000 gives 2147483647.
    return n ? int(std::clamp<qint64>(*n, 0, std::numeric_limits<int>::max())) : 0;
}

std::optional<int> optLine(const QJsonObject &o, std::initializer_list<QLatin1StringView> path)
{
    const auto n = optInt(o, path);
    // Out-of-range values give none rather than wrapping around: 3000000000 gives none.
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*n);
}

template<typename... Alternatives>
QString firstText(const QString &fallback, const Alternatives &...alternatives)
{
    // The first alternative that holds a value wins, in argument order; if none holds one, the
    // fallback is returned.
    for (const std::optional<QString> &a : {alternatives...}) {
        if (a)
            return *a;
    }
    return fallback;
}

} // namespace

Commit Commit::fromGithubJson(const QJsonObject &json)
{
    Commit c;
    c.sha = reqString(json, {"sha"_L1}, "Commit");
    c.message = reqString(json, {"commit"_L1, "message"_L1}, "Commit");
    // A missing commit author name gives "Unknown". The avatar is read from the top-level
    // "author", which may be absent.
    c.author = optString(json, {"commit"_L1, "author"_L1, "name"_L1}).value_or(u"Unknown"_s);
    c.authorAvatarUrl = optString(json, {"author"_L1, "avatar_url"_L1});
    c.date = optDate(json, {"commit"_L1, "author"_L1, "date"_L1});
    return c;
}

Commit Commit::fromBitbucketJson(const QJsonObject &json)
{
    Commit c;
    c.sha = reqString(json, {"hash"_L1}, "Commit");
    c.message = optString(json, {"message"_L1}).value_or(QString());
    // "author.raw" is preferred over "author.user.display_name", and "Unknown" is used when
    // neither is present.
    c.author = firstText(u"Unknown"_s, optString(json, {"author"_L1, "raw"_L1}),
                         optString(json, {"author"_L1, "user"_L1, "display_name"_L1}));
    c.authorAvatarUrl = optString(json, {"author"_L1, "user"_L1, "links"_L1, "avatar"_L1, "href"_L1});
    c.date = optDate(json, {"date"_L1});
    return c;
}

CommitFile CommitFile::fromGithubJson(const QJsonObject &json)
{
    CommitFile f;
    f.filename = reqString(json, {"filename"_L1}, "CommitFile");
    f.status = reqString(json, {"status"_L1}, "CommitFile");
    f.additions = count(json, "additions"_L1);
    f.deletions = count(json, "deletions"_L1);
    f.changes = count(json, "changes"_L1);
    f.patch = optString(json, {"patch"_L1});
    return f;
}

CommitFile CommitFile::fromBitbucketJson(const QJsonObject &json)
{
    CommitFile f;
    // The presence of each side decides the status. Only new gives added, only old gives removed,
    // both with the same path give modified, and both with different paths give renamed under the
    // new path. Neither side gives modified with an empty filename.
    const bool hasNew = present(json, {"new"_L1});
    const bool hasOld = present(json, {"old"_L1});
    if (hasNew && !hasOld) {
        f.status = u"added"_s;
        f.filename = reqString(json, {"new"_L1, "path"_L1}, "CommitFile");
    } else if (hasOld && !hasNew) {
        f.status = u"removed"_s;
        f.filename = reqString(json, {"old"_L1, "path"_L1}, "CommitFile");
    } else if (hasOld && hasNew) {
        const auto oldPath = optString(json, {"old"_L1, "path"_L1});
        const auto newPath = optString(json, {"new"_L1, "path"_L1});
        // Comparing the optionals treats two missing paths as equal, which gives modified with "".
        if (oldPath == newPath) {
            f.status = u"modified"_s;
            f.filename = newPath.value_or(QString());
        } else {
            f.status = u"renamed"_s;
            f.filename = firstText(QString(), newPath, oldPath);
        }
    } else {
        f.status = u"modified"_s;
    }
    f.additions = count(json, "lines_added"_L1);
    f.deletions = count(json, "lines_removed"_L1);
    // Bitbucket sends no total, so the total is the sum: 3 lines added and 2 removed give 5.
    f.changes = f.additions + f.deletions;
    return f;
}

QJsonObject CommitFile::toJson() const
{
    QJsonObject o{{u"filename"_s, filename},
                  {u"status"_s, status},
                  {u"additions"_s, additions},
                  {u"deletions"_s, deletions},
                  {u"changes"_s, changes}};
    // "patch" is written only when one is present, and fromJson reads it back as none when absent.
    if (patch)
        o.insert(u"patch"_s, *patch);
    return o;
}

// Reads the same keys as fromGithubJson, so the stored form and GitHub entries share one shape and
// the same clamping.
CommitFile CommitFile::fromJson(const QJsonObject &json)
{
    CommitFile f;
    f.filename = reqString(json, {"filename"_L1}, "CommitFile");
    f.status = reqString(json, {"status"_L1}, "CommitFile");
    f.additions = count(json, "additions"_L1);
    f.deletions = count(json, "deletions"_L1);
    f.changes = count(json, "changes"_L1);
    f.patch = optString(json, {"patch"_L1});
    return f;
}

PullRequest PullRequest::fromGithubJson(const QJsonObject &json)
{
    PullRequest p;
    p.id = reqInt(json, {"id"_L1}, "PullRequest");
    p.number = int(reqInt(json, {"number"_L1}, "PullRequest"));
    p.title = reqString(json, {"title"_L1}, "PullRequest");
    p.state = reqString(json, {"state"_L1}, "PullRequest");
    p.author = optString(json, {"user"_L1, "login"_L1}).value_or(u"Unknown"_s);
    p.authorAvatarUrl = optString(json, {"user"_L1, "avatar_url"_L1});
    p.createdAt = optDate(json, {"created_at"_L1});
    p.draft = optBool(json, {"draft"_L1}).value_or(false);
    return p;
}

QString PullRequest::bitbucketState(const QString &state)
{
    const QString s = state.toLower();
    // The input is lower-cased first: "DECLINED" gives "closed", "Merged" gives "merged", "Foo"
    // gives "foo" and "" gives "".
    if (s == "open"_L1)
        return u"open"_s;
    if (s == "merged"_L1)
        return u"merged"_s;
    if (s == "declined"_L1 || s == "superseded"_L1)
        return u"closed"_s;
    return s;
}

PullRequest PullRequest::fromBitbucketJson(const QJsonObject &json)
{
    PullRequest p;
    p.id = reqInt(json, {"id"_L1}, "PullRequest");
    // Bitbucket's single id also serves as the number.
    p.number = int(p.id);
    p.title = reqString(json, {"title"_L1}, "PullRequest");
    p.state = bitbucketState(optString(json, {"state"_L1}).value_or(QString()));
    p.author = firstText(u"Unknown"_s, optString(json, {"author"_L1, "username"_L1}),
                         optString(json, {"author"_L1, "nickname"_L1}));
    p.authorAvatarUrl = optString(json, {"author"_L1, "links"_L1, "avatar"_L1, "href"_L1});
    p.createdAt = optDate(json, {"created_on"_L1});
    // Always false, because nothing is read from the Bitbucket data for draft status.
    p.draft = false;
    return p;
}

Reactions Reactions::fromJson(const QJsonObject &json)
{
    Reactions r;
    // Each missing key gives 0.
    r.plusOne = count(json, "+1"_L1);
    r.minusOne = count(json, "-1"_L1);
    r.laugh = count(json, "laugh"_L1);
    r.hooray = count(json, "hooray"_L1);
    r.confused = count(json, "confused"_L1);
    r.heart = count(json, "heart"_L1);
    r.rocket = count(json, "rocket"_L1);
    r.eyes = count(json, "eyes"_L1);
    return r;
}

Comment Comment::fromGithubJson(const QJsonObject &json)
{
    Comment c;
    c.id = reqInt(json, {"id"_L1}, "Comment");
    c.body = optString(json, {"body"_L1}).value_or(QString());
    c.author = optString(json, {"user"_L1, "login"_L1}).value_or(u"Unknown"_s);
    c.authorName = optString(json, {"user"_L1, "name"_L1});
    c.authorAvatarUrl = optString(json, {"user"_L1, "avatar_url"_L1});
    c.createdAt = optDate(json, {"created_at"_L1});
    // A missing "reactions" gives an empty object, so every count is 0.
    c.reactions = Reactions::fromJson(json.value("reactions"_L1).toObject());
    c.path = optString(json, {"path"_L1});
    c.line = optLine(json, {"line"_L1});
    c.position = optLine(json, {"position"_L1});
    return c;
}

Comment Comment::fromBitbucketJson(const QJsonObject &json)
{
    Comment c;
    c.id = reqInt(json, {"id"_L1}, "Comment");
    c.body = optString(json, {"content"_L1, "raw"_L1}).value_or(QString());
    c.author = firstText(u"Unknown"_s, optString(json, {"user"_L1, "username"_L1}),
                         optString(json, {"user"_L1, "nickname"_L1}));
    c.authorName = optString(json, {"user"_L1, "display_name"_L1});
    c.authorAvatarUrl = optString(json, {"user"_L1, "links"_L1, "avatar"_L1, "href"_L1});
    c.createdAt = optDate(json, {"created_on"_L1});
    c.path = optString(json, {"inline"_L1, "path"_L1});
    const auto to = optLine(json, {"inline"_L1, "to"_L1});
    const auto from = optLine(json, {"inline"_L1, "from"_L1});
    c.line = to ? to : from;
    c.isOldSide = !to && from;
    return c;
}

} // namespace kelvadon
