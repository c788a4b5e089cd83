#pragma once
// The colours of our look: dark panels, light captions, and one accent per
// section of the window (and per family of dials), so the user knows by
// colour whether a page edits the kit, a loop, a voice, an effect, the
// library or the machine-wide setup.

#include "resources/BitmapTable.h"

namespace qdvres::palette {

// Surfaces, darkest first.
inline constexpr Colour Well{14, 16, 19};
inline constexpr Colour Row{22, 25, 29};
inline constexpr Colour Page{27, 30, 35};
inline constexpr Colour PageTop{32, 35, 41};
inline constexpr Colour Panel{35, 39, 46};
inline constexpr Colour PanelTop{39, 43, 51};
inline constexpr Colour Cell{44, 49, 58};
inline constexpr Colour CellAlternate{38, 42, 50};
inline constexpr Colour Pad{66, 72, 83};
inline constexpr Colour PadLow{44, 48, 56};
inline constexpr Colour Face{58, 64, 74};
inline constexpr Colour FaceLow{40, 44, 52};
inline constexpr Colour Edge{10, 11, 13};
inline constexpr Colour Rule{55, 61, 71};
inline constexpr Colour Highlight{78, 86, 99};

// Slider handles: light metal.
inline constexpr Colour HandleTop{222, 226, 232};
inline constexpr Colour HandleBottom{150, 156, 166};

// Ink.
inline constexpr Colour Caption{172, 180, 192};
inline constexpr Colour CaptionDim{110, 118, 130};
inline constexpr Colour Ink{226, 230, 236};
inline constexpr Colour InkDark{18, 20, 24};
// A light field under a control that writes black text.
inline constexpr Colour Paper{214, 218, 224};
inline constexpr Colour PaperLow{184, 190, 198};
inline constexpr Colour White{255, 255, 255};

// Dials: the unlit track, the cap and the pointer.
inline constexpr Colour Track{52, 57, 66};
inline constexpr Colour CapLight{86, 93, 106};
inline constexpr Colour CapDark{34, 37, 43};
inline constexpr Colour Pointer{236, 239, 243};

// Section accents.
inline constexpr Colour Global{104, 166, 238};
inline constexpr Colour Pads{244, 158, 48};
inline constexpr Colour Loops{48, 198, 186};
inline constexpr Colour Voice{128, 204, 96};
inline constexpr Colour Effects{176, 124, 246};
inline constexpr Colour Library{242, 222, 52};
inline constexpr Colour Setup{236, 108, 150};

// Dial families.
inline constexpr Colour KnobStandard{250, 176, 64};
inline constexpr Colour KnobDrum{242, 104, 66};
inline constexpr Colour KnobRaver{66, 204, 238};
inline constexpr Colour KnobBipolar{232, 92, 206};

// Switch states that mean the same everywhere.
inline constexpr Colour Mute{236, 78, 66};
inline constexpr Colour Solo{240, 212, 58};
inline constexpr Colour Start{96, 214, 118};
inline constexpr Colour End{236, 84, 72};
inline constexpr Colour Remove{200, 64, 58};
inline constexpr Colour Lamp{122, 226, 96};

} // namespace qdvres::palette
