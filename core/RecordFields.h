// The fields song files and loop records are made of: raw bytes and 32-bit little-endian ints.
// A read cut short is a damaged file, never a disk fault, so it throws CInvalidFileError; a
// failed write throws the file's CFileError.
#pragma once

#include "platform/system/DiskFile.h"

// Reads exactly nCount bytes.
void ReadExactly(CDiskFile& file, void* pBuffer, std::size_t nCount);
int ReadInt32(CDiskFile& file);
void WriteInt32(CDiskFile& file, int n);
