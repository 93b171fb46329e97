/*
 * Builds the repository dialogs and the coroutines that run them. OpenRepositoryDialog owns its
 * view model and rebuilds its list from the model's rows on every change. A click on a recent or
 * repository row, or a finished add flow, becomes a stored result before the dialog accepts.
 * EditRepositoryDialog collects a display name, account and local path, or a confirmed removal,
 * into its own stored result. The show functions open a dialog without blocking, await its
 * finished signal, copy the stored result out (empty when cancelled) and schedule the dialog's
 * deletion.
 */
#include "openrepositorydialog.h"

#include "widgets/progressring.h"
#include "widgets/formparts.h"

#include <QComboBox>
#include <QCoroSignal>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelvadon {

namespace {

// A round mark for the hosting service (we ship no third-party logos).
QPixmap platformMark(Platform p, int size, qreal dpr)
{
    // The pixmap is sized in device pixels but drawn in logical ones: size 28 at ratio 2 gives a
    // 56×56 image that paints as 28×28.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Both the fill colour and the letter below pick one look for Platform::github and another for
    // every other platform value.
    painter.setBrush(p == Platform::github ? QColor(0xFF24292F) : QColor(0xFF0052CC));
    painter.drawEllipse(QRectF(0, 0, size, size));
    painter.setPen(Qt::white);
    QFont f;
    // The letter is half the circle's height, so a 28 px mark gets a 14 px letter.
    f.setPixelSize(size / 2);
    f.setBold(true);
    painter.setFont(f);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, p == Platform::github ? u"G"_s : u"B"_s);
    return pm;
}

// One list row: the platform mark, a bold title over a hint-styled subtitle and, for recent rows
// only, a delete button that stays hidden until the pointer enters the row.
class RowWidget : public QWidget {
public:
    RowWidget(const OpenRepositoryViewModel::Row &row, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 4, 8, 4);
        auto *mark = new QLabel(this);
        mark->setPixmap(platformMark(row.platform, 28, devicePixelRatioF()));
        layout->addWidget(mark);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel(row.title, this);
        // Plain text format means titles and subtitles are never read as rich text.
        title->setTextFormat(Qt::PlainText);
        QFont bold = title->font();
        bold.setWeight(QFont::DemiBold);
        title->setFont(bold);
        auto *subtitle = new QLabel(row.subtitle, this);
        subtitle->setTextFormat(Qt::PlainText);
        // The app style sheet matches the hint role and gives the label the subtle text colour.
        subtitle->setProperty("role", u"hint"_s);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        if (row.kind == OpenRepositoryViewModel::Row::Kind::recent) {
            m_delete = new QToolButton(this);
            m_delete->setObjectName(u"removeRecent"_s);
            m_delete->setText(u"\u2715"_s);
            m_delete->setToolTip(u"Remove from recent"_s);
            m_delete->setStyleSheet(u"QToolButton { color: #D13438; border: none; font-weight: 700; padding: 4px 8px; }"_s);
            m_delete->setVisible(false);
            layout->addWidget(m_delete);
        }
    }
    // Returns null for rows that are not recent, and the dialog connects the button only when it
    // exists.
    QToolButton *deleteButton() const { return m_delete; }

protected:
    // The delete button appears only under the pointer.
    void enterEvent(QEnterEvent *) override
    {
        // Rows without a delete button ignore hover.
        if (m_delete)
            m_delete->setVisible(true);
    }
    void leaveEvent(QEvent *) override
    {
        if (m_delete)
            m_delete->setVisible(false);
    }

private:
    QToolButton *m_delete = nullptr;
};

} // namespace

OpenRepositoryDialog::OpenRepositoryDialog(OpenRepositoryViewModel *viewModel, AddRepository addRepository,
                                           QWidget *parent)
    : QDialog(parent)
    , m_viewModel(viewModel)
    , m_addRepository(std::move(addRepository))
{
    // Reparenting hands the view model's lifetime to the dialog, so it is deleted together with
    // the dialog.
    m_viewModel->setParent(this);
    setWindowTitle(u"Open Repository"_s);
    // Maximum and initial size are equal, so the dialog can shrink but never grow beyond 500 by
    // 500.
    setMaximumSize(500, 500);
    resize(500, 500);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);

    auto *header = new QHBoxLayout;
    auto *title = dialogTitle(u"Open Repository"_s, this);
    auto *add = new QPushButton(u"+"_s, this);
    add->setObjectName(u"addRepository"_s);
    add->setToolTip(u"Add Repository"_s);
    add->setFixedWidth(40);
    header->addWidget(title, 1);
    header->addWidget(add);
    layout->addLayout(header);

    m_list = new QListWidget(this);
    m_list->setObjectName(u"repositories"_s);
    // The list has a fixed 400 px height, and longer lists scroll inside it.
    m_list->setFixedHeight(400);
    // With no selection, a click acts at once through itemClicked instead of selecting a row.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_list);

    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"cancel"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Clicking + starts the add flow, and this dialog stays open while it runs.
    connect(add, &QPushButton::clicked, this, [this] { _add(); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The three user roles set in render carry kind, index and platform. Heading and loading
        // rows match neither branch, so clicking them does nothing.
        const int kind = item->data(Qt::UserRole).toInt();
        const int index = item->data(Qt::UserRole + 1).toInt();
        const auto platform = Platform(item->data(Qt::UserRole + 2).toInt());
        if (kind == int(OpenRepositoryViewModel::Row::Kind::recent))
            finishWith(m_viewModel->chooseRecent(index));
        else if (kind == int(OpenRepositoryViewModel::Row::Kind::repository))
            finishWith(m_viewModel->chooseRepository(platform, index));
    });
    // Every change of the view model rebuilds the whole list. The direct render call below draws
    // the rows that exist before any change arrives.
    connect(m_viewModel, &OpenRepositoryViewModel::changed, this, &OpenRepositoryDialog::render);
    render();
}

void OpenRepositoryDialog::render()
{
    using Kind = OpenRepositoryViewModel::Row::Kind;
    // Clearing first keeps rows from piling up across renders, and each render takes indices fresh
    // from the model.
    m_list->clear();
    for (const auto &row : m_viewModel->rows()) {
        auto *item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, int(row.kind));
        item->setData(Qt::UserRole + 1, row.index);
        item->setData(Qt::UserRole + 2, int(row.platform));
        // Headings are enabled but not selectable, and they set their font on the item instead of
        // using a row widget.
        if (row.kind == Kind::heading) {
            item->setText(row.title);
            item->setFlags(Qt::ItemIsEnabled);
            QFont f = m_list->font();
            f.setWeight(QFont::DemiBold);
            item->setFont(f);
            continue;
        }
        // A loading row shows a 22 px progress ring in place of text, kept at the left by the
        // stretch.
        if (row.kind == Kind::loading) {
            auto *ring = new ProgressRing(m_list);
            ring->setDiameter(22);
            auto *holder = new QWidget(m_list);
            auto *l = new QHBoxLayout(holder);
            l->setContentsMargins(8, 6, 8, 6);
            l->addWidget(ring);
            l->addStretch();
            // The item's size hint comes from the widget so the list reserves the widget's height.
            item->setSizeHint(holder->sizeHint());
            m_list->setItemWidget(item, holder);
            continue;
        }
        auto *widget = new RowWidget(row, m_list);
        item->setSizeHint(widget->sizeHint());
        m_list->setItemWidget(item, widget);
        // Only recent rows have a delete button. The captured index is the row's index at this
        // render, and the connection uses the view model as context, so it ends if the model is
        // destroyed.
        if (QToolButton *del = widget->deleteButton())
            connect(del, &QToolButton::clicked, m_viewModel, [this, index = row.index] { m_viewModel->removeRecent(index); });
    }
}

void OpenRepositoryDialog::finishWith(OpenRepositoryResult result)
{
    // The result is stored before accept, so anything reacting to finished already finds it in
    // chosen().
    m_chosen = std::move(result);
    accept();
}

QCoro::Task<> OpenRepositoryDialog::_add()
{
    // Guards against the dialog being destroyed while the add flow is awaited.
    QPointer<OpenRepositoryDialog> self(this);
    const auto added = co_await m_addRepository(this);
    if (!self || !added)
        co_return; // a cancelled add leaves this dialog open
    // An add result closes this dialog, and the stored result carries it in addResult.
    OpenRepositoryResult r;
    r.addResult = added;
    finishWith(std::move(r));
}

// For names a and b, a public repository gives Anonymous (empty value), a, b, and a private one
// gives just a, b. Text and value are equal for accounts, so the combo's data is the account name.
QList<std::pair<QString, QString>> editAccountChoices(const QStringList &accountNames, bool isPrivate)
{
    QList<std::pair<QString, QString>> choices;
    if (!isPrivate)
        choices.append({u"Anonymous"_s, QString()});
    for (const QString &name : accountNames)
        choices.append({name, name});
    return choices;
}

bool confirmRepositoryRemoval(QWidget *parent)
{
    // Runs its own modal loop through exec and returns only after the user answers.
    QMessageBox box(parent);
    box.setWindowTitle(u"Remove Repository"_s);
    box.setText(u"Remove Repository"_s);
    box.setInformativeText(u"This will permanently remove this repository from your list. Your reviews will not be "
                           "deleted. This action cannot be undone."_s);
    box.addButton(u"Cancel"_s, QMessageBox::RejectRole);
    QPushButton *remove = box.addButton(u"Remove"_s, QMessageBox::DestructiveRole);
    remove->setStyleSheet(u"QPushButton { background: #C42B1C; color: white; border-color: #C42B1C; font-weight: 600; }"_s);
    box.exec();
    // Any way of closing the box other than the Remove button, including Cancel or the window's
    // close, returns false.
    return box.clickedButton() == remove;
}

EditRepositoryDialog::EditRepositoryDialog(QString accountName, QStringList accountNames, QString displayName,
                                           bool isPrivate, QString localPath,
                                           std::function<QString(QWidget *, const QString &)> folderPicker,
                                           std::function<bool(QWidget *)> confirmRemoval, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"Edit Repository"_s);
    setMinimumWidth(368);
    // Equal minimum and maximum fix the width at 368.
    setMaximumWidth(368);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(6);
    // Shorthand for field labels parented to this dialog.
    auto label = [this](const QString &text) { return fieldLabel(text, this); };
    layout->addWidget(dialogTitle(u"Edit Repository"_s, this));
    layout->addSpacing(8);

    layout->addWidget(label(u"Display Name"_s));
    auto *name = new QLineEdit(displayName, this);
    name->setObjectName(u"displayName"_s);
    name->setPlaceholderText(u"Enter display name"_s);
    layout->addWidget(name);

    layout->addWidget(label(u"Account"_s));
    auto *account = new QComboBox(this);
    account->setObjectName(u"account"_s);
    for (const auto &[text, value] : editAccountChoices(accountNames, isPrivate))
        account->addItem(text, value);
    // findData returns -1 for a name not in the list, which leaves no current entry, and the saved
    // account then reads as empty, the same as anonymous. For example, a private repository whose
    // account is empty has no Anonymous row, so nothing is selected.
    account->setCurrentIndex(account->findData(accountName));
    // Gives the combo the line edit's height so the fields line up.
    account->setMinimumHeight(name->sizeHint().height());
    layout->addWidget(account);

    layout->addWidget(label(u"Local Path"_s));
    auto *path = new QLineEdit(localPath, this);
    path->setObjectName(u"localPath"_s);
    // Read-only, so the path changes only through the folder picker.
    path->setReadOnly(true);
    path->setPlaceholderText(u"No path selected"_s);
    auto *browse = new QPushButton(u"Browse..."_s, this);
    browse->setObjectName(u"browse"_s);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(path, 1);
    pathRow->addWidget(browse);
    layout->addLayout(pathRow);
    layout->addSpacing(12);

    auto *remove = new QPushButton(u"Remove"_s, this);
    remove->setObjectName(u"remove"_s);
    // The app style sheet matches the link property for a text-like look; on Save, the accent
    // property gives the filled look.
    remove->setProperty("link", true);
    remove->setStyleSheet(u"QPushButton { color: #D13438; }"_s);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"cancel"_s);
    auto *save = new QPushButton(u"Save"_s, this);
    save->setObjectName(u"save"_s);
    save->setProperty("accent", true);
    save->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, [this, path, folderPicker] {
        const QString folder = folderPicker(this, u"Select Repository Folder"_s);
        // An empty answer, as from a cancelled picker, keeps the current path.
        if (!folder.isEmpty())
            path->setText(folder);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this, name, account, path] {
        // A blank or whitespace-only name keeps the dialog open with nothing stored; otherwise the
        // saved name has its surrounding spaces trimmed.
        const QString trimmed = name->text().trimmed();
        if (trimmed.isEmpty())
            return;
        m_chosen = EditRepositoryResult{trimmed, account->currentData().toString(), path->text(), false};
        accept();
    });
    connect(remove, &QPushButton::clicked, this, [this, confirmRemoval] {
        if (!confirmRemoval(this))
            return;
        // Removal stores empty texts with the flag set, and only after the confirmation returns
        // true.
        m_chosen = EditRepositoryResult{{}, {}, {}, true};
        accept();
    });
}

QCoro::Task<std::optional<OpenRepositoryResult>> showOpenRepositoryDialog(
    QWidget *parent, QList<Account> accounts, OpenRepositoryViewModel::FetchRepositories fetch,
    OpenRepositoryViewModel::RemoveRecent removeRecent, QList<RecentRepository> recent,
    OpenRepositoryDialog::AddRepository addRepository)
{
    // The dialog takes ownership of the view model in its constructor.
    auto *vm = new OpenRepositoryViewModel(std::move(accounts), std::move(recent), std::move(fetch),
                                           std::move(removeRecent));
    QPointer<OpenRepositoryDialog> dialog = new OpenRepositoryDialog(vm, std::move(addRepository), parent);
    // The model starts only after the dialog exists and is connected to changed, so no update from
    // start is missed.
    vm->start();
    // open shows the dialog window-modal and returns at once, unlike exec, so the caller's event
    // loop keeps running.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // If the dialog was destroyed meanwhile, there is no result to read.
    if (!dialog)
        co_return std::nullopt;
    // The result is copied out before the deferred deletion, and it is nullopt when the dialog was
    // cancelled.
    std::optional<OpenRepositoryResult> result = dialog->chosen();
    dialog->deleteLater();
    co_return result;
}

QCoro::Task<std::optional<EditRepositoryResult>> showEditRepositoryDialog(QWidget *parent, QString accountName,
                                                                         QStringList accountNames, QString displayName,
                                                                         bool isPrivate, QString localPath)
{
    // The dialog receives the folder picker and the removal confirmation as callables; here they
    // are the system folder chooser and the removal box.
    QPointer<EditRepositoryDialog> dialog = new EditRepositoryDialog(
        accountName, accountNames, displayName, isPrivate, localPath,
        [](QWidget *p, const QString &title) { return QFileDialog::getExistingDirectory(p, title); },
        confirmRepositoryRemoval, parent);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    // Same pattern as the open dialog: copy the stored result, then schedule deletion.
    std::optional<EditRepositoryResult> result = dialog->chosen();
    dialog->deleteLater();
    co_return result;
}

} // namespace kelvadon
