/*
 * Gives the stored form and the comparison form of repository URLs.
 */
#include "util/urls.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace kelvadon {

QString sanitizeUrl(const QString &url)
{
    // Text with surrounding white space is no URL (the tolerant parser
    // would quietly trim it).
    const bool padded = !url.isEmpty() && (url.front().isSpace() || url.back().isSpace());
    // The http(s) branch rebuilds the URL from scheme, host and path only, dropping user info,
    // port, query and fragment.
    const QUrl parsed(url, QUrl::TolerantMode);
    const QString scheme = parsed.scheme();
    if (!padded && parsed.isValid() && (scheme == "https"_L1 || scheme == "http"_L1)) {
        QString path = parsed.path(QUrl::FullyEncoded);
        if (path.endsWith(".git"_L1))
            path.chop(4);
        if (path.endsWith(u'/'))
            path.chop(1);
        QUrl out;
        out.setScheme(u"https"_s);
        out.setHost(parsed.host());
        out.setPath(path, QUrl::StrictMode);
        return out.toString(QUrl::FullyEncoded);
    }
    // Anything else only loses one trailing ".git", e.g. "git@host:org/repo.git" becomes
    // "git@host:org/repo".
    QString text = url;
    if (text.endsWith(".git"_L1))
        text.chop(4);
    return text;
}

QString normalizeUrl(const QString &url)
{
    QString text = url.toLower().trimmed();
    if (text.endsWith(u'/'))
        text.chop(1);
    if (text.endsWith(".git"_L1))
        text.chop(4);
    return text;
}

} // namespace kelvadon
