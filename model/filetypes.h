// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own file kinds: extension (without the dot) and the
// description that file dialogs and preset lists show.
#pragma once

namespace ruvo::filetypes {

struct TFileType
{
    const char* extension;    // UTF-8, no dot
    const char* description;  // UTF-8
};

inline constexpr TFileType NE{"rvne", "Pelvaro Editor"};
inline constexpr TFileType GS{"gs", "GS"};
inline constexpr TFileType NMP{"nt", "Map"};
inline constexpr TFileType SE{"sce", "Score Editor"};
inline constexpr TFileType RecognitionPreset{"rvset", "Ruvo Settings Preset"};
inline constexpr TFileType EqualizerPreset{"rveqp", "Ruvo Equalizer Preset"};
inline constexpr TFileType NEColorsPreset{"rvnec", "Ruvo Note Editor Color Preset"};
inline constexpr TFileType NEFilterPreset{"rvnef", "Ruvo Note Filter Preset"};

// Folder below the program's settings folder that holds the recognition
// presets, each named by the preset, ".", and RecognitionPreset's extension.
inline constexpr const char* RecognitionPresetDir = "Recognition Settings";

}  // namespace ruvo::filetypes
