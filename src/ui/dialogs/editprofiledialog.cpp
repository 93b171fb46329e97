/*
 * Builds the Edit Profile dialog for the signed-in user's display name and avatar. Clicking the
 * avatar or the Change Avatar link runs an ImagePicker, whose bytes become the view model's
 * pending avatar. render decodes that avatar as a preview and mirrors the saving and error state.
 * Save runs the view model's asynchronous save and accepts the dialog only when it succeeds.
 * showEditProfileDialog reports whether the dialog was accepted.
 */
#include "editprofiledialog.h"

#include "accountviewmodel.h"
#include "widgets/busybutton.h"
#include "widgets/fluentcircleavatar.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcorosignal.h>

using namespace Qt::StringLiterals;

namespace kelvadon {

// Builds the file filter from every format QImageReader supports; for example, with png and jpg it
// becomes "Images (*.png *.jpg)". It returns none when the dialog is cancelled or the file cannot
// be opened. The bytes are not decoded here; render decodes them later.
ImagePicker platformImagePicker()
{
    return [](QWidget *parent) -> std::optional<QByteArray> {
        QStringList patterns;
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            patterns << u"*."_s + QString::fromLatin1(format);
        const QString path = QFileDialog::getOpenFileName(parent, u"Choose Avatar"_s, {},
                                                          u"Images ("_s + patterns.join(u' ') + u")"_s);
        if (path.isEmpty())
            return std::nullopt;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    };
}

EditProfileDialog::EditProfileDialog(EditProfileViewModel *viewModel, QPixmap currentAvatar, QString displayName,
                                     ImagePicker picker, QWidget *parent)
    : QDialog(parent)
    , m_viewModel(viewModel)
    , m_picker(std::move(picker))
{
    m_viewModel->setParent(this);
    setWindowTitle(u"Edit Profile"_s);
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto *title = new QLabel(u"Edit Profile"_s, this);
    title->setProperty("role", u"subtitle"_s);
    layout->addWidget(title);
    m_avatar = new FluentCircleAvatar(this);
    m_avatar->setObjectName(u"avatar"_s);
    m_avatar->setDiameter(96);
    m_avatar->setName(displayName);
    // A null pixmap is skipped, so the avatar keeps whatever it shows without an image.
    if (!currentAvatar.isNull())
        m_avatar->setImage(currentAvatar);
    m_avatar->setCursor(Qt::PointingHandCursor);
    // The dialog filters the avatar's events, so clicking the picture itself also opens the picker
    // (see eventFilter).
    m_avatar->installEventFilter(this);
    layout->addWidget(m_avatar, 0, Qt::AlignHCenter);
    auto *change = new QPushButton(u"Change Avatar"_s, this);
    change->setObjectName(u"changeAvatar"_s);
    change->setProperty("link", true);
    // With auto-default turned off, pressing Enter in the name field cannot trigger this link, or
    // Cancel below.
    change->setAutoDefault(false);
    layout->addWidget(change, 0, Qt::AlignHCenter);
    auto *label = new QLabel(u"Display Name"_s, this);
    label->setProperty("role", u"fieldLabel"_s);
    layout->addWidget(label);
    m_name = new QLineEdit(displayName, this);
    m_name->setObjectName(u"displayName"_s);
    m_name->setPlaceholderText(u"Enter display name"_s);
    layout->addWidget(m_name);
    m_error = new QLabel(this);
    m_error->setObjectName(u"error"_s);
    m_error->setProperty("role", u"error"_s);
    layout->addWidget(m_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"cancel"_s);
    cancel->setAutoDefault(false);
    m_save = new BusyButton(u"Save"_s, u"Save"_s, {}, this);
    m_save->setObjectName(u"save"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    connect(change, &QPushButton::clicked, this, &EditProfileDialog::_pick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The returned task is not awaited here; the coroutine continues on its own until save
    // completes.
    connect(m_save, &QPushButton::clicked, this, [this] { _save(); });
    connect(m_viewModel, &EditProfileViewModel::changed, this, &EditProfileDialog::render);
    render();
}

bool EditProfileDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only a mouse release on the avatar is handled, and it is consumed. All other events go to
    // the base class.
    if (watched == m_avatar && event->type() == QEvent::MouseButtonRelease) {
        _pick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void EditProfileDialog::_pick()
{
    // A dialog built without a picker ignores pick requests.
    if (!m_picker)
        return;
    const std::optional<QByteArray> bytes = m_picker(this);
    if (!bytes)
        return;
    // The bytes are passed on without validation. render later shows them only if they decode as
    // an image.
    m_viewModel->setPendingAvatar(*bytes);
}

QCoro::Task<> EditProfileDialog::_save()
{
    // The dialog may be destroyed while the save is awaited, so the QPointer is checked before
    // calling accept. A failed save leaves the dialog open so render can show the error.
    QPointer<EditProfileDialog> self(this);
    const bool saved = co_await m_viewModel->save(m_name->text());
    if (self && saved)
        accept();
}

void EditProfileDialog::render()
{
    const EditProfileViewModel &vm = *m_viewModel;
    // The pending avatar is decoded again on each render. If decoding fails, the previous image
    // stays.
    if (vm.pendingAvatar()) {
        QPixmap picked;
        if (picked.loadFromData(*vm.pendingAvatar()))
            m_avatar->setImage(picked);
    }
    // Save is disabled while saving, so it cannot be started twice at once.
    m_save->setBusy(vm.isSaving());
    m_save->setEnabled(!vm.isSaving());
    m_error->setText(vm.error().value_or(QString()));
    m_error->setVisible(vm.error().has_value());
}

// Returns true only for an accepted dialog, which only a successful _save produces. It returns
// false on cancel, or if the dialog was destroyed while waiting.
QCoro::Task<bool> showEditProfileDialog(QWidget *parent, ParseService &parse, QPixmap currentAvatar,
                                        QString displayName, ImagePicker picker)
{
    QPointer<EditProfileDialog> dialog =
        new EditProfileDialog(new EditProfileViewModel(parse), currentAvatar, displayName, std::move(picker), parent);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return false;
    const bool saved = dialog->result() == QDialog::Accepted;
    dialog->deleteLater();
    co_return saved;
}

} // namespace kelvadon
