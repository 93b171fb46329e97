/*
 * Routes each account call to the GitHub or Bitbucket service held by value, chosen by the
 * account's platform. Any platform other than GitHub goes to the Bitbucket service. Refresh skips
 * the call entirely for non-GitHub accounts.
 */
#include "gitauthservice.h"

namespace kelvadon {

GitAuthService::GitAuthService(GithubAuthService::Config github, std::shared_ptr<WebAuthFlow> webAuth,
                               QUrl bitbucketApiUrl)
    : m_github(std::move(github), std::move(webAuth))
    , m_bitbucket(std::move(bitbucketApiUrl))
{
}

PlatformAuthService &GitAuthService::serviceFor(Platform p)
{
    // The cast gives both branches the base type, so the conditional can return one reference.
    return p == Platform::github ? static_cast<PlatformAuthService &>(m_github) : m_bitbucket;
}

QCoro::Task<std::optional<Account>> GitAuthService::authenticateAccount(Account account)
{
    co_return co_await serviceFor(account.platform).authenticateAccount(account);
}

QCoro::Task<bool> GitAuthService::verifyAccount(Account account)
{
    co_return co_await serviceFor(account.platform).verifyAccount(account);
}

QCoro::Task<std::optional<Account>> GitAuthService::refreshToken(Account account)
{
    if (account.platform != Platform::github)
        co_return std::nullopt;
    co_return co_await m_github.refreshToken(account);
}

} // namespace kelvadon
