#pragma once

#include <QString>

namespace kelvadon {

// Hosting service of a repository or account.
enum class Platform { github, bitbucket };

// The qualified text form, "Platform.github" / "Platform.bitbucket", used
// where accounts are stored.
QString platformText(Platform p);
// Reads the qualified form; anything else gives `fallback`.
Platform platformFromText(const QString &text, Platform fallback = Platform::github);
// The bare member name, "github" / "bitbucket".
QString platformName(Platform p);

} // namespace kelvadon
