/*
 * Holds the game's fixed relative paths as compile-time constants, grouped by the screen or step
 * that uses them, together with the layout sizes of the pictures. The grouped constants give code
 * a name to write to or an index to look up, while kGameFiles lists the same file paths once more
 * with a role and a note of the opener. GenerateAll in Generator.cpp walks kGameFiles last and
 * throws on the first path that was not written. The two sets are separate literals that nothing
 * ties together at compile time, so a renamed or added path has to be changed in both.
 */
#pragma once
// Every file that the game opens by a name of its own, as the game names it,
// relative to the folder the game runs in. The generator writes each of these
// (and checks at the end that it did); the content tests check the written
// folder against this table. Files that only the level files name (level
// geometry, object and creature models, group textures) are chosen by the
// level designs in LevelDesigns.cpp and found by following the level files.

#include <cstddef>

namespace content {

// The kind of use a path gets, which need not follow from its folder. GenerateAll's last check
// reads only the path, so a wrong role does not stop generation.
enum class FileRole {
    Settings,     // read once at start-up
    LevelParams,  // read when a level is chosen
    Level,        // level file, read by loading step 25
    // Only the hero and the rocket have rows with this role, because the game asks for those two
    // itself.
    Model,        // 3DS or MD2 model
    Texture,      // image loaded into a texture
    // Goes by the opener and not by the folder: the thirteen credits pictures have this role
    // although they lie in Textures/.
    MenuPicture,  // screen picture loaded by a screen's constructor
    // These rows follow kSoundNames one for one, and the number in openedBy is the index there. A
    // name inserted in the middle would shift the number of each later sound.
    Sound,        // WAV effect
    Music,        // MP3 track
};

// A plain aggregate, so that the whole table can be constexpr. Both pointers refer to string
// literals, which live as long as the program, so nothing has to be freed or copied.
struct GameFile {
    const char* path;
    FileRole role;
    const char* openedBy;  // where in the game the name comes from
};

// The 21 effect names in the order of the game's sound-name table.
inline constexpr const char* kSoundNames[21] = {
    "Sounds/Vorlak0.wav", "Sounds/Vorlak1.wav", "Sounds/Vorlak2.wav", "Sounds/Vorlak3.wav", "Sounds/GR0.wav",
    "Sounds/GR1.wav",     "Sounds/GR2.wav",     "Sounds/GR3.wav",     "Sounds/Robot0.wav",  "Sounds/Robot1.wav",
    "Sounds/Robot2.wav",  "Sounds/Robot3.wav",  "Sounds/Spider0.wav", "Sounds/Spider1.wav", "Sounds/Spider2.wav",
    "Sounds/Spider3.wav", "Sounds/menu.wav",    "Sounds/gunshot.wav", "Sounds/banana.wav",  "Sounds/complete.wav",
    "Sounds/failed.wav",
};

// Indexed by level number minus 1 for levels 1 to 4. By the table below, levels 4 to 7 share the
// last track, so a higher level number has to be clamped to 4 first: level 6 gives index 3,
// Level4.mp3.
inline constexpr const char* kLevelMusic[4] = {"Music/Level1.mp3", "Music/Level2.mp3", "Music/Level3.mp3",
                                               "Music/Level4.mp3"};
inline constexpr const char* kCreditsMusic = "Music/CodeVorlak.mp3";

// Has no folder part, so it sits directly in the folder the game runs in. GenerateAll fills it
// from SettingsText.
inline constexpr const char* kSettingsFile = "Brakka.ini";
// Entry i - 1 belongs to LevelN.ini with N = i, but the level codes in kGameFiles jump after 4:
// codes 7, 8 and 9 open Level5, Level6 and Level7. From there on the file number is the code minus
// 2.
inline constexpr const char* kLevelParamFiles[7] = {"Levels/Level1.ini", "Levels/Level2.ini", "Levels/Level3.ini",
                                                    "Levels/Level4.ini", "Levels/Level5.ini", "Levels/Level6.ini",
                                                    "Levels/Level7.ini"};
// GenerateAll indexes this with a design's number minus 1, so design numbers have to stay within 1
// to 4. Levels 5 to 7 have parameter files of their own but load the geometry and layout named by
// the fourth entry.
inline constexpr const char* kLevelFiles[4] = {"Levels/Level1.bkl", "Levels/Level2.bkl", "Levels/Level3.bkl",
                                               "Levels/Level4.bkl"};

// GenerateAll writes creature models under the path each asset carries, so the hero's asset has to
// carry this same path for the final check to pass.
inline constexpr const char* kHeroModel = "Creatures/brakka.md2";
// The extension matters to the generator: a creature skin is encoded as PNG when its path ends in
// .png and as JPEG otherwise, so this one becomes a JPEG.
inline constexpr const char* kHeroTexture = "Textures/vorlak.jpg";
// The game opens this by itself, so a level file need not mention it, and the kGameFiles pass is
// what guarantees that it was written.
inline constexpr const char* kRocketModel = "Objects/rocket.3ds";
inline constexpr const char* kRocketTexture = "Textures/rocket.bmp";
inline constexpr const char* kSnowballTexture = "Textures/snowball.jpg";
inline constexpr const char* kSnowflakeTexture = "Particles/snowflake.bmp";
// The folder prefix the level mesh builder puts before a material's map name.
inline constexpr const char* kLevelTextureFolder = "Textures/";

// Title screen, slots 1 to 8.
inline constexpr const char* kTitlePictures[8] = {
    "Menu/titleMenu.jpg",    "Menu/titleMenu1.jpg",   "Menu/titleMenuLoad.jpg", "Menu/titleButton.jpg",
    "Menu/titleButton1.jpg", "Menu/titleButton2.jpg", "Menu/titleExit.jpg",     "Menu/titleExit1.jpg"};

// Level-select screen (slots 14 to 16 and 21 to 23 load level4 and thumb1 again).
inline constexpr const char* kLevelSelectPictures[17] = {
    "Menu/main-1.bmp",  "Menu/main-2.bmp",  "Menu/banana0.bmp", "Menu/banana1.bmp", "Menu/banana2.bmp",
    "Menu/banana3.bmp", "Menu/banana4.bmp", "Menu/banana5.bmp", "Menu/level0.bmp",  "Menu/level1.bmp",
    "Menu/level2.bmp",  "Menu/level3.bmp",  "Menu/level4.bmp",  "Menu/thumb1.bmp",  "Menu/thumb2.bmp",
    "Menu/thumb3.bmp",  "Menu/thumb4.bmp"};

// Loaded into slot 1. Slots 2 to 7 then take one of the two sets of six below.
inline constexpr const char* kCreditsPicture = "Textures/Credits.png";
// Entry i goes to slot i + 2, so CreditsComplete1 is in slot 2 and CreditsComplete6 in slot 7.
// This set is used when level 4 has been completed.
inline constexpr const char* kCreditsCompletePictures[6] = {
    "Textures/CreditsComplete1.png", "Textures/CreditsComplete2.png", "Textures/CreditsComplete3.png",
    "Textures/CreditsComplete4.png", "Textures/CreditsComplete5.png", "Textures/CreditsComplete6.png"};
// Fills the same slots 2 to 7 as the set above in the other case, so both sets need the same
// length and order.
inline constexpr const char* kCreditsEndPictures[6] = {"Textures/CreditsEnd1.png", "Textures/CreditsEnd2.png",
                                                       "Textures/CreditsEnd3.png", "Textures/CreditsEnd4.png",
                                                       "Textures/CreditsEnd5.png", "Textures/CreditsEnd6.png"};

// Layout sizes the screens draw the pictures at (authored for 1024 x 768);
// the pictures are made in these proportions.
struct PictureSize {
    // Layout units as a rule, but kCreditsPictureSize holds the stored size. Its axes shrink by
    // different amounts, 512 / 640 = 0.8 across and 4096 / 4700 = about 0.87 down, so a shape
    // stored round is drawn wider than it is tall.
    int width, height;
};
// Equal to the full authored layout, so this picture covers the screen and the smaller sizes below
// can be read as parts of it.
inline constexpr PictureSize kTitleBackgroundSize = {1024, 768};
inline constexpr PictureSize kTitleButtonStripSize = {170, 100};
inline constexpr PictureSize kTitleExitSize = {100, 100};
inline constexpr PictureSize kLevelSelectBackgroundSize = {1024, 768};
inline constexpr PictureSize kBackHighlightSize = {120, 88};
inline constexpr PictureSize kLevelButtonSize = {64, 64};
inline constexpr PictureSize kLevelPanelSize = {600, 500};
// Keeps the 4:3 shape of the 1024 x 768 screen, so a full view scaled down to it is not distorted.
inline constexpr PictureSize kThumbnailSize = {400, 300};
// The credits picture is 640 x 4700 layout units, stored at 512 x 4096.
inline constexpr PictureSize kCreditsPictureSize = {512, 4096};
inline constexpr PictureSize kCreditsEndSize = {512, 512};

// Every fixed name the game opens, with its role.
inline constexpr GameFile kGameFiles[] = {
    {"Brakka.ini", FileRole::Settings, "ReadSettings at start-up"},
    {"Levels/Level1.ini", FileRole::LevelParams, "level 1 chosen"},
    {"Levels/Level2.ini", FileRole::LevelParams, "level 2 chosen"},
    {"Levels/Level3.ini", FileRole::LevelParams, "level 3 chosen"},
    {"Levels/Level4.ini", FileRole::LevelParams, "level 4 chosen"},
    {"Levels/Level5.ini", FileRole::LevelParams, "level code 7"},
    {"Levels/Level6.ini", FileRole::LevelParams, "level code 8"},
    {"Levels/Level7.ini", FileRole::LevelParams, "level code 9"},
    {"Levels/Level1.bkl", FileRole::Level, "loading step 25, level 1"},
    {"Levels/Level2.bkl", FileRole::Level, "loading step 25, level 2"},
    {"Levels/Level3.bkl", FileRole::Level, "loading step 25, level 3"},
    {"Levels/Level4.bkl", FileRole::Level, "loading step 25, levels 4 to 7"},
    {"Creatures/brakka.md2", FileRole::Model, "CreateHero"},
    {"Objects/rocket.3ds", FileRole::Model, "CreateRocketPool"},
    {"Textures/vorlak.jpg", FileRole::Texture, "CreateHero, hero group texture"},
    {"Textures/rocket.bmp", FileRole::Texture, "CreateRocketPool, slot 808"},
    {"Textures/snowball.jpg", FileRole::Texture, "CreateSnowballPool, slot 807"},
    {"Particles/snowflake.bmp", FileRole::Texture, "CreateSnow, slot 700"},
    {"Menu/titleMenu.jpg", FileRole::MenuPicture, "title slot 1"},
    {"Menu/titleMenu1.jpg", FileRole::MenuPicture, "title slot 2"},
    {"Menu/titleMenuLoad.jpg", FileRole::MenuPicture, "title slot 3"},
    {"Menu/titleButton.jpg", FileRole::MenuPicture, "title slot 4"},
    {"Menu/titleButton1.jpg", FileRole::MenuPicture, "title slot 5"},
    {"Menu/titleButton2.jpg", FileRole::MenuPicture, "title slot 6"},
    {"Menu/titleExit.jpg", FileRole::MenuPicture, "title slot 7"},
    {"Menu/titleExit1.jpg", FileRole::MenuPicture, "title slot 8"},
    {"Menu/main-1.bmp", FileRole::MenuPicture, "level select slot 1"},
    {"Menu/main-2.bmp", FileRole::MenuPicture, "level select slot 2"},
    {"Menu/banana0.bmp", FileRole::MenuPicture, "level select slot 3"},
    {"Menu/banana1.bmp", FileRole::MenuPicture, "level select slot 4"},
    {"Menu/banana2.bmp", FileRole::MenuPicture, "level select slot 5"},
    {"Menu/banana3.bmp", FileRole::MenuPicture, "level select slot 6"},
    {"Menu/banana4.bmp", FileRole::MenuPicture, "level select slot 7"},
    {"Menu/banana5.bmp", FileRole::MenuPicture, "level select slot 8"},
    {"Menu/level0.bmp", FileRole::MenuPicture, "level select slot 9"},
    {"Menu/level1.bmp", FileRole::MenuPicture, "level select slot 10"},
    {"Menu/level2.bmp", FileRole::MenuPicture, "level select slot 11"},
    {"Menu/level3.bmp", FileRole::MenuPicture, "level select slot 12"},
    {"Menu/level4.bmp", FileRole::MenuPicture, "level select slots 13 to 16"},
    {"Menu/thumb1.bmp", FileRole::MenuPicture, "level select slots 17, 21 to 23"},
    {"Menu/thumb2.bmp", FileRole::MenuPicture, "level select slot 18"},
    {"Menu/thumb3.bmp", FileRole::MenuPicture, "level select slot 19"},
    {"Menu/thumb4.bmp", FileRole::MenuPicture, "level select slot 20"},
    {"Textures/Credits.png", FileRole::MenuPicture, "credits slot 1"},
    {"Textures/CreditsComplete1.png", FileRole::MenuPicture, "credits slot 2, level 4 completed"},
    {"Textures/CreditsComplete2.png", FileRole::MenuPicture, "credits slot 3, level 4 completed"},
    {"Textures/CreditsComplete3.png", FileRole::MenuPicture, "credits slot 4, level 4 completed"},
    {"Textures/CreditsComplete4.png", FileRole::MenuPicture, "credits slot 5, level 4 completed"},
    {"Textures/CreditsComplete5.png", FileRole::MenuPicture, "credits slot 6, level 4 completed"},
    {"Textures/CreditsComplete6.png", FileRole::MenuPicture, "credits slot 7, level 4 completed"},
    {"Textures/CreditsEnd1.png", FileRole::MenuPicture, "credits slot 2"},
    {"Textures/CreditsEnd2.png", FileRole::MenuPicture, "credits slot 3"},
    {"Textures/CreditsEnd3.png", FileRole::MenuPicture, "credits slot 4"},
    {"Textures/CreditsEnd4.png", FileRole::MenuPicture, "credits slot 5"},
    {"Textures/CreditsEnd5.png", FileRole::MenuPicture, "credits slot 6"},
    {"Textures/CreditsEnd6.png", FileRole::MenuPicture, "credits slot 7"},
    {"Sounds/Vorlak0.wav", FileRole::Sound, "sound names 0"},
    {"Sounds/Vorlak1.wav", FileRole::Sound, "sound names 1"},
    {"Sounds/Vorlak2.wav", FileRole::Sound, "sound names 2, hero pain"},
    {"Sounds/Vorlak3.wav", FileRole::Sound, "sound names 3, hero death"},
    {"Sounds/GR0.wav", FileRole::Sound, "sound names 4"},
    {"Sounds/GR1.wav", FileRole::Sound, "sound names 5"},
    {"Sounds/GR2.wav", FileRole::Sound, "sound names 6, GrimVorlak pain"},
    {"Sounds/GR3.wav", FileRole::Sound, "sound names 7, GrimVorlak death"},
    {"Sounds/Robot0.wav", FileRole::Sound, "sound names 8"},
    {"Sounds/Robot1.wav", FileRole::Sound, "sound names 9"},
    {"Sounds/Robot2.wav", FileRole::Sound, "sound names 10, bot pain"},
    {"Sounds/Robot3.wav", FileRole::Sound, "sound names 11, bot death"},
    {"Sounds/Spider0.wav", FileRole::Sound, "sound names 12"},
    {"Sounds/Spider1.wav", FileRole::Sound, "sound names 13"},
    {"Sounds/Spider2.wav", FileRole::Sound, "sound names 14, spider pain"},
    {"Sounds/Spider3.wav", FileRole::Sound, "sound names 15, spider death"},
    {"Sounds/menu.wav", FileRole::Sound, "sound names 16, menus and time warning"},
    {"Sounds/gunshot.wav", FileRole::Sound, "sound names 17"},
    {"Sounds/banana.wav", FileRole::Sound, "sound names 18, banana picked up"},
    {"Sounds/complete.wav", FileRole::Sound, "sound names 19, level completed"},
    {"Sounds/failed.wav", FileRole::Sound, "sound names 20, level failed"},
    {"Music/Level1.mp3", FileRole::Music, "loading step 48, level 1"},
    {"Music/Level2.mp3", FileRole::Music, "loading step 48, level 2"},
    {"Music/Level3.mp3", FileRole::Music, "loading step 48, level 3"},
    {"Music/Level4.mp3", FileRole::Music, "loading step 48, levels 4 to 7"},
    {"Music/CodeVorlak.mp3", FileRole::Music, "credits music"},
};
// Derived from the array, so it follows when a row is added or removed. At present it is 82: 1
// settings file, 7 parameter files, 4 levels, 2 models, 4 textures, 38 menu pictures, 21 sounds
// and 5 music tracks.
inline constexpr size_t kGameFileCount = sizeof(kGameFiles) / sizeof(kGameFiles[0]);

}  // namespace content
