#include "screens/pages.hpp"
#include "shell/launcher_state.hpp"

void draw_home_page(LauncherState& state, double t) {
    draw_hero(state, t);  // with the fades and the headings over its foot
    draw_quick_settings(state);
}
