// The user settings from "Brakka.ini": screen size, window mode, back-end
// choice, mouse sensitivity and volumes. Read once at start-up; never written.
#pragma once

#include <cstdint>

struct UserSettingsRecord {
    uint32_t Width = 1024;                  // window width in pixels (never 0)
    uint32_t Height = 768;                  // window height in pixels (never 0)
    float sx = 1.0f;                        // layout x scale: Width / 1024
    float sy = 1.0f;                        // layout y scale: Height / 768
    int32_t Multisample = 0;                // handed to Renderer::Initialize
    bool HardwareVertexProcessing = false;  // VertexProcessing is exactly "HW"
    bool Windowed = true;
    float MouseSensitivity = 0.5f;
    float MusicVolume = 0.5f;
    float SoundVolume = 1.0f;  // stored; nothing reads it
};

// The process-wide settings; the defaults above until ReadSettings runs.
extern UserSettingsRecord UserSettings;

// The settings file the game reads, in the working directory.
constexpr const char* kSettingsFile = "Brakka.ini";

// Reads the INI file at path into UserSettings. A missing or unreadable file,
// a path that is not a regular file (a folder, a FIFO: never waited on), and
// a missing section or key give the default of that setting; a number is the
// leading decimal number of its text (0 when there is none; no "inf", "nan"
// or hexadecimal forms; floats beyond the float range held at its ends). A
// Width or Height of 0 or less gives the default size for that value.
void ReadSettings(const char* path);
