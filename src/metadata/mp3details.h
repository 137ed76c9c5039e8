#pragma once

#include "platform/error.h"

#include <QString>
#include <QtGlobal>

namespace zel {

// The display texts of a song's first MPEG frame header, as the hover text and the tag
// editor show them. Leading spaces are part of several texts.
struct Mp3Details {
    QString BitRateText;   // "128Kbit", or "115 Kbit (VBR)" for a Xing file
    QString ModeText;      // " Stereo", " Joint Stereo", " 2 Channel" or " Mono"
    QString CopyrightText; // " Yes" or " No"
    QString CrcText;       // "Yes" or "No"
    QString EmphasisText;  // " None", " 50/15 microsec", " invalid" or " CITT j. 17"
    QString FrequencyText; // "44100 Hz"
    QString LayerText;     // "Layer 1" to "Layer 3"
    QString LengthText;    // "250 seconds"
    QString VersionText;   // "MPEG 1.0" or "MPEG 2.0"
    QString OriginalText;  // " Yes" or " No"
    QString SizeText;      // "4000000 bytes", filled also when no frame header is found
};

// Reads the first 4096 bytes of the file, and nothing more, and fills the texts of the
// first MPEG-1 or MPEG-2 frame header found at offsets 0 to 4091; a field the reading
// does not reach keeps the caller's text. A path that names no ordinary file leaves the
// record unchanged and reports nothing. A failure (the file cannot be read, an MPEG-2
// header with bitrate index 0, a Xing count past the 4096 bytes) goes to `errors` and
// ends the reading at once, keeping the texts filled so far.
void GetMp3Details(const QString& path, Mp3Details& details, const ErrorSink& errors);

// The bit rate and length texts of a Xing file.
struct VbrResult {
    QString BitRateText; // "115 Kbit (VBR)"
    QString LengthText;  // "208 seconds"
};

// Times a Xing file by its frame count: 57 frames, then 38 frames a second with 39 in
// every third second; the bit rate is the file's average over that time. Asks the file
// system for the file's length and throws Error when it cannot.
void VbrDetails(const QString& path, qint32 frames, VbrResult& result);

// The same for a file of a known length. A count of 57 frames or less gives 0 seconds
// and a bit rate of 0.
void VbrDetailsOfLength(qint64 fileBytes, qint32 frames, VbrResult& result);

// 1 when n is divisible by 3, else 0.
quint8 IsMultipleOfThree(qint32 n);

// Whether low <= value <= high.
bool ByteInRange(quint8 value, quint8 low, quint8 high);

} // namespace zel
