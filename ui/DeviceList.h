// The device lists of the MIDI settings: one item per device in device order, then "None (release
// MIDI devices)", so that an item's index is the device index and the last item's is the None
// index (the device count). A device whose name cannot be read still gets an item.
//
// Built with the user interface (vx_ui), apart from the ports (vx_midi), so that the model, which
// uses the ports, does not depend on Qt's widgets. User-interface thread only.
#pragma once

#include "midi/DeviceNames.h"

class QComboBox;

// Names no device: every open of it is refused, as the open of a device held elsewhere is.
inline constexpr int kGoneMidiDevice = -1;

// Refill the list; neither selects an item, the caller does.
void FillMidiOutList(QComboBox& combo);
void FillMidiInList(QComboBox& combo);

// Devices come and go while a list is shown (a sound server's clients start and quit), and the
// device indexes move with them. These give the device that item nItem of a filled list stands
// for now: the item's own index while the device there still shows the item's text, else the
// first device that shows it; the None index (the device count now) for the last item; and
// kGoneMidiDevice when no device shows it any more.
int MidiOutDeviceOfItem(const QComboBox& combo, int nItem);
int MidiInDeviceOfItem(const QComboBox& combo, int nItem);
// Whether the list still shows the devices there are now, in their order.
bool IsMidiOutListCurrent(const QComboBox& combo);
bool IsMidiInListCurrent(const QComboBox& combo);
