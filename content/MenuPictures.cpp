#include "content/MenuPictures.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "content/GameFiles.h"
#include "content/Paint.h"
#include "content/Rng.h"
#include "content/TextRenderer.h"

namespace content {

namespace {

const Rgba kWhite = MakeRgb(255, 255, 255);
const Rgba kInk = MakeRgb(18, 32, 70);
const Rgba kYellow = MakeRgb(255, 222, 60);
const Rgba kBuggyColour = MakeRgb(220, 40, 40);

TextStyle Style(int size, Rgba colour, int outline = 0, int shadow = 0, bool bold = true) {
    TextStyle s;
    s.size = size;
    s.colour = colour;
    s.outline = outline;
    s.outlineColour = kInk;
    s.shadow = shadow;
    s.bold = bold;
    return s;
}

// A snowy landscape under a sky: the backdrop of the title and the level select.
Image Landscape(int w, int h, Rgba skyTop, Rgba skyLow, uint32_t seed, bool night) {
    Image img(w, h);
    img.VerticalGradient(0, h * 0.62f, skyTop, skyLow);
    if (night) {
        Rng rng(seed + 1);
        for (int i = 0; i < 160; ++i)
            img.FillCircle(rng.Range(0, static_cast<float>(w)), rng.Range(0, h * 0.5f), rng.Range(0.5f, 1.5f),
                           MakeRgb(255, 255, 255, static_cast<int>(rng.Range(90, 220))));
        img.FillCircle(w * 0.47f, h * 0.09f, h * 0.05f, MakeRgb(250, 248, 230));
    }
    Mountains(img, h * 0.62f, h * 0.30f, night ? MakeRgb(70, 90, 140) : MakeRgb(120, 146, 190), MakeRgb(236, 242, 252),
              seed + 2, 0.55f);
    Mountains(img, h * 0.70f, h * 0.44f, night ? MakeRgb(48, 64, 108) : MakeRgb(88, 112, 156), MakeRgb(226, 234, 248),
              seed + 3, 0.5f);
    // Rolling snow in front.
    for (int layer = 0; layer < 3; ++layer) {
        float base = h * (0.66f + 0.08f * layer);
        std::vector<float> poly;
        for (int x = 0; x <= w; x += 8)
            poly.insert(poly.end(),
                        {static_cast<float>(x), base - h * 0.03f * std::sin(x * 0.004f * (layer + 1) + seed + layer)});
        poly.insert(poly.end(), {static_cast<float>(w), static_cast<float>(h), 0.0f, static_cast<float>(h)});
        Rgba c = night ? Mix(MakeRgb(150, 170, 210), MakeRgb(210, 222, 244), layer / 2.0f)
                       : Mix(MakeRgb(206, 222, 242), MakeRgb(250, 252, 255), layer / 2.0f);
        img.FillPolygon(poly, c);
    }
    Rng rng(seed + 4);
    for (int i = 0; i < 14; ++i) {
        float x = (i < 7) ? rng.Range(0, w * 0.22f) : rng.Range(w * 0.78f, static_cast<float>(w));
        float g = h * rng.Range(0.7f, 0.8f);
        PineTree(img, x, g, h * rng.Range(0.18f, 0.3f), night ? MakeRgb(20, 50, 46) : MakeRgb(30, 84, 56),
                 MakeRgb(236, 244, 252));
    }
    SnowFlakes(img, w * h / 2500, seed + 5, 2.6f);
    return img;
}

void Button(Image& img, TextRenderer& text, float x0, float y0, float x1, float y1, const std::string& label,
            bool lit) {
    Rgba fill = lit ? MakeRgb(255, 206, 60) : MakeRgb(36, 84, 170);
    Rgba edge = lit ? MakeRgb(255, 255, 255) : MakeRgb(170, 200, 250);
    Rgba ink = lit ? MakeRgb(60, 30, 0) : kWhite;
    if (lit) img.FillRoundRect(x0 - 4, y0 - 4, x1 + 4, y1 + 4, 14, MakeRgb(255, 240, 150, 120));
    img.FillRoundRect(x0, y0, x1, y1, 10, fill);
    img.StrokeRoundRect(x0, y0, x1, y1, 10, 2.5f, edge);
    int size = static_cast<int>(std::min((y1 - y0) * 0.55f, (x1 - x0 - 14) / (0.68f * label.size())));
    auto dims = text.Measure(label, Style(size, ink));
    text.Draw(img, (x0 + x1) / 2, (y0 + y1) / 2 - dims.second / 2.0f - 1, label, Style(size, ink), Align::Centre);
}

std::string Clock(float seconds) {
    int s = static_cast<int>(std::lround(seconds));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

}  // namespace

std::vector<TextureAsset> BuildTitlePictures(TextRenderer& text) {
    std::vector<TextureAsset> out;
    const int W = kTitleBackgroundSize.width, H = kTitleBackgroundSize.height;
    Image base = Landscape(W, H, MakeRgb(28, 60, 124), MakeRgb(176, 204, 238), 900, false);
    // The hero, peeking over the snow.
    MonkeyFace(base, 180, 560, 70);
    BananaIcon(base, 850, 560, 120, -0.5f);
    // Title.
    TextStyle title = Style(150, kWhite, 6, 8);
    title.shadowColour = MakeRgb(10, 20, 60, 140);
    text.Draw(base, W / 2.0f, 60, "BRAKKA", title, Align::Centre);
    text.Draw(base, W / 2.0f, 250, "A Snow Adventure", Style(40, MakeRgb(255, 236, 140), 3, 3), Align::Centre);
    // A band behind the buttons along the bottom.
    base.FillRect(0, 700, W, 760, MakeRgb(20, 50, 120, 120));
    // The first button-strip entry lives on the background itself
    // (w 0.688 to 0.84, h 0.924 to 0.976 of the window).
    Image plain = base;
    Button(plain, text, 706, 711, 857, 749, "Help", false);

    auto withPrompt = [&](const Image& from, const std::string& line, Rgba colour) {
        Image img = from;
        text.Draw(img, W / 2.0f, 585, line, Style(38, colour, 3, 3), Align::Centre);
        return img;
    };
    Image menu = withPrompt(plain, "Click anywhere to play", kWhite);
    Image menuBlink = withPrompt(plain, "Click anywhere to play", kYellow);
    Image loading = withPrompt(plain, "Loading...", kYellow);
    out.push_back({kTitlePictures[0], menu, ImageFormat::Jpg});
    out.push_back({kTitlePictures[1], menuBlink, ImageFormat::Jpg});
    out.push_back({kTitlePictures[2], loading, ImageFormat::Jpg});

    // The button strip covers x 854 to 1024, y 668 to 768 of the layout; its
    // Credits entry must fill the hit area x 860 to 1010, y 710 to 750.
    const int sx = 854, sy = 668;
    Image strip = plain.Cropped(sx, sy, kTitleButtonStripSize.width, kTitleButtonStripSize.height);
    Image strip0 = strip, strip1 = strip, strip2 = strip;
    Button(strip0, text, 861 - sx, 711 - sy, 1009 - sx, 749 - sy, "Credits", false);
    // While the Help entry is hovered the strip shows how to start, in the
    // room above the Credits button, which stays as it is.
    Button(strip1, text, 861 - sx, 711 - sy, 1009 - sx, 749 - sy, "Credits", false);
    strip1.FillRoundRect(4, 2, 166, 39, 8, MakeRgb(255, 250, 220));
    strip1.StrokeRoundRect(4, 2, 166, 39, 8, 2.0f, MakeRgb(230, 160, 20));
    text.DrawLines(strip1, 85, 4, "Click the picture\nto play!", Style(14, MakeRgb(80, 40, 0)), Align::Centre, 16);
    Button(strip2, text, 861 - sx, 711 - sy, 1009 - sx, 749 - sy, "Credits", true);
    out.push_back({kTitlePictures[3], strip0, ImageFormat::Jpg});
    out.push_back({kTitlePictures[4], strip1, ImageFormat::Jpg});
    out.push_back({kTitlePictures[5], strip2, ImageFormat::Jpg});

    // The exit button covers x 0 to 100, y 668 to 768; hit area x 10 to 110.
    Image exitBase = plain.Cropped(0, 668, kTitleExitSize.width, kTitleExitSize.height);
    Image exit0 = exitBase, exit1 = exitBase;
    Button(exit0, text, 11, 711 - 668, 98, 749 - 668, "Exit", false);
    Button(exit1, text, 11, 711 - 668, 98, 749 - 668, "Exit", true);
    out.push_back({kTitlePictures[6], exit0, ImageFormat::Jpg});
    out.push_back({kTitlePictures[7], exit1, ImageFormat::Jpg});
    return out;
}

namespace {

// The level-button tiles: open, open and selected, completed, completed and
// selected, locked, locked and selected.
Image LevelTile(int kind) {
    const int S = kLevelButtonSize.width;
    Image t(S, S, MakeRgb(16, 28, 60));
    bool selected = kind % 2 == 1;
    int state = kind / 2;  // 0 open, 1 completed, 2 locked
    Rgba fill = state == 0 ? MakeRgb(40, 96, 190) : (state == 1 ? MakeRgb(40, 150, 70) : MakeRgb(100, 104, 112));
    if (selected) fill = Scale(fill, 1.35f);
    // The tile fills its whole picture (the screen draws nearly all of it over
    // the button's hit area); only the rounded corners are left dark.
    t.FillRoundRect(0, 0, S, S, 8, fill);
    t.StrokeRoundRect(2, 2, S - 2, S - 2, 7, selected ? 4.0f : 2.0f, selected ? kYellow : MakeRgb(200, 216, 240));
    if (state == 2) {
        // A padlock.
        t.StrokeRoundRect(22, 14, 42, 36, 9, 4, MakeRgb(220, 220, 226));
        t.FillRoundRect(16, 28, 48, 52, 5, MakeRgb(230, 190, 60));
        t.FillCircle(32, 38, 4, MakeRgb(60, 40, 10));
        t.FillRect(30, 38, 34, 46, MakeRgb(60, 40, 10));
    } else {
        BananaIcon(t, 32, 32, 42, -0.6f);
        if (state == 1) {
            // A gold star: done.
            std::vector<float> star;
            for (int k = 0; k < 10; ++k) {
                float a = -kPi / 2 + k * kPi / 5, r = k % 2 ? 5.0f : 12.0f;
                star.insert(star.end(), {46 + r * std::cos(a), 17 + r * std::sin(a)});
            }
            t.FillPolygon(star, MakeRgb(255, 214, 40));
        }
    }
    return t;
}

// A top-down map of the level: ground shaded by height, ice, scenery,
// bananas, creatures, the start and the exit.
Image LevelMap(TextRenderer& text, const LevelDesign& level) {
    const int W = kThumbnailSize.width, H = kThumbnailSize.height, M = H;  // the map is M x M at the left
    Image img(W, H, MakeRgb(20, 30, 60));
    const Terrain& ground = level.terrain;
    const float half = ground.Spec().half;
    float lo = 1e9f, hi = -1e9f;
    for (int y = 0; y < M; y += 4)
        for (int x = 0; x < M; x += 4) {
            float h = ground.Height((x / (M - 1.0f) * 2 - 1) * half, (1 - y / (M - 1.0f) * 2) * half);
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    auto toMap = [&](const V3& p, float& mx, float& my) {
        mx = (p.x / half * 0.5f + 0.5f) * (M - 1);
        my = (0.5f - p.z / half * 0.5f) * (M - 1);  // north (+z) up
    };
    V3 sun = Normalized(V3{-0.5f, 1.0f, 0.6f});
    for (int y = 0; y < M; ++y)
        for (int x = 0; x < M; ++x) {
            float wx = (x / (M - 1.0f) * 2 - 1) * half, wz = (1 - y / (M - 1.0f) * 2) * half;
            float h = (ground.Height(wx, wz) - lo) / std::max(1.0f, hi - lo);
            float light = Clamp(0.55f + 0.6f * Dot(ground.Normal(wx, wz), sun), 0.3f, 1.2f);
            Rgba c =
                ground.OnIce(wx, wz) ? MakeRgb(150, 200, 230) : Mix(MakeRgb(176, 194, 220), MakeRgb(252, 252, 255), h);
            img.Set(x, y, Scale(c, light));
        }
    bool hasBuggy = false;
    for (const auto& g : level.objectGroups) {
        for (const auto& o : g.objects) {
            float mx, my;
            toMap(o.position, mx, my);
            float r = o.scale.x * M / (2 * half);
            if (o.model.find("pine") != std::string::npos || o.model.find("spruce") != std::string::npos)
                img.FillCircle(mx, my, std::max(2.0f, r * 4.5f), MakeRgb(30, 90, 50));
            else if (o.model.find("rock") != std::string::npos || o.model.find("boulder") != std::string::npos)
                img.FillCircle(mx, my, std::max(2.0f, r * (o.model.find("boulder") != std::string::npos ? 6.0f : 3.0f)),
                               MakeRgb(110, 110, 118));
            else if (o.model.find("snowbuggy") != std::string::npos) {
                // A square with a white rim, unlike the round creature marks.
                img.FillRoundRect(mx - 6, my - 6, mx + 6, my + 6, 2, kBuggyColour);
                img.StrokeRoundRect(mx - 6, my - 6, mx + 6, my + 6, 2, 1.5f, kWhite);
                hasBuggy = true;
            } else if (o.type == kBanana)
                img.FillCircle(mx, my, 3.2f, MakeRgb(250, 210, 20));
        }
    }
    const Rgba kindColour[5] = {kWhite, MakeRgb(140, 60, 200), MakeRgb(40, 110, 240), MakeRgb(230, 60, 40),
                                MakeRgb(20, 20, 20)};
    for (const auto& g : level.creatureGroups)
        for (const auto& c : g.creatures) {
            float mx, my;
            toMap(c.position, mx, my);
            img.FillCircle(mx, my, 5, kWhite);
            img.FillCircle(mx, my, 3.8f, kindColour[g.kind < 5 ? g.kind : 0]);
        }
    float ex, ey, sx, sy;
    toMap(level.exit, ex, ey);
    toMap(level.start, sx, sy);
    img.FillRoundRect(ex - 7, ey - 7, ex + 7, ey + 7, 3, MakeRgb(30, 170, 70));
    img.StrokeRoundRect(ex - 7, ey - 7, ex + 7, ey + 7, 3, 2, kWhite);
    img.FillCircle(sx, sy, 7, kWhite);
    img.FillCircle(sx, sy, 5, MakeRgb(200, 120, 60));
    img.StrokeRoundRect(0.5f, 0.5f, M - 0.5f, H - 0.5f, 2, 2, MakeRgb(200, 216, 240));
    // Legend.
    // Each entry's mark is drawn as the map draws it: round for the start,
    // the bananas and the creatures, square for the exit and the buggy.
    struct Entry {
        const char* label;
        Rgba colour;
        bool square;
    };
    std::vector<Entry> legend = {{"Start", MakeRgb(200, 120, 60), false},
                                 {"Exit", MakeRgb(30, 170, 70), true},
                                 {"Banana", MakeRgb(250, 210, 20), false}};
    if (hasBuggy) legend.push_back({"Buggy", kBuggyColour, true});
    std::set<uint32_t> kinds;
    for (const auto& g : level.creatureGroups) kinds.insert(g.kind);
    const char* kindName[5] = {"", "GrimVorlak", "BlueBot", "RedBot", "Spider"};
    for (uint32_t k : kinds) legend.push_back({kindName[k], kindColour[k], false});
    for (size_t i = 0; i < legend.size(); ++i) {
        float y = 20 + i * 30.0f;
        const float cx = M + 14, cy = y + 9;
        if (legend[i].square) {
            img.FillRoundRect(cx - 6, cy - 6, cx + 6, cy + 6, 2, legend[i].colour);
            img.StrokeRoundRect(cx - 6, cy - 6, cx + 6, cy + 6, 2, 1.5f, kWhite);
        } else {
            img.FillCircle(cx, cy, 7, kWhite);
            img.FillCircle(cx, cy, 5.5f, legend[i].colour);
        }
        text.Draw(img, M + 26, y, legend[i].label, Style(13, kWhite, 0, 0, false));
    }
    return img;
}

// A level panel, 600 x 500 at (0, 134) of the layout: the four level buttons
// cover its band from y 35 to 97; their numbers go below them.
Image Panel(TextRenderer& text, const Image& background) {
    // Opaque to its edges: the screen stretches it to a texture that wraps,
    // and a see-through edge would show the opposite edge along it.
    // The dark backdrop fills the rounded frame only: outside it the panel
    // shows the background it covers.
    Image p = background.Cropped(0, 134, kLevelPanelSize.width, kLevelPanelSize.height);
    p.FillRoundRect(8, 4, 592, 496, 18, MakeRgb(10, 22, 56, 205));
    p.StrokeRoundRect(8, 4, 592, 496, 18, 3, MakeRgb(150, 186, 240));
    text.Draw(p, 84, 8, "Choose a level", Style(20, MakeRgb(200, 220, 255)));
    const float centres[4] = {114, 178, 242, 306};
    for (int i = 0; i < 4; ++i)
        text.Draw(p, centres[i], 100, std::to_string(i + 1), Style(20, kYellow, 2), Align::Centre);
    return p;
}

}  // namespace

std::vector<TextureAsset> BuildLevelSelectPictures(TextRenderer& text, const std::vector<LevelDesign>& levels) {
    std::vector<TextureAsset> out;
    const int W = kLevelSelectBackgroundSize.width, H = kLevelSelectBackgroundSize.height;
    Image bg = Landscape(W, H, MakeRgb(8, 16, 48), MakeRgb(60, 90, 150), 910, true);
    bg.FillRoundRect(620, 24, 1004, 318, 18, MakeRgb(10, 22, 56, 170));
    text.Draw(bg, 812, 40, "Select a Level", Style(44, kWhite, 3, 3), Align::Centre);
    text.DrawLines(
        bg, 812, 120,
        "Point at a level to see its map.\nClick an open level to play it.\nFinish a level to open the next.",
        Style(20, MakeRgb(210, 226, 255), 0, 2, false), Align::Centre, 30);
    text.Draw(bg, 812, 252, "Esc: back to the title", Style(18, MakeRgb(170, 190, 230), 0, 0, false), Align::Centre);
    // The back button's hit area: x 15 to 90, y 700 to 755.
    Image bgNoButton = bg;
    Button(bg, text, 15, 700, 91, 755, "Back", false);
    out.push_back({"Menu/main-1.bmp", bg, ImageFormat::Bmp});
    // Its highlight is drawn over x 0 to 120, y 680 to 768.
    Image hl = bgNoButton.Cropped(0, 680, kBackHighlightSize.width, kBackHighlightSize.height);
    Button(hl, text, 15, 20, 91, 75, "Back", true);
    out.push_back({"Menu/main-2.bmp", hl, ImageFormat::Bmp});
    for (int k = 0; k < 6; ++k)
        out.push_back({"Menu/banana" + std::to_string(k) + ".bmp", LevelTile(k), ImageFormat::Bmp});

    {
        Image p = Panel(text, bgNoButton);
        text.Draw(p, 300, 142, "How to play", Style(32, kYellow, 2), Align::Centre);
        const char* lines[] = {
            "W A S D", "run",        "Mouse",      "look around", "Left button",  "jump, ride the buggy",
            "Space",   "throw snow", "Arrow keys", "turn",        "Right button", "first-person view",
            "Esc",     "pause menu"};
        for (int i = 0; i < 7; ++i) {
            float y = 196 + i * 34.0f;
            text.Draw(p, 250, y, lines[2 * i], Style(21, kWhite), Align::Right);
            text.Draw(p, 272, y, lines[2 * i + 1], Style(21, MakeRgb(200, 220, 255), 0, 0, false));
        }
        text.Draw(p, 300, 436, "Collect every banana to open the exit!", Style(20, kYellow), Align::Centre);
        // Shown too while a locked level's button is pointed at.
        text.Draw(p, 300, 464, "A padlocked level opens when you finish the one before it.",
                  Style(17, MakeRgb(220, 220, 226), 0, 0, false), Align::Centre);
        out.push_back({"Menu/level0.bmp", p, ImageFormat::Bmp});
    }
    const char* kindName[5] = {"", "GrimVorlak", "BlueBot", "RedBot", "Spider"};
    for (const auto& level : levels) {
        Image p = Panel(text, bgNoButton);
        text.Draw(p, 300, 138, "Level " + std::to_string(level.number), Style(22, MakeRgb(200, 220, 255)),
                  Align::Centre);
        text.Draw(p, 300, 166, level.title, Style(40, kYellow, 2, 2), Align::Centre);
        text.DrawLines(p, 300, 230, level.blurb, Style(20, kWhite, 0, 0, false), Align::Centre, 28);
        std::string who;
        for (const auto& g : level.creatureGroups) who += (who.empty() ? "" : ", ") + std::string(kindName[g.kind]);
        text.Draw(p, 300, 300, std::to_string(level.bananaCount) + " bananas  -  " + who,
                  Style(19, MakeRgb(200, 220, 255)), Align::Centre);
        const MedalTimes& m = level.medals;
        // The four medals by the latest finish that earns each; Bronze runs
        // until the last seconds (those only earn Barely).
        text.Draw(p, 300, 330, "Platinum " + Clock(m.platinum) + "    Gold " + Clock(m.gold), Style(20, kWhite),
                  Align::Centre);
        text.Draw(p, 300, 358, "Silver " + Clock(m.silver) + "    Bronze " + Clock(m.limit - m.barely),
                  Style(20, kWhite), Align::Centre);
        text.Draw(p, 300, 390, "Time limit " + Clock(m.limit), Style(20, MakeRgb(255, 150, 140)), Align::Centre);
        text.Draw(p, 300, 436, "Click the banana to play!", Style(22, kYellow), Align::Centre);
        out.push_back({"Menu/level" + std::to_string(level.number) + ".bmp", p, ImageFormat::Bmp});
    }
    for (const auto& level : levels)
        out.push_back({"Menu/thumb" + std::to_string(level.number) + ".bmp", LevelMap(text, level), ImageFormat::Bmp});
    return out;
}

std::vector<TextureAsset> BuildCreditsPictures(TextRenderer& text) {
    std::vector<TextureAsset> out;
    // Laid out in the screen's units, 640 x 4700, then stored at 512 x 4096.
    const int W = 640, H = 4700, page = 540;
    Image c(W, H);
    c.VerticalGradient(0, static_cast<float>(H), MakeRgb(8, 14, 40), MakeRgb(30, 50, 100));
    SnowFlakes(c, 2200, 920, 2.4f);
    // Where each leg of the scroll stops: the top of each page.
    const int tops[8] = {0, 700, 1300, 1840, 2400, 3000, 3530, 4160};
    struct PageText {
        const char* heading;
        const char* body;
    };
    const PageText pages[8] = {
        {"BRAKKA", "A Snow Adventure\n\nCredits"},
        {"Made by",
         "the Brakka project\n\nCode, levels, models, pictures,\nsound effects and music\nwere all made for this "
         "game."},
        {"Graphics", "SDL2\nOpenGL\nMesa"},
        {"Physics", "Bullet Physics"},
        {"Sound", "OpenAL Soft\nlibsndfile\nmpg123\nLAME"},
        {"Files and Text", "SimpleIni\nstb\nFreeType and SDL2_ttf\nfontconfig\nDejaVu fonts"},
        {"Testing", "GoogleTest\nGoogle Benchmark\nOpen Asset Import Library\nXvfb"},
        {"Thank you", "for playing!"},
    };
    for (int k = 0; k < 8; ++k) {
        const float top = static_cast<float>(tops[k]);
        int lines = 1;
        for (const char* p = pages[k].body; *p; ++p) lines += *p == '\n';
        const float headingSize = k == 0 ? 110.0f : 56.0f, lineH = 44;
        float blockH = headingSize * 1.3f + 20 + lines * lineH;
        if (k == 0 || k == 7) blockH += 130;
        float y = top + (page - blockH) / 2;
        if (k == 0) {
            MonkeyFace(c, W / 2.0f, y + 60, 55);
            y += 130;
        }
        text.Draw(c, W / 2.0f, y, pages[k].heading, Style(static_cast<int>(headingSize), kYellow, 3, 4), Align::Centre);
        y += headingSize * 1.3f + 20;
        text.DrawLines(c, W / 2.0f, y, pages[k].body, Style(32, kWhite, 0, 3), Align::Centre, lineH);
        if (k == 7) BananaIcon(c, W / 2.0f, y + lines * lineH + 60, 120, -0.4f);
    }
    out.push_back(
        {kCreditsPicture, c.Resized(kCreditsPictureSize.width, kCreditsPictureSize.height), ImageFormat::Png});

    // The end pictures: a card that grows in over five quick frames and stays.
    auto endCard = [&](bool complete) {
        const int S = kCreditsEndSize.width;
        Image card(S, S);
        card.VerticalGradient(0, static_cast<float>(S), MakeRgb(10, 20, 56), MakeRgb(40, 70, 140));
        SnowFlakes(card, 260, complete ? 931 : 932, 2.2f);
        if (complete) {
            for (int k = 0; k < 7; ++k)
                BananaIcon(card, S / 2.0f - 120 + k * 40.0f, 330 + (k % 2) * 14.0f, 80, -0.5f + k * 0.15f);
            MonkeyFace(card, S / 2.0f, 220, 62);
            text.Draw(card, S / 2.0f, 36, "Congratulations!", Style(46, kYellow, 3, 3), Align::Centre);
            text.DrawLines(card, S / 2.0f, 392, "All four levels done.\nBrakka is the banana champion!",
                           Style(24, kWhite, 0, 2), Align::Centre, 34);
        } else {
            MonkeyFace(card, S / 2.0f, 230, 70);
            BananaIcon(card, S / 2.0f + 120, 300, 90, -0.3f);
            text.Draw(card, S / 2.0f, 40, "Thanks for playing!", Style(42, kYellow, 3, 3), Align::Centre);
            text.DrawLines(card, S / 2.0f, 380, "Finish all four levels\nto see how the story ends.",
                           Style(24, kWhite, 0, 2), Align::Centre, 34);
        }
        return card;
    };
    // The credits screen draws an end picture 640 x 640 (layout units) with
    // its centre 50 above the middle of the 768 high screen, over black: the
    // card is centred on the screen, not in the picture, at 432 x 432 texels
    // (540 x 540 on screen) around the texel row that falls on the screen's
    // middle, with black round it.
    const int S = kCreditsEndSize.width;
    const float texelsPerUnit = static_cast<float>(S) / 640.0f;
    const int middleRow = static_cast<int>(std::lround(S / 2.0f + 50.0f * texelsPerUnit));
    const int fullCard = 2 * (S - middleRow);
    for (bool complete : {true, false}) {
        Image card = endCard(complete);
        for (int f = 1; f <= 6; ++f) {
            Image frame(kCreditsEndSize.width, kCreditsEndSize.height, MakeRgb(0, 0, 0));
            float k = f / 6.0f;
            int size = std::max(8, static_cast<int>(fullCard * (0.4f + 0.6f * k)));
            Image scaled = card.Resized(size, size);
            frame.Draw(scaled, (frame.Width() - size) / 2, middleRow - size / 2, 0.3f + 0.7f * k);
            out.push_back(
                {(complete ? kCreditsCompletePictures : kCreditsEndPictures)[f - 1], frame, ImageFormat::Png});
        }
    }
    return out;
}

}  // namespace content
