#pragma once

#include "hosting/hostingerrors.h"

#include <QString>

#include <optional>

namespace kelvadon {

// Sign-in prompt state shared by the commits and pull requests screen
// models: set when an anonymous first load is refused, cleared when the
// shell hands the screen an account.
class AuthPromptMixin {
public:
    bool needsAuthentication() const { return m_needsAuthentication; }
    const std::optional<QString> &authErrorMessage() const { return m_authErrorMessage; }

    void setNeedsAuthentication(const ApiAuthException &e)
    {
        m_needsAuthentication = true;
        m_authErrorMessage = e.message();
    }
    void clearNeedsAuthentication()
    {
        m_needsAuthentication = false;
        m_authErrorMessage.reset();
    }

private:
    bool m_needsAuthentication = false;
    std::optional<QString> m_authErrorMessage;
};

} // namespace kelvadon
