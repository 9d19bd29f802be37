#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Helpers shared by the fuzz targets.

// The input as bytes (copied).
QByteArray FuzzBytes(const uint8_t* data, size_t size);

// Writes the bytes into this process's one scratch file and returns its path; the parsers under
// test read files, as the program does.
QString FuzzScratchFile(const QByteArray& bytes);

// The application object for targets that need widgets: the offscreen platform, and the per-user
// key file in a temporary config home. Call from LLVMFuzzerInitialize.
void FuzzWidgetsApp(int* argc, char*** argv);
