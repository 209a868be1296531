// Data texts (downloaded or cached weather fields) are Windows-1252 bytes; this is the one place that turns
// them into QString for display, and back for the few texts that go the other way. Pure; any thread.
#pragma once

#include <QString>
#include <string>
#include <string_view>

/// The Windows-1252 bytes as Unicode text (bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D, which 1252 leaves
/// undefined, become U+0081 ... as Latin-1 does).
QString DataTextToQString(std::string_view bytes);

/// The text as Windows-1252 bytes; characters 1252 cannot hold become '?'.
std::string QStringToDataText(const QString& text);
