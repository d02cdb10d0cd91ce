/*
 * Fills a combo box with the MIDI outputs or inputs and one last item for no device, and turns an
 * item back into a device number. The templates hold the logic once; OutputDevices and
 * InputDevices supply the direction. Devices can change after a list is filled, so items are
 * compared by text with the present names.
 */
#include "ui/DeviceList.h"

#include <QComboBox>

#include <string>

namespace {

struct OutputDevices {
    static constexpr const char* kKind = "output";
    static int Count() { return OutputDeviceCount(); }
    static std::string Name(int nDevice) { return OutputDeviceName(nDevice); }
};

struct InputDevices {
    static constexpr const char* kKind = "input";
    static int Count() { return InputDeviceCount(); }
    static std::string Name(int nDevice) { return InputDeviceName(nDevice); }
};

// The item of one device: its name, or, when that cannot be read, a stand-in numbered from 1 as
// the user counts.
template <class Devices> std::string ItemText(int nDevice) {
    std::string name = Devices::Name(nDevice);
    if (!name.empty())
        return name;
    return std::string("Unnamed MIDI ") + Devices::kKind + " " + std::to_string(nDevice + 1);
}

template <class Devices> void FillList(QComboBox& combo) {
    combo.clear();
    const int nDevices = Devices::Count();
    for (int nDevice = 0; nDevice < nDevices; ++nDevice)
        combo.addItem(QString::fromStdString(ItemText<Devices>(nDevice)));
    combo.addItem(QString::fromLatin1(kNoMidiDeviceItem));
    // The toolkit chooses the first item added; the caller chooses.
    combo.setCurrentIndex(-1);
}

template <class Devices> int DeviceOfItem(const QComboBox& combo, int nItem) {
    const int nDevices = Devices::Count();
    // The last item stands for no device, given as the present count: with three devices, 0 to 2
    // are devices and 3 is none.
    if (nItem == combo.count() - 1)
        return nDevices;
    if (nItem < 0 || nItem >= combo.count())
        return kGoneMidiDevice;
    const std::string strItem = combo.itemText(nItem).toStdString();
    // The item's own position is tried first, so that of two devices with the same name the chosen
    // one is found.
    if (nItem < nDevices && ItemText<Devices>(nItem) == strItem)
        return nItem;
    // The device may have moved: if device 0 has gone, the former device 2 is found at 1. The
    // first equal name wins.
    for (int nDevice = 0; nDevice < nDevices; ++nDevice)
        if (ItemText<Devices>(nDevice) == strItem)
            return nDevice;
    return kGoneMidiDevice;
}

template <class Devices> bool IsCurrent(const QComboBox& combo) {
    const int nDevices = Devices::Count();
    // One more than the devices, for the item that stands for none.
    if (combo.count() != nDevices + 1)
        return false;
    for (int nDevice = 0; nDevice < nDevices; ++nDevice) {
        if (ItemText<Devices>(nDevice) != combo.itemText(nDevice).toStdString())
            return false;
    }
    return true;
}

} // namespace

void FillMidiOutList(QComboBox& combo) {
    FillList<OutputDevices>(combo);
}

void FillMidiInList(QComboBox& combo) {
    FillList<InputDevices>(combo);
}

int MidiOutDeviceOfItem(const QComboBox& combo, int nItem) {
    return DeviceOfItem<OutputDevices>(combo, nItem);
}

int MidiInDeviceOfItem(const QComboBox& combo, int nItem) {
    return DeviceOfItem<InputDevices>(combo, nItem);
}

bool IsMidiOutListCurrent(const QComboBox& combo) {
    return IsCurrent<OutputDevices>(combo);
}

bool IsMidiInListCurrent(const QComboBox& combo) {
    return IsCurrent<InputDevices>(combo);
}
