"""The HOME hero drawn from its pictures of the still layers looks like the hero drawn
layer by layer: both at the same stopped GUI clock, compared pixel by pixel."""
import time

from support import Launcher, make_game_folder, wait_until

CLOCK = "12.3"  # seconds: stars, lamps, wheel and PRESS PLAY all mid-way in their cycles
INERT = (1175, 300)  # in the hero, away from every control


def home_shot(folder, name, env):
    with Launcher(folder, env=dict(env, VANDRELS_GUI_CLOCK=CLOCK)) as launcher:
        window = launcher.wait_window()
        launcher.session.move_pointer(*window.to_screen(*INERT))
        time.sleep(1.5)  # the pictures are made after the first frame
        previous = launcher.screenshot(None)

        def steady():
            nonlocal previous
            shot = launcher.screenshot(name)
            same, previous = shot.pixels == previous.pixels, shot
            return shot if same else None

        # The clock stands still, so two frames in a row are alike once the pointer's
        # hover has been drawn.
        shot = wait_until(steady, 30, interval=0.5, what="a steady frame")
        assert launcher.close() == 0
        return shot, window


def test_home_from_pictures_matches_the_layer_by_layer_drawing():
    folder = make_game_folder("hero_pictures")
    direct, window = home_shot(folder, "hero_drawn_directly", {"VANDRELS_DRAW_DIRECT": "1"})
    cached, _ = home_shot(folder, "hero_from_pictures", {})
    worst, differing = 0, 0
    for y in range(740):
        for x in range(1180):
            a = direct.pixel(window.x + x, window.y + y)
            b = cached.pixel(window.x + x, window.y + y)
            d = max(abs(p - q) for p, q in zip(a, b))
            worst = max(worst, d)
            differing += d > 0
    assert worst <= 2, f"a pixel differs by {worst} levels"
    assert differing < 1180 * 740 // 100, f"{differing} pixels differ"
