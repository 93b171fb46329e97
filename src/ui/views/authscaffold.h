#pragma once

class QVBoxLayout;
class QWidget;
class QString;

namespace kelvadon {

// The frame shared by the sign-in and sign-up screens: a scrollable page
// with a card, at most 400 px wide, centred, that starts with the logo,
// "Kelvadon" and the given subtitle. Returns the card's layout for the form.
QVBoxLayout *buildAuthScaffold(QWidget *page, const QString &subtitle);

} // namespace kelvadon
