/*
 * Runs a web sign-in in an application-modal dialog and hands back the URL that the service
 * redirects to. registerAuthCallbackScheme makes the callback scheme known to the web engine, and
 * later calls do nothing. CallbackCatchingPage catches any navigation to the callback scheme and
 * emits it instead of loading it. SignInWindow then stores that URL and accepts, or records that
 * loading failed. authenticate awaits the dialog's finished signal and either returns the stored
 * URL or throws WebAuthError saying why no callback came.
 */
#include "webengineauthflow.h"

#include <QCoroSignal>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace kelvadon {

void registerAuthCallbackScheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Host syntax and SecureScheme: with LocalScheme the engine blocks the
    // service's redirect to it as unsafe.
    QWebEngineUrlScheme scheme("kelvadon");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

namespace {

class CallbackCatchingPage final : public QWebEnginePage {
    Q_OBJECT
public:
    CallbackCatchingPage(QWebEngineProfile *profile, QString scheme, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_scheme(std::move(scheme))
    {
    }
Q_SIGNALS:
    void callbackReached(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        // Navigation to any other scheme goes ahead as usual.
        if (url.scheme() != m_scheme)
            return true;
        Q_EMIT callbackReached(url);
        // Returning false cancels the navigation, so the page never tries to load the callback
        // URL.
        return false;
    }

private:
    QString m_scheme;
};

class SignInWindow final : public QDialog {
    Q_OBJECT
public:
    SignInWindow(const QUrl &url, const QString &scheme, QWidget *parent)
        : QDialog(parent)
        // Off the record: nothing of the sign-in (cookies, cache) is written to disk.
        , m_profile(new QWebEngineProfile(this))
        , m_view(new QWebEngineView(this))
    {
        setWindowTitle(u"Sign in"_s);
        setObjectName(u"webSignInWindow"_s);
        resize(520, 720);
        // The page is a child of the view, so deleting the view in the destructor removes the page
        // while the profile, a child of the dialog, still exists.
        auto *page = new CallbackCatchingPage(m_profile, scheme, m_view);
        m_view->setPage(page);
        auto *progress = new QProgressBar(this);
        progress->setRange(0, 100);
        progress->setTextVisible(false);
        progress->setMaximumHeight(3);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(progress);
        layout->addWidget(m_view, 1);

        connect(m_view, &QWebEngineView::loadProgress, progress, &QProgressBar::setValue);
        connect(m_view, &QWebEngineView::loadFinished, this, [this, progress](bool ok) {
            progress->setVisible(false);
            // A failure reported after the callback arrived is ignored. Once set, the flag stays
            // set even if a later load succeeds.
            if (!ok && !m_callback)
                m_loadFailed = true;
        });
        connect(m_view, &QWebEngineView::loadStarted, this, [progress] { progress->setVisible(true); });
        connect(page, &CallbackCatchingPage::callbackReached, this, [this](const QUrl &callback) {
            m_callback = callback;
            // Finishes the dialog; authenticate looks at the stored callback, not at the dialog's
            // result code.
            accept();
        });
        m_view->load(url);
    }

    // The page must go before the profile it was made with.
    ~SignInWindow() override { delete m_view; }

    const std::optional<QUrl> &callback() const { return m_callback; }
    bool loadFailed() const { return m_loadFailed; }

private:
    QWebEngineProfile *m_profile;
    QWebEngineView *m_view;
    std::optional<QUrl> m_callback;
    bool m_loadFailed = false;
};

} // namespace

QCoro::Task<QUrl> WebEngineAuthFlow::authenticate(QUrl url, QString callbackScheme)
{
    // The window is owned by the coroutine and deleted when authenticate returns or throws.
    auto window = std::make_unique<SignInWindow>(url, callbackScheme, m_parent.data());
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    // finished is emitted both on accept and when the user closes the window.
    co_await qCoro(window.get(), &QDialog::finished);
    // A stored callback wins, even if an earlier load had failed.
    if (window->callback())
        co_return *window->callback();
    throw WebAuthError(window->loadFailed()
                           ? u"The sign-in page could not be loaded, and the window was closed."_s
                           : u"The sign-in window was closed before the sign-in finished."_s);
}

} // namespace kelvadon

#include "webengineauthflow.moc"
