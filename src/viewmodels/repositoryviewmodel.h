#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace kelvadon {

// State of one repository view: the selected sidebar item, a review to
// open, and a clone path just edited. Recreated with the view, so a new
// repository starts on "Commits".
class RepositoryViewModel : public QObject {
    Q_OBJECT
public:
    enum Item { Commits = 0, PullRequests = 1, Reviews = 2, Accounts = 3, Settings = 4 };

    explicit RepositoryViewModel(QObject *parent = nullptr) : QObject(parent) {}

    int currentIndex() const { return m_currentIndex; }
    bool initialNavigationHandled() const { return m_initialNavigationHandled; }
    const std::optional<QString> &localPathOverride() const { return m_localPathOverride; }
    const std::optional<QString> &reviewIdToOpen() const { return m_reviewIdToOpen; }

    void setCurrentIndex(int index);
    void navigateToReview(const QString &reviewId);
    void updateLocalPath(const QString &path);
    void markInitialNavigationHandled();

Q_SIGNALS:
    void changed();

private:
    int m_currentIndex = Commits;
    bool m_initialNavigationHandled = false;
    std::optional<QString> m_localPathOverride;
    std::optional<QString> m_reviewIdToOpen;
};

} // namespace kelvadon
