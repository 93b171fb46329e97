/*
 * Shows a commit's changed files as an indented folder tree or as a flat list sorted by name,
 * painted row by row in a custom scroll area. FileTreePanel maps its inputs to one stack page
 * (loading, error, empty or rows). When the node list, the view mode or the set of collapsed
 * folders changes, it also builds a vector of FileTreeRow that FileTreeView paints and hit-tests.
 * Rows hold pointers into m_inputs.nodes, which is why a different node list forces a rebuild.
 * Clicks come back as row indices: folders toggle their path in m_collapsed, and files are passed
 * to onFileChosen.
 */
#include "filetreepanel.h"

#include "theme/theme.h"

#include "emptystate.h"
#include "formparts.h"
#include "progressring.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

constexpr int kIconSize = 16;
constexpr int kChevronSize = 12;

// The default branch covers fileModified and any other glyph.
QColor statusColor(Glyph glyph, bool dark)
{
    switch (glyph) {
    case Glyph::fileAdded:
        return dark ? QColor(0x3F, 0xB9, 0x50) : QColor(0x1A, 0x7F, 0x37);
    case Glyph::fileRemoved:
        return dark ? QColor(0xF8, 0x51, 0x49) : QColor(0xCF, 0x22, 0x2E);
    case Glyph::fileRenamed:
        return dark ? QColor(0x58, 0xA6, 0xFF) : QColor(0x00, 0x78, 0xD4);
    default:
        return dark ? QColor(0xF0, 0x88, 0x3E) : QColor(0xF7, 0x63, 0x0C);
    }
}

// Depth-first, in the tree's own order; folders themselves are not collected, only the files
// beneath them.
void collectFiles(const QList<FileTreeNode> &nodes, QList<const FileTreeNode *> &out)
{
    for (const FileTreeNode &node : nodes) {
        if (node.isFolder)
            collectFiles(node.children, out);
        else
            out.append(&node);
    }
}

// Folders are keyed by their slash-joined path from the root, so folder "ui" under "src" is
// "src/ui". This keeps collapse state across rebuilds and keeps same-named folders in different
// places apart. A collapsed folder still gets its own row, but its children are not emitted.
void collectRows(const QList<FileTreeNode> &nodes, int depth, const QString &parentPath,
                 const QSet<QString> &collapsed, std::vector<FileTreeRow> &out)
{
    for (const FileTreeNode &node : nodes) {
        FileTreeRow row;
        row.node = &node;
        row.depth = depth;
        if (node.isFolder) {
            // A root-level folder's path is just its name.
            row.path = parentPath.isEmpty() ? node.name : parentPath + u'/' + node.name;
            row.collapsed = collapsed.contains(row.path);
            out.push_back(row);
            // `row` itself, not out.back(): the vector may move while it grows.
            if (!row.collapsed)
                collectRows(node.children, depth + 1, row.path, collapsed, out);
        } else {
            out.push_back(row);
        }
    }
}

} // namespace

// Any other status, including an empty one, shows as modified.
Glyph fileStatusGlyph(const QString &status)
{
    if (status == u"added")
        return Glyph::fileAdded;
    if (status == u"removed")
        return Glyph::fileRemoved;
    if (status == u"renamed")
        return Glyph::fileRenamed;
    return Glyph::fileModified;
}

// A lowercased key with a stable sort orders files by name alone, ignoring case and folder. Equal
// keys, such as "Readme" and "readme" or two "CMakeLists.txt" from different folders, keep their
// tree order.
QList<const FileTreeNode *> flatFileList(const QList<FileTreeNode> &roots)
{
    QList<const FileTreeNode *> files;
    collectFiles(roots, files);
    QList<std::pair<QString, const FileTreeNode *>> keyed;
    keyed.reserve(files.size());
    for (const FileTreeNode *f : std::as_const(files))
        keyed.append({f->name.toLower(), f});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0;
    });
    QList<const FileTreeNode *> sorted;
    sorted.reserve(keyed.size());
    for (const auto &k : std::as_const(keyed))
        sorted.append(k.second);
    return sorted;
}

// ---------------------------------------------------------------------------

FileTreeView::FileTreeView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    // Both scroll bars are always shown, so the viewport's size does not depend on the content.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    // One arrow or wheel step moves exactly one row.
    verticalScrollBar()->setSingleStep(kRowHeight);
}

// Flat rows all start at 8. In the tree, a depth-1 file starts at 16 + 24 = 40, which is where its
// sibling folder's icon begins after the folder's 24 and its chevron's 12 + 4.
int FileTreeView::_indent(const FileTreeRow &row) const
{
    if (m_flat)
        return 8;
    return 16 * row.depth + (row.node->isFolder ? 8 : 24);
}

// The hovered index is cleared because the same index may now name a different row.
void FileTreeView::setRows(std::vector<FileTreeRow> rows, bool flat)
{
    m_rows = std::move(rows);
    m_flat = flat;
    m_hovered = -1;
    // The widest row sets everyone's width: measured once per rebuild.
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics fm(bold);
    int widest = 0;
    for (const FileTreeRow &row : m_rows) {
        // Folders reserve room for the chevron and the icon (38 pixels), files only for the icon
        // (22). The bold metrics make the width fit the semibold selected row too.
        const int iconRoom = row.node->isFolder ? kChevronSize + 4 + kIconSize + 6 : kIconSize + 6;
        widest = std::max(widest, _indent(row) + iconRoom + fm.horizontalAdvance(row.node->name) + 12);
    }
    m_contentWidth = widest;
    _updateScrollBars();
    viewport()->update();
}

void FileTreeView::setSelectedFilename(const std::optional<QString> &filename)
{
    m_selected = filename;
    viewport()->update();
}

// A linear search matched on the file's full filename, not on the displayed name; -1 when nothing
// is selected or the file is not among the rows.
int FileTreeView::selectedRow() const
{
    if (!m_selected)
        return -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const FileTreeNode *n = m_rows[i].node;
        if (!n->isFolder && n->file && n->file->filename == *m_selected)
            return int(i);
    }
    return -1;
}

// Rows are at least as wide as the viewport so that fills span it; both offsets follow the scroll
// bars.
QRect FileTreeView::rowRect(int row) const
{
    const int width = std::max(m_contentWidth, viewport()->width());
    return QRect(-horizontalScrollBar()->value(), row * kRowHeight - verticalScrollBar()->value(), width,
                 kRowHeight);
}

void FileTreeView::_updateScrollBars()
{
    const QSize vp = viewport()->size();
    // The range is the total row height minus the viewport height, so 50 rows in a viewport 10
    // rows tall scroll through 40 rows; content that fits gives a range of 0.
    verticalScrollBar()->setRange(0, std::max(0, int(m_rows.size()) * kRowHeight - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
    horizontalScrollBar()->setRange(0, std::max(0, m_contentWidth - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
}

void FileTreeView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    _updateScrollBars();
}

bool FileTreeView::viewportEvent(QEvent *event)
{
    // Adds the scroll offset to the viewport y before dividing by the row height; a negative y or
    // a point past the last row gives -1.
    auto rowAt = [this](int y) {
        const int row = (y + verticalScrollBar()->value()) / kRowHeight;
        return y >= 0 && row < int(m_rows.size()) ? row : -1;
    };
    switch (event->type()) {
    case QEvent::MouseMove: {
        const int row = rowAt(static_cast<QMouseEvent *>(event)->position().toPoint().y());
        if (row != m_hovered) {
            m_hovered = row;
            viewport()->update();
        }
        break;
    }
    case QEvent::Leave:
        m_hovered = -1;
        viewport()->update();
        break;
    // A click is emitted on left-button release over a row and consumed there; other releases
    // reach the base class.
    case QEvent::MouseButtonRelease: {
        const auto *e = static_cast<QMouseEvent *>(event);
        const int row = rowAt(e->position().toPoint().y());
        if (e->button() == Qt::LeftButton && row >= 0) {
            Q_EMIT rowClicked(row);
            return true;
        }
        break;
    }
    // Tooltips appear only in the flat list, where a row shows just the name, and they give the
    // full filename; otherwise any open tooltip is hidden. The event is always consumed.
    case QEvent::ToolTip: {
        const auto *e = static_cast<QHelpEvent *>(event);
        const int row = rowAt(e->pos().y());
        if (m_flat && row >= 0 && m_rows[row].node->file)
            QToolTip::showText(e->globalPos(), m_rows[row].node->file->filename, viewport());
        else
            QToolTip::hideText();
        return true;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void FileTreeView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const bool dark = isDarkTheme(this);
    const QColor text = palette().color(QPalette::Text);
    const QColor muted = palette().color(QPalette::PlaceholderText);
    const QColor folder = dark ? QColor(0xE3, 0xB3, 0x41) : QColor(0xE8, 0xA3, 0x17);
    const QColor selectedFill = QColor(0x00, 0x78, 0xD4, 26);      // blue at 10 %
    const QColor hoverFill = dark ? QColor(255, 255, 255, 13) : QColor(0, 0, 0, 13); // 5 %
    QFont regular = font();
    QFont semibold = font();
    semibold.setWeight(QFont::DemiBold);
    const int selected = selectedRow();
    // Only rows touching the dirty rectangle are painted; with no rows, last is -1 and the loop
    // does not run.
    const int first = std::max(0, (event->rect().top() + verticalScrollBar()->value()) / kRowHeight);
    const int last = std::min(int(m_rows.size()) - 1,
                              (event->rect().bottom() + verticalScrollBar()->value()) / kRowHeight);
    for (int i = first; i <= last; ++i) {
        const FileTreeRow &row = m_rows[i];
        const QRect r = rowRect(i);
        const FileTreeNode &node = *row.node;
        // The selection fill wins over the hover fill, and folders never get a hover fill.
        if (i == selected)
            p.fillRect(r, selectedFill);
        else if (i == m_hovered && !node.isFolder)
            p.fillRect(r, hoverFill);
        int x = r.left() + _indent(row);
        const int cy = r.top() + kRowHeight / 2;
        if (node.isFolder) {
            paintGlyph(p, QRectF(x, cy - kChevronSize / 2, kChevronSize, kChevronSize),
                       row.collapsed ? Glyph::chevronRight : Glyph::chevronDown, muted);
            x += kChevronSize + 4;
            paintGlyph(p, QRectF(x, cy - kIconSize / 2, kIconSize, kIconSize),
                       row.collapsed ? Glyph::folderClosed : Glyph::folderOpen, folder);
        } else {
            const Glyph glyph = fileStatusGlyph(node.file ? node.file->status : QString());
            paintGlyph(p, QRectF(x, cy - kIconSize / 2, kIconSize, kIconSize), glyph, statusColor(glyph, dark));
        }
        // Both branches end by stepping past the icon; folders have already stepped past their
        // chevron.
        x += kIconSize + 6;
        p.setFont(i == selected ? semibold : regular);
        p.setPen(text);
        p.drawText(QRect(x, r.top(), r.right() - x, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft, node.name);
    }
}

// ---------------------------------------------------------------------------

FileTreePanel::FileTreePanel(QWidget *parent)
    : Card(parent)
    , m_modeChoice(new QComboBox(this))
    , m_stack(new QStackedWidget(this))
    , m_loadingPage(new QWidget(m_stack))
    , m_ring(new ProgressRing(m_loadingPage))
    , m_error(new EmptyState(m_stack))
    , m_empty(new EmptyState(m_stack))
    , m_view(new FileTreeView(m_stack))
{
    // The panel has a fixed width, so rows wider than that scroll horizontally inside the view.
    setFixedWidth(300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 8, 8);
    auto *title = new QLabel(u"Changed Files"_s, this);
    title->setObjectName(u"title"_s);
    QFont semibold = title->font();
    semibold.setWeight(QFont::DemiBold);
    title->setFont(semibold);
    header->addWidget(title, 1);
    m_modeChoice->setObjectName(u"viewMode"_s);
    m_modeChoice->addItem(u"Tree"_s, int(ViewMode::tree));
    m_modeChoice->addItem(u"List"_s, int(ViewMode::flatList));
    header->addWidget(m_modeChoice);
    layout->addLayout(header);
    layout->addWidget(divider(Qt::Horizontal, this));
    layout->addWidget(m_stack, 1);

    auto *ringLayout = new QVBoxLayout(m_loadingPage);
    ringLayout->addWidget(m_ring, 0, Qt::AlignCenter);
    m_error->setObjectName(u"error"_s);
    m_error->setIcon(Glyph::error, 40, QColor(0xD1, 0x34, 0x38));
    m_error->setTitle(u"Failed to load files"_s);
    m_empty->setObjectName(u"empty"_s);
    m_empty->setIcon(Glyph::document, 40);
    m_empty->setTitle(u"No files changed"_s);
    m_view->setObjectName(u"rows"_s);
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_view);

    // activated fires only on user choice; setViewMode changes the current index itself without
    // re-entering this handler.
    connect(m_modeChoice, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            setViewMode(ViewMode(m_modeChoice->itemData(index).toInt()));
    });
    connect(m_view, &FileTreeView::rowClicked, this, &FileTreePanel::_rowClicked);
    // Shows the page and rows for the default inputs before the first setInputs call.
    _rebuild();
}

void FileTreePanel::setInputs(const FileTreePanelInputs &inputs)
{
    // Screens pass their whole state on every change; the rows are only
    // built again for another tree (compared while both are alive, so the
    // same address means the same nodes).
    if (inputs.nodes.constData() != m_inputs.nodes.constData() || inputs.nodes.size() != m_inputs.nodes.size())
        m_rowsDirty = true;
    m_inputs = inputs;
    _rebuild();
}

// The rows are always marked dirty, even when the mode does not change.
void FileTreePanel::setViewMode(ViewMode mode)
{
    m_mode = mode;
    m_modeChoice->setCurrentIndex(m_modeChoice->findData(int(mode)));
    m_rowsDirty = true;
    _rebuild();
}

void FileTreePanel::_rebuild()
{
    // Loading takes priority over an error, and an error over an empty list.
    if (m_inputs.loading)
        m_body = Body::loading;
    else if (m_inputs.error)
        m_body = Body::error;
    else if (m_inputs.nodes.isEmpty())
        m_body = Body::empty;
    else
        m_body = Body::rows;
    switch (m_body) {
    case Body::loading:
        m_stack->setCurrentWidget(m_loadingPage);
        break;
    case Body::error:
        m_stack->setCurrentWidget(m_error);
        break;
    case Body::empty:
        m_stack->setCurrentWidget(m_empty);
        break;
    case Body::rows:
        m_stack->setCurrentWidget(m_view);
        break;
    }
    // Rows are rebuilt even while another page is showing, so the view never keeps pointers into
    // nodes that have been replaced.
    if (m_rowsDirty) {
        m_rowsDirty = false;
        std::vector<FileTreeRow> rows;
        if (m_mode == ViewMode::flatList) {
            const QList<const FileTreeNode *> files = flatFileList(m_inputs.nodes);
            rows.reserve(files.size());
            for (const FileTreeNode *f : files)
                rows.push_back({f, 0, {}, false});
        } else {
            collectRows(std::as_const(m_inputs.nodes), 0, {}, m_collapsed, rows);
        }
        m_view->setRows(std::move(rows), m_mode == ViewMode::flatList);
    }
    // The selection is refreshed on every call, which only stores the name and repaints.
    m_view->setSelectedFilename(m_inputs.selectedFile ? std::optional<QString>(m_inputs.selectedFile->filename)
                                                      : std::nullopt);
}

void FileTreePanel::_rowClicked(int index)
{
    const auto &rows = m_view->rows();
    if (index < 0 || index >= int(rows.size()))
        return;
    const FileTreeRow &row = rows[index];
    // Toggles the folder's path: clicking a collapsed "src/ui" removes it from the set, and
    // clicking an open one adds it; the rows are then rebuilt.
    if (row.node->isFolder) {
        if (row.collapsed)
            m_collapsed.remove(row.path);
        else
            m_collapsed.insert(row.path);
        m_rowsDirty = true;
        _rebuild();
    } else if (row.node->file && m_inputs.onFileChosen) {
        const CommitFile file = *row.node->file; // the callback may replace our inputs
        m_inputs.onFileChosen(file);
    }
}

} // namespace kelvadon
