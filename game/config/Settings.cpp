#include "game/config/Settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SimpleIni.h>

#include "game/config/DecimalText.h"
#include "platform/crt/crt_file.h"

UserSettingsRecord UserSettings;

namespace {

// The leading decimal integer of the text, 0 when there is none; values
// beyond 32 bits are held at the nearest end of the range.
int32_t LeadingInt(const char* text) {
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The leading decimal number, as the level parameter file's numbers are
// read: no "inf", "nan" or hexadecimal forms, and values beyond the float
// range held at its ends, so that every setting is a finite number.
float LeadingFloat(const char* text) {
    return DecimalFloat(text);
}

// A size of 0 or less would make a window without area and a projection that
// divides by zero: such a value keeps the default.
uint32_t SizeOr(const char* text, uint32_t fallback) {
    const int32_t value = LeadingInt(text);
    return value > 0 ? static_cast<uint32_t>(value) : fallback;
}

}  // namespace

void ReadSettings(const char* path) {
    CSimpleIniA ini(false, false, false);
    // Only a regular file has a size to read, and the open must not wait: a
    // folder, a FIFO or a device by that name gives the defaults.
    const RegularFile opened = OpenRegularFile(path);
    if (opened.file) {
        ini.LoadFile(opened.file);  // a damaged file leaves whatever was read; every missing key gets its default
        std::fclose(opened.file);
    }

    const UserSettingsRecord defaults;
    UserSettingsRecord s;
    s.Width = SizeOr(ini.GetValue("Resolution", "Width", "1024"), defaults.Width);
    s.Height = SizeOr(ini.GetValue("Resolution", "Height", "768"), defaults.Height);
    s.Multisample = LeadingInt(ini.GetValue("Resolution", "Multisample", "0"));
    s.HardwareVertexProcessing = std::strcmp(ini.GetValue("Settings", "VertexProcessing", "SW"), "HW") == 0;
    s.Windowed = LeadingInt(ini.GetValue("Settings", "Windowed", "1")) != 0;
    s.MouseSensitivity = LeadingFloat(ini.GetValue("Settings", "MouseSensitivity", "0.5"));
    s.MusicVolume = LeadingFloat(ini.GetValue("Settings", "MusicVolume", "0.5"));
    s.SoundVolume = LeadingFloat(ini.GetValue("Settings", "SoundVolume", "1.0"));
    s.sx = static_cast<float>(s.Width) * 0.0009765625f;
    s.sy = static_cast<float>(s.Height) * 0.0013020834f;
    UserSettings = s;
}
