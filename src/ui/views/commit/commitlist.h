#pragma once

#include "model/hostingrecords.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace kelvadon {

class ProgressRing;

// The loaded commits, and one trailing row while more may come. Appending a
// page inserts rows instead of resetting, so the list keeps its scroll
// position and selection.
class CommitListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ShaRole = Qt::UserRole + 1, TitleRole, DateTextRole, AvatarUrlRole, AuthorRole, TrailingRole };

    using QAbstractListModel::QAbstractListModel;

    void setCommits(const QList<Commit> &commits, bool trailing);
    const QList<Commit> &commits() const { return m_commits; }
    bool hasTrailingRow() const { return m_trailing; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The text before the first line break.
    static QString firstLine(const QString &message);

private:
    QList<Commit> m_commits;
    bool m_trailing = false;
};

// Paints a commit row: avatar, the message's first line in at most two
// lines, and the date; the selected commit highlighted. Pictures come from
// the owner's cache; a missing one is asked for once through
// imageWanted().
class CommitItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64;
    static constexpr int kTrailingHeight = 44;

    CommitItemDelegate(const QHash<QString, QPixmap> *images, QObject *parent = nullptr);

    void setSelectedSha(const QString &sha) { m_selectedSha = sha; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void imageWanted(const QString &url) const;

private:
    const QHash<QString, QPixmap> *m_images;
    QString m_selectedSha;
};

} // namespace kelvadon
