#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace kelvadon {

class BusyButton;
class EditProfileViewModel;
class FluentCircleAvatar;
class ParseService;

// Picks an image file and returns its bytes; none when the user cancels.
// The desktop version is the platform's file dialog restricted to images;
// tests pass their own.
using ImagePicker = std::function<std::optional<QByteArray>(QWidget *parent)>;
ImagePicker platformImagePicker();

// "Edit Profile": display name and avatar of the signed-in user.
class EditProfileDialog : public QDialog {
    Q_OBJECT
public:
    EditProfileDialog(EditProfileViewModel *viewModel, QPixmap currentAvatar, QString displayName,
                      ImagePicker picker, QWidget *parent = nullptr);
    EditProfileViewModel *viewModel() const { return m_viewModel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void _pick();
    QCoro::Task<> _save();

    EditProfileViewModel *m_viewModel;
    ImagePicker m_picker;
    FluentCircleAvatar *m_avatar;
    QLineEdit *m_name;
    QLabel *m_error;
    BusyButton *m_save;
};

// Completes with true when the profile was saved.
QCoro::Task<bool> showEditProfileDialog(QWidget *parent, ParseService &parse, QPixmap currentAvatar,
                                        QString displayName, ImagePicker picker = platformImagePicker());

} // namespace kelvadon
