// The device lists of the MIDI settings: one item per device in device order, then "None (release
// MIDI devices)", so that an item's index is the device index and the last item's is the None
// index (the device count). A device whose name cannot be read still gets an item.
//
// Built apart from the ports (the vx_midi_lists library), so that the model, which uses the ports,
// does not depend on Qt's widgets. User-interface thread only.
#pragma once

class CComboBox;

inline constexpr const char* kNoMidiDeviceItem = "None (release MIDI devices)";

// Refill the list; neither selects an item, the caller does.
void FillMidiOutList(CComboBox& combo);
void FillMidiInList(CComboBox& combo);
