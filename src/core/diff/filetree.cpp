/*
 * Arranges changed files into a folder tree in two passes. buildFileTree first grows a mutable
 * tree of heap-allocated Building nodes, finding each folder through a hash keyed by its running
 * path. finish then sorts every level and converts it into FileTreeNode values. Allocating each
 * node separately keeps folder addresses fixed while sibling vectors grow.
 */
#include "diff/filetree.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <vector>

namespace kelvadon {

namespace {

// Built with stable addresses (the folder map points into it), then moved
// into the value tree.
struct Building {
    QString name;
    bool isFolder = false;
    // Points into the caller's list; finish copies the CommitFile before buildFileTree returns.
    const CommitFile *file = nullptr;
    std::vector<std::unique_ptr<Building>> children;
};

bool codeUnitLess(const QString &a, const QString &b)
{
    const QStringView x(a), y(b);
    // Compares raw UTF-16 units, so a character above U+FFFF sorts by its surrogate value (0xD800
    // and up) and lands before characters U+E000 to U+FFFF.
    return std::lexicographical_compare(x.utf16(), x.utf16() + x.size(), y.utf16(), y.utf16() + y.size());
}

void sortLevel(std::vector<std::unique_ptr<Building>> &level)
{
    // The sort is stable, so two files with the same name keep their input order.
    std::stable_sort(level.begin(), level.end(), [](const auto &a, const auto &b) {
        if (a->isFolder != b->isFolder)
            return a->isFolder;
        return codeUnitLess(a->name, b->name);
    });
}

QList<FileTreeNode> finish(std::vector<std::unique_ptr<Building>> &level)
{
    sortLevel(level);
    QList<FileTreeNode> out;
    out.reserve(qsizetype(level.size()));
    for (auto &b : level) {
        FileTreeNode node;
        node.name = std::move(b->name);
        node.isFolder = b->isFolder;
        if (b->file)
            node.file = *b->file;
        if (b->isFolder)
            node.children = finish(b->children);
        out.append(std::move(node));
    }
    return out;
}

std::unique_ptr<Building> fileNode(const QString &name, const CommitFile &file)
{
    auto node = std::make_unique<Building>();
    node->name = name;
    node->file = &file;
    return node;
}

} // namespace

QList<FileTreeNode> buildFileTree(const QList<CommitFile> &files)
{
    std::vector<std::unique_ptr<Building>> roots;
    // Keyed by views into the files' names: no path string is built.
    QHash<QStringView, Building *> folders;
    folders.reserve(files.size() / 4 + 16);

    for (const CommitFile &file : files) {
        const QStringView name(file.filename);
        qsizetype slash = name.indexOf(u'/');
        if (slash < 0) {
            roots.push_back(fileNode(file.filename, file));
            continue;
        }
        Building *parent = nullptr;
        qsizetype segmentStart = 0;
        // The running path: segments joined by "/", starting at the first
        // non-empty one (leading empty segments leave it empty).
        qsizetype pathStart = -1;
        while (slash >= 0) {
            const QStringView segment = name.sliced(segmentStart, slash - segmentStart);
            if (pathStart < 0 && !segment.isEmpty())
                pathStart = segmentStart;
            // For "src/ui/main.cpp" the keys are "src" and then "src/ui", both views into the
            // filename. A folder "ui" under another parent therefore gets its own node.
            const QStringView path = pathStart < 0 ? QStringView() : name.sliced(pathStart, slash - pathStart);
            // The first lookup of a key inserts a null slot, so one lookup both finds and reserves
            // the folder.
            Building *&folder = folders[path];
            if (!folder) {
                auto created = std::make_unique<Building>();
                created->name = segment.toString();
                created->isFolder = true;
                folder = created.get();
                (parent ? parent->children : roots).push_back(std::move(created));
            }
            parent = folder;
            segmentStart = slash + 1;
            slash = name.indexOf(u'/', segmentStart);
        }
        // The loop always runs at least once here, so parent is set; the file's name is whatever
        // follows the last slash.
        parent->children.push_back(fileNode(name.sliced(segmentStart).toString(), file));
    }
    return finish(roots);
}

} // namespace kelvadon
