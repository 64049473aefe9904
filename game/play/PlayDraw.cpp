// The drawing of a play frame and its HUD.
#include "game/play/PlayDraw.h"

#include <cmath>
#include <cstdio>

#include <windows.h>

#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/CarRide.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"
#include "game/play/Projectiles.h"
#include "game/play/SnowEffect.h"
#include "game/screens/ResultsScreen.h"
#include "game/shell/ShellState.h"

namespace {

constexpr int kFontSlot = 0;
constexpr int kContactCar = 966;
// Between draws the hero's mesh stays at this height, so its position does not tell where the hero
// is; use the object or the body for that.
constexpr float kParkHeight = -3000.0f;

// Only queues the quit message and returns at once, so the drawing code after a failed draw still
// runs to the end of the frame.
void PostQuit() {
    PostQuitMessage(0);
}

// Layout numbers are authored for 1024 x 768; every result is truncated.
int I(float v) {
    return static_cast<int>(v);
}

// The scaled layout values are cut to whole pixels here: with sx at 1.25, a left edge of 5 becomes
// 6.25 and is drawn at 6.
void Text(FontSet* fonts, uint32_t colour, float x, float y, float w, float h, const char* text) {
    fonts->Color = colour;
    fonts->DrawTextBox(I(x), I(y), I(w), I(h), text, kFontSlot);
}

void SetHeroColour(Entity* mesh, bool flash) {
    // With green and blue at 0 only red light is reflected; at 1 the texture keeps its own
    // colours. The colour is set on every draw, so a flash leaves nothing behind for the next
    // frame.
    const float gb = flash ? 0.0f : 1.0f;
    mesh->SetGroupDiffuse("default", 1.0f, gb, gb);
    mesh->SetGroupAmbient("default", 1.0f, gb, gb);
}

// Draws the hero's mesh with the given rotation and place, then parks it.
void DrawHeroMesh(Entity* mesh, bool flash, Vec3 rotation, Vec3 place) {
    PrimitiveDrawer* drawer = GameDrawer;
    // The hero's texture is found through its group's index, counted from the base slot of the
    // creature textures. Without a group, index 0 is used.
    const int texture = static_cast<int>(HeroGroup ? HeroGroup->index : 0) + kCreatureTextureBase;
    if (drawer) drawer->BindTexture(texture);
    SetHeroColour(mesh, flash);
    mesh->ResetTransform();
    // Scaling rebuilds the mesh's hull; the hero's mesh keeps scale 1.
    const Vec3 f = mesh->ScaleFactors;
    if (f.x != 1.0f || f.y != 1.0f || f.z != 1.0f) mesh->Scale(1.0f, 1.0f, 1.0f);
    mesh->Rotate(rotation.x, rotation.y, rotation.z);
    mesh->Translate(place.x, place.y, place.z);
    mesh->Draw();
    mesh->ResetTransform();
    mesh->Translate(0.0f, kParkHeight, 0.0f);
    if (drawer) drawer->UnbindTexture();
}

// The 3D part shared by the running and the paused frame; on Drawn the scene
// is still open for the HUD.
PlayDrawResult DrawWorld(bool paused) {
    // The early returns all come before the scene is open, so the caller must not end it then.
    // After Drawn the caller owes one EndScene.
    Renderer* r = GameRenderer;
    Scene* scene = GameScene;
    if (!r) return PlayDrawResult::CameraFailed;
    r->Clear(true, true, true, LevelParams.World.BackColor);
    if (!CurrentCamera || !CurrentCamera->Apply()) return PlayDrawResult::CameraFailed;
    r->SetLighting(true);
    r->SetDepthTest(true);
    if (!r->BeginScene()) return PlayDrawResult::SceneNotBegun;
    if (scene) scene->BeginEntityDrawing();
    if (!paused) r->SetCullMode(2);
    if (CurrentWorld && CurrentWorld->levelMesh) {
        if (!CurrentWorld->levelMesh->Draw()) PostQuit();
    }
    if (!paused) {
        // Leaves the fill mode solid and lighting on.
        r->SetLighting(false);
        r->SetWireframe(true);
        r->SetWireframe(false);
        r->SetLighting(true);
    }

    HeroController* hero = CurrentHero;
    const bool flash = HeroHitFlash();
    if (hero && hero->object) {
        WorldObject* object = hero->object;
        if (Entity* mesh = object->mesh) {
            // On foot the mesh takes the object's own rotation and place. In first-person view
            // neither branch runs, on foot or riding, so the hero's mesh is not drawn here.
            if (!FirstPersonView && !Riding) {
                DrawHeroMesh(mesh, flash, object->rotation, object->GetPosition());
            } else if (!FirstPersonView && CurrentRide && CurrentRide->car && CurrentRide->car->mesh) {
                const Vec3 c = CurrentRide->car->mesh->Position;
                // The hero sits 5 units above the car's position, so a car at y 10 puts him at 15.
                // He turns with the ride's heading only, without tilt.
                DrawHeroMesh(mesh, flash, Vec3{0.0f, CurrentRide->heading, 0.0f}, Vec3{c.x, c.y + 7.0f - 2.0f, c.z});
            }
        }
        if (CurrentWorld && CurrentCamera) {
            const Vec3 eye = CurrentCamera->position;
            if (!CurrentWorld->Draw(BananaGroup, FirstPersonView, flash, eye.x, eye.y, eye.z, LevelParams.Camera.Far)) {
                PostQuit();
            }
        }
    }

    // The shadow is drawn without fog and with blending. Both are set back right after it, so the
    // projectiles and the snow that follow get the level's fog and no blending from here.
    r->SetFog(false, 1, 0.0f, 0.0f, 0.0f, 0);
    r->SetBlending(true);
    if (BlobShadow) {
        // A paused frame skips the placing but still draws, so the shadow keeps the transform of
        // the last running frame.
        if (!paused && hero && hero->object && hero->object->body) {
            const Vec3 b = hero->object->body->Position;
            BlobShadow->ResetTransform();
            BlobShadow->Rotate(0.0f, hero->heading, 0.0f);
            // The shadow lies on the probed ground and not at the body's height, so it stays down
            // while the hero jumps. The 0.2 lifts it off the ground surface: ground at 4 puts it
            // at 4.2.
            BlobShadow->Translate(b.x, HeroMotion.groundHeight + 0.2f, b.z);
        }
        if (!BlobShadow->Draw()) PostQuit();
    }
    r->SetBlending(false);
    const CameraParams& cam = LevelParams.Camera;
    r->SetFog(cam.Fog != 0, 1, cam.FogNear, cam.FogFar, cam.FogDensity, cam.FogColor);

    DrawProjectiles();
    if (CurrentSnow) CurrentSnow->Draw();
    return PlayDrawResult::Drawn;
}

// The health, banana and time readouts, at the paused frame's places, in its
// colours and formats. The running frame draws them too; there its HUD draws
// "Exit Unlocked!" in the banana count's stead, so withExit is false.
void DrawReadouts(bool withExit) {
    FontSet* fonts = GameFontSet;
    HeroController* hero = CurrentHero;
    if (!fonts || !hero) return;
    const WorldParams& world = LevelParams.World;
    const float W = static_cast<float>(UserSettings.Width);
    const float halfW = static_cast<float>(UserSettings.Width / 2);
    const float sx = UserSettings.sx, sy = UserSettings.sy;
    char text[64];

    // Health may fall below 0 through damage; the readout then shows 0.0 instead of a negative
    // number.
    std::snprintf(text, sizeof text, "Health: %2.1f\n", hero->health < 0.0f ? 0.0 : static_cast<double>(hero->health));
    Text(fonts, 0xFFFF0000, sx * 5.0f, sy * 5.0f, sx * 300.0f, sy * 200.0f, text);

    // "Exit Unlocked!" sits where the running frame puts it (W - 250 sx), on
    // screen at every width.
    if (hero->bananas == BananaTotal) {
        if (withExit) Text(fonts, 0xFFDCDC00, W - sx * 250.0f, sy * 5.0f, sx * 300.0f, sy * 200.0f, "Exit Unlocked!");
    } else {
        std::snprintf(text, sizeof text, "%u of %u\n", hero->bananas, BananaTotal);
        Text(fonts, 0xFFDCDC00, W - sx * 140.0f, sy * 5.0f, sx * 300.0f, sy * 200.0f, text);
    }

    float left = world.TimeLimit - PlayTime;
    uint32_t colour;
    // The low-time test comes first and overrides the medal colours. With a limit of 300 and
    // TimeBarely at 30, a play time of 275 leaves 25 and shows dark red, whatever the medal times
    // are. After that the first medal time not yet passed picks the colour, so these tests must
    // run from platinum to silver.
    if (left <= world.TimeBarely) {
        colour = 0xFF7F0000;
    } else if (PlayTime <= world.TimePlatinum) {
        colour = 0xFFFFFFFF;
    } else if (PlayTime <= world.TimeGold) {
        colour = 0xFFF0FF00;
    } else if (PlayTime <= world.TimeSilver) {
        colour = 0xFFAFAFAF;
    } else {
        colour = 0xFFF07F00;
    }
    if (left < 0.0f) left = 0.0f;  // the last tick may step past the limit
    float seconds = Seconds(left);
    if (seconds < 0.0f) seconds = 0.0f;
    std::snprintf(text, sizeof text, "%02u:%02.0f\n", Minutes(left), static_cast<double>(seconds));
    Text(fonts, colour, halfW - sx * 40.0f, sy * 5.0f, sx * 300.0f, sy * 200.0f, text);
}

// The HUD of the running frame: the readouts, then the messages over them;
// ends the scene. The messages sit clear of the readouts' top row.
void DrawRunningHud(float needBananasTimer) {
    DrawReadouts(false);
    FontSet* fonts = GameFontSet;
    HeroController* hero = CurrentHero;
    const float W = static_cast<float>(UserSettings.Width);
    const float halfW = static_cast<float>(UserSettings.Width / 2);
    const float halfH = static_cast<float>(UserSettings.Height / 2);
    const float sx = UserSettings.sx, sy = UserSettings.sy;
    if (fonts && hero) {
        if (hero->bananas == BananaTotal) {
            Text(fonts, 0xFFDCDC00, W - sx * 250.0f, sy * 5.0f, sx * 300.0f, sy * 200.0f, "Exit Unlocked!");
        }
        // Covers both ways to lose. EndTimerStep counts the delay before the failed state on the
        // same two conditions, so the banner stands during that wait.
        if (hero->health <= 0.0f || PlayTime >= LevelParams.World.TimeLimit) {
            Text(fonts, 0xFFFF0000, halfW - sx * 100.0f, halfH, sx * 300.0f, sy * 100.0f, "Brakka");
            Text(fonts, 0xFFFF0000, halfW - sx * 50.0f, halfH + sy * 50.0f, sx * 300.0f, sy * 100.0f, "FAILED");
        }
        // RunPlayPass sets this timer to 0 while the hero touches the exit with bananas missing
        // and then lets it grow, so the message stays for about two seconds after the last touch.
        if (needBananasTimer < 2.0f && hero->bananas < BananaTotal) {
            char text[64];
            FormatNeedBananas(text, sizeof text, BananaTotal - hero->bananas);
            Text(fonts, 0xFFFFFF00, halfW - sx * 200.0f, sy * 100.0f, sx * 500.0f, sy * 200.0f, text);
        }
    }
    if (Scene* scene = GameScene) {
        if (fonts && scene->HasContact(kContactCar) && !Riding) {
            Text(fonts, 0xFF056BF2, halfW - sx * 100.0f, sy * 100.0f, sx * 500.0f, sy * 200.0f, "Jump to Ride Car\n");
        }
        // The flag is cleared only after the hint has read it, and even when no hint was drawn.
        // RunPlayPass leaves this contact out of its running resets, so a touch in a tick without
        // a drawn frame still shows at the next one.
        scene->ResetContact(kContactCar);
    }
    // The renderer needs no null test: this runs only after DrawWorld returned Drawn, which it
    // does not do without one.
    if (!GameRenderer->EndScene()) PostQuit();
}

}  // namespace

bool HeroHitFlash() {
    const HeroController* hero = CurrentHero;
    if (!hero || !(hero->hitTimer < LevelParams.Brakka.HitDelay)) return false;
    const float tenths = std::floor(hero->hitTimer * 10.0f);
    // Keeps the conversion to an integer within range; a huge timer value simply means no flash.
    if (!(tenths < 1.0e9f)) return false;
    return (static_cast<int64_t>(tenths) & 1) != 0;
}

// The text is cut to fit size and is still terminated, as snprintf does for any size above 0.
void FormatNeedBananas(char* out, unsigned size, uint32_t missing) {
    if (missing == 1) {
        std::snprintf(out, size, "Collect 1 More Banana!\n");
    } else {
        std::snprintf(out, size, "Collect %u More Bananas!\n", missing);
    }
}

PlayDrawResult DrawPlayFrame(float needBananasTimer) {
    const PlayDrawResult result = DrawWorld(false);
    if (result != PlayDrawResult::Drawn) return result;
    DrawRunningHud(needBananasTimer);
    return result;
}

// The scene is left open on Drawn because PausedPass still writes the pause menu and then ends it.
// With the other results there is no scene to end.
PlayDrawResult DrawPausedFrame() {
    const PlayDrawResult result = DrawWorld(true);
    if (result != PlayDrawResult::Drawn) return result;
    DrawReadouts(true);
    return result;
}
