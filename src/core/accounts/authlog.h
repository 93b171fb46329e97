#pragma once

#include <QLoggingCategory>

// Sign-in services log failures here. Lines name what failed, never a
// token, a secret or a credential header.
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
