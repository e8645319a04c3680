// ABOUT: what the port is, who made what, and whose the game is.
#include "screens/pages.hpp"
#include "screens/row_layout.hpp"

namespace {
// Fixed gaps added by hand to the running y after a paragraph; the header and paragraph calls take
// y by reference, and these gaps set where the next section's header goes.
constexpr float credits_after_how = 90.0f;     // from the HOW IT WORKS paragraph's y
constexpr float legal_after_credits = 110.0f;  // from the credits' y
}  // namespace

// The state goes unused: the page shows only fixed text, so it reads no setting and raises no
// request.
void draw_about_page(LauncherState&) {
    float y = page_top;
    page_header("ABOUT", "The Vandrels (2004) by Duvrik Studio for the original Xbox, running natively on PC.", y);

    section_header("HOW IT WORKS", y);
    paragraph("The game's Xbox code is statically recompiled into native x64 code by the port's own recompiler. "
              "What the Xbox gave the game, its graphics, sound and system calls, is provided for Windows through "
              "Direct3D 12 and XAudio2. Nothing from the game ships with the port: it runs from your own disc image.",
              y);
    y += credits_after_how;

    section_header("CREDITS", y);
    paragraph("Static recompiler and runtime: the Vandrels port team\n"
              "Reverse-engineering research of the game: Tavo Korvelin\n"
              "Dear ImGui (launcher)\n"
              "Fonts: Anton and Oswald (SIL Open Font License), Permanent Marker (Apache License 2.0)",
              y);
    // The credits paragraph has four lines against the first paragraph's one wrapped block, so
    // this gap differs from credits_after_how.
    y += legal_after_credits;

    section_header("LEGAL", y);
    paragraph("The Vandrels is a trademark of its owners. This project is not affiliated with the game's publishers "
              "or rights holders. You need your own copy of the game.",
              y);
}
