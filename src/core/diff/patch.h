#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

namespace kelvadon {

struct CommitFile;

enum class DiffLineType : quint8 { header, addition, deletion, context };

// What a diff panel shows: the parsed patch, or the whole file with its
// added lines marked.
enum class DiffViewMode { diff, fullContext };

// One line of a parsed patch. `content` points into the patch text that
// the owning PatchLines keeps alive: parsing copies no line, and a line is
// only valid as long as its PatchLines (copy it with toString() to keep it
// longer).
struct DiffLine {
    QStringView content;                // without the marker; a header's whole line
    DiffLineType type = DiffLineType::context;
    std::optional<int> oldLineNumber;   // deletion and context lines
    std::optional<int> newLineNumber;   // addition and context lines
    int patchPosition = 0;              // 1-based line number in the patch, skipped lines included
};

// The parsed lines of one patch, together with the patch text they point
// into. Copying is cheap (both members are implicitly shared).
class PatchLines {
public:
    PatchLines() = default;
    PatchLines(QString text, QList<DiffLine> lines) : m_text(std::move(text)), m_lines(std::move(lines)) {}

    const QList<DiffLine> &lines() const { return m_lines; }
    qsizetype size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    const DiffLine &operator[](qsizetype i) const { return m_lines[i]; }
    const DiffLine &at(qsizetype i) const { return m_lines.at(i); }
    QList<DiffLine>::const_iterator begin() const { return m_lines.cbegin(); }
    QList<DiffLine>::const_iterator end() const { return m_lines.cend(); }
    const QString &text() const { return m_text; }

private:
    QString m_text; // never modified: the views in m_lines stay valid
    QList<DiffLine> m_lines;
};

// One line of a whole file in the full-context view.
struct FullContextLine {
    int lineNumber = 0; // 1-based
    QString content;    // without its line break
    bool isAddition = false;
};

// Numbered lines of a unified-diff patch; none or "" gives no lines.
// Hunk headers ("@@ -a,b +c,d @@") reset the old/new counters; lines that
// start with any other character than "@@", "+", "-", " " (or are not
// empty) are skipped but still counted in patchPosition.
PatchLines parsePatch(const std::optional<QString> &patch);
PatchLines parsePatch(const QString &patch);

// New-file line numbers of the patch's added lines.
QSet<int> additionLineNumbers(const std::optional<QString> &patch);

// The whole file split at "\n" (a final break gives a last, empty line),
// each line marked when its number is in `additions`.
QList<FullContextLine> fullContextLines(const QString &text, const QSet<int> &additions);

// The three derivations the commits, pull request and reviews screens read
// for their selected file (none when nothing is selected). `wholeFile` is
// the screen's cached text of that file at the shown revision.
PatchLines diffLines(const CommitFile *selected);
QSet<int> additionLineNumbers(const CommitFile *selected);
QList<FullContextLine> fullContextLines(const CommitFile *selected, const std::optional<QString> &wholeFile);

} // namespace kelvadon
