#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace kelvadon {

// Per-file patches cut from a whole unified diff ("diff --git" blocks).
struct SplitDiff {
    QStringList paths;               // in the order the paths first appear
    QHash<QString, QString> patches; // path -> patch

    std::optional<QString> patchFor(const QString &path) const
    {
        const auto it = patches.constFind(path);
        return it == patches.cend() ? std::nullopt : std::optional<QString>(*it);
    }
};

// Cuts a whole diff into one patch per file, keyed by the new ("b/") path.
// Each patch starts after the file's header lines (index, ---/+++, modes,
// rename and copy lines), normally at its first hunk header, and is trimmed.
// A later block for the same path replaces the earlier one.
SplitDiff splitUnifiedDiff(const QString &diff);

} // namespace kelvadon
