#pragma once

#include "card.h"
#include "diffpanellogic.h"
#include "util/lifeguard.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace kelvadon {

class Badge;
class DiffLinesView;
class EmptyState;
class InlineCommentEditor;
class ProgressRing;

// Posts a comment typed under a line. The panel passes the line itself, the
// text exactly as typed (not trimmed) and the "Defect" flag, and awaits the
// result: true closes the editor; false, or an exception, keeps the editor
// open with its text and flag so that the user can try again (the owner
// shows its own error). The function object is kept alive until it returns;
// a DiffLine's content points into the PatchLines given with it, which the
// panel also keeps alive meanwhile, but copy what you keep after the first
// co_await.
using PostDiffLineComment = std::function<QCoro::Task<bool>(const DiffLine &line, const QString &text, bool isDefect)>;
using PostFullContextComment =
    std::function<QCoro::Task<bool>(const FullContextLine &line, const QString &text, bool isDefect)>;

// Everything the panel shows, as the owning screen's view model has it.
struct DiffPanelInputs {
    std::optional<CommitFile> file; // none: "Select a file to view diff"
    PatchLines diffLines;
    QList<Comment> comments; // of the whole commit / pull request / cell; filtered by path here
    bool showInlineComments = false;
    std::function<void()> onToggleInlineComments;
    PostDiffLineComment onPostInlineComment; // empty: no commenting in the diff view
    DiffViewMode viewMode = DiffViewMode::diff;
    std::function<void(DiffViewMode)> onViewModeChanged;
    bool canShowFullContext = false;
    bool isLoadingFullContext = false;
    QList<FullContextLine> fullContextLines;
    PostFullContextComment onPostFullContextComment; // empty: no commenting in the full-file view
};

// One changed file: a header (name, directory, "+n"/"-n" badges, the
// "Comments (n)" toggle, the "Diff"/"Full Context" choice) over the file's
// diff or whole text, with comment cards or markers on their lines and an
// inline editor under the line being commented on.
//
// The panel only holds editing state; call setInputs() with the view
// model's values on every change of the view model. Another file (another
// filename, status or patch text) closes the editor, clears its text and
// flag and scrolls back to the top left; the same file with new comments,
// lines or flags keeps them. Line widths are computed once per list of
// lines (recognised by identity of the shared data), not per call.
class DiffPanel : public Card {
    Q_OBJECT
public:
    enum class Content { selectFile, diff, noDiff, fullContext, loadingFullContext, noFullContext };

    explicit DiffPanel(QWidget *parent = nullptr);
    ~DiffPanel() override;

    void setInputs(const DiffPanelInputs &inputs);
    const DiffPanelInputs &inputs() const { return m_inputs; }

    Content content() const { return m_content; }
    std::optional<int> editingDiffLine() const { return m_editingDiffLine; }
    std::optional<int> editingFullContextLine() const { return m_editingFullLine; }
    bool isSubmitting() const { return m_submitting; }
    DiffLinesView *linesView() const { return m_lines; }
    InlineCommentEditor *editor() const { return m_editor; }

protected:
    void changeEvent(QEvent *event) override;

private:
    struct LinesKey {
        bool full = false;
        QString patchText; // shared with the PatchLines: identity, not contents
        const void *fullData = nullptr;
        qsizetype size = -1;
    };
    struct ExtrasKey {
        bool full = false;
        bool show = false;
        std::optional<int> editingRow;
        const void *comments = nullptr;
        qsizetype commentCount = -1;
        QString filename;
        quint64 linesGeneration = 0;
        bool operator==(const ExtrasKey &) const = default;
    };

    bool _isSameFile(const std::optional<CommitFile> &a, const std::optional<CommitFile> &b) const;
    void _resetTransientState();
    void _updateHeader();
    void _updateContent();
    void _updateLines();
    void _rebuildExtras(bool force = false);
    void _openEditor(int row);
    void _closeEditor();
    QCoro::Task<> _submit();
    void _setSubmitting(bool submitting);
    std::optional<int> _editingRow() const;

    DiffPanelInputs m_inputs;
    Content m_content = Content::selectFile;

    // Header.
    QWidget *m_header;
    QWidget *m_divider;
    QLabel *m_fileName;
    QLabel *m_directory;
    Badge *m_additions;
    Badge *m_deletions;
    QPushButton *m_commentsToggle;
    QComboBox *m_viewMode;

    // Content.
    QStackedWidget *m_stack;
    EmptyState *m_placeholder;
    QWidget *m_progressPage;
    ProgressRing *m_progress;
    DiffLinesView *m_lines;
    InlineCommentEditor *m_editor;

    // Transient editing state.
    std::optional<int> m_editingDiffLine;
    std::optional<int> m_editingFullLine;
    bool m_submitting = false;
    quint64 m_fileGeneration = 0;

    LinesKey m_linesKey;
    quint64 m_linesGeneration = 0;
    CommentPlacement m_placement;
    ExtrasKey m_extrasKey;
    LifeGuard m_guard;
};

} // namespace kelvadon
