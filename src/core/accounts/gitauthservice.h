#pragma once

#include "accounts/bitbucketauthservice.h"
#include "accounts/githubauthservice.h"

#include <memory>

namespace kelvadon {

// One entry for sign-in, verification and refresh, dispatching by the
// account's platform to the service it owns.
class GitAuthService {
public:
    GitAuthService(GithubAuthService::Config github, std::shared_ptr<WebAuthFlow> webAuth, QUrl bitbucketApiUrl);

    QCoro::Task<std::optional<Account>> authenticateAccount(Account account);
    QCoro::Task<bool> verifyAccount(Account account);
    // GitHub only; Bitbucket gives none without a request.
    QCoro::Task<std::optional<Account>> refreshToken(Account account);

private:
    PlatformAuthService &serviceFor(Platform p);

    GithubAuthService m_github;
    BitbucketAuthService m_bitbucket;
};

} // namespace kelvadon
