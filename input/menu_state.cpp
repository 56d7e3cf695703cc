// The one instance of the menu state.
#include "input/menu_state.h"

MenuState menu_state;
std::string& sndfname = menu_state.sndfname;

void reset_menu_state() { menu_state = MenuState{}; }
