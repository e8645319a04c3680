#include "screens/pages.hpp"
#include "screens/widgets.hpp"

void draw_game_page(LauncherState&) {
    float y = page_top;
    page_header("GAME", "Your copy of the game, its language and the launcher itself.", y);
}
