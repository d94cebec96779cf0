#pragma once
#include <QString>

// The platform's simple preferences store: one INI file in the configuration directory
// (<XDG_CONFIG_HOME>/tessel-player/preferences.conf), apart from the key-value containers.
// It holds the Auto-Start switch. Every call reads the file afresh.
//
// A file that exists but cannot be read or parsed is never written over: it may hold what the
// user still wants, and a write would replace it with our one key.
class Preferences
{
public:
    Preferences() = delete;

    static QString filePath();
    // False when the file exists but cannot be read or decoded.
    static bool readable();

    // "auto_start_enabled": only a stored true counts; false when absent or unreadable.
    static bool autoStartEnabled();
    // Whether the value is on disk. Nothing is written while the file is unreadable.
    static bool setAutoStartEnabled(bool enabled);
};
