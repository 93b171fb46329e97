#include "repositorysource.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// Removes one trailing ".git" only, case-sensitively: "repo.git" becomes "repo", while "repo.GIT"
// stays unchanged.
QString withoutGitSuffix(QString s)
{
    if (s.endsWith(".git"_L1))
        s.chop(4);
    return s;
}

// Skipping empty parts means "/owner//repo/" still yields ["owner", "repo"].
QStringList pathSegments(const QUrl &url)
{
    return url.path().split(u'/', Qt::SkipEmptyParts);
}

} // namespace

std::optional<QString> extractRepoPath(const QString &url)
{
    // "git@host:owner/repo.git": no URI, the path follows the first colon.
    if (url.contains(u'@') && url.contains(u':') && !url.startsWith("ssh://"_L1)) {
        // The first colon ends the host, so "git@host:owner/repo.git" gives "owner/repo.git",
        // trimmed to "owner/repo". A colon at either end leaves no host or no path.
        const qsizetype colon = url.indexOf(u':');
        if (colon == 0 || colon == url.size() - 1)
            return std::nullopt;
        const QString path = withoutGitSuffix(url.mid(colon + 1));
        // A path with no slash, such as "git@host:repo", has no owner and is refused.
        return path.contains(u'/') ? std::optional<QString>(path) : std::nullopt;
    }
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    const QStringList segments = pathSegments(parsed);
    if (segments.size() < 2)
        return std::nullopt;
    return segments[0] + u'/' + withoutGitSuffix(segments[1]);
}

std::optional<QString> remoteUrlProblem(const QString &url)
{
    // The host needs at least one dot, so a bare name such as "localhost" fails every form.
    static const QString host = uR"([a-zA-Z0-9][-a-zA-Z0-9]*(\.[a-zA-Z0-9][-a-zA-Z0-9]*)+)"_s;
    static const QList<QRegularExpression> forms{
        QRegularExpression(u"^https?://"_s + host + u"/.+"_s, QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(u"^git://"_s + host + u"/.+"_s, QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(u"^git@"_s + host + u":.+"_s, QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(u"^ssh://[^@]+@"_s + host + u"/.+"_s, QRegularExpression::CaseInsensitiveOption),
    };
    // The form check runs first, so a URL that fails both checks reports the format message.
    const bool formOk = std::any_of(forms.cbegin(), forms.cend(),
                                    [&](const QRegularExpression &re) { return re.match(url).hasMatch(); });
    if (!formOk)
        return u"Invalid git repository URL format"_s;
    if (!extractRepoPath(url))
        return u"URL does not appear to contain a valid repository path"_s;
    return std::nullopt;
}

std::optional<QString> extractRemoteUrl(const QString &configText)
{
    static const QRegularExpression urlLine(uR"(url\s*=\s*(.+))"_s);
    bool inOrigin = false;
    for (const QString &raw : configText.split(u'\n')) {
        const QString line = raw.trimmed();
        if (!inOrigin) {
            // Lines before the origin header are skipped, and the header line itself only switches
            // the state.
            inOrigin = line.startsWith(R"([remote "origin"])"_L1);
            continue;
        }
        // The next section header ends the origin section with no url found.
        if (line.startsWith(u'['))
            return std::nullopt;
        // Because lines are trimmed above, indented "\turl = ..." keys match. The first url line
        // wins.
        if (line.startsWith("url"_L1)) {
            const auto m = urlLine.match(line);
            if (m.hasMatch())
                return m.captured(1).trimmed();
        }
    }
    return std::nullopt;
}

LocalRepositoryCheck checkLocalRepository(const QString &folder)
{
    // Built with the platform's separator rather than a fixed "\".
    const QString configPath = QDir::toNativeSeparators(QDir(folder).filePath(u".git/config"_s));
    QFile file(configPath);
    // Existence is tested before opening, so a missing clone and an unreadable file give different
    // messages.
    if (!file.exists())
        return {std::nullopt, u"Not a git repository: .git/config not found"_s};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, u"Failed to read .git/config: "_s + file.errorString()};
    const auto url = extractRemoteUrl(QString::fromUtf8(file.readAll()));
    if (!url)
        return {std::nullopt, u"No remote origin URL found in .git/config"_s};
    return {url, std::nullopt};
}

QString proposeDisplayName(const QString &text, bool isLocal)
{
    if (text.isEmpty())
        return {};
    static const QRegularExpression separators(uR"([/\\])"_s);
    if (isLocal) {
        // For a folder, either separator splits, so "C:\work\proj\" and "/home/me/proj" both give
        // "proj".
        const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
        return pieces.isEmpty() ? QString() : pieces.last();
    }
    const QUrl parsed(text, QUrl::StrictMode);
    if (parsed.isValid()) {
        const QStringList segments = pathSegments(parsed);
        return segments.isEmpty() ? QString() : withoutGitSuffix(segments.last());
    }
    // Text that QUrl rejects is split on "/" alone and trimmed of ".git" the same way.
    const QStringList pieces = text.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : withoutGitSuffix(pieces.last());
}

} // namespace kelvadon
