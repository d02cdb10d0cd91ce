// The small dialog for a loop's own channel and program: each field its own value or the song's
// (the field's first value, which says what the song's is), so that a loop can play on another
// instrument than the song's, as the main loop or as a layer. The loop plays with them from its
// next start; OK hands them back (the main window records them as one edit), Cancel, Escape or the
// close box leaves the loop as it was.
//
// Each field is named by its label, which carries its access key; the controls' ids are their
// object names.
//
// User-interface thread only.
#pragma once

#include <QDialog>

class QSpinBox;

class CLoopChannelDlg : public QDialog {
public:
    static constexpr int IDD = 140;
    static constexpr int IDC_CHANNEL = 1041;
    static constexpr int IDC_PROGRAM = 1042;
    static constexpr const char* kCaption = "Channel and program of the loop";

    // For loop nLoop (0 for the first) with its channel and program as CLoop keeps them, over the
    // parent; the song's channel and program shown for the fields' first values.
    CLoopChannelDlg(QWidget* pParent, int nLoop, int nChannel, int nProgram, int nSongChannel,
                    int nSongProgram);

    // CLoop::kSongChannel or 1 to 16; CLoop::kSongProgram or 0 to 127.
    int Channel() const;
    int Program() const;

    QSpinBox* m_pChannel;
    QSpinBox* m_pProgram;
};
