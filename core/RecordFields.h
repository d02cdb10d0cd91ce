// The fields song files and loop records are made of: raw bytes and 32-bit little-endian ints.
// A read cut short is a damaged file, never a disk fault, so it throws CInvalidFileError; a
// failed write throws the CFile's own exception.
#pragma once

#include "platform/system/File.h"

// Reads exactly nCount bytes.
void ReadExactly(CFile& file, void* pBuffer, std::uint32_t nCount);
int ReadInt32(CFile& file);
void WriteInt32(CFile& file, int n);
