// ConvertToTifRGB24: a 16-bit grey image (12 significant bits) written as a grey 24-bit RGB TIFF file.
#pragma once

#include "twain/twain.h"

#include <cstdint>
#include <string>

// Each pixel's top 8 of its 12 bits become its red, green and blue byte, written by CTiffWriter as one
// strip of rows of width x 3 bytes. 0 when the file was written; 1 for a null image, an empty one or
// one too large for the writer's 32-bit counts, or a file that could not be written. Nothing in the
// data source calls it.
TW_INT16 ConvertToTifRGB24(const std::string& strFileName, const std::uint16_t* pImage, unsigned long nWidth,
                           unsigned long nHeight);
