/*
 * Keeps preferences and the Git account list in a SecretBackend that it owns. getString,
 * saveString and remove pass keys straight through, while the account methods store the whole list
 * as one compact JSON array under accountsKey. That key depends on the id given to setUserId, so
 * the id must be set before a user's accounts are read or written. saveAccount compares account
 * names built from the hosts given to setAccountHosts.
 */
#include "securestorageservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

// With QtInfoMsg as the default level, the debug message in setUserId is off unless logging rules
// enable it.
Q_LOGGING_CATEGORY(lcStorage, "kelvadon.storage", QtInfoMsg)

namespace kelvadon {

SecureStorageService::SecureStorageService(std::unique_ptr<SecretBackend> backend, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
{
}

QCoro::Task<std::optional<QString>> SecureStorageService::getString(QString key)
{
    co_return co_await m_backend->read(key);
}

QCoro::Task<> SecureStorageService::saveString(QString key, QString value)
{
    co_await m_backend->write(key, value);
}

QCoro::Task<> SecureStorageService::remove(QString key)
{
    co_await m_backend->remove(key);
}

QCoro::Task<QList<Account>> SecureStorageService::getAccounts()
{
    const QString key = accountsKey();
    // A missing entry and an empty text both mean no accounts.
    const std::optional<QString> text = co_await m_backend->read(key);
    QList<Account> accounts;
    if (!text || text->isEmpty())
        co_return accounts;

    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &parseError);
    // The reason never quotes the stored text: it holds tokens.
    if (parseError.error != QJsonParseError::NoError || !doc.isArray())
        throw StorageError(u"The stored Git accounts cannot be read (not a JSON list: %1)."_s.arg(
            parseError.error != QJsonParseError::NoError ? parseError.errorString() : u"another JSON value"_s));
    const QJsonArray array = doc.array();
    // A single bad element fails the whole read and names its 1-based position, e.g. a third
    // element that is a number gives "entry 3: it is not an object".
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The reason that stays when the element is not an object.
        QString whyNot = u"it is not an object"_s;
        std::optional<Account> account;
        if (array.at(i).isObject())
            account = Account::fromJson(array.at(i).toObject(), &whyNot);
        if (!account)
            throw StorageError(u"The stored Git accounts cannot be read (entry %1: %2)."_s.arg(i + 1).arg(whyNot));
        accounts.append(*account);
    }
    co_return accounts;
}

QCoro::Task<> SecureStorageService::saveAccounts(QList<Account> accounts)
{
    QJsonArray array;
    for (const Account &a : std::as_const(accounts))
        array.append(a.toJson());
    // The previous text under the key is replaced as a whole.
    co_await m_backend->write(accountsKey(), QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

QCoro::Task<> SecureStorageService::saveAccount(Account account)
{
    // Read first: an unreadable list raises here instead of being replaced.
    QList<Account> accounts = co_await getAccounts();
    const QString name = account.getAccountName(m_hosts);
    // Removes every entry with the same name, duplicates included, so the new account ends up
    // stored once and last.
    accounts.removeIf([&](const Account &a) { return a.getAccountName(m_hosts) == name; });
    accounts.append(account);
    co_await saveAccounts(accounts);
}

QCoro::Task<> SecureStorageService::setAsideUnreadableAccounts()
{
    const QString key = accountsKey();
    // Reads the raw text, not getAccounts, so a text that cannot be parsed is still copied
    // exactly.
    const std::optional<QString> text = co_await m_backend->read(key);
    if (!text || text->isEmpty())
        co_return;
    // Timestamped, so setting aside twice never overwrites an earlier copy.
    co_await m_backend->write(key + u"_unreadable_"_s + QString::number(QDateTime::currentMSecsSinceEpoch()), *text);
    // Runs only after the copy was written; if that write throws, the original text stays in
    // place.
    co_await m_backend->write(key, u"[]"_s);
}

void SecureStorageService::setUserId(const std::optional<QString> &userId)
{
    // An empty id is no user: it must never produce the key "accounts_".
    m_userId = (userId && !userId->isEmpty()) ? userId : std::nullopt;
    qCDebug(lcStorage) << "storage user scope" << (m_userId ? "set" : "cleared");
}

QString SecureStorageService::scopedKey(const QString &base) const
{
    // For example, base "accounts" with user id "abc" gives "accounts_abc"; with no user it gives
    // "accounts".
    return m_userId ? base + QLatin1Char('_') + *m_userId : base;
}

} // namespace kelvadon
