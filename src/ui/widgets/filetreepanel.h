#pragma once

#include "card.h"
#include "diff/filetree.h"
#include "glyphs.h"

#include <QAbstractScrollArea>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QStackedWidget;

namespace kelvadon {

class EmptyState;
class ProgressRing;

// Icon and colour of a file's status: "added", "removed", "renamed", and
// anything else as modified.
Glyph fileStatusGlyph(const QString &status);

// Every file node of the tree, depth-first, ordered by lower-cased name
// (UTF-16 code units, a prefix first); equal names keep tree order.
QList<const FileTreeNode *> flatFileList(const QList<FileTreeNode> &roots);

// One visible row of the changed-files list.
struct FileTreeRow {
    const FileTreeNode *node = nullptr;
    int depth = 0;
    QString path; // folders: ancestors' names and its own joined by "/"
    bool collapsed = false;
};

// The rows of the tree (expanded folders open, collapsed ones closed), or
// the flat list. Painted onto the viewport: only rows in view cost anything.
class FileTreeView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 28;

    explicit FileTreeView(QWidget *parent = nullptr);

    void setRows(std::vector<FileTreeRow> rows, bool flat);
    void setSelectedFilename(const std::optional<QString> &filename);
    const std::vector<FileTreeRow> &rows() const { return m_rows; }
    int selectedRow() const;
    int hoveredRow() const { return m_hovered; }
    QRect rowRect(int row) const; // viewport coordinates
    int contentWidth() const { return m_contentWidth; }

Q_SIGNALS:
    void rowClicked(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    int _indent(const FileTreeRow &row) const;
    void _updateScrollBars();

    std::vector<FileTreeRow> m_rows;
    bool m_flat = false;
    std::optional<QString> m_selected;
    int m_hovered = -1;
    int m_contentWidth = 0;
};

struct FileTreePanelInputs {
    QList<FileTreeNode> nodes;
    bool loading = false;
    std::optional<QString> error; // only its presence matters
    std::optional<CommitFile> selectedFile;
    std::function<void(const CommitFile &)> onFileChosen;
};

// The files changed by the selected commit, as a collapsible tree or a flat
// name-sorted list ("Tree"/"List"). The view choice and the collapsed
// folders (by path) live as long as the panel, across input changes, so a
// folder collapsed in one commit stays collapsed in the next.
class FileTreePanel : public Card {
    Q_OBJECT
public:
    enum class ViewMode { tree, flatList };
    enum class Body { loading, error, empty, rows };

    explicit FileTreePanel(QWidget *parent = nullptr);

    void setInputs(const FileTreePanelInputs &inputs);
    void setViewMode(ViewMode mode);
    ViewMode viewMode() const { return m_mode; }
    const QSet<QString> &collapsedPaths() const { return m_collapsed; }
    Body body() const { return m_body; }
    FileTreeView *view() const { return m_view; }

private:
    void _rebuild();
    void _rowClicked(int row);

    FileTreePanelInputs m_inputs;
    ViewMode m_mode = ViewMode::tree;
    QSet<QString> m_collapsed;
    bool m_rowsDirty = true;
    Body m_body = Body::empty;
    QComboBox *m_modeChoice;
    QStackedWidget *m_stack;
    QWidget *m_loadingPage;
    ProgressRing *m_ring;
    EmptyState *m_error;
    EmptyState *m_empty;
    FileTreeView *m_view;
};

} // namespace kelvadon
