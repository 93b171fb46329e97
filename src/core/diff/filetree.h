#pragma once

#include "model/hostingrecords.h"

#include <QList>
#include <QString>

#include <optional>

namespace kelvadon {

// One node of the changed-files tree.
struct FileTreeNode {
    QString name; // one path segment
    bool isFolder = false;
    std::optional<CommitFile> file; // file nodes only
    QList<FileTreeNode> children;   // folder nodes only
};

// Arranges files by their "/"-separated filenames into a tree. Every level
// lists folders before files, each group ordered by UTF-16 code units
// (upper case before lower case, a prefix before its extensions). A file
// and a folder may share a name; they stay two nodes.
QList<FileTreeNode> buildFileTree(const QList<CommitFile> &files);

} // namespace kelvadon
