/*
 * The list model holds the loaded commits plus, optionally, one trailing placeholder row, and maps
 * each commit onto roles. setCommits compares the new list with the current one and either resets
 * the model or inserts only the added rows. The delegate paints each row from those roles and from
 * an image cache owned elsewhere. It loads nothing itself and signals imageWanted when an avatar
 * URL is missing from that cache.
 */
#include "commitlist.h"

#include "util/dateformatter.h"
#include "widgets/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

// The text is cut at the first '\n' and a trailing '\r' is removed, so "Fix\r\nmore" gives "Fix".
// A message with no line break is returned whole.
QString CommitListModel::firstLine(const QString &message)
{
    const qsizetype end = message.indexOf(QLatin1Char('\n'));
    QString line = end < 0 ? message : message.left(end);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// Implicit sharing makes the first check cheap: the same shared buffer, size and trailing flag
// mean nothing changed. Otherwise the new list counts as an extension when the old list was
// non-empty, the new one is no shorter, and the first and last old SHAs sit at the same positions.
void CommitListModel::setCommits(const QList<Commit> &commits, bool trailing)
{
    // The screen passes its list on every change; the same list is nothing new.
    if (commits.constData() == m_commits.constData() && commits.size() == m_commits.size() && trailing == m_trailing)
        return;
    const qsizetype old = m_commits.size();
    // Example: 50 old commits and 100 new ones whose entries 0 and 49 carry the same SHAs, so rows
    // 50 to 99 are inserted.
    const bool extends = old > 0 && commits.size() >= old && commits.at(0).sha == m_commits.at(0).sha &&
                         commits.at(old - 1).sha == m_commits.at(old - 1).sha;
    if (!extends) {
        beginResetModel();
        m_commits = commits;
        m_trailing = trailing;
        endResetModel();
        return;
    }
    // A further page: the old rows stay, the new ones go in before the
    // trailing row, which then comes or goes.
    if (commits.size() > old) {
        beginInsertRows({}, int(old), int(commits.size() - 1));
        m_commits = commits;
        endInsertRows();
    } else {
        m_commits = commits;
    }
    if (trailing != m_trailing) {
        // The trailing row's index is the commit count, so it is inserted or removed right after
        // the last commit.
        const int row = int(m_commits.size());
        if (trailing) {
            beginInsertRows({}, row, row);
            m_trailing = true;
            endInsertRows();
        } else {
            beginRemoveRows({}, row, row);
            m_trailing = false;
            endRemoveRows();
        }
    }
    // Covers every commit row, because entries inside the old range may hold new content even when
    // the model only grew.
    if (!m_commits.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_commits.size() - 1)));
}

int CommitListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_commits.size()) + (m_trailing ? 1 : 0);
}

QVariant CommitListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    // A row past the last commit is the trailing row. It answers true for TrailingRole and nothing
    // for any other role.
    if (index.row() >= m_commits.size())
        return role == TrailingRole ? QVariant(true) : QVariant();
    const Commit &c = m_commits.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return firstLine(c.message);
    case Qt::ToolTipRole:
        return c.message;
    case ShaRole:
        return c.sha;
    case DateTextRole:
        // A commit without a date shows an empty date text.
        return c.date ? DateFormatter::formatDateTime(*c.date) : QString();
    case AvatarUrlRole:
        return c.authorAvatarUrl.value_or(QString());
    case AuthorRole:
        return c.author;
    case TrailingRole:
        return false;
    default:
        return {};
    }
}

// The image hash is neither copied nor owned; it must outlive the delegate.
CommitItemDelegate::CommitItemDelegate(const QHash<QString, QPixmap> *images, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_images(images)
{
}

// Rows are 64 px high and the trailing row 44 px, both as wide as the view gives them.
QSize CommitItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool trailing = index.data(CommitListModel::TrailingRole).toBool();
    return {option.rect.width(), trailing ? kTrailingHeight : kRowHeight};
}

void CommitItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(CommitListModel::TrailingRole).toBool())
        return; // the view puts a progress ring there while loading
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = option.palette;
    const QRectF box = QRectF(option.rect).adjusted(4, 2, -4, -2);

    // Selection is compared by SHA with the value the owner sets, not taken from the view's
    // selection.
    const bool selected = index.data(CommitListModel::ShaRole).toString() == m_selectedSha;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (selected || hovered) {
        QColor fill = pal.color(QPalette::Highlight);
        // The highlight is the palette's Highlight colour at 18% alpha when selected and 7% on
        // hover.
        fill.setAlphaF(selected ? 0.18 : 0.07);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(box, 5, 5);
        if (selected) {
            painter->setBrush(pal.color(QPalette::Highlight));
            // A 3 px accent bar at the left edge, inset 14 px top and bottom. In a 64 px row the
            // box is 60 px high, so the bar is 32 px tall.
            painter->drawRoundedRect(QRectF(box.left(), box.top() + 14, 3, box.height() - 28), 1.5, 1.5);
        }
    }

    // Avatar: the author's picture, else a person icon on a grey disc.
    const QRectF avatar(box.left() + 10, box.top() + 10, 28, 28);
    const QString url = index.data(CommitListModel::AvatarUrlRole).toString();
    const QPixmap picture = url.isEmpty() ? QPixmap() : m_images->value(url);
    // The signal fires on each paint while the URL is absent from the cache. The owner records a
    // URL on its first request, so later paints stop asking.
    if (!url.isEmpty() && !m_images->contains(url))
        Q_EMIT imageWanted(url);
    if (!picture.isNull()) {
        QPainterPath clip;
        clip.addEllipse(avatar);
        painter->setClipPath(clip);
        painter->drawPixmap(avatar.toRect(), picture);
        painter->setClipping(false);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(pal.color(QPalette::Mid));
        painter->drawEllipse(avatar);
        // The person glyph goes inside the 28 px disc with a 6 px inset on each side, which leaves
        // 16 px.
        paintGlyph(*painter, avatar.adjusted(6, 6, -6, -6), Glyph::person, pal.color(QPalette::Base));
    }

    // The first line of the message in at most two lines, then the date.
    const qreal textLeft = avatar.right() + 10;
    // The text runs from 10 px right of the avatar to 8 px short of the box's right edge, and is
    // never narrower than 10 px.
    const qreal textWidth = qMax<qreal>(10, box.right() - 8 - textLeft);
    QFont titleFont = option.font;
    const QFontMetricsF titleMetrics(titleFont);
    const QString title = index.data(CommitListModel::TitleRole).toString();
    QTextLayout layout(title, titleFont);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QStringList lines;
    // The first visual line is kept as laid out. The second takes everything from its start to the
    // end of the title and is elided, so longer titles end with an ellipsis. A title that wraps
    // into four lines therefore shows line one, then line two with an ellipsis.
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(textWidth);
        if (lines.size() == 1)
            lines << titleMetrics.elidedText(title.mid(line.textStart()), Qt::ElideRight, textWidth);
        else
            lines << title.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Title lines start 8 px below the box top. The date line below is anchored 6 px above the box
    // bottom.
    qreal y = box.top() + 8;
    painter->setFont(titleFont);
    painter->setPen(pal.color(QPalette::Text));
    for (const QString &line : std::as_const(lines)) {
        painter->drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          line);
        y += titleMetrics.height();
    }
    QFont small = option.font;
    // The date uses 85% of the row font's point size.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter->setFont(small);
    painter->setPen(pal.color(QPalette::PlaceholderText));
    const QFontMetricsF smallMetrics(small);
    painter->drawText(QRectF(textLeft, box.bottom() - 6 - smallMetrics.height(), textWidth, smallMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(CommitListModel::DateTextRole).toString());
    painter->restore();
}

} // namespace kelvadon
