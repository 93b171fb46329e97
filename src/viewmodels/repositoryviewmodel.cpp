/*
 * Updates one repository view's state and announces each change with changed(). navigateToReview
 * also switches to Reviews; the initial-navigation flag is set silently.
 */
#include "repositoryviewmodel.h"

namespace kelvadon {

void RepositoryViewModel::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    Q_EMIT changed();
}

void RepositoryViewModel::navigateToReview(const QString &reviewId)
{
    m_reviewIdToOpen = reviewId;
    m_currentIndex = Reviews;
    Q_EMIT changed();
}

void RepositoryViewModel::updateLocalPath(const QString &path)
{
    m_localPathOverride = path;
    Q_EMIT changed();
}

void RepositoryViewModel::markInitialNavigationHandled()
{
    m_initialNavigationHandled = true;
}

} // namespace kelvadon
