// The generated folder holds every file the game opens, in the formats the
// game's loaders take: pictures at the sizes the screens draw them, WAV
// effects, MP3 music of at least a minute, the settings and level parameter
// files with every key, and every file a level names.
#include <gtest/gtest.h>

#include <SimpleIni.h>
#include <mpg123.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "ContentFolder.h"
#include "ContentReaders.h"
#include "content/GameFiles.h"

namespace {

using namespace content_test;
namespace fs = std::filesystem;

TEST(ContentFiles, EveryFileTheGameOpensWasWritten) {
    std::set<std::string> seen;
    for (const auto& f : content::kGameFiles) {
        EXPECT_TRUE(seen.insert(f.path).second) << "listed twice: " << f.path;
        fs::path p = GeneratedPath(f.path);
        ASSERT_TRUE(fs::is_regular_file(p)) << f.path << " (" << f.openedBy << ") was not written";
        EXPECT_GT(fs::file_size(p), 0u) << f.path;
    }
    // The sound-name table and the fixed lists agree with the table of files.
    for (const char* s : content::kSoundNames) EXPECT_TRUE(seen.count(s)) << s;
    for (const char* s : content::kTitlePictures) EXPECT_TRUE(seen.count(s)) << s;
    for (const char* s : content::kLevelSelectPictures) EXPECT_TRUE(seen.count(s)) << s;
}

struct PictureCase {
    const char* path;
    int width, height;
};

TEST(ContentFiles, ScreenPicturesDecodeAtTheSizesTheScreensDrawThem) {
    std::vector<PictureCase> cases = {
        {"Menu/titleMenu.jpg", 1024, 768},  {"Menu/titleMenu1.jpg", 1024, 768},  {"Menu/titleMenuLoad.jpg", 1024, 768},
        {"Menu/titleButton.jpg", 170, 100}, {"Menu/titleButton1.jpg", 170, 100}, {"Menu/titleButton2.jpg", 170, 100},
        {"Menu/titleExit.jpg", 100, 100},   {"Menu/titleExit1.jpg", 100, 100},   {"Menu/main-1.bmp", 1024, 768},
        {"Menu/main-2.bmp", 120, 88},       {"Menu/level0.bmp", 600, 500},       {"Textures/Credits.png", 512, 4096},
    };
    for (int i = 0; i < 6; ++i) cases.push_back({content::kLevelSelectPictures[2 + i], 64, 64});
    for (int i = 1; i <= 4; ++i) {
        cases.push_back({content::kLevelSelectPictures[8 + i], 600, 500});
        cases.push_back({content::kLevelSelectPictures[12 + i], 400, 300});
    }
    for (int i = 0; i < 6; ++i) {
        cases.push_back({content::kCreditsCompletePictures[i], 512, 512});
        cases.push_back({content::kCreditsEndPictures[i], 512, 512});
    }
    for (const auto& c : cases) {
        int w = 0, h = 0, n = 0;
        stbi_uc* px = stbi_load(GeneratedPath(c.path).c_str(), &w, &h, &n, 4);
        ASSERT_NE(px, nullptr) << c.path << ": " << stbi_failure_reason();
        stbi_image_free(px);
        EXPECT_EQ(w, c.width) << c.path;
        EXPECT_EQ(h, c.height) << c.path;
    }
}

// A picture as a screen draws it: its place and size on the 1024 x 768 layout.
struct Placement {
    const char* path;
    float x, y, width, height;
};

// Where a button must show: a hit area of a screen, as fractions of the
// window the screen tests the mouse against, over the picture drawn there.
struct HitArea {
    const char* what;
    Placement picture;
    float x0, x1, y0, y1;  // fractions of 1024 and 768
    bool lit;              // the highlighted picture
    float inset = 4;       // layout pixels left out along the edges (filtering softens them)
};

TEST(ContentFiles, ButtonsFillTheScreenAreasThatTheirClicksHit) {
    const Placement title{"Menu/titleMenu.jpg", 0, 0, 1024, 768}, strip{"Menu/titleButton.jpg", 854, 668, 170, 100};
    const Placement stripLit{"Menu/titleButton2.jpg", 854, 668, 170, 100}, exit{"Menu/titleExit.jpg", 0, 668, 100, 100};
    const Placement exitLit{"Menu/titleExit1.jpg", 0, 668, 100, 100}, select{"Menu/main-1.bmp", 0, 0, 1024, 768};
    const Placement backLit{"Menu/main-2.bmp", 0, 680, 120, 88};
    const HitArea areas[] = {
        // Title: the first entry of the strip lies on the background up to
        // where the strip starts, and on the strip after.
        {"help", title, 0.688f, 854.0f / 1024, 0.924f, 0.976f, false},
        // (Between two neighbouring buttons a gap of a few pixels may show.)
        {"help", strip, 854.0f / 1024, 856.0f / 1024, 0.924f, 0.976f, false, 0.5f},
        {"credits", strip, 0.84f, 0.986f, 0.924f, 0.976f, false},
        {"credits lit", stripLit, 0.84f, 0.986f, 0.924f, 0.976f, true},
        // The exit's area runs 10 layout pixels past its 100-wide sprite.
        {"exit", exit, 0.01f, 100.0f / 1024, 0.924f, 0.976f, false},
        {"exit lit", exitLit, 0.01f, 100.0f / 1024, 0.924f, 0.976f, true},
        {"back", select, 0.015f, 0.088f, 0.911f, 0.983f, false},
        {"back lit", backLit, 0.015f, 0.088f, 0.911f, 0.983f, true},
    };
    for (const auto& a : areas) {
        SCOPED_TRACE(std::string(a.what) + " on " + a.picture.path);
        int w = 0, h = 0, n = 0;
        stbi_uc* px = stbi_load(GeneratedPath(a.picture.path).c_str(), &w, &h, &n, 3);
        ASSERT_NE(px, nullptr);
        // The button's colour covers most of the area, and all of a ring
        // just inside its border (where no label goes), corners aside.
        int samples = 0, fill = 0, ring = 0, ringFill = 0;
        const float inset = a.inset, x0 = a.x0 * 1024, x1 = a.x1 * 1024, y0 = a.y0 * 768, y1 = a.y1 * 768;
        for (float ly = y0 + inset; ly < y1 - inset; ly += 1)
            for (float lx = x0 + inset; lx < x1 - inset; lx += 1) {
                int x = static_cast<int>((lx - a.picture.x) * w / a.picture.width);
                int y = static_cast<int>((ly - a.picture.y) * h / a.picture.height);
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                const stbi_uc* p = px + 3 * (static_cast<size_t>(y) * w + x);
                int r = p[0], b = p[2];
                bool isFill = a.lit ? (r > 200 && b < 140) : (r < 110 && b > 130 && b - r > 80);
                ++samples;
                fill += isFill;
                float edge = std::min({lx - x0, x1 - lx, ly - y0, y1 - ly});
                bool corner = std::min(lx - x0, x1 - lx) < 12 && std::min(ly - y0, y1 - ly) < 12;
                if (edge < inset + 3 && !corner) {
                    ++ring;
                    ringFill += isFill;
                }
            }
        stbi_image_free(px);
        ASSERT_GT(samples, 10);
        EXPECT_GT(fill, samples * 55 / 100) << "the button's colour does not fill its area";
        EXPECT_GE(ringFill, ring * 90 / 100) << "the button stops short of its area's border";
    }
    // The level buttons are whole tiles; only their rounded corners are not button.
    for (int k = 0; k < 6; ++k) {
        int w = 0, h = 0, n = 0;
        stbi_uc* px = stbi_load(GeneratedPath(content::kLevelSelectPictures[2 + k]).c_str(), &w, &h, &n, 3);
        ASSERT_NE(px, nullptr);
        int dark = 0;
        for (int i = 0; i < w * h; ++i) dark += px[3 * i] < 30 && px[3 * i + 1] < 40 && px[3 * i + 2] < 70;
        stbi_image_free(px);
        EXPECT_LT(dark, w * h / 20) << content::kLevelSelectPictures[2 + k];
    }
}

TEST(ContentFiles, EveryTextureDecodesAndTheSnowflakeIsShapedByItsAlpha) {
    int count = 0;
    for (const char* dir : {"Textures", "Particles"})
        for (const auto& e : fs::directory_iterator(GeneratedPath(dir))) {
            int w = 0, h = 0, n = 0;
            stbi_uc* px = stbi_load(e.path().c_str(), &w, &h, &n, 4);
            ASSERT_NE(px, nullptr) << e.path();
            EXPECT_GT(w, 0);
            stbi_image_free(px);
            ++count;
        }
    EXPECT_GT(count, 20);
    // The snow is drawn by adding the flake to the picture in proportion to
    // its alpha: the file carries alpha, 0 on every edge, full in the middle.
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(GeneratedPath(content::kSnowflakeTexture).c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(n, 4);
    int edgeAlpha = 0;
    for (int i = 0; i < w; ++i) {
        for (int at : {i, (h - 1) * w + i, i * w, i * w + w - 1}) edgeAlpha = std::max<int>(edgeAlpha, px[4 * at + 3]);
    }
    EXPECT_EQ(edgeAlpha, 0);
    EXPECT_GT(px[4 * ((h / 2) * w + w / 2) + 3], 240);
    EXPECT_GT(px[4 * ((h / 2) * w + w / 2)], 240);
    stbi_image_free(px);
}

struct Wav {
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

Wav ParseWav(const Bytes& b) {
    Wav w;
    Cursor c(b);
    auto tag = [&](const char* t) {
        char got[4];
        for (char& g : got) g = static_cast<char>(c.Get<uint8_t>());
        if (std::string(got, 4) != t) throw std::runtime_error(std::string("expected ") + t);
    };
    tag("RIFF");
    uint32_t riff = c.Get<uint32_t>();
    if (riff + 8 != b.size()) throw std::runtime_error("RIFF size does not match the file");
    tag("WAVE");
    while (c.Left() >= 8) {
        char id[4];
        for (char& g : id) g = static_cast<char>(c.Get<uint8_t>());
        uint32_t len = c.Get<uint32_t>();
        std::string name(id, 4);
        if (name == "fmt ") {
            w.format = c.Get<uint16_t>();
            w.channels = c.Get<uint16_t>();
            w.rate = c.Get<uint32_t>();
            c.Get<uint32_t>();
            c.Get<uint16_t>();
            w.bits = c.Get<uint16_t>();
            for (uint32_t i = 16; i < len; ++i) c.Get<uint8_t>();
        } else if (name == "data") {
            for (uint32_t i = 0; i < len / 2; ++i) w.samples.push_back(c.Get<int16_t>());
        } else {
            for (uint32_t i = 0; i < len; ++i) c.Get<uint8_t>();
        }
    }
    return w;
}

TEST(ContentFiles, EffectsAreAudibleMonoPcmWavs) {
    for (const char* name : content::kSoundNames) {
        Wav w = ParseWav(ReadBytes(GeneratedPath(name)));
        EXPECT_EQ(w.format, 1) << name;
        EXPECT_EQ(w.channels, 1) << name;  // mono, so that the game can place it in 3D
        EXPECT_EQ(w.bits, 16) << name;
        EXPECT_EQ(w.rate, 22050u) << name;
        float seconds = static_cast<float>(w.samples.size()) / w.rate;
        EXPECT_GT(seconds, 0.05f) << name;
        EXPECT_LT(seconds, 4.0f) << name;
        // Loud, and not one click in silence: the energy is spread over the sound.
        int peak = 0;
        double energy = 0;
        for (int16_t s : w.samples) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            energy += static_cast<double>(s) * s;
        }
        const double rms = std::sqrt(energy / std::max<size_t>(1, w.samples.size())) / 32768.0;
        EXPECT_GT(peak, 20000) << name << " is quiet";
        EXPECT_GT(rms, 0.05) << name << " is nearly silent";
    }
}

TEST(ContentFiles, MusicTracksDecodeAndLastAtLeastAMinute) {
    ASSERT_EQ(mpg123_init(), MPG123_OK);
    const std::pair<const char*, double> tracks[] = {{content::kLevelMusic[0], 60},
                                                     {content::kLevelMusic[1], 60},
                                                     {content::kLevelMusic[2], 60},
                                                     {content::kLevelMusic[3], 60},
                                                     // The credits take about two minutes to scroll.
                                                     {content::kCreditsMusic, 120}};
    for (const auto& t : tracks) {
        int err = 0;
        mpg123_handle* h = mpg123_new(nullptr, &err);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(mpg123_open(h, GeneratedPath(t.first).c_str()), MPG123_OK) << t.first;
        long rate = 0;
        int channels = 0, encoding = 0;
        ASSERT_EQ(mpg123_getformat(h, &rate, &channels, &encoding), MPG123_OK) << t.first;
        EXPECT_EQ(rate, 22050) << t.first;
        EXPECT_EQ(channels, 1) << t.first;
        // Decode it all: every frame must be readable.
        std::vector<unsigned char> buf(16384);
        size_t got = 0, total = 0;
        int rc;
        while ((rc = mpg123_read(h, buf.data(), buf.size(), &got)) == MPG123_OK) total += got;
        total += got;
        EXPECT_EQ(rc, MPG123_DONE) << t.first << ": " << mpg123_plain_strerror(rc);
        double seconds = static_cast<double>(total) / 2 / rate;
        EXPECT_GE(seconds, t.second) << t.first;
        EXPECT_LT(seconds, t.second + 30) << t.first;
        mpg123_close(h);
        mpg123_delete(h);
    }
    mpg123_exit();
}

void LoadIni(CSimpleIniA& ini, const std::string& relative) {
    Bytes b = ReadBytes(GeneratedPath(relative));
    EXPECT_EQ(ini.LoadData(reinterpret_cast<const char*>(b.data()), b.size()), SI_OK) << relative;
}

TEST(ContentFiles, SettingsHoldEveryKeyAtItsDefault) {
    CSimpleIniA ini(false, false, false);
    LoadIni(ini, content::kSettingsFile);
    const std::tuple<const char*, const char*, const char*> keys[] = {
        {"Resolution", "Width", "1024"},    {"Resolution", "Height", "768"},
        {"Resolution", "Multisample", "0"}, {"Settings", "VertexProcessing", "SW"},
        {"Settings", "Windowed", "1"},      {"Settings", "MouseSensitivity", "0.5"},
        {"Settings", "MusicVolume", "0.5"}, {"Settings", "SoundVolume", "1.0"}};
    for (const auto& [section, key, value] : keys) {
        const char* got = ini.GetValue(section, key, nullptr);
        ASSERT_NE(got, nullptr) << section << "." << key;
        EXPECT_STREQ(got, value) << section << "." << key;
    }
}

// The 84 keys of a level parameter file (the three colours as their parts).
const std::vector<std::pair<const char*, std::vector<const char*>>>& ParameterKeys() {
    static const std::vector<std::pair<const char*, std::vector<const char*>>> keys = {
        {"Brakka",
         {"Health", "HitDelay", "MaxVelo", "JumpVelo", "PunchVelo", "PunchDelay", "GunVelo", "GunDelay", "PunchPower",
          "GunPower", "LateralJump", "AirMov", "FallDamageSpeed", "FallDamage", "SnowDelay"}},
        {"BlueBot", {"Health", "MaxVelo", "ViewDist", "FOV", "HitPower", "GunPower", "MinTurn", "MaxTurn"}},
        {"RedBot", {"Health", "MaxVelo", "ViewDist", "FOV", "HitPower", "GunPower", "MinTurn", "MaxTurn"}},
        {"GrimVorlak",
         {"Health", "MaxVelo", "ViewDist", "FOV", "HitPower", "MinSwitchSec", "MaxSwitchSec", "MinTurn", "MaxTurn"}},
        {"Spider",
         {"Health", "MaxVelo", "HitPower", "ViewRadius", "DropSpeed", "RiseSpeed", "HoldTime", "MinTurn", "MaxTurn"}},
        {"Banana", {"Restore"}},
        {"World",
         {"Gravity", "TossVelo", "BulletMass", "BulletVelo", "BulletLife", "DeadBodyDamage", "TimeLimit", "TimeBarely",
          "TimeSilver", "TimeGold", "TimePlatinum", "BackR", "BackG", "BackB", "AmbientR", "AmbientG", "AmbientB"}},
        {"Camera", {"FOV", "Near", "Far", "Fog", "FogNear", "FogFar", "FogDensity", "FogR", "FogG", "FogB"}},
        {"Snow", {"sizeMin", "sizeMax", "speedMax", "lifeMax", "heightAbove", "addInterval", "numAdd"}},
    };
    return keys;
}

TEST(ContentFiles, LevelParameterFilesWriteOutEveryKey) {
    size_t total = 0;
    for (const auto& s : ParameterKeys()) total += s.second.size();
    ASSERT_EQ(total, 84u);
    for (const char* file : content::kLevelParamFiles) {
        CSimpleIniA ini(false, false, false);
        LoadIni(ini, file);
        std::map<std::string, double> v;
        for (const auto& [section, keys] : ParameterKeys())
            for (const char* key : keys) {
                const char* got = ini.GetValue(section, key, nullptr);
                ASSERT_NE(got, nullptr) << file << ": " << section << "." << key << " missing";
                char* end = nullptr;
                double d = std::strtod(got, &end);
                EXPECT_NE(end, got) << file << ": " << section << "." << key << " is not a number: " << got;
                v[std::string(section) + "." + key] = d;
            }
        // Medal times in minutes: Platinum < Gold < Silver, and a Silver run
        // still ends well before the warning time of Barely.
        EXPECT_GT(v["World.TimePlatinum"], 0) << file;
        EXPECT_LT(v["World.TimePlatinum"], v["World.TimeGold"]) << file;
        EXPECT_LT(v["World.TimeGold"], v["World.TimeSilver"]) << file;
        EXPECT_LT(v["World.TimeSilver"], v["World.TimeLimit"] - v["World.TimeBarely"]) << file;
        EXPECT_GT(v["World.TimeBarely"], 0) << file;
        // The fog ends inside the far plane, so nothing pops in.
        EXPECT_LT(v["Camera.FogFar"], v["Camera.Far"]) << file;
        EXPECT_LT(v["Camera.FogNear"], v["Camera.FogFar"]) << file;
        // The spans the game draws random intervals from are wide enough.
        for (const char* kind : {"BlueBot", "RedBot", "GrimVorlak"})
            EXPECT_GE(v[std::string(kind) + ".MaxTurn"] - v[std::string(kind) + ".MinTurn"], 0.1) << file;
        EXPECT_GE(v["GrimVorlak.MaxSwitchSec"] - v["GrimVorlak.MinSwitchSec"], 0.1) << file;
        EXPECT_GT(v["Snow.sizeMax"] - v["Snow.sizeMin"], 0.001) << file;
    }
}

TEST(ContentFiles, EveryFileTheLevelsNameWasWritten) {
    for (const char* file : content::kLevelFiles) {
        LevelFileData level = ParseLevelFile(ReadBytes(GeneratedPath(file)));
        EXPECT_EQ(level.trailingBytes, 0u) << file;
        std::vector<std::string> names = {level.geometry, level.defaultTexture};
        Model3 geometry = Parse3ds(ReadBytes(GeneratedPath(level.geometry)));
        for (const auto& m : geometry.materials) {
            ASSERT_FALSE(m.map.empty()) << file << ": material " << m.name << " has no map";
            names.push_back(std::string(content::kLevelTextureFolder) + m.map);
        }
        for (const auto& g : level.objectGroups) {
            names.push_back(g.texture);
            for (const auto& o : g.objects) names.push_back(o.model);
        }
        for (const auto& g : level.creatureGroups) {
            names.push_back(g.texture);
            for (const auto& c : g.creatures) names.push_back(c.model);
        }
        for (const auto& n : names) {
            EXPECT_EQ(n.find(".."), std::string::npos) << n;
            EXPECT_NE(n[0], '/') << n;
            EXPECT_TRUE(fs::is_regular_file(GeneratedPath(n))) << file << " names " << n << ", which is missing";
        }
    }
}

}  // namespace
