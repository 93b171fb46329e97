// Holds the precompiled headers that the widget tests share.
