// The screens around play: the title menu, the pause notice and the game-over
// notice, and the registration of all four screens.
#pragma once
#include "game.h"

// Common ground of the three screens: a click is a press and a release on the
// same screen, as the GUI counts them.
class Screen : public State {
public:
    explicit Screen(Game *game) : State(game), pressed(false) {}
    void init() override;  // forgets a press made before the entry
protected:
    bool clicked(const Event &e);  // true when e completes a click
private:
    bool pressed;  // a pointer press landed here and was not released yet
};

// State 2: the title menu. A click starts a new game; Escape quits.
class Menu : public Screen {
public:
    using Screen::Screen;
    void init() override;  // starts the menu music
    void paint() override;
    void event(Event e) override;
};

// State 3: play is suspended. Any key or a click resumes it.
class Pause : public Screen {
public:
    using Screen::Screen;
    void paint() override;  // the frozen play picture under the notice
    void event(Event e) override;
};

// State 4: the last life is lost. Any key or a click goes to the Menu.
class GameOver : public Screen {
public:
    using Screen::Screen;
    void paint() override;  // the final play picture under the notice
    void event(Event e) override;
};
