/*
 * Shows one changed file of a commit: a header with its name, directory, addition and deletion
 * counts, a comments toggle and a Diff / Full Context choice, above a stack that holds a
 * placeholder, a progress ring or a DiffLinesView. setInputs takes a whole snapshot from the view
 * model; a new file resets the editing state and scrolls to the top, and every snapshot re-derives
 * the header and the shown page. Comment cards and the single inline editor go to the line view as
 * per-row extras, rebuilt only when a key built from the inputs that shape them changes. The
 * toggle, the mode choice and posting only call back into the view model and wait for its next
 * snapshot; posting is a coroutine checked afterwards against a liveness token and a file
 * generation counter.
 */
#include "diffpanel.h"

#include "theme/theme.h"

#include "badge.h"
#include "difflinesview.h"
#include "emptystate.h"
#include "formparts.h"
#include "glyphs.h"
#include "inlinecomment.h"
#include "progressring.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// A one-line label that cuts its text with an ellipsis instead of growing.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of 20 lets the header layout squeeze the label as far as needed, while the
    // height still comes from QLabel so one line of text fits.
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        // The text is cut again on every paint to the current contents width, so a resize
        // re-elides it while text() keeps the whole string.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

} // namespace

DiffPanel::DiffPanel(QWidget *parent)
    : Card(parent)
    , m_header(new QWidget(this))
    , m_divider(divider(Qt::Horizontal, this))
    , m_fileName(new ElidedLabel(m_header))
    , m_directory(new ElidedLabel(m_header))
    , m_additions(new Badge({}, m_header))
    , m_deletions(new Badge({}, m_header))
    , m_commentsToggle(new QPushButton(m_header))
    , m_viewMode(new QComboBox(m_header))
    , m_stack(new QStackedWidget(this))
    , m_placeholder(new EmptyState(m_stack))
    , m_progressPage(new QWidget(m_stack))
    , m_progress(new ProgressRing(m_progressPage))
    , m_lines(new DiffLinesView(m_stack))
    , m_editor(new InlineCommentEditor(this))
{
    // The stack gets stretch 1, so the header and divider keep their natural heights and the lines
    // take all the rest.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_divider);
    layout->addWidget(m_stack, 1);

    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(16, 10, 12, 10);
    header->setSpacing(8);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    m_fileName->setObjectName(u"fileName"_s);
    QFont semibold = m_fileName->font();
    semibold.setWeight(QFont::DemiBold);
    m_fileName->setFont(semibold);
    m_directory->setObjectName(u"directory"_s);
    m_directory->setForegroundRole(QPalette::PlaceholderText);
    QFont small = m_directory->font();
    // The directory line is 0.85 of the inherited size, e.g. 10 pt becomes 8.5 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_directory->setFont(small);
    names->addWidget(m_fileName);
    names->addWidget(m_directory);
    header->addLayout(names, 1);
    m_additions->setObjectName(u"additions"_s);
    m_deletions->setObjectName(u"deletions"_s);
    auto *badges = new QHBoxLayout;
    badges->setSpacing(4);
    badges->addWidget(m_additions);
    badges->addWidget(m_deletions);
    header->addLayout(badges);
    header->addSpacing(4);
    m_commentsToggle->setObjectName(u"commentsToggle"_s);
    m_commentsToggle->setCheckable(true);
    m_commentsToggle->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_commentsToggle);
    m_viewMode->setObjectName(u"viewMode"_s);
    // Each item carries its DiffViewMode as int data, so the slot and _updateHeader look entries
    // up by mode with findData rather than by position.
    m_viewMode->addItem(u"Diff"_s, int(DiffViewMode::diff));
    m_viewMode->addItem(u"Full Context"_s, int(DiffViewMode::fullContext));
    header->addWidget(m_viewMode);

    m_placeholder->setObjectName(u"placeholder"_s);
    m_progress->setObjectName(u"fullContextProgress"_s);
    auto *progressLayout = new QVBoxLayout(m_progressPage);
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    m_lines->setObjectName(u"lines"_s);
    m_stack->addWidget(m_placeholder);
    m_stack->addWidget(m_progressPage);
    m_stack->addWidget(m_lines);
    // The editor starts as a hidden child of the panel; _rebuildExtras moves it into a row's
    // container and takes it back each time.
    m_editor->setObjectName(u"inlineEditor"_s);
    m_editor->hide();

    // QPushButton has already flipped its checked state by the time clicked fires; setting it back
    // to m_inputs leaves the real state to the next setInputs, whose _updateHeader sets both check
    // and icon.
    connect(m_commentsToggle, &QPushButton::clicked, this, [this] {
        // The view model owns the flag: show its value until it answers.
        m_commentsToggle->setChecked(m_inputs.showInlineComments);
        if (m_inputs.onToggleInlineComments)
            m_inputs.onToggleInlineComments();
    });
    // activated can report -1 when nothing is selected; there is no mode to ask for then.
    connect(m_viewMode, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        const auto mode = DiffViewMode(m_viewMode->itemData(index).toInt());
        // Until the view model answers, the choice shows its current mode.
        m_viewMode->setCurrentIndex(m_viewMode->findData(int(m_inputs.viewMode)));
        if (m_inputs.onViewModeChanged)
            m_inputs.onViewModeChanged(mode);
    });
    connect(m_lines, &DiffLinesView::addCommentRequested, this, &DiffPanel::_openEditor);
    // Closing and then clearing drops the draft; a successful submit clears too, but a failed one
    // keeps the text.
    connect(m_editor, &InlineCommentEditor::cancelRequested, this, [this] {
        _closeEditor();
        m_editor->clear();
    });
    connect(m_editor, &InlineCommentEditor::submitRequested, this, [this] { _submit(); });
    // The editor grows while typing, so the anchor sums must be re-measured or rows below it would
    // be drawn over it.
    connect(m_editor, &InlineCommentEditor::heightChanged, this, [this] {
        m_lines->relayoutExtras();
        // Typing must not push the buttons out of view.
        if (const auto row = _editingRow(); row && m_editor->isVisible())
            m_lines->ensureRowAndExtraVisible(*row);
    });

    // Default inputs have no file: the header and divider hide and the "Select a file" placeholder
    // shows; two empty files count as the same, so no reset happens here.
    setInputs({});
}

// A _submit still awaiting its post sees this token as dead when it resumes and returns without
// touching the destroyed panel.
DiffPanel::~DiffPanel()
{
    m_guard.invalidate();
}

// On a palette change the badge colours and the toggle icon are picked again, and the extras are
// forced to rebuild so comment cards are recreated with the new theme even though their key is
// unchanged.
void DiffPanel::changeEvent(QEvent *event)
{
    Card::changeEvent(event);
    // Badges and cards take their colours from the theme when built.
    if (event->type() == QEvent::PaletteChange) {
        _updateHeader();
        if (m_content == Content::diff || m_content == Content::fullContext)
            _rebuildExtras(true);
    }
}

// Two empty files are the same and one empty against one set is different; otherwise name, status
// and whether a patch exists must match before the patch text itself is compared.
bool DiffPanel::_isSameFile(const std::optional<CommitFile> &a, const std::optional<CommitFile> &b) const
{
    if (!a || !b)
        return !a && !b;
    if (a->filename != b->filename || a->status != b->status || a->patch.has_value() != b->patch.has_value())
        return false;
    // Copies of one record share their patch text; comparing contents is
    // the fallback for a file read again from the same source.
    return !a->patch || a->patch->isSharedWith(*b->patch) || *a->patch == *b->patch;
}

// fileChanged must be computed before m_inputs is overwritten, and scrollToStart runs after
// _updateContent so it applies to the new lines.
void DiffPanel::setInputs(const DiffPanelInputs &inputs)
{
    const bool fileChanged = !_isSameFile(m_inputs.file, inputs.file);
    m_inputs = inputs;
    if (fileChanged)
        _resetTransientState();
    _updateHeader();
    _updateContent();
    if (fileChanged)
        m_lines->scrollToStart();
}

// Bumping the generation makes a post in flight for the previous file skip its cleanup when it
// resumes.
void DiffPanel::_resetTransientState()
{
    ++m_fileGeneration;
    m_editingDiffLine.reset();
    m_editingFullLine.reset();
    m_editor->clear();
    _setSubmitting(false);
}

void DiffPanel::_updateHeader()
{
    const bool hasFile = m_inputs.file.has_value();
    m_header->setVisible(hasFile);
    m_divider->setVisible(hasFile);
    if (!hasFile)
        return;
    const CommitFile &file = *m_inputs.file;
    // For "src/app/main.cpp" the slash is at 7, giving name "main.cpp" and directory "src/app";
    // for "README" the slash is -1 and the directory line hides.
    const qsizetype slash = file.filename.lastIndexOf(u'/');
    m_fileName->setText(slash < 0 ? file.filename : file.filename.mid(slash + 1));
    m_fileName->setToolTip(file.filename);
    m_directory->setText(slash < 0 ? QString() : file.filename.left(slash));
    m_directory->setVisible(slash >= 0);

    const bool dark = isDarkTheme(this);
    m_additions->setText(u"+%1"_s.arg(file.additions));
    m_additions->setColors(dark ? QColor(0x23, 0x86, 0x36) : QColor(0x1A, 0x7F, 0x37), Qt::white);
    m_additions->setVisible(file.additions >= 1);
    m_deletions->setText(u"-%1"_s.arg(file.deletions));
    m_deletions->setColors(dark ? QColor(0xDA, 0x36, 0x33) : QColor(0xCF, 0x22, 0x2E), Qt::white);
    m_deletions->setVisible(file.deletions > 0);

    // The toggle only appears when this file has comments, and its label carries their count.
    const int count = commentCountForFile(m_inputs.comments, file.filename);
    m_commentsToggle->setVisible(count > 0);
    m_commentsToggle->setText(u"Comments (%1)"_s.arg(count));
    m_commentsToggle->setChecked(m_inputs.showInlineComments);
    m_commentsToggle->setIcon(glyphIcon(m_inputs.showInlineComments ? Glyph::commentFilled : Glyph::comment,
                                        palette().color(QPalette::ButtonText)));

    m_viewMode->setVisible(m_inputs.canShowFullContext);
    m_viewMode->setCurrentIndex(m_viewMode->findData(int(m_inputs.viewMode)));
}

// Full Context mode wins over the patch even when one exists, and loading wins over an empty line
// list, so an unfinished load never shows "Unable to load".
void DiffPanel::_updateContent()
{
    Content content;
    if (!m_inputs.file)
        content = Content::selectFile;
    else if (m_inputs.viewMode == DiffViewMode::fullContext)
        content = m_inputs.isLoadingFullContext      ? Content::loadingFullContext
                  : m_inputs.fullContextLines.isEmpty() ? Content::noFullContext
                                                        : Content::fullContext;
    else if (m_inputs.file->patch && !m_inputs.file->patch->isEmpty())
        content = Content::diff;
    else
        content = Content::noDiff;
    // Stored before the switch because _updateLines and _rebuildExtras read m_content to pick the
    // line list and editing row.
    m_content = content;

    switch (content) {
    case Content::selectFile:
        m_placeholder->setIcon(Glyph::document, 64);
        m_placeholder->setTitle(u"Select a file to view diff"_s);
        m_placeholder->setSubtitle({});
        m_stack->setCurrentWidget(m_placeholder);
        break;
    case Content::noDiff:
        m_placeholder->setIcon(Glyph::document, 48);
        m_placeholder->setTitle(u"No diff available"_s);
        m_placeholder->setSubtitle(u"Binary file or too large to display"_s);
        m_stack->setCurrentWidget(m_placeholder);
        break;
    case Content::noFullContext:
        m_placeholder->setIcon(Glyph::document, 48);
        m_placeholder->setTitle(u"Unable to load file content"_s);
        m_placeholder->setSubtitle(u"The file may be binary or too large"_s);
        m_stack->setCurrentWidget(m_placeholder);
        break;
    case Content::loadingFullContext:
        m_stack->setCurrentWidget(m_progressPage);
        break;
    case Content::diff:
    case Content::fullContext:
        _updateLines();
        m_stack->setCurrentWidget(m_lines);
        break;
    }
    // On placeholder and progress pages the editor is pulled back to the panel before the extras
    // are deleted, and the key is blanked so the next rebuild on a lines page compares against
    // nothing stale.
    if (content != Content::diff && content != Content::fullContext) {
        // Nothing to anchor an editor or cards to.
        m_editor->hide();
        m_editor->setParent(this);
        m_lines->clearExtras();
        m_extrasKey = {};
    }
}

// Change is judged by identity and size (the list's data pointer or the shared patch text), not by
// content: handing back the same shared list skips setting lines, while an equal but separately
// built list counts as new.
void DiffPanel::_updateLines()
{
    const bool full = m_content == Content::fullContext;
    bool changed = full != m_linesKey.full;
    if (full) {
        changed = changed || m_linesKey.fullData != m_inputs.fullContextLines.constData()
                  || m_linesKey.size != m_inputs.fullContextLines.size();
    } else {
        changed = changed || !m_linesKey.patchText.isSharedWith(m_inputs.diffLines.text())
                  || m_linesKey.size != m_inputs.diffLines.size();
    }
    if (changed) {
        m_linesKey = {};
        m_linesKey.full = full;
        if (full) {
            m_linesKey.fullData = m_inputs.fullContextLines.constData();
            m_linesKey.size = m_inputs.fullContextLines.size();
            m_lines->setFullContextLines(m_inputs.fullContextLines, diffExtent(m_inputs.fullContextLines));
        } else {
            m_linesKey.patchText = m_inputs.diffLines.text();
            m_linesKey.size = m_inputs.diffLines.size();
            m_lines->setDiffLines(m_inputs.diffLines, diffExtent(m_inputs.diffLines));
        }
        // A new generation tells _rebuildExtras that placements computed for the old lines are
        // stale.
        ++m_linesGeneration;
        // An editing row of other lines means nothing any more.
        if (m_editingDiffLine && *m_editingDiffLine >= m_inputs.diffLines.size())
            m_editingDiffLine.reset();
        if (m_editingFullLine && *m_editingFullLine >= m_inputs.fullContextLines.size())
            m_editingFullLine.reset();
    }
    // Hover offers "Add a comment" only when the callback for the current mode is set.
    m_lines->setCommentingEnabled(full ? bool(m_inputs.onPostFullContextComment)
                                       : bool(m_inputs.onPostInlineComment));
    _rebuildExtras();
}

std::optional<int> DiffPanel::_editingRow() const
{
    return m_content == Content::fullContext ? m_editingFullLine : m_editingDiffLine;
}

// force skips the equality test and always recomputes placement; otherwise placement is recomputed
// only when mode, comment list, file name or lines generation changed, so toggling cards or moving
// the editor reuses m_placement.
void DiffPanel::_rebuildExtras(bool force)
{
    ExtrasKey key;
    key.full = m_content == Content::fullContext;
    key.show = m_inputs.showInlineComments;
    key.editingRow = _editingRow();
    key.comments = m_inputs.comments.constData();
    key.commentCount = m_inputs.comments.size();
    key.filename = m_inputs.file ? m_inputs.file->filename : QString();
    key.linesGeneration = m_linesGeneration;
    if (!force && key == m_extrasKey)
        return;
    const bool placementChanged = key.full != m_extrasKey.full || key.comments != m_extrasKey.comments
                                  || key.commentCount != m_extrasKey.commentCount
                                  || key.filename != m_extrasKey.filename
                                  || key.linesGeneration != m_extrasKey.linesGeneration;
    m_extrasKey = key;
    if (placementChanged || force) {
        m_placement = key.full ? placeCommentsOnFullContextLines(m_inputs.comments, key.filename,
                                                                 m_inputs.fullContextLines)
                               : placeCommentsOnDiffLines(m_inputs.comments, key.filename, m_inputs.diffLines);
    }

    // Markers stand in for hidden cards only: a row is marked a defect when any comment on it is,
    // e.g. comments 3 and 5 on row 12 with 5 a defect give markers[12] = true.
    QHash<int, bool> markers;
    if (!key.show) {
        for (auto it = m_placement.cbegin(); it != m_placement.cend(); ++it) {
            bool defect = false;
            for (int i : *it)
                defect = defect || m_inputs.comments[i].isDefect;
            markers.insert(it.key(), defect);
        }
    }
    m_lines->setMarkers(markers);

    // Keep the editor (and its text) out of the widgets being replaced.
    const bool editorHadFocus = m_editor->isAncestorOf(QApplication::focusWidget());
    // setExtras deletes the previous containers; reparenting the editor to the panel first keeps
    // it and its draft alive.
    m_editor->hide();
    m_editor->setParent(this);

    QMap<int, QWidget *> extras;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Containers are made lazily, one per row, indented past the gutter; cards of a row are added
    // first and the editor, when it edits that row, goes below them in the same container.
    auto containerFor = [&](int row) {
        QWidget *&w = extras[row];
        if (!w) {
            w = new QWidget;
            auto *box = new QVBoxLayout(w);
            box->setContentsMargins(kDiffGutterWidth + 8, 4, 16, 6);
            box->setSpacing(6);
        }
        return static_cast<QVBoxLayout *>(w->layout());
    };
    if (key.show) {
        for (auto it = m_placement.cbegin(); it != m_placement.cend(); ++it)
            for (int i : *it)
                containerFor(it.key())->addWidget(new InlineCommentCard(m_inputs.comments[i], now));
    }
    if (key.editingRow) {
        containerFor(*key.editingRow)->addWidget(m_editor);
        m_editor->show();
    }
    // The line view takes ownership of the new containers and their cards.
    m_lines->setExtras(extras);
    if (editorHadFocus)
        m_editor->focusText();
}

// Ignored while a post is in flight, so the editor and its row stay put until the post answers;
// opening always starts from an empty draft.
void DiffPanel::_openEditor(int row)
{
    if (m_submitting)
        return; // the open editor is busy with its post
    // One editing line for both views: opening one closes any other.
    if (m_content == Content::fullContext) {
        m_editingFullLine = row;
        m_editingDiffLine.reset();
    } else {
        m_editingDiffLine = row;
        m_editingFullLine.reset();
    }
    m_editor->clear();
    _rebuildExtras();
    // The scroll happens after the rebuild so the editor's height is already part of the anchor
    // sums.
    m_lines->ensureRowAndExtraVisible(row);
    m_editor->focusText();
}

void DiffPanel::_closeEditor()
{
    m_editingDiffLine.reset();
    m_editingFullLine.reset();
    _rebuildExtras();
}

void DiffPanel::_setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_editor->setSubmitting(submitting);
}

// Text, defect flag, generation and the line itself are captured before the await, so snapshots
// arriving meanwhile cannot change what is posted; the early returns happen before submitting is
// set, leaving the editor usable.
QCoro::Task<> DiffPanel::_submit()
{
    const auto alive = m_guard.token();
    const QString text = m_editor->text();
    if (m_submitting || text.trimmed().isEmpty())
        co_return;
    const bool defect = m_editor->isDefect();
    const quint64 generation = m_fileGeneration;
    bool ok = false;
    if (m_content == Content::fullContext) {
        if (!m_inputs.onPostFullContextComment || !m_editingFullLine)
            co_return;
        const PostFullContextComment post = m_inputs.onPostFullContextComment;
        const FullContextLine line = m_inputs.fullContextLines.at(*m_editingFullLine);
        _setSubmitting(true);
        try {
            ok = co_await post(line, text, defect);
        } catch (...) {
            ok = false; // the owner reports its own failure
        }
    } else if (m_content == Content::diff) {
        if (!m_inputs.onPostInlineComment || !m_editingDiffLine)
            co_return;
        const PostDiffLineComment post = m_inputs.onPostInlineComment;
        // Holding this copy across the await keeps the line's text valid even if a new snapshot
        // replaces m_inputs.diffLines.
        const PatchLines keep = m_inputs.diffLines; // the line's text points into it
        const DiffLine line = keep.at(*m_editingDiffLine);
        _setSubmitting(true);
        try {
            ok = co_await post(line, text, defect);
        } catch (...) {
            ok = false;
        }
    } else {
        co_return;
    }
    // Gone, or showing another file by now: that file's state is not ours.
    if (!alive || generation != m_fileGeneration)
        co_return;
    // On failure the editor stays open with its text so the user can retry; either way submitting
    // is cleared.
    if (ok) {
        m_editor->clear();
        _closeEditor();
    }
    _setSubmitting(false);
}

} // namespace kelvadon
