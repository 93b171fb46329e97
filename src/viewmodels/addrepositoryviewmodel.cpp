/*
 * Keeps the add-repository form's state and decides when it may be accepted. Each URL edit re-runs
 * the local clone check or the remote URL check, and the name follows the proposal until the user
 * types one.
 */
#include "addrepositoryviewmodel.h"

#include "repositories/repositorysource.h"

namespace kelvadon {

AddRepositoryViewModel::AddRepositoryViewModel(QList<Account> accounts, AccountHosts hosts, QObject *parent)
    : QObject(parent)
    , m_accounts(std::move(accounts))
    , m_hosts(std::move(hosts))
{
}

QStringList AddRepositoryViewModel::accountChoices() const
{
    QStringList choices{kAnonymous};
    for (const Account &a : m_accounts)
        choices.append(a.getAccountName(m_hosts));
    return choices;
}

bool AddRepositoryViewModel::isValid() const
{
    return !m_urlText.isEmpty() && !m_displayName.isEmpty() && m_resolvedUrl && !m_resolvedUrl->isEmpty()
           && m_accountChosen;
}

std::optional<AddRepositoryResult> AddRepositoryViewModel::result() const
{
    if (!isValid())
        return std::nullopt;
    // In remote mode the typed text is returned, which equals the resolved URL since that is only
    // set when no problem was found.
    return AddRepositoryResult{m_isLocal, m_urlText, m_displayName, m_isLocal ? *m_resolvedUrl : m_urlText,
                               m_selectedAccount};
}

void AddRepositoryViewModel::setLocal(bool local)
{
    if (local == m_isLocal)
        return;
    // The account choice stays; everything typed goes.
    m_isLocal = local;
    m_urlText.clear();
    m_displayName.clear();
    m_autoFilled = false;
    m_resolvedUrl.reset();
    m_error.reset();
    Q_EMIT changed();
}

void AddRepositoryViewModel::setUrlText(const QString &text)
{
    m_urlText = text;
    // A cleared name field restarts autofill: an empty name takes the next proposal even after a
    // manual edit.
    if (m_displayName.isEmpty() || m_autoFilled) {
        m_displayName = proposeDisplayName(text, m_isLocal);
        m_autoFilled = true;
    }
    m_resolvedUrl.reset();
    m_error.reset();
    // Empty text leaves no resolved URL and no error, so the form is invalid without a message.
    if (!text.isEmpty()) {
        if (m_isLocal) {
            const LocalRepositoryCheck check = checkLocalRepository(text);
            m_resolvedUrl = check.originUrl;
            m_error = check.problem;
        } else {
            m_error = remoteUrlProblem(text);
            if (!m_error)
                m_resolvedUrl = text;
        }
    }
    Q_EMIT changed();
}

void AddRepositoryViewModel::setDisplayNameText(const QString &text)
{
    m_displayName = text;
    m_autoFilled = false;
    Q_EMIT changed();
}

void AddRepositoryViewModel::chooseAccount(const QString &choice)
{
    m_accountChosen = true;
    m_selectedAccount.reset();
    // An unknown name leaves no account yet still counts as chosen, so the result treats it as
    // anonymous; with duplicate names the first wins.
    if (choice != kAnonymous) {
        for (const Account &a : m_accounts) {
            if (a.getAccountName(m_hosts) == choice) {
                m_selectedAccount = a;
                break;
            }
        }
    }
    Q_EMIT changed();
}

} // namespace kelvadon
