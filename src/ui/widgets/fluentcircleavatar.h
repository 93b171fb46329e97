#pragma once

#include <QPixmap>
#include <QWidget>

namespace kelvadon {

// The round picture of a user, an account or an agent: the image when one
// is set, else the name's initials on a colour derived from the name (the
// same name always gets the same colour).
class FluentCircleAvatar : public QWidget {
    Q_OBJECT
public:
    explicit FluentCircleAvatar(QWidget *parent = nullptr);

    void setName(const QString &name);
    void setImage(const QPixmap &image);
    void setDiameter(int diameter);
    QString initials() const;

    static QString initialsOf(const QString &name);

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QPixmap m_image;
    int m_diameter = 32;
};

} // namespace kelvadon
