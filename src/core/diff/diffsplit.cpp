/*
 * Cuts a combined git diff into per-file patch text. splitUnifiedDiff scans it line by line and
 * starts a new block at each "diff --git" line. It drops header lines through isFileHeader and
 * stores each finished block under its "b/" path, recording first-appearance order in paths.
 */
#include "diff/diffsplit.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

bool isFileHeader(QStringView line)
{
    static const QStringView prefixes[] = {
        u"index ",        u"--- ",        u"+++ ",          u"similarity index", u"rename from", u"rename to",
        u"copy from",     u"copy to",     u"new file mode", u"deleted file mode", u"old mode",  u"new mode",
    };
    for (QStringView p : prefixes) {
        if (line.startsWith(p))
            return true;
    }
    return false;
}

} // namespace

SplitDiff splitUnifiedDiff(const QString &diff)
{
    // The pattern is neither anchored nor lazy. For "diff --git a/src/x.cpp b/src/x.cpp" group 2
    // is "src/x.cpp"; when a path contains " b/", group 2 starts after the last occurrence.
    static const QRegularExpression gitHeader(u"diff --git a/(.+) b/(.+)"_s);
    SplitDiff out;
    std::optional<QString> current;
    QString buffer;

    auto store = [&] {
        // A block left with only header lines, such as a pure rename or mode change, stores
        // nothing.
        if (!current || buffer.isEmpty())
            return;
        if (!out.patches.contains(*current))
            out.paths.append(*current);
        out.patches.insert(*current, buffer.trimmed());
    };

    const QStringView all(diff);
    qsizetype start = 0;
    while (start <= all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            end = all.size();
        const QStringView line = all.sliced(start, end - start);
        start = end + 1;

        if (line.startsWith(u"diff --git")) {
            store();
            const auto match = gitHeader.match(line);
            if (match.hasMatch())
                current = match.captured(2);
            buffer.clear();
        } else if (current && !isFileHeader(line)) {
            if (!buffer.isEmpty())
                buffer.append(u'\n');
            buffer.append(line);
        }
        if (end == all.size())
            break;
    }
    store();
    return out;
}

} // namespace kelvadon
