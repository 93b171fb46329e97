#pragma once

#include "util/lifeguard.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace kelvadon {

class ParseService;

// State of the connection screen shown until the real home screen exists:
// which backend the app talks to, whether it answers, and who is signed in.
class BackendStatusViewModel : public QObject {
    Q_OBJECT
public:
    enum class Reachability { Unknown, Checking, Reachable, Unreachable };
    Q_ENUM(Reachability)

    explicit BackendStatusViewModel(ParseService &parse, QObject *parent = nullptr);

    QString serverUrl() const;
    Reachability reachability() const { return m_reachability; }
    // The failure text when unreachable, empty otherwise.
    const QString &errorText() const { return m_errorText; }
    // Display name (or user name) of the signed-in user; empty when nobody is.
    const QString &signedInAs() const { return m_signedInAs; }
    bool isBusy() const { return m_reachability == Reachability::Checking; }

    // Asks the backend for its health and restores the stored sign-in.
    QCoro::Task<> refresh();

Q_SIGNALS:
    void changed();

private:
    ParseService &m_parse;
    Reachability m_reachability = Reachability::Unknown;
    QString m_errorText;
    QString m_signedInAs;
    LifeGuard m_guard;
};

} // namespace kelvadon
