// Reading the level parameter file into the process-wide record.
#include "game/config/LevelParams.h"

#include "game/config/DecimalText.h"
#include "platform/crt/crt_file.h"

#include <SimpleIni.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

LevelParamValues LevelParams;

namespace {

// The file's numbers: decimal text only, clamped to the range of the field.
float ToFloat(const char* text) {
    return DecimalFloat(text);
}
int32_t ToInt(const char* text) {
    return DecimalInt(text);
}

// A float truncated toward zero into the 32-bit range.
int32_t TruncToInt(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t ColourComponent(const char* text) {
    int32_t c = TruncToInt(ToFloat(text));
    if (c < 0) c = 0;
    if (c > 255) c = 255;
    return static_cast<uint32_t>(c);
}

// True when trunc(span * scale) is at least 1 however a user forms it: in
// float, or with the span or the product widened to double.
bool SpanGivesSteps(float low, float high, float scale) {
    float spanF = high - low;
    double spanD = static_cast<double>(high) - static_cast<double>(low);
    return spanF * scale >= 1.0f && static_cast<double>(spanF) * scale >= 1.0 && spanD * scale >= 1.0;
}

// Raises high to the smallest value not below low + step that gives at least
// one step; when that would leave the float range, lowers low instead.
void EnsureSpan(float& low, float& high, float step, float scale) {
    if (SpanGivesSteps(low, high, scale)) return;
    float raised = low + step;
    while (std::isfinite(raised) && !SpanGivesSteps(low, raised, scale))
        raised = std::nextafter(raised, FLT_MAX * 2.0f);
    if (std::isfinite(raised)) {
        high = raised;
        return;
    }
    high = FLT_MAX;
    float lowered = high - step;
    while (!SpanGivesSteps(lowered, high, scale)) lowered = std::nextafter(lowered, -FLT_MAX);
    low = lowered;
}

// Raises a bound to the smallest value not below minimum with trunc(bound *
// scale) of at least 1.
void EnsureBound(float& bound, float minimum, float scale) {
    if (SpanGivesSteps(0.0f, bound, scale) && bound >= minimum) return;
    float raised = minimum;
    while (!SpanGivesSteps(0.0f, raised, scale)) raised = std::nextafter(raised, FLT_MAX);
    bound = raised;
}

// The largest float below 2^31: the longest time, in seconds, whose whole
// seconds fit a 32-bit integer.
constexpr float kLongestTime = 2147483520.0f;

// True when a left-handed perspective projection over these values has
// finite scale and depth terms and a depth offset that is not 0 (an FOV of 0
// or 180 degrees, a Near of 0 or a Far not beyond Near gives none: every
// frame would be black). The terms are those the projection is built from.
bool ProjectionBuildable(float fov, float nearZ, float farZ) {
    if (!(fov > 0.0f && fov < 3.1415927f) || !(nearZ > 0.0f) || !(farZ > nearZ)) return false;
    const float scale = 1.0f / std::tan(fov * 0.5f);
    const float depth = farZ / (farZ - nearZ);
    const float offset = -nearZ * farZ / (farZ - nearZ);
    return std::isfinite(scale) && scale > 0.0f && std::isfinite(depth) && std::isfinite(offset) && offset != 0.0f;
}

// An FOV, Near or Far that gives no projection gets its built-in value, as a
// bad window size gets the default size: the FOV on its own; Near and Far
// together when they do not work as a pair.
void KeepProjectionBuildable(CameraParams& camera) {
    const CameraParams defaults;
    if (!ProjectionBuildable(camera.FOV, defaults.Near, defaults.Far)) camera.FOV = defaults.FOV;
    if (!ProjectionBuildable(camera.FOV, camera.Near, camera.Far)) {
        camera.Near = defaults.Near;
        camera.Far = defaults.Far;
    }
}

using Ini = CSimpleIniA;  // section and key names compared without regard to case

class Reader {
public:
    explicit Reader(const Ini& ini) : ini_(ini) {}

    // Keys without a text default: a missing key leaves the field unchanged.
    void Float(const char* section, const char* key, float& field) {
        if (const char* v = ini_.GetValue(section, key, nullptr)) field = ToFloat(v);
    }
    void Degrees(const char* section, const char* key, float& field) {
        if (const char* v = ini_.GetValue(section, key, nullptr)) field = ToFloat(v) * 0.017453293f;
    }
    void Int(const char* section, const char* key, int32_t& field) {
        if (const char* v = ini_.GetValue(section, key, nullptr)) field = ToInt(v);
    }
    // A colour whose component keys have no default: each component present
    // replaces its byte of the packed colour, a missing one keeps its byte.
    void Colour(const char* section, const char* r, const char* g, const char* b, uint32_t& field) {
        const char* keys[3] = {r, g, b};
        const int shifts[3] = {16, 8, 0};
        for (int i = 0; i < 3; ++i) {
            if (const char* v = ini_.GetValue(section, keys[i], nullptr)) {
                field = (field & ~(0xFFu << shifts[i])) | (ColourComponent(v) << shifts[i]);
            }
        }
        field |= 0xFF000000u;
    }

    // Keys with a text default: always assigned.
    void Float(const char* section, const char* key, const char* fallback, float& field) {
        field = ToFloat(ini_.GetValue(section, key, fallback));
    }
    // Minutes to seconds, held within +-kLongestTime so that every time
    // shown as minutes and seconds has whole seconds inside the 32-bit range.
    void Minutes(const char* section, const char* key, const char* fallback, float& field) {
        const float seconds = ToFloat(ini_.GetValue(section, key, fallback)) * 60.0f;
        field = seconds > kLongestTime ? kLongestTime : seconds < -kLongestTime ? -kLongestTime : seconds;
    }
    void IntToFloat(const char* section, const char* key, const char* fallback, float& field) {
        field = static_cast<float>(ToInt(ini_.GetValue(section, key, fallback)));
    }
    void FloatToInt(const char* section, const char* key, const char* fallback, int32_t& field) {
        field = TruncToInt(ToFloat(ini_.GetValue(section, key, fallback)));
    }
    void Colour(const char* section, const char* r, const char* g, const char* b, const char* fallback,
                uint32_t& field) {
        field = 0xFF000000u | ColourComponent(ini_.GetValue(section, r, fallback)) << 16 |
                ColourComponent(ini_.GetValue(section, g, fallback)) << 8 |
                ColourComponent(ini_.GetValue(section, b, fallback));
    }

private:
    const Ini& ini_;
};

void ReadBot(Reader& r, const char* section, BotParams& p) {
    r.Float(section, "Health", p.Health);
    r.Float(section, "MaxVelo", p.MaxVelo);
    r.Float(section, "ViewDist", p.ViewDist);
    r.Degrees(section, "FOV", p.FOV);
    r.Float(section, "HitPower", p.HitPower);
    r.Float(section, "GunPower", p.GunPower);
    r.Float(section, "MinTurn", "3.0", p.MinTurn);
    r.Float(section, "MaxTurn", "7.0", p.MaxTurn);
}

// Looks the keys up in the file's order and stores them.
void ApplyDocument(const Ini& ini) {
    Reader r(ini);
    LevelParamValues& p = LevelParams;

    r.Float("Brakka", "Health", p.Brakka.Health);
    r.Float("Brakka", "HitDelay", p.Brakka.HitDelay);
    r.Float("Brakka", "MaxVelo", p.Brakka.MaxVelo);
    r.Float("Brakka", "JumpVelo", p.Brakka.JumpVelo);
    r.Float("Brakka", "PunchVelo", p.Brakka.PunchVelo);
    r.Float("Brakka", "PunchDelay", p.Brakka.PunchDelay);
    r.Float("Brakka", "GunVelo", p.Brakka.GunVelo);
    r.Float("Brakka", "GunDelay", p.Brakka.GunDelay);
    r.Float("Brakka", "PunchPower", p.Brakka.PunchPower);
    r.Float("Brakka", "GunPower", p.Brakka.GunPower);
    r.Float("Brakka", "LateralJump", p.Brakka.LateralJump);
    r.Float("Brakka", "AirMov", p.Brakka.AirMov);
    r.Float("Brakka", "FallDamageSpeed", p.Brakka.FallDamageSpeed);
    r.Float("Brakka", "FallDamage", p.Brakka.FallDamage);
    r.Float("Brakka", "SnowDelay", "0.9", p.Brakka.SnowDelay);

    ReadBot(r, "BlueBot", p.BlueBot);
    ReadBot(r, "RedBot", p.RedBot);

    r.Float("GrimVorlak", "Health", p.GrimVorlak.Health);
    r.Float("GrimVorlak", "MaxVelo", p.GrimVorlak.MaxVelo);
    r.Float("GrimVorlak", "ViewDist", p.GrimVorlak.ViewDist);
    r.Degrees("GrimVorlak", "FOV", p.GrimVorlak.FOV);
    r.Float("GrimVorlak", "HitPower", p.GrimVorlak.HitPower);
    r.Float("GrimVorlak", "MinSwitchSec", p.GrimVorlak.MinSwitchSec);
    r.Float("GrimVorlak", "MaxSwitchSec", p.GrimVorlak.MaxSwitchSec);
    r.Float("GrimVorlak", "MinTurn", "3.0", p.GrimVorlak.MinTurn);
    r.Float("GrimVorlak", "MaxTurn", "7.0", p.GrimVorlak.MaxTurn);

    r.Float("Spider", "Health", p.Spider.Health);
    r.Float("Spider", "MaxVelo", p.Spider.MaxVelo);
    r.Float("Spider", "HitPower", p.Spider.HitPower);
    r.Float("Spider", "ViewRadius", p.Spider.ViewRadius);
    r.Float("Spider", "DropSpeed", p.Spider.DropSpeed);
    r.Float("Spider", "RiseSpeed", p.Spider.RiseSpeed);
    r.Float("Spider", "HoldTime", p.Spider.HoldTime);
    r.Float("Spider", "MinTurn", "3.0", p.Spider.MinTurn);
    r.Float("Spider", "MaxTurn", "7.0", p.Spider.MaxTurn);

    r.Float("Banana", "Restore", p.Banana.Restore);

    r.Float("World", "Gravity", p.World.Gravity);
    r.Float("World", "TossVelo", p.World.TossVelo);
    r.Float("World", "BulletMass", p.World.BulletMass);
    r.Float("World", "BulletVelo", p.World.BulletVelo);
    r.Float("World", "BulletLife", p.World.BulletLife);
    r.Int("World", "DeadBodyDamage", p.World.DeadBodyDamage);
    r.Minutes("World", "TimeLimit", "15.0", p.World.TimeLimit);
    r.Minutes("World", "TimeBarely", "0.25", p.World.TimeBarely);
    r.Minutes("World", "TimeSilver", "4.0", p.World.TimeSilver);
    r.Minutes("World", "TimeGold", "3.0", p.World.TimeGold);
    r.Minutes("World", "TimePlatinum", "2.0", p.World.TimePlatinum);
    r.Colour("World", "BackR", "BackG", "BackB", "0", p.World.BackColor);
    r.Float("World", "AmbientR", "0.5", p.World.AmbientR);
    r.Float("World", "AmbientG", "0.5", p.World.AmbientG);
    r.Float("World", "AmbientB", "0.5", p.World.AmbientB);

    r.Degrees("Camera", "FOV", p.Camera.FOV);
    r.Float("Camera", "Near", p.Camera.Near);
    r.Float("Camera", "Far", p.Camera.Far);
    r.Int("Camera", "Fog", p.Camera.Fog);
    r.Float("Camera", "FogNear", p.Camera.FogNear);
    r.Float("Camera", "FogFar", p.Camera.FogFar);
    r.Float("Camera", "FogDensity", p.Camera.FogDensity);
    r.Colour("Camera", "FogR", "FogG", "FogB", p.Camera.FogColor);
    KeepProjectionBuildable(p.Camera);

    r.Float("Snow", "sizeMin", "1.0", p.Snow.sizeMin);
    r.Float("Snow", "sizeMax", "2.0", p.Snow.sizeMax);
    r.Float("Snow", "speedMax", "70.0", p.Snow.speedMax);
    r.IntToFloat("Snow", "lifeMax", "10.0", p.Snow.lifeMax);
    r.Float("Snow", "heightAbove", "50.0", p.Snow.heightAbove);
    r.Float("Snow", "addInterval", "0.001", p.Snow.addInterval);
    r.FloatToInt("Snow", "numAdd", "10", p.Snow.numAdd);

    // The random draws made from these take a remainder by a count formed
    // from them; keep every such count at 1 or more.
    EnsureSpan(p.BlueBot.MinTurn, p.BlueBot.MaxTurn, 0.1f, 10.0f);
    EnsureSpan(p.RedBot.MinTurn, p.RedBot.MaxTurn, 0.1f, 10.0f);
    EnsureSpan(p.GrimVorlak.MinTurn, p.GrimVorlak.MaxTurn, 0.1f, 10.0f);
    EnsureSpan(p.GrimVorlak.MinSwitchSec, p.GrimVorlak.MaxSwitchSec, 0.1f, 10.0f);
    EnsureSpan(p.Spider.MinTurn, p.Spider.MaxTurn, 0.1f, 10.0f);
    if (!(p.Snow.lifeMax >= 1.0f)) p.Snow.lifeMax = 1.0f;
    EnsureSpan(p.Snow.sizeMin, p.Snow.sizeMax, 0.001f, 1000.0f);
    EnsureBound(p.Snow.speedMax, 0.001f, 1000.0f);
}

}  // namespace

void ReadLevelParams(const char* path) {
    Ini ini(false, false, false);  // not UTF-8, one value per key, no multi-line values
    if (path) {
        // Only a regular file is read: a folder has no size to load, and a
        // FIFO would wait for a writer. Anything else counts as no file.
        const RegularFile opened = OpenRegularFile(path);
        if (opened.file) {
            ini.LoadFile(opened.file);  // a file that does not parse leaves what was read
            std::fclose(opened.file);
        }
    }
    ApplyDocument(ini);
}

void ReadLevelParamsFromMemory(const char* data, size_t size) {
    Ini ini(false, false, false);
    if (data && size > 0) ini.LoadData(data, size);
    ApplyDocument(ini);
}
