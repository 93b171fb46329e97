#pragma once

#include "model/account.h"

#include <QList>
#include <QObject>

#include <optional>

namespace kelvadon {

struct AddRepositoryResult {
    bool isLocal = false;
    QString localPath;   // the field's text (the folder in local mode)
    QString displayName;
    QString remoteUrl;   // local mode: the origin URL read from the clone
    std::optional<Account> account; // none: anonymous access
};

// The add-repository dialog: a remote URL or a local clone folder, a
// display name proposed from it, and the account to reach it with.
// changed() follows every change of state.
class AddRepositoryViewModel : public QObject {
    Q_OBJECT
public:
    static inline const QString kAnonymous = QStringLiteral("_anonymous_");

    explicit AddRepositoryViewModel(QList<Account> accounts, AccountHosts hosts = {}, QObject *parent = nullptr);

    bool isLocal() const { return m_isLocal; }
    const QString &urlText() const { return m_urlText; }
    const QString &displayNameText() const { return m_displayName; }
    bool displayNameAutoFilled() const { return m_autoFilled; }
    const std::optional<Account> &selectedAccount() const { return m_selectedAccount; }
    bool accountChosen() const { return m_accountChosen; }
    const std::optional<QString> &resolvedUrl() const { return m_resolvedUrl; }
    const std::optional<QString> &errorMessage() const { return m_error; }
    // The account list's entries: "_anonymous_" first, then each account name.
    QStringList accountChoices() const;
    bool isValid() const;
    // The dialog's result when valid.
    std::optional<AddRepositoryResult> result() const;

    void setLocal(bool local);
    void setUrlText(const QString &text);
    // A user edit: the name is no longer the dialog's proposal.
    void setDisplayNameText(const QString &text);
    void chooseAccount(const QString &choice);

Q_SIGNALS:
    void changed();

private:
    QList<Account> m_accounts;
    AccountHosts m_hosts;
    bool m_isLocal = false;
    QString m_urlText;
    QString m_displayName;
    bool m_autoFilled = false;
    std::optional<Account> m_selectedAccount;
    bool m_accountChosen = false;
    std::optional<QString> m_resolvedUrl;
    std::optional<QString> m_error;
};

} // namespace kelvadon
