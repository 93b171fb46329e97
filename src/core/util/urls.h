#pragma once

#include <QString>

namespace kelvadon {

// The stored form of a repository URL: http(s) URLs become
// "https://" + lower-case host + path, with one trailing ".git" and then one
// trailing "/" removed; user info, port, query and fragment are dropped.
// Anything else only loses one trailing ".git". Not trimmed.
QString sanitizeUrl(const QString &url);

// The client-side comparison form: lower-cased, trimmed, then one trailing
// "/" and one trailing ".git" removed.
QString normalizeUrl(const QString &url);

} // namespace kelvadon
