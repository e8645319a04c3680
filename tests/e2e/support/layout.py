"""Points and areas of the launcher's window that many tests use, in layout units of its
1180 x 740 client area (a point is inside its control, an area ((x0, y0), (x1, y1)) around
its text)."""
HOME, VIDEO, CONTROLS, GAME, ADVANCED, ABOUT = range(6)  # the sidebar's pages, top down


def nav_point(page):
    """The sidebar entry of a page."""
    return 118, 128 + 46 * page + 23


def accent_point(page):
    """On the accent bar at the left edge of a page's entry, drawn while it is the page shown."""
    return 1.5, 128 + 46 * page + 23


MUSIC_TOGGLE = (22 + 60, 624 + 11)   # the sidebar's music switch
SAVE = (808 + 57, 681 + 20)
PLAY = (936 + 110, 675 + 26)
CHOOSE_ISO = (483 + 100, 330 + 18)   # on the GAME page
INERT = (700, 20)                    # above the pages, no control under the pointer
STATUS_AREA = ((280, 683), (800, 713))   # the footer's status line
IMAGE_NAME_AREA = ((480, 294), (900, 318))  # the GAME page's image name
ACCENT = (0xc4, 0x20, 0x24)
