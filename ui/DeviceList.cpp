#include "ui/DeviceList.h"

#include "platform/system/CString.h"
#include "platform/windowing/ComboBox.h"

#include <string>

namespace {

struct OutputDevices {
    static constexpr const char* kKind = "output";
    static UINT Count() { return static_cast<UINT>(OutputDeviceCount()); }
    static std::string Name(UINT nDevice) { return OutputDeviceName(static_cast<int>(nDevice)); }
};

struct InputDevices {
    static constexpr const char* kKind = "input";
    static UINT Count() { return static_cast<UINT>(InputDeviceCount()); }
    static std::string Name(UINT nDevice) { return InputDeviceName(static_cast<int>(nDevice)); }
};

// The item of one device: its name, or, when that cannot be read, a stand-in numbered from 1 as
// the user counts.
template <class Devices> std::string ItemText(UINT nDevice) {
    std::string name = Devices::Name(nDevice);
    if (!name.empty())
        return name;
    return std::string("Unnamed MIDI ") + Devices::kKind + " " + std::to_string(nDevice + 1);
}

template <class Devices> void FillList(CComboBox& combo) {
    combo.ResetContent();
    const UINT nDevices = Devices::Count();
    for (UINT nDevice = 0; nDevice < nDevices; ++nDevice)
        combo.AddString(ItemText<Devices>(nDevice).c_str());
    combo.AddString(kNoMidiDeviceItem);
}

template <class Devices> int DeviceOfItem(const CComboBox& combo, int nItem) {
    const int nDevices = static_cast<int>(Devices::Count());
    if (nItem == combo.GetCount() - 1)
        return nDevices;
    CString strItem;
    if (combo.GetLBText(nItem, strItem) == CB_ERR)
        return kGoneMidiDevice;
    if (nItem < nDevices && ItemText<Devices>(static_cast<UINT>(nItem)) == strItem.str())
        return nItem;
    for (int nDevice = 0; nDevice < nDevices; ++nDevice)
        if (ItemText<Devices>(static_cast<UINT>(nDevice)) == strItem.str())
            return nDevice;
    return kGoneMidiDevice;
}

template <class Devices> bool IsCurrent(const CComboBox& combo) {
    const int nDevices = static_cast<int>(Devices::Count());
    if (combo.GetCount() != nDevices + 1)
        return false;
    CString strItem;
    for (int nDevice = 0; nDevice < nDevices; ++nDevice) {
        combo.GetLBText(nDevice, strItem);
        if (ItemText<Devices>(static_cast<UINT>(nDevice)) != strItem.str())
            return false;
    }
    return true;
}

} // namespace

void FillMidiOutList(CComboBox& combo) {
    FillList<OutputDevices>(combo);
}

void FillMidiInList(CComboBox& combo) {
    FillList<InputDevices>(combo);
}

int MidiOutDeviceOfItem(const CComboBox& combo, int nItem) {
    return DeviceOfItem<OutputDevices>(combo, nItem);
}

int MidiInDeviceOfItem(const CComboBox& combo, int nItem) {
    return DeviceOfItem<InputDevices>(combo, nItem);
}

bool IsMidiOutListCurrent(const CComboBox& combo) {
    return IsCurrent<OutputDevices>(combo);
}

bool IsMidiInListCurrent(const CComboBox& combo) {
    return IsCurrent<InputDevices>(combo);
}
