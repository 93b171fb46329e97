/*
 * Paints a fixed-size round avatar: the pixmap clipped to a circle when one is set, otherwise up
 * to two initials in white on a palette colour chosen by hashing the name. Each setter stores its
 * value and calls update(), so the next paintEvent reads the current name, image and diameter.
 * setDiameter also fixes the widget to a square of that side.
 */
#include "fluentcircleavatar.h"

#include <QPainter>
#include <QPainterPath>

namespace kelvadon {

FluentCircleAvatar::FluentCircleAvatar(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FluentCircleAvatar::setName(const QString &name)
{
    m_name = name;
    update();
}

void FluentCircleAvatar::setImage(const QPixmap &image)
{
    m_image = image;
    update();
}

void FluentCircleAvatar::setDiameter(int diameter)
{
    m_diameter = diameter;
    setFixedSize(diameter, diameter);
    update();
}

QString FluentCircleAvatar::initials() const
{
    return initialsOf(m_name);
}

QString FluentCircleAvatar::initialsOf(const QString &name)
{
    // simplified() collapses runs of whitespace and SkipEmptyParts drops blanks, so an empty or
    // blank name yields no words and an empty result. For example, "  ada   lovelace king " gives
    // "AK" from the first and last words, and a single word gives one letter.
    const QStringList words = name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Whole code points, so a name starting with an emoji or a
    // supplementary-plane letter is not cut in half.
    auto firstOf = [](const QString &word) {
        const QList<uint> cps = word.toUcs4();
        return cps.isEmpty() ? QString() : QString::fromUcs4(reinterpret_cast<const char32_t *>(cps.constData()), 1).toUpper();
    };
    if (words.isEmpty())
        return {};
    QString result = firstOf(words.first());
    if (words.size() > 1)
        result += firstOf(words.last());
    return result;
}

void FluentCircleAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The circle uses the shorter side and is centred, so a widget stretched off-square by its
    // layout still draws round.
    const qreal side = std::min(width(), height());
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    QPainterPath circle;
    circle.addEllipse(box);

    if (!m_image.isNull()) {
        painter.setClipPath(circle);
        painter.drawPixmap(box, m_image, QRectF(m_image.rect()));
        return;
    }
    static const QColor palette[] = {QColor(0x0078D4), QColor(0x8764B8), QColor(0x038387), QColor(0xCA5010),
                                     QColor(0x498205), QColor(0xC239B3), QColor(0x4F6BED), QColor(0x986F0B)};
    // The hash modulo the eight palette entries picks the colour, so equal names map to the same
    // entry; an empty name still lands on some entry.
    const auto index = qHash(m_name) % (sizeof(palette) / sizeof(palette[0]));
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette[index]);
    painter.drawPath(circle);
    QFont f = font();
    f.setBold(true);
    // Text is 40% of the side with an 8-pixel floor: a 32-pixel avatar gets 12-pixel text (12.8
    // truncated), and a 16-pixel one gets 8 rather than 6.
    f.setPixelSize(std::max(8, int(side * 0.4)));
    painter.setFont(f);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, initials());
}

} // namespace kelvadon
