#pragma once

#include "base/error.h"

#include <QString>
#include <QtGlobal>

namespace zel {

// The display texts of a song's first MPEG frame header, its play length and its rates,
// as the hover text and the tag editor show them. Leading spaces are part of several
// texts.
struct Mp3Details {
    QString BitRateText;   // "128Kbit", or "115 Kbit (VBR)" for a song of varying rate
    QString ModeText;      // " Stereo", " Joint Stereo", " 2 Channel" or " Mono"
    QString CopyrightText; // " Yes" or " No"
    QString CrcText;       // "Yes" or "No"
    QString EmphasisText;  // " None", " 50/15 microsec", " invalid" or " CITT j. 17"
    QString FrequencyText; // "44100 Hz"
    QString LayerText;     // "Layer 1" to "Layer 3"
    QString LengthText;    // "250 seconds"
    QString VersionText;   // "MPEG 1.0", "MPEG 2.0" or "MPEG 2.5"
    QString OriginalText;  // " Yes" or " No"
    QString SizeText;      // "4000000 bytes", filled also when no frame header is found
};

// Fills the texts from the same reading as Mp3Info: the first MPEG frame behind any ID3v2
// tag, confirmed by the frame behind it, and the play length from a Xing, Info or VBRI
// frame count or else from the audio bytes. A WAV or WMA file fills the bit rate, mode,
// sampling rate, length and size, which its headers give. A field the reading does not
// reach keeps the caller's text. A path that names no ordinary file leaves the record
// unchanged and reports nothing; a file that cannot be read goes to `errors`, with only
// the texts filled so far.
void GetMp3Details(const QString& path, Mp3Details& details, const ErrorSink& errors);

} // namespace zel
