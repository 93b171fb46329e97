#pragma once

#include <QWidget>

namespace kelvadon {

class InfoBar;
class ProgressRing;
class StartupViewModel;

// Logo, name and a progress ring while start-up decides where to go.
// Owns its view model and runs its start-up logic once, when first shown.
class StartupView : public QWidget {
    Q_OBJECT
public:
    explicit StartupView(StartupViewModel *viewModel, QWidget *parent = nullptr);

    StartupViewModel &viewModel() { return *m_viewModel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    StartupViewModel *m_viewModel;
    ProgressRing *m_ring;
    InfoBar *m_error;
    bool m_started = false;
};

} // namespace kelvadon
