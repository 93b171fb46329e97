/*
 * Widget-free rules behind the diff panel: estimated row widths from digit and character counts,
 * the largest line number and longest text of a line list, which comments sit on which rows,
 * relative comment dates, and the row colours of each theme. diffExtent feeds DiffExtent, whose
 * numberColumnWidth and contentWidth chain through diffNumberColumnWidth and diffContentWidth. The
 * placement functions return row-to-index maps that point back into the comment list they were
 * given, so a map is only meaningful together with that same list.
 */
#include "diffpanellogic.h"

#include "util/dateformatter.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelvadon {

// Counts decimal digits by repeated division: 9 gives 1 digit, 10 gives 2, 12345 gives 5, so 12345
// yields 8 × 5 + 16 = 56. Zero and negative numbers never enter the loop and count as 1 digit.
int diffNumberColumnWidth(int largestLineNumber)
{
    int digits = 1;
    for (int m = largestLineNumber; m >= 10; m /= 10)
        ++digits;
    return kDiffCharWidth * digits + 16;
}

int diffContentWidth(int numberColumnWidth, qsizetype longestTextLength)
{
    // Summed in 64 bits so that a huge character count cannot overflow before the clamp; for
    // example, a 56-pixel number column and an 80-character longest line give 56 + 14 + 20 + 8 ×
    // 80 = 730.
    const qint64 width = qint64(numberColumnWidth) + kDiffGutterWidth + 20 + qint64(kDiffCharWidth) * longestTextLength;
    // A minified file can hold a line of many megabytes; scroll ranges are int.
    return int(std::min<qint64>(width, 1 << 30));
}

// A line with neither number, such as a hunk header, only contributes its text length; otherwise
// the larger of its two numbers competes.
DiffExtent diffExtent(const PatchLines &lines)
{
    DiffExtent e;
    for (const DiffLine &l : lines) {
        if (l.oldLineNumber && *l.oldLineNumber > e.largestLineNumber)
            e.largestLineNumber = *l.oldLineNumber;
        if (l.newLineNumber && *l.newLineNumber > e.largestLineNumber)
            e.largestLineNumber = *l.newLineNumber;
        if (l.content.size() > e.longestText)
            e.longestText = l.content.size();
    }
    return e;
}

DiffExtent diffExtent(const QList<FullContextLine> &lines)
{
    DiffExtent e;
    for (const FullContextLine &l : lines) {
        e.largestLineNumber = std::max(e.largestLineNumber, l.lineNumber);
        e.longestText = std::max(e.longestText, l.content.size());
    }
    return e;
}

// The position takes precedence: a comment with a position is matched by it alone, even if it also
// has a line. Position 4 matches patchPosition 5. A comment with neither a position nor a line
// never matches a diff line.
bool commentBelongsToDiffLine(const Comment &comment, const QString &filename, const DiffLine &line)
{
    if (!comment.path || *comment.path != filename)
        return false;
    if (comment.position)
        return line.patchPosition == *comment.position + 1;
    if (!comment.line)
        return false;
    const std::optional<int> &number = comment.isOldSide ? line.oldLineNumber : line.newLineNumber;
    return number && *number == *comment.line;
}

bool commentBelongsToFullContextLine(const Comment &comment, const QString &filename, const FullContextLine &line)
{
    return comment.path && *comment.path == filename && comment.line && *comment.line == line.lineNumber;
}

// Counts every comment on the path, whatever its anchor, so the number can exceed the comments
// that actually land on a row.
int commentCountForFile(const QList<Comment> &comments, const QString &filename)
{
    return int(std::count_if(comments.cbegin(), comments.cend(),
                             [&](const Comment &c) { return c.path && *c.path == filename; }));
}

CommentPlacement placeCommentsOnDiffLines(const QList<Comment> &comments, const QString &filename,
                                          const PatchLines &lines)
{
    CommentPlacement placement;
    // Index the file's comments by their anchor, then walk the lines once.
    QHash<int, QList<int>> byPosition, byOldLine, byNewLine;
    // Indices are stored rather than comments, so callers look the comments up in the same list
    // they passed in.
    for (int i = 0; i < comments.size(); ++i) {
        const Comment &c = comments[i];
        if (!c.path || *c.path != filename)
            continue;
        // Each comment goes into exactly one table, chosen the same way as in
        // commentBelongsToDiffLine.
        if (c.position)
            byPosition[*c.position + 1].append(i);
        else if (c.line)
            (c.isOldSide ? byOldLine : byNewLine)[*c.line].append(i);
    }
    // Skips the walk over the lines when the file has no anchored comments.
    if (byPosition.isEmpty() && byOldLine.isEmpty() && byNewLine.isEmpty())
        return placement;
    for (int row = 0; row < lines.size(); ++row) {
        const DiffLine &l = lines[row];
        QList<int> here;
        // A row can collect from all three tables; sorting the merged indices restores the input
        // order, so position match 3 and line match 1 become [1, 3].
        if (auto it = byPosition.constFind(l.patchPosition); it != byPosition.cend())
            here += *it;
        if (l.oldLineNumber)
            if (auto it = byOldLine.constFind(*l.oldLineNumber); it != byOldLine.cend())
                here += *it;
        if (l.newLineNumber)
            if (auto it = byNewLine.constFind(*l.newLineNumber); it != byNewLine.cend())
                here += *it;
        if (!here.isEmpty()) {
            std::sort(here.begin(), here.end()); // the comments' own order
            placement.insert(row, here);
        }
    }
    return placement;
}

CommentPlacement placeCommentsOnFullContextLines(const QList<Comment> &comments, const QString &filename,
                                                 const QList<FullContextLine> &lines)
{
    CommentPlacement placement;
    for (int i = 0; i < comments.size(); ++i) {
        const Comment &c = comments[i];
        if (!c.path || *c.path != filename || !c.line)
            continue;
        // Lines are numbered 1..n in order; check the number anyway, the
        // list comes from outside.
        const int row = *c.line - 1;
        if (row >= 0 && row < lines.size() && lines[row].lineNumber == *c.line)
            placement[row].append(i);
    }
    return placement;
}

// Worked thresholds: 59 s gives "just now", 125 s gives "2m ago", 7200 s gives "2h ago", exactly
// 30 days still gives "30d ago", and 31 days falls back to the short date. A creation time in the
// future gives negative seconds and also reads "just now".
QString relativeCommentDate(const QDateTime &createdAt, const QDateTime &now)
{
    const qint64 seconds = createdAt.secsTo(now);
    if (seconds < 60)
        return u"just now"_s;
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return u"%1m ago"_s.arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return u"%1h ago"_s.arg(hours);
    const qint64 days = hours / 24;
    if (days <= 30)
        return u"%1d ago"_s.arg(days);
    return DateFormatter::formatDate(createdAt);
}

// Two fixed palettes chosen by the flag; nothing here is derived from the current palette.
DiffColors DiffColors::forTheme(bool dark)
{
    DiffColors c;
    if (dark) {
        c.plainBackground = QColor(0x16, 0x1B, 0x22);
        c.plainText = QColor(0xC9, 0xD1, 0xD9);
        c.mutedText = QColor(0x8B, 0x94, 0x9E);
        c.headerBackground = QColor(0x1F, 0x3A, 0x5F);
        c.headerText = QColor(0x79, 0xC0, 0xFF);
        c.headerRule = QColor(0x30, 0x36, 0x3D);
        c.additionBackground = QColor(0x1B, 0x47, 0x21);
        c.additionMark = QColor(0x7E, 0xE7, 0x87);
        c.deletionBackground = QColor(0x5C, 0x1E, 0x1E);
        c.deletionMark = QColor(0xF9, 0x75, 0x83);
        c.accent = QColor(0x58, 0xA6, 0xFF);
        c.defect = QColor(0xF8, 0x51, 0x49);
        c.cardBackground = QColor(0x1C, 0x21, 0x28);
        c.defectCardBackground = QColor(0x2A, 0x15, 0x17);
    } else {
        c.plainBackground = QColor(0xFF, 0xFF, 0xFF);
        c.plainText = QColor(0x24, 0x29, 0x2F);
        c.mutedText = QColor(0x5C, 0x5C, 0x5C);
        // The lightest shades of the toolkit's blue, green and red.
        c.headerBackground = QColor(0x60, 0xAB, 0xE4);
        c.headerText = QColor(0x00, 0x4A, 0x83);
        c.headerRule = QColor(0xD0, 0xD7, 0xDE);
        c.additionBackground = QColor(0x6A, 0xAD, 0x6A);
        c.additionMark = QColor(0x11, 0x63, 0x29);
        c.deletionBackground = QColor(0xF0, 0x6B, 0x76);
        c.deletionMark = QColor(0x82, 0x07, 0x1E);
        c.accent = QColor(0x00, 0x78, 0xD4);
        c.defect = QColor(0xCF, 0x22, 0x2E);
        c.cardBackground = QColor(0xF6, 0xF8, 0xFA);
        c.defectCardBackground = QColor(0xFD, 0xF2, 0xF2);
    }
    return c;
}

} // namespace kelvadon
