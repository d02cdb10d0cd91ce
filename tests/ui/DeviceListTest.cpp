// The device lists of the settings dialog: device names in device order, then None at the index
// equal to the device count, whatever the devices' names are like.
#include "ui/DeviceList.h"
#include "support/VirtualMidi.h"
#include "ui/SequencerApp.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QStringList>

#include <string>

namespace {

// Fills a combo box from virtual MIDI devices and compares its texts, their order and the
// selection. The tests set up a CVirtualMidi with known devices, call FillMidiOutList or
// FillMidiInList on m_combo, and read the result back, in part through Items(). kDirections lets
// one test body cover outputs and inputs alike. An item's place matters as much as its text, so a
// device with no usable name must still take up an item.
QStringList Items(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

class DeviceListTest : public ::testing::Test {
protected:
    // A QWidget needs the application object to exist; this runs before the first test constructs
    // m_combo.
    static void SetUpTestSuite() { EnsureQtApplication(); }
    QComboBox m_combo;
};

struct Direction {
    const char* pszName;
    bool bOutput;
    void (*fill)(QComboBox&);
};
const Direction kDirections[] = {{"output", true, FillMidiOutList},
                                 {"input", false, FillMidiInList}};

TEST_F(DeviceListTest, NamesInDeviceOrderThenNoneAtTheDeviceCount) {
    for (const Direction& d : kDirections) {
        for (int nDevices : {0, 3}) {
            // Only the direction under test gets devices, so with 3 of them a list filled from the
            // other direction would fail.
            CVirtualMidi midi(d.bOutput ? nDevices : 0, d.bOutput ? 0 : nDevices);
            QStringList expected;
            for (int i = 0; i < nDevices; ++i)
                expected << QString("Virtual %1 %2").arg(d.bOutput ? "Out" : "In").arg(i + 1);
            expected << kNoMidiDeviceItem;

            d.fill(m_combo);
            EXPECT_EQ(Items(m_combo), expected) << d.pszName << ", " << nDevices << " devices";
            // findText gives the first match, so this also shows that no device's item reads like
            // None.
            EXPECT_EQ(m_combo.findText(kNoMidiDeviceItem), nDevices);
            EXPECT_EQ(m_combo.currentIndex(), -1) << "filling must not choose for the caller";
        }
    }
}

TEST_F(DeviceListTest, ADeviceWithoutANameKeepsItsPlace) {
    for (const Direction& d : kDirections) {
        CVirtualMidi midi(0, 0);
        auto add = [&](const char* pszName) {
            return d.bOutput ? midi->AddOutput(pszName) : midi->AddInput(pszName);
        };
        add("First");
        midi->SetUnreadableName(add("Hidden"), d.bOutput);
        add(""); // readable, but there is nothing to show
        add("Last");

        d.fill(m_combo);
        const QStringList items = Items(m_combo);
        ASSERT_EQ(items.size(), 5) << d.pszName;
        EXPECT_EQ(items[0], "First");
        EXPECT_EQ(items[3], "Last");
        EXPECT_EQ(items[4], kNoMidiDeviceItem);
        for (int i : {1, 2}) {
            EXPECT_FALSE(items[i].trimmed().isEmpty()) << d.pszName << " item " << i;
            EXPECT_NE(items[i], kNoMidiDeviceItem);
        }
        EXPECT_NE(items[1], items[2]) << "two unnamed devices cannot be told apart";
    }
}

TEST_F(DeviceListTest, RefillingReplacesTheOldListAndItsSelection) {
    CVirtualMidi midi(3, 0);
    FillMidiOutList(m_combo);
    m_combo.setCurrentIndex(2);
    midi->AddOutput("Plugged in later");
    FillMidiOutList(m_combo);
    // Three devices, the added one and None make 5; the new device takes index 3, where None stood
    // before.
    EXPECT_EQ(m_combo.count(), 5);
    EXPECT_EQ(m_combo.itemText(3), "Plugged in later");
    EXPECT_EQ(m_combo.currentIndex(), -1);
}

TEST_F(DeviceListTest, ALongNameIsCutBetweenCharactersNotInsideOne) {
    // 30 ASCII bytes and a two-byte character: the record holds 31 bytes and a terminator.
    const std::string name = std::string(30, 'a') + "\xC3\xA9" + "tude";
    for (const Direction& d : kDirections) {
        CVirtualMidi midi(0, 0);
        d.bOutput ? midi->AddOutput(name) : midi->AddInput(name);
        d.fill(m_combo);
        // 30 + 2 = 32 bytes is one more than the record holds, so the two-byte character goes as a
        // whole and 30 letters stay.
        EXPECT_EQ(m_combo.itemText(0), QString(30, 'a')) << d.pszName;
    }
    CVirtualMidi midi(0, 0);
    midi->AddInput(std::string(29, 'b') + "\xC3\xA9" + "tude");
    // 29 + 2 = 31 bytes just fit, so here the two-byte character is kept and the cut comes after
    // it.
    EXPECT_EQ(InputDeviceName(0), std::string(29, 'b') + "\xC3\xA9");
}

} // namespace
