// The screens around play: the title menu, the pause notice and the game-over
// notice, and the registration of all four screens.
#pragma once
#include "game.h"

class Container;

// Answers of the screens' widgets to a click.
enum {
    HELLO_ANSWER_CLICK = 1,  // the Menu beside its column; anywhere on Pause and GameOver
    HELLO_ANSWER_LINK = 2,  // the Menu's more-games link
};

// Where the more-games link leads: http://<build setting host>/glorps/more.php
const char *hello_more_games_url();

// A broken install: the file of a picture the screen `state` needs (its
// background, the play sprites, the font) that cannot be shown, or null.
// The Menu also needs the play screen's pictures to start a round.
const char *hello_unreadable(int state);
// Says "Cannot read <file>: reinstall the game" across the middle of the
// canvas in lettering of its own (the font's picture may be the broken one).
void hello_unreadable_paint(const char *file);

// Common ground of the three screens: one widget tree, rebuilt at each entry.
class Screen : public State {
public:
    explicit Screen(Game *game);
    ~Screen() override;
    Container *widgets() const { return container; }  // the root of the tree
protected:
    Container *container;  // owns the tree of the current entry
};

// State 2: the title menu. A click beside the link starts a new game, the
// link opens the more-games page, Escape ends the program.
class Menu : public Screen {
public:
    using Screen::Screen;
    void init() override;          // starts "intro", builds best score, spacer and link
    void paint() override;         // title picture, the widgets, why this copy cannot save
    void event(Event e) override;
    void loop() override;          // a game asked for starts once the play pictures are there
private:
    char refused[64] = "";  // the picture a click to play found unreadable, if any
};

// The Pause and GameOver notices: one line of text over the frozen play picture.
class Notice : public Screen {
public:
    Notice(Game *game, const char *text) : Screen(game), text(text) {}
    void init() override;   // builds the full-canvas box holding the text
    void paint() override;  // the play picture as it stands, then the notice
private:
    const char *text;  // static text of the notice
};

// State 3: play is suspended. Any key (but Control, Alt, Meta and their
// chords) or a click resumes it.
class Pause : public Notice {
public:
    explicit Pause(Game *game) : Notice(game, "Pause") {}
    void paint() override;  // the notice, then why this copy cannot save, if so
    void event(Event e) override;
};

// State 4: the last life is lost. Any key (as for Pause) or a click goes to
// the Menu.
class GameOver : public Notice {
public:
    explicit GameOver(Game *game) : Notice(game, "Game Over") {}
    void event(Event e) override;
};
