#pragma once

#include "openrepositoryviewmodel.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>

class QListWidget;

namespace kelvadon {

// "Open Repository": the recent list, each account's repositories, and an
// add button leading to the add-repository dialog.
class OpenRepositoryDialog : public QDialog {
    Q_OBJECT
public:
    // `addRepository` runs the add-repository dialog; a result closes this
    // one with it.
    using AddRepository = std::function<QCoro::Task<std::optional<AddRepositoryResult>>(QWidget *parent)>;

    OpenRepositoryDialog(OpenRepositoryViewModel *viewModel, AddRepository addRepository, QWidget *parent = nullptr);

    OpenRepositoryViewModel *viewModel() const { return m_viewModel; }
    const std::optional<OpenRepositoryResult> &chosen() const { return m_chosen; }

private:
    void render();
    void finishWith(OpenRepositoryResult result);
    QCoro::Task<> _add();

    OpenRepositoryViewModel *m_viewModel;
    AddRepository m_addRepository;
    QListWidget *m_list;
    std::optional<OpenRepositoryResult> m_chosen;
};

// Rows of the edit dialog's account list: "Anonymous" ("" value) unless the
// repository is private, then every account name.
QList<std::pair<QString, QString>> editAccountChoices(const QStringList &accountNames, bool isPrivate);

struct EditRepositoryResult {
    QString displayName; // trimmed
    QString accountName; // "" for anonymous
    QString localPath;
    bool remove = false; // then the texts are ""
};

// "Edit Repository": display name, account, local clone path, or removal.
class EditRepositoryDialog : public QDialog {
    Q_OBJECT
public:
    EditRepositoryDialog(QString accountName, QStringList accountNames, QString displayName, bool isPrivate,
                         QString localPath, std::function<QString(QWidget *, const QString &)> folderPicker,
                         std::function<bool(QWidget *)> confirmRemoval, QWidget *parent = nullptr);
    const std::optional<EditRepositoryResult> &chosen() const { return m_chosen; }

private:
    std::optional<EditRepositoryResult> m_chosen;
};

// The removal question ("Remove Repository"); true when confirmed.
bool confirmRepositoryRemoval(QWidget *parent);

QCoro::Task<std::optional<OpenRepositoryResult>> showOpenRepositoryDialog(
    QWidget *parent, QList<Account> accounts, OpenRepositoryViewModel::FetchRepositories fetch,
    OpenRepositoryViewModel::RemoveRecent removeRecent, QList<RecentRepository> recent,
    OpenRepositoryDialog::AddRepository addRepository);

QCoro::Task<std::optional<EditRepositoryResult>> showEditRepositoryDialog(QWidget *parent, QString accountName,
                                                                         QStringList accountNames, QString displayName,
                                                                         bool isPrivate, QString localPath);

} // namespace kelvadon
