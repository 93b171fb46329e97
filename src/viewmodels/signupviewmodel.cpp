/*
 * Backs the sign-up form. Each setter stores its field and emits changed(), and canSignup()
 * requires all four fields to be non-empty. signup() checks locally first, in this order: the two
 * passwords must match, then passwordProblem must find nothing. A failed check sets the message
 * and returns without any request. A LifeGuard token, taken before the first await, stops the
 * method from touching members once the view model is gone. On success it tracks an analytics
 * event, waits for the confirmation dialog, then replaces the route with the login screen.
 */
#include "signupviewmodel.h"

#include "backend/parseservice.h"
#include "dialogservice.h"
#include "navigationservice.h"
#include "services/analyticsservice.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelvadon {

SignupViewModel::SignupViewModel(ParseService &parse, AnalyticsService &analytics, NavigationService &navigation,
                                 DialogService &dialogs, QObject *parent)
    : QObject(parent)
    , m_parse(parse)
    , m_analytics(analytics)
    , m_navigation(navigation)
    , m_dialogs(dialogs)
{
}

bool SignupViewModel::canSignup() const
{
    return !m_displayName.isEmpty() && !m_email.isEmpty() && !m_password.isEmpty() && !m_confirmPassword.isEmpty();
}

void SignupViewModel::setDisplayName(const QString &text)
{
    m_displayName = text;
    Q_EMIT changed();
}

void SignupViewModel::setEmail(const QString &text)
{
    m_email = text;
    Q_EMIT changed();
}

void SignupViewModel::setPassword(const QString &text)
{
    m_password = text;
    Q_EMIT changed();
}

void SignupViewModel::setConfirmPassword(const QString &text)
{
    m_confirmPassword = text;
    Q_EMIT changed();
}

void SignupViewModel::_setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    Q_EMIT changed();
}

std::optional<QString> SignupViewModel::passwordProblem(const QString &password)
{
    // has(from, to) is true when any UTF-16 unit of the password lies in the inclusive range. So
    // only ASCII letters and digits satisfy the checks below: a password whose only capital is 'É'
    // still fails the uppercase rule.
    auto has = [&password](char16_t from, char16_t to) {
        return std::any_of(password.begin(), password.end(),
                           [from, to](QChar c) { return c.unicode() >= from && c.unicode() <= to; });
    };
    // Length in characters as the user sees them, not UTF-16 units.
    if (password.toUcs4().size() < 8)
        return u"Password must be at least 8 characters"_s;
    if (!has(u'A', u'Z'))
        return u"Password must contain at least one uppercase letter"_s;
    if (!has(u'a', u'z'))
        return u"Password must contain at least one lowercase letter"_s;
    if (!has(u'0', u'9'))
        return u"Password must contain at least one digit"_s;
    return std::nullopt;
}

QCoro::Task<> SignupViewModel::signup()
{
    // Ignores the call while a request runs or any field is empty, so a double click sends one
    // request only.
    if (!canSignup() || m_busy)
        co_return;
    if (m_password != m_confirmPassword) {
        _setMessage(u"Passwords do not match"_s);
        co_return;
    }
    if (auto problem = passwordProblem(m_password)) {
        _setMessage(*problem);
        co_return;
    }
    // Taken before the await. If this object is destroyed while signUp() runs, alive turns false
    // and the method returns without touching any member.
    const auto alive = m_guard.token();
    m_busy = true;
    _setMessage(std::nullopt);

    std::optional<QString> failure;
    try {
        co_await m_parse.signUp(m_email, m_password, m_displayName);
    } catch (const BackendException &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!alive)
        co_return;
    if (failure) {
        QString text = *failure;
        // Drops a leading "Exception: " (11 characters) from the backend text, so "Exception:
        // Email taken" is shown as "Email taken".
        if (text.startsWith(u"Exception: "_s))
            text.remove(0, 11);
        m_busy = false;
        _setMessage(text);
        co_return;
    }

    m_analytics.track(u"User Signed Up"_s);
    co_await m_dialogs.showMessageDialog(
        u"Account Created"_s,
        u"A verification link has been sent to your email. Please verify your account, then log in."_s, u"Ok"_s);
    // Checked again after the dialog, because the object may have been destroyed while the dialog
    // was open.
    if (!alive)
        co_return;
    m_navigation.replaceWith(routes::kLogin);
}

void SignupViewModel::navigateToLogin()
{
    m_navigation.replaceWith(routes::kLogin);
}

} // namespace kelvadon
