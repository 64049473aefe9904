/*
 * Builds object meshes in code and paints the texture sheets they are mapped to. The two halves
 * are tied by pixel regions: the rectangles given to Px for a mesh must match the areas painted in
 * BuildObjectTextures, so a region moved on one side has to move on the other. BuildObjectModels
 * wraps each mesh with one material into an asset, and FootprintRadius measures those same assets.
 * The random detail is drawn from fixed seeds, one per use, so one item can be retuned without
 * disturbing the rest.
 */
#include "content/ObjectModels.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "content/GameFiles.h"
#include "content/Mesh.h"
#include "content/Paint.h"
#include "content/Rng.h"
#include "content/TextRenderer.h"

namespace content {

namespace {

// Turns a pixel rectangle into texture fractions, pulled in by 1.5 pixels on each side so that
// filtering at the border does not pick up the neighbouring region. Px(0, 0, 128, 128) gives about
// 0.006 to 0.494. As the result is a fraction, the full 256 square also covers the 128 pixel goal
// and wall sheets.
UvRect Px(int x0, int y0, int x1, int y1, int size = 256) {
    const float s = 1.0f / size;
    return {(x0 + 1.5f) * s, (y0 + 1.5f) * s, (x1 - 1.5f) * s, (y1 - 1.5f) * s};
}

// One white material (the game textures placed objects per group), named
// after the texture it is mapped for.
Model3dsFile SingleMaterialModel(const std::string& objectName, const Mesh& mesh, const std::string& mapName) {
    Model3dsFile f;
    Material3ds m;
    m.name = objectName + "_mat";
    m.ambient = {255, 255, 255};
    m.diffuse = {255, 255, 255};
    m.specular = {40, 40, 40};
    m.mapName = mapName;
    // The material goes in first because AddObject needs its id.
    uint16_t id = f.AddMaterial(m);
    f.AddObject(objectName, mesh, id);
    return f;
}

// Stacks cones on a trunk, each higher and narrower than the last. The callers pass a layerHeight
// greater than layerStep, so each tip ends inside the cone above and no gap shows between layers.
Mesh PineMesh(int layers, float baseRadius, float layerStep, float layerHeight, float trunkHeight) {
    const UvRect needles = Px(0, 0, 256, 192), bark = Px(0, 192, 256, 256);
    // The trunk runs 0.5 past the start of the lowest layer, which hides its top inside the first
    // cone.
    Mesh m = Frustum(0.9f, 0.6f, 0.0f, trunkHeight + 0.5f, 8, bark, true);
    for (int i = 0; i < layers; ++i) {
        float bottom = trunkHeight + layerStep * i;
        // The radius shrinks in even steps but does not reach zero: with 4 layers and a base of
        // 5.4, the top layer has 5.4 * (1 - 0.78 * 3 / 4), about 2.24.
        float r = baseRadius * (1.0f - 0.78f * i / std::max(1, layers));
        // A slightly drooping cone: wide skirt, then up to the tip.
        m.Append(Lathe({{r * 0.55f, bottom - 0.2f},
                        {r, bottom + 0.3f},
                        {r * 0.45f, bottom + layerHeight * 0.55f},
                        {0.0f, bottom + layerHeight}},
                       12, needles, true, false));
    }
    return m;
}

Mesh SnowmanMesh() {
    const UvRect snow = Px(0, 0, 128, 128), coal = Px(128, 0, 192, 64), carrot = Px(192, 0, 256, 64);
    const UvRect stick = Px(128, 64, 192, 128), hat = Px(192, 64, 256, 128);
    Mesh m = Ellipsoid({0, 2.0f, 0}, {2.4f, 2.1f, 2.4f}, 12, 7, snow);
    m.Append(Ellipsoid({0, 5.3f, 0}, {1.75f, 1.6f, 1.75f}, 12, 7, snow));
    m.Append(Ellipsoid({0, 7.8f, 0}, {1.2f, 1.15f, 1.2f}, 10, 6, snow));
    Mesh nose = Frustum(0.28f, 0.0f, 0, 1.3f, 6, carrot, true);
    // The cone is built along y, so a quarter turn about x points it forward along +z. Its base
    // then sits at z 1.05, inside the head's 1.2 radius, and its tip reaches 2.35.
    Transform(nose, {1, 1, 1}, RotX(kPi / 2), {0, 7.75f, 1.05f});
    m.Append(nose);
    for (float side : {-0.42f, 0.42f}) m.Append(Ellipsoid({side, 8.15f, 1.0f}, {0.16f, 0.16f, 0.12f}, 6, 4, coal));
    for (int k = 0; k < 3; ++k)
        m.Append(Ellipsoid({0, 4.8f + 0.6f * k, 1.65f - 0.05f * k}, {0.17f, 0.17f, 0.12f}, 6, 4, coal));
    m.Append(Frustum(1.15f, 1.15f, 8.75f, 8.95f, 12, hat, true));
    m.Append(Frustum(0.8f, 0.75f, 8.95f, 10.3f, 12, hat, true));
    for (float side : {1.0f, -1.0f})
        m.Append(Tube({{1.5f * side, 5.6f, 0}, {2.8f * side, 6.4f, 0.1f}, {3.9f * side, 7.4f, 0.0f}},
                      {0.14f, 0.12f, 0.0f}, 5, stick));
    return m;
}

Mesh IglooMesh() {
    const UvRect ice = Px(0, 128, 256, 256), snow = Px(0, 0, 128, 128);
    std::vector<ProfilePoint> dome;
    for (int i = 0; i <= 6; ++i) {
        float a = kPi / 2 * i / 6;
        // The profile is a quarter ellipse from radius 7 at the ground to height 5.5. The last
        // radius is set to exactly 0 because the cosine of a rounded half pi is not quite zero,
        // which would leave a pinhole at the top.
        dome.push_back({i == 6 ? 0.0f : 7.0f * std::cos(a), 5.5f * std::sin(a)});
    }
    Mesh m = Lathe(dome, 16, ice, true, false);
    // The entrance tunnel at the front.
    m.Append(Box({-1.8f, 0, 5.2f}, {1.8f, 3.2f, 9.0f}, std::array<UvRect, 6>{ice, ice, snow, snow, snow, ice}));
    return m;
}

Mesh BananaMesh() {
    const UvRect peel = Px(0, 0, 256, 256);
    std::vector<V3> centres;
    std::vector<float> radii;
    const int n = 9;
    for (int i = 0; i <= n; ++i) {
        float t = static_cast<float>(i) / n;
        float a = Lerp(-0.9f, 0.9f, t);
        // An arc in the x-y plane, curving up at both ends.
        centres.push_back({2.6f * std::sin(a), 1.7f * (1.0f - std::cos(a)), 0});
        // The 0.6 power flattens the sine, so the fruit stays thick for most of its length and
        // narrows quickly near the ends. The first and last radii are then replaced by 0, which
        // closes the tube to a point.
        float r = 0.62f * std::pow(std::sin(kPi * (0.04f + 0.92f * t)), 0.6f);
        radii.push_back(i == 0 || i == n ? 0.0f : r);
    }
    return Tube(centres, radii, 8, peel);
}

Mesh CarMesh() {
    const UvRect paint = Px(0, 0, 128, 128), tyre = Px(128, 0, 256, 128), metal = Px(0, 128, 128, 256);
    const UvRect glass = Px(128, 128, 256, 192), lights = Px(128, 192, 256, 256);
    // Heights below are written as ground plus an offset because the origin is 14 above the
    // ground. A wheel of radius 5.5 centred at ground + 5.5 therefore just touches it. The boxes
    // stack by shared heights, chassis 4 to 8, body 8 to 12.5, seat deck from 12.5, so a change to
    // one moves its neighbours.
    const float ground = -kCarGroundClearance;
    Mesh m;
    // Four big wheels, axles along x.
    for (float x : {-8.2f, 8.2f})
        for (float z : {-9.5f, 9.5f}) {
            Mesh wheel = Frustum(5.5f, 5.5f, -1.6f, 1.6f, 14, tyre, true);
            Transform(wheel, {1, 1, 1}, RotZ(kPi / 2), {x, ground + 5.5f, z});
            m.Append(wheel);
            Mesh hub = Frustum(2.0f, 1.6f, 1.6f, 2.1f, 8, metal, true);
            // The hub is built on one side only, from 1.6 to 2.1 along its axis, so the turn
            // depends on the side of the car to make it stick out. The wheel is symmetrical and
            // needs no such choice.
            Transform(hub, {1, 1, 1}, RotZ(x > 0 ? -kPi / 2 : kPi / 2), {x, ground + 5.5f, z});
            m.Append(hub);
        }
    // Chassis, body and bumpers.
    m.Append(Box({-6.8f, ground + 4.0f, -13.0f}, {6.8f, ground + 8.0f, 13.0f}, metal));
    m.Append(Box({-7.2f, ground + 8.0f, -12.0f}, {7.2f, ground + 12.5f, 12.5f}, paint));
    m.Append(Box({-7.0f, ground + 6.5f, 12.5f}, {7.0f, ground + 9.0f, 14.5f}, metal));
    m.Append(Box({-7.0f, ground + 6.5f, -14.0f}, {7.0f, ground + 9.0f, -12.0f}, metal));
    // Bonnet and headlights at the front (+z).
    m.Append(Box({-6.0f, ground + 12.5f, 5.0f}, {6.0f, ground + 14.0f, 12.0f}, paint));
    // The lamps start at z 12.4, just behind the body's front face at 12.5, so no two faces lie in
    // the same plane and flicker.
    for (float x : {-4.5f, 4.5f})
        m.Append(Box({x - 1.2f, ground + 10.0f, 12.4f}, {x + 1.2f, ground + 12.0f, 12.9f}, lights));
    // Seat deck, seat back and a roll bar behind the rider.
    m.Append(Box({-5.5f, ground + 12.5f, -9.0f}, {5.5f, ground + 15.5f, 3.0f}, paint));
    m.Append(Box({-4.5f, ground + 15.5f, -7.5f}, {4.5f, ground + 19.0f, -5.5f}, metal));
    m.Append(Box({-5.2f, ground + 15.5f, 3.2f}, {5.2f, ground + 18.0f, 3.9f}, glass));
    for (float x : {-5.8f, 5.8f})
        m.Append(Box({x - 0.4f, ground + 12.5f, -9.5f}, {x + 0.4f, ground + 21.0f, -8.7f}, metal));
    // The crossbar reaches x 6.2, flush with the outer faces of the posts (5.8 + 0.4), and shares
    // their top at 21.0.
    m.Append(Box({-6.2f, ground + 20.2f, -9.5f}, {6.2f, ground + 21.0f, -8.7f}, metal));
    return m;
}

Mesh RocketMesh() {
    const UvRect body = Px(0, 0, 128, 256), nose = Px(128, 0, 256, 128), fin = Px(128, 128, 256, 256);
    Mesh m = Frustum(0.22f, 0.22f, -0.9f, 0.7f, 10, body, true);
    m.Append(Lathe({{0.22f, 0.7f}, {0.16f, 1.05f}, {0.0f, 1.3f}}, 10, nose, false, false));
    m.Append(Frustum(0.16f, 0.2f, -1.1f, -0.9f, 10, fin, true));
    for (int k = 0; k < 4; ++k) {
        // The fin starts at 0.18, inside the body's radius of 0.22, so it stays joined to the hull
        // after it is turned into place.
        Mesh f = Box({0.18f, -0.95f, -0.03f}, {0.55f, -0.35f, 0.03f}, fin);
        // The fins are turned about y while the rocket still stands upright, to 45, 135, 225 and
        // 315 degrees. This has to come before the final turn of the whole mesh.
        Transform(f, {1, 1, 1}, RotY(kPi / 2 * k + kPi / 4), {0, 0, 0});
        m.Append(f);
    }
    // Built along y; the rocket flies along +z.
    Transform(m, {1, 1, 1}, RotX(kPi / 2), {0, 0, 0});
    return m;
}

}  // namespace

std::vector<ObjectAsset> BuildObjectModels() {
    std::vector<ObjectAsset> out;
    auto add = [&](const char* path, const std::string& name, const Mesh& mesh, const char* texture) {
        std::string t = texture;
        // The material names its map without the folder: "Textures/pine.jpg" becomes "pine.jpg". A
        // name with no slash is kept whole, since npos + 1 wraps to 0.
        std::string map = t.substr(t.find('/') + 1);
        out.push_back({path, SingleMaterialModel(name, mesh, map)});
    };
    add(models::kPine, "pine", PineMesh(4, 5.4f, 3.1f, 6.2f, 2.6f), textures::kTrees);
    add(models::kSpruce, "spruce", PineMesh(6, 3.8f, 2.9f, 5.0f, 2.2f), textures::kTrees);
    {
        Rng rng(501);
        add(models::kRock, "rock", Stone(rng, {3.6f, 2.8f, 3.2f}, 0.22f, Px(0, 96, 256, 256), Px(0, 0, 256, 96)),
            textures::kRocks);
        Rng rng2(502);
        add(models::kBoulder, "boulder", Stone(rng2, {7.5f, 5.0f, 6.5f}, 0.18f, Px(0, 96, 256, 256), Px(0, 0, 256, 96)),
            textures::kRocks);
    }
    add(models::kSnowman, "snowman", SnowmanMesh(), textures::kProps);
    add(models::kIgloo, "igloo", IglooMesh(), textures::kProps);
    add(models::kCrate, "crate", Box({-1.8f, 0, -1.8f}, {1.8f, 3.6f, 1.8f}, Px(0, 0, 256, 256)), textures::kCrate);
    add(models::kBanana, "banana", BananaMesh(), textures::kBanana);
    add(models::kGoal, "goal",
        Box({-kGoalHalfWidth, 0, -kGoalHalfWidth}, {kGoalHalfWidth, kGoalHeight, kGoalHalfWidth}, Px(0, 0, 256, 256)),
        textures::kGoal);
    {
        const UvRect stripes = Px(0, 128, 256, 256), sign = Px(0, 0, 256, 128);
        // The post ends at 17.6 and the ball on top spans 17.4 to 19.2, so the two overlap.
        Mesh post = Frustum(0.75f, 0.6f, 0.0f, kExitSignHeight + 3.6f, 10, stripes, true);
        post.Append(Ellipsoid({0, kExitSignHeight + 4.3f, 0}, {0.9f, 0.9f, 0.9f}, 8, 5, sign));
        add(models::kExitPost, "exitpost", post, textures::kExitGate);
        // The sign reads the same from the front and the back.
        const UvRect edge = Px(0, 124, 256, 128);
        // The board ends 0.4 short of the post centres, at 7.1. The posts are still more than 0.6
        // thick in radius there, so the ends are buried in them.
        Mesh board = Box({-kExitPostSpacing + 0.4f, kExitSignHeight, -0.35f},
                         {kExitPostSpacing - 0.4f, kExitSignHeight + 3.4f, 0.35f},
                         std::array<UvRect, 6>{edge, edge, edge, edge, sign, sign});
        add(models::kExitSign, "exitsign", board, textures::kExitGate);
    }
    // A unit cube standing on the ground, so the scale of a placed wall is also its size.
    add(models::kWall, "wall", Box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, Px(0, 0, 256, 256)), textures::kWall);
    add(models::kCar, "snowbuggy", CarMesh(), textures::kCar);
    add(models::kRocket, "rocket", RocketMesh(), kRocketTexture);
    return out;
}

// Measures the farthest vertex from the vertical axis, so the wall cube gives hypot(0.5, 0.5),
// about 0.71. The first call builds every model and keeps the radii for later calls, which makes
// that call much slower than the rest. The path must match a model path exactly, or it throws.
float FootprintRadius(const std::string& modelPath) {
    static const std::vector<std::pair<std::string, float>> radii = [] {
        std::vector<std::pair<std::string, float>> out;
        for (const auto& o : BuildObjectModels()) {
            float r = 0;
            for (const auto& obj : o.model.objects)
                for (const V3& p : obj.mesh.pos) r = std::max(r, std::hypot(p.x, p.z));
            out.push_back({o.modelPath, r});
        }
        return out;
    }();
    for (const auto& [path, r] : radii)
        if (path == modelPath) return r;
    throw std::invalid_argument("no such model: " + modelPath);
}

Image SnowflakeImage() {
    // A soft six-armed flake. The game adds it to the picture (source alpha,
    // one) with fog on, and fog tints even black towards the fog colour, so
    // the flake's shape is in its alpha: white everywhere, alpha 0 off the
    // flake, and the corners add nothing whatever the fog.
    Image t(64, 64, MakeRgb(255, 255, 255, 0));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Pixel centres are mapped to -1 to 1 about the middle of the image, so x 0 gives
            // about -0.98 and x 63 about 0.98.
            float dx = (x + 0.5f - 32) / 32, dy = (y + 0.5f - 32) / 32;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = std::atan2(dy, dx);
            // The absolute cosine of three times the angle peaks six times per turn, one peak for
            // each arm. The eighth power narrows them: 15 degrees off an arm leaves 0.71 to the
            // eighth, about 0.06.
            float arms = std::pow(std::fabs(std::cos(3 * a)), 8.0f) * Clamp(1.0f - d, 0, 1);
            float glow = std::exp(-d * d * 9.0f);
            // Faded out before the rim: no texel on the picture's edge keeps
            // a trace that filtering could smear across the quad.
            float rim = Clamp((0.95f - d) * 20.0f, 0, 1);
            float v = Clamp(glow + 0.8f * arms, 0, 1) * rim;
            t.Set(x, y, Rgba{255, 255, 255, static_cast<uint8_t>(std::lround(v * 255))});
        }
    return t;
}

// Each block paints one sheet and adds it to the list. Later calls paint over earlier ones, so
// their order within a block matters. The text renderer is needed just for the exit sign.
std::vector<TextureAsset> BuildObjectTextures(TextRenderer& text) {
    std::vector<TextureAsset> out;
    {
        Image t(256, 256);
        NoiseFill(t, 0, 0, 256, 192, MakeRgb(22, 70, 40), MakeRgb(44, 110, 62), 0, 4, 601, 8);
        Strokes(t, 0, 0, 256, 192, MakeRgb(16, 52, 30), 900, 9, 0.4f, 1, 602);
        Strokes(t, 0, 0, 256, 192, MakeRgb(72, 140, 86), 400, 7, -0.4f, 1, 603);
        // Snow lying on the branches: bands near the top of each layer.
        Rng rng(604);
        for (int i = 0; i < 420; ++i) {
            float x = rng.Range(0, 256), y = rng.Range(0, 192);
            float weight = y < 70 ? 1.0f : 0.35f;
            // Every candidate above row 70 is kept but only about a third of those below, which
            // gathers the snow near the tip of each cone.
            if (rng.Unit() < weight)
                t.FillEllipse(x, y, rng.Range(3, 9), rng.Range(1.5f, 3.5f), MakeRgb(236, 244, 250, 230));
        }
        // The bark comes after the snow so that it covers any ellipse that spills past row 192.
        NoiseFill(t, 0, 192, 256, 256, MakeRgb(72, 48, 30), MakeRgb(120, 86, 56), 0, 4, 605, 8);
        Strokes(t, 0, 192, 256, 256, MakeRgb(50, 32, 20), 300, 20, 0, 1, 606);
        out.push_back({textures::kTrees, t, ImageFormat::Jpg});
    }
    {
        Image t(256, 256);
        NoiseFill(t, 0, 0, 256, 96, MakeRgb(214, 224, 236), MakeRgb(250, 252, 255), 0, 4, 611, 8);
        NoiseFill(t, 0, 96, 256, 256, MakeRgb(84, 86, 92), MakeRgb(150, 150, 156), 0, 5, 612, 8);
        Speckle(t, 0, 96, 256, 256, MakeRgb(60, 60, 66), 300, 0.6f, 1.6f, 613);
        Speckle(t, 0, 96, 256, 256, MakeRgb(236, 240, 248, 200), 120, 1.0f, 3.0f, 614);
        for (int x = 0; x < 256; ++x) {
            // Two sines of unrelated wavelength give an uneven snow line that strays at most 10
            // pixels from row 96, so the snow seems to hang over the rock.
            float edge = 96 + 6 * std::sin(x * 0.11f) + 4 * std::sin(x * 0.37f);
            t.FillRect(static_cast<float>(x), 90, x + 1.0f, edge, MakeRgb(240, 246, 252));
        }
        out.push_back({textures::kRocks, t, ImageFormat::Jpg});
    }
    {
        Image t(256, 256);
        // These five fills are the snow, coal, carrot, stick and hat regions of SnowmanMesh; the
        // lower half is the igloo's ice.
        NoiseFill(t, 0, 0, 128, 128, MakeRgb(226, 234, 244), MakeRgb(252, 253, 255), 10, 4, 621);
        NoiseFill(t, 128, 0, 192, 64, MakeRgb(16, 16, 18), MakeRgb(50, 50, 54), 6, 3, 622);
        NoiseFill(t, 192, 0, 256, 64, MakeRgb(230, 110, 20), MakeRgb(250, 150, 40), 6, 3, 623);
        NoiseFill(t, 128, 64, 192, 128, MakeRgb(80, 52, 30), MakeRgb(120, 84, 50), 6, 3, 624);
        NoiseFill(t, 192, 64, 256, 128, MakeRgb(24, 24, 30), MakeRgb(46, 46, 56), 6, 2, 625);
        t.FillRect(192, 80, 256, 92, MakeRgb(190, 30, 40));
        NoiseFill(t, 0, 128, 256, 256, MakeRgb(196, 220, 236), MakeRgb(236, 246, 252), 12, 3, 626);
        for (int row = 0; row < 4; ++row) {
            float y = 128 + row * 32.0f;
            t.FillRect(0, y, 256, y + 2, MakeRgb(150, 180, 204));
            for (int k = 0; k < 5; ++k) {
                // Odd rows shift by half a block, as in brickwork: row 0 has joints at 0, 56, 112
                // and so on, row 1 at 28, 84, 140.
                float x = (k * 56 + (row % 2) * 28) % 256;
                t.FillRect(x, y, x + 2, y + 32, MakeRgb(150, 180, 204));
            }
        }
        out.push_back({textures::kProps, t, ImageFormat::Jpg});
    }
    {
        Image t(256, 256);
        NoiseFill(t, 0, 0, 256, 256, MakeRgb(150, 104, 56), MakeRgb(196, 148, 90), 0, 4, 631, 4);
        for (int k = 0; k < 5; ++k) t.FillRect(0, k * 51.2f, 256, k * 51.2f + 3, MakeRgb(96, 64, 32));
        t.StrokeRoundRect(10, 10, 246, 246, 4, 18, MakeRgb(112, 74, 40));
        t.Line(20, 20, 236, 236, 16, MakeRgb(120, 80, 44));
        Strokes(t, 0, 0, 256, 256, MakeRgb(110, 74, 40), 300, 30, 1, 0.02f, 632);
        out.push_back({textures::kCrate, t, ImageFormat::Jpg});
    }
    {
        Image t(256, 256);
        for (int y = 0; y < 256; ++y) {
            float v = y / 255.0f;
            Rgba c = MakeRgb(250, 214, 40);
            // Both end tints meet the yellow smoothly: the brown has faded out by v 0.1 and the
            // green starts from nothing at 0.86.
            if (v < 0.1f) c = Mix(MakeRgb(96, 70, 24), c, v / 0.1f);
            if (v > 0.86f) c = Mix(c, MakeRgb(120, 150, 40), (v - 0.86f) / 0.14f);
            for (int x = 0; x < 256; ++x) {
                // Five whole cosine waves fit across the width, so the left and right edges match
                // where the texture closes round the fruit. Brightness runs between 0.7 and 1.
                float ridge = 0.85f + 0.15f * std::cos(x / 256.0f * 2 * kPi * 5);
                t.Set(x, y, Scale(c, ridge));
            }
        }
        Speckle(t, 0, 30, 256, 220, MakeRgb(150, 110, 30, 160), 60, 0.8f, 2.0f, 641);
        out.push_back({textures::kBanana, t, ImageFormat::Jpg});
    }
    {
        Image t(128, 128);
        NoiseFill(t, 0, 0, 128, 128, MakeRgb(40, 200, 90), MakeRgb(160, 255, 190), 12, 3, 651);
        out.push_back({textures::kGoal, t, ImageFormat::Jpg});
    }
    {
        Image t(128, 128, MakeRgb(120, 170, 230));
        // The spacing of 16 divides 128 evenly, so the grid continues unbroken if the sheet is
        // repeated.
        for (int k = 0; k < 128; k += 16) {
            t.FillRect(static_cast<float>(k), 0, k + 2.0f, 128, MakeRgb(230, 240, 255));
            t.FillRect(0, static_cast<float>(k), 128, k + 2.0f, MakeRgb(230, 240, 255));
        }
        out.push_back({textures::kWall, t, ImageFormat::Jpg});
    }
    {
        Image t(256, 256);
        NoiseFill(t, 0, 0, 128, 128, MakeRgb(196, 28, 34), MakeRgb(232, 56, 50), 20, 3, 661);
        t.FillRect(0, 56, 128, 72, MakeRgb(250, 250, 250));
        NoiseFill(t, 128, 0, 256, 128, MakeRgb(20, 20, 22), MakeRgb(52, 52, 56), 4, 3, 662);
        // Sixteen bars 8 pixels apart fill the 128 pixel tyre region exactly, which keeps the
        // tread even all round the wheel.
        for (int k = 0; k < 16; ++k) t.FillRect(128 + k * 8.0f, 0, 128 + k * 8.0f + 3, 128, MakeRgb(8, 8, 10));
        NoiseFill(t, 0, 128, 128, 256, MakeRgb(150, 154, 162), MakeRgb(210, 214, 222), 8, 3, 663);
        NoiseFill(t, 128, 128, 256, 192, MakeRgb(60, 100, 140), MakeRgb(150, 200, 230), 30, 2, 664);
        t.Line(140, 184, 190, 134, 6, MakeRgb(230, 240, 250, 160));
        t.FillRect(128, 192, 256, 256, MakeRgb(255, 246, 190));
        t.FillCircle(192, 224, 26, MakeRgb(255, 255, 235));
        out.push_back({textures::kCar, t, ImageFormat::Jpg});
    }
    {
        Image t(256, 256, MakeRgb(246, 250, 246));
        t.FillRoundRect(6, 6, 250, 122, 12, MakeRgb(24, 140, 60));
        // Painting the pale panel over the green one leaves a green frame 8 pixels wide.
        t.FillRoundRect(14, 14, 242, 114, 8, MakeRgb(246, 250, 246));
        TextStyle st;
        st.size = 78;
        st.colour = MakeRgb(24, 140, 60);
        text.Draw(t, 128, 22, "EXIT", st, Align::Centre);
        // Each band leans 128 pixels to the right over its 128 rows, so the loop starts at -4:
        // that band begins at x -128 at the bottom and reaches 0 at the top, filling the corner.
        // The 32 pixel spacing divides 256, so the stripes meet round the post.
        for (int k = -4; k < 16; ++k)
            t.FillPolygon({k * 32.0f, 256, k * 32.0f + 16, 256, k * 32.0f + 144, 128, k * 32.0f + 128, 128},
                          MakeRgb(206, 30, 36));
        out.push_back({textures::kExitGate, t, ImageFormat::Jpg});
    }
    {
        Image t(256, 256, MakeRgb(240, 240, 244));
        NoiseFill(t, 0, 0, 128, 256, MakeRgb(226, 228, 234), MakeRgb(250, 250, 252), 10, 2, 671);
        for (int k = 0; k < 3; ++k) t.FillRect(0, 40 + k * 80.0f, 128, 60 + k * 80.0f, MakeRgb(200, 30, 30));
        NoiseFill(t, 128, 0, 256, 128, MakeRgb(190, 20, 20), MakeRgb(240, 60, 40), 10, 2, 672);
        NoiseFill(t, 128, 128, 256, 256, MakeRgb(90, 94, 100), MakeRgb(140, 144, 150), 10, 2, 673);
        out.push_back({kRocketTexture, t, ImageFormat::Bmp});
    }
    {
        Image t(128, 128);
        NoiseFill(t, 0, 0, 128, 128, MakeRgb(210, 224, 240), MakeRgb(255, 255, 255), 0, 4, 681, 4);
        Speckle(t, 0, 0, 128, 128, MakeRgb(180, 200, 226, 180), 60, 0.8f, 2.2f, 682);
        out.push_back({kSnowballTexture, t, ImageFormat::Jpg});
    }
    // The flake's shape is held in its alpha, which a Jpg cannot store.
    out.push_back({kSnowflakeTexture, SnowflakeImage(), ImageFormat::Bmp});
    return out;
}

}  // namespace content
