#pragma once

#include "model/repository.h"
#include "shellactions.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace kelvadon {

class CommitView;

// Factories of the screens the home shell shows in its content area. The
// shell calls them whenever it (re)builds a pane; the app fills them with
// the real screens, tests with their own widgets.
struct HomePanes {
    std::function<QWidget *(const ShellActions &actions, QWidget *parent)> welcome;
    std::function<QWidget *(const ShellActions &actions, QWidget *parent)> accounts;
    // `tab` is the open repository, or none for the settings without one.
    std::function<QWidget *(const std::optional<OpenTab> &tab, const ShellActions &actions, QWidget *parent)> settings;
    // The open repository's commits, for its clone at `localPath` ("" for
    // none); `navigateToReview` opens a review in the Reviews pane.
    std::function<CommitView *(const OpenTab &tab, const QString &localPath,
                               std::function<void(const QString &reviewId)> navigateToReview, QWidget *parent)>
        commits;
};

} // namespace kelvadon
