"""Recognising the game's screens in screenshots (1024 x 768 settings).

Menus are recognised against the content's own pictures, which the game
draws over the whole window; texts by their colours and places, which the
game fixes; play by a lit 3D frame that is none of the menus.
"""

from brakka_e2e import Image, SCREEN_W, SCREEN_H

# The title picture fills the window; the button strip and the exit button
# cover its bottom 100 pixels.
TITLE_BOX = (0, 0, SCREEN_W, 660)
# The level-select picture shows untouched above the panel and beside it.
SELECT_BOXES = ((0, 0, SCREEN_W, 130), (610, 0, 414, 340))
# The level panel: 600 x 500 centred at (300, 384).
PANEL_BOX = (0, 134, 600, 500)
# A level button: 62 x 62 centred at (114 + 64 (n - 1), 200).
def button_box(level):
    return (114 + 64 * (level - 1) - 31, 169, 62, 62)

# Mouse points inside the hit areas (fractions of the client area).
TITLE_PLAY_AREA = (512, 420)     # anywhere off the buttons
TITLE_EXIT = (60, 730)           # x 0.01 .. 0.107, y 0.924 .. 0.976 of the client area
TITLE_CREDITS = (935, 730)       # x 0.84 .. 0.986
def level_button(level):         # x 0.08 + 0.063 (n - 1) .., y 0.219 .. 0.302
    return (114 + 64 * (level - 1), 200)
SELECT_NOWHERE = (800, 700)
SELECT_BACK = (50, 727)          # x 0.015 .. 0.088, y 0.911 .. 0.983: over the title's Exit

MAGENTA = (0xFF, 0x00, 0xFF)     # the pause menu's lines
YELLOW = (0xFF, 0xFF, 0x00)      # "Level Complete!"
RED = (0xFF, 0x00, 0x00)         # "Level FAILED!", "Click to Continue", the failure banner
GREY = (0x7F, 0x7F, 0x7F)        # the loading step text
WHITE = (0xFF, 0xFF, 0xFF)
RANK_BLUE = (0x05, 0x6B, 0xF2)   # "RANK: "

PAUSE_MENU_BOX = (0, 78, 420, 80)          # "- ESC (Level Select)" ... at (10, 80)
RESULTS_TITLE_BOX = (400, 5, 300, 40)      # at (412, 10)
RESULTS_TIME_BOX = (426, 330, 300, 30)     # "TIME: 00:10" at (432, 334)
RESULTS_RANK_BOX = (426, 280, 94, 30)      # "RANK: " at (432, 284)
RESULTS_MEDAL_BOX = (518, 280, 300, 30)    # the medal's name at (522, 284)
RESULTS_CONTINUE_BOX = (395, 478, 300, 40)  # "Click to Continue" at (407, 484)
RESULTS_LEAVING_BOX = (400, 712, 400, 40)  # "Loading Menu..." at (412, 718)
FAILED_BANNER_BOX = (400, 378, 320, 90)    # "Brakka" at (412, 384), "FAILED" at (462, 434)
HUD_TIME_BOX = (466, 2, 120, 30)           # the paused frame's time left at (472, 5)
LOADING_TEXT_BOX = (0, 0, 400, 40)         # the step's text at (5, 5)


class Screens:
    def __init__(self, session):
        c = session.content
        size = (SCREEN_W, SCREEN_H)
        self.title = [Image.load(c("Menu/titleMenu.jpg"), size), Image.load(c("Menu/titleMenu1.jpg"), size)]
        self.select = Image.load(c("Menu/main-1.bmp"), size)
        self.panels = [Image.load(c("Menu/level%d.bmp" % n), (600, 500)) for n in range(5)]
        self.buttons = [Image.load(c("Menu/banana%d.bmp" % n), (62, 62)) for n in range(6)]

    def title_distance(self, img):
        return min(img.rmse(ref, TITLE_BOX) for ref in self.title)

    def select_distance(self, img):
        return max(img.rmse(self.select, box) for box in SELECT_BOXES)

    def is_title(self, img):
        return self.title_distance(img) < 0.06

    def is_select(self, img):
        return self.select_distance(img) < 0.06

    def panel(self, img):
        """Which level panel shows (0 the panel of no level), and every distance."""
        d = [img.rmse(p, PANEL_BOX, (0, 0, 600, 500)) for p in self.panels]
        return d.index(min(d)), d

    def button(self, img, level):
        """Which button picture (banana0 .. banana5) level's button shows."""
        box = button_box(level)
        # The game draws the texture's region 0.015 .. 0.985: compare the inner part.
        inner = (box[0] + 4, box[1] + 4, 54, 54)
        d = [img.rmse(b, inner, (4, 4, 54, 54)) for b in self.buttons]
        return d.index(min(d)), d

    @staticmethod
    def is_loading(img):
        return (img.count_color(GREY, LOADING_TEXT_BOX, tol=30) > 40
                and img.mean((0, 60, SCREEN_W, 640)) < 4)

    def is_play(self, img):
        return (img.mean() > 60 and not self.is_loading(img)
                and self.title_distance(img) > 0.12 and self.select_distance(img) > 0.12)

    @staticmethod
    def pause_menu_ink(img):
        return img.count_color(MAGENTA, PAUSE_MENU_BOX, tol=60)

    @staticmethod
    def results_title(img, colour):
        # Text on the results screen's black background.
        return img.count_color(colour, RESULTS_TITLE_BOX, tol=50)

    @staticmethod
    def continue_ink(img):
        return img.count_color(RED, RESULTS_CONTINUE_BOX, tol=50)
