#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kelvadon {

// Icons of the shell's sidebar, drawn filled when their item is selected.
enum class NavIcon { home, person, settings, commits, pullRequest, reviews };

// The shell's toolbar, 48 px high: sidebar toggle, centred title, a place for
// the notification bell, and "Open Repository".
class AppToolbar : public QWidget {
    Q_OBJECT
public:
    explicit AppToolbar(QWidget *parent = nullptr);

    // Without a name the title is empty.
    void setTitle(const QString &title);
    QString title() const { return m_fullTitle; }
    void setSidebarCollapsed(bool collapsed);
    // The notification bell goes here once it exists.
    QWidget *bellSlot() const { return m_bellSlot; }

Q_SIGNALS:
    void toggleSidebarClicked();
    void openRepositoryClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _elide();

    QToolButton *m_toggle;
    QLabel *m_title;
    QWidget *m_bellSlot;
    QPushButton *m_open;
    QString m_fullTitle;
    bool m_collapsed = false;
};

// One sidebar entry: icon and label, or the icon alone when collapsed.
class NavItem : public QAbstractButton {
    Q_OBJECT
public:
    NavItem(NavIcon icon, const QString &text, QWidget *parent = nullptr);
    void setCollapsed(bool collapsed);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    NavIcon m_icon;
    bool m_collapsed = false;
    bool m_hover = false;
};

// A navigation sidebar: main items at the top, footer items at the bottom,
// numbered in that order. Expanded with labels, or a compact icon strip.
class NavSidebar : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        NavIcon icon;
        QString text;
    };
    NavSidebar(const QList<Entry> &mainItems, const QList<Entry> &footerItems, QWidget *parent = nullptr);

    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }
    void setCurrentIndex(int index);
    int currentIndex() const;
    NavItem *item(int index) const { return m_items.value(index); }

Q_SIGNALS:
    // Only for the user's own choice, not for setCurrentIndex().
    void itemSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<NavItem *> m_items;
    bool m_collapsed = false;
};

// A pane's stand-in: a title and a line of text.
QWidget *makePlaceholderPage(const QString &objectName, const QString &title, const QString &text,
                             QWidget *parent);

} // namespace kelvadon
