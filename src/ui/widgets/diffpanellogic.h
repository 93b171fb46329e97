#pragma once

#include "diff/patch.h"
#include "model/hostingrecords.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace kelvadon {

// The diff panel's layout and placement rules, kept free of widgets so that
// they can be checked on their own. Widths are estimates from character
// counts (8 logical pixels per character or digit): measuring a million
// lines of text is what makes other viewers give up on big files.

inline constexpr int kDiffGutterWidth = 14;
inline constexpr int kDiffRowHeight = 20;
inline constexpr int kDiffCharWidth = 8;

// 8 × (digits of the largest line number) + 16; one digit below 1.
int diffNumberColumnWidth(int largestLineNumber);

// The width every row is laid out at (before widening to the viewport).
int diffContentWidth(int numberColumnWidth, qsizetype longestTextLength);

// Largest line number and longest text of a list of lines, in one pass.
struct DiffExtent {
    int largestLineNumber = 0;
    qsizetype longestText = 0;
    int numberColumnWidth() const { return diffNumberColumnWidth(largestLineNumber); }
    int contentWidth() const { return diffContentWidth(numberColumnWidth(), longestText); }
};
DiffExtent diffExtent(const PatchLines &lines);
DiffExtent diffExtent(const QList<FullContextLine> &lines);

// Whether `comment` sits under a diff line of the file `filename`: by
// position + 1 = patchPosition when it has a position, else by its line
// against the old number (isOldSide) or the new one.
bool commentBelongsToDiffLine(const Comment &comment, const QString &filename, const DiffLine &line);
// Full-file lines match by `line` only; position-only comments never show.
bool commentBelongsToFullContextLine(const Comment &comment, const QString &filename, const FullContextLine &line);

// Row index -> indices into `comments`, in the comments' order. Costs one
// pass over the lines only when the file has comments at all.
using CommentPlacement = QHash<int, QList<int>>;
CommentPlacement placeCommentsOnDiffLines(const QList<Comment> &comments, const QString &filename,
                                          const PatchLines &lines);
CommentPlacement placeCommentsOnFullContextLines(const QList<Comment> &comments, const QString &filename,
                                                 const QList<FullContextLine> &lines);

// Comments whose path is the file's filename (what "Comments (n)" counts).
int commentCountForFile(const QList<Comment> &comments, const QString &filename);

// "just now", "{m}m ago", "{h}h ago", "{d}d ago", else the short date.
QString relativeCommentDate(const QDateTime &createdAt, const QDateTime &now);

// Colours of diff rows in one theme.
struct DiffColors {
    QColor plainBackground;
    QColor plainText;
    QColor mutedText;  // numbers and prefixes of context and header lines
    QColor headerBackground;
    QColor headerText;
    QColor headerRule;
    QColor additionBackground;
    QColor additionMark; // number and "+"
    QColor deletionBackground;
    QColor deletionMark; // number and "-"
    QColor accent;       // add-comment button, comment marker
    QColor defect;       // defect marker and the defect card's rule
    QColor cardBackground;
    QColor defectCardBackground;
    static DiffColors forTheme(bool dark);
};

} // namespace kelvadon
