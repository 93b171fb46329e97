#pragma once

#include "glyphs.h"

#include <QWidget>

class QLabel;

namespace kelvadon {

// A centred placeholder for empty and failed content: an icon, a line of
// text and, optionally, a smaller grey line under it.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(QWidget *parent = nullptr);

    // An invalid colour draws the icon in the theme's muted text colour.
    void setIcon(Glyph glyph, int size = 48, const QColor &color = {});
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle); // empty hides it

    QString title() const;
    QString subtitle() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void _renderIcon();

    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
    Glyph m_glyph = Glyph::document;
    int m_size = 48;
    QColor m_color;
};

} // namespace kelvadon
