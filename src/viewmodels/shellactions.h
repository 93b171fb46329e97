#pragma once

#include "model/account.h"
#include "model/repository.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace kelvadon {

// What the screens inside the home shell (welcome, accounts, settings) may
// ask the shell to do. The shell fills these in; a screen never reaches the
// shell's view model directly.
struct ShellActions {
    // Open a hosting repository (welcome screen's picker).
    std::function<QCoro::Task<>(Repository repository, std::optional<Account> account)> openRepository;
    // After the settings screen saved edits of the open repository.
    std::function<void(const QString &displayName)> updateDisplayName;
    std::function<void(const QString &localPath)> updateLocalPath;
    std::function<QCoro::Task<>(const QString &accountName)> updateAccount;
    // After the settings screen's removal was confirmed.
    std::function<QCoro::Task<>()> removeRepository;
    // The settings screen's "close repository".
    std::function<QCoro::Task<>()> closeRepository;
};

} // namespace kelvadon
