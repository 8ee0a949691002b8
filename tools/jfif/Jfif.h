// The one picture encoding the player's built-in pictures use, and a checker for it.
//
// The encoding: a baseline sequential JPEG in a JFIF 1.01 file with 8-bit samples; components
// Y, Cb, Cr (ids 1, 2, 3) sampled 2x2, 1x1, 1x1; quantization table 0 (Y) and 1 (Cb, Cr), each
// the example table of the JPEG standard with every entry v replaced by (v + 1) / 2; the four
// example Huffman tables of the JPEG standard (DC/AC 0 for Y, DC/AC 1 for Cb and Cr); one
// interleaved scan over all coefficients; no restart interval; 96 x 96 dots per inch and no
// thumbnail; and exactly these segments in this order:
//
//   SOI, APP0 (JFIF), DQT (table 0), DQT (table 1), SOF0,
//   DHT (DC 0), DHT (AC 0), DHT (DC 1), DHT (AC 1), SOS, entropy-coded data, EOI.
//
// Bytes after EOI are tolerated.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace karvelion {

// Encodes tightly packed 8-bit RGB rows into the encoding above. Throws std::invalid_argument
// if the buffer does not hold width * height * 3 bytes or the size is outside 1..65500, and
// std::runtime_error if libjpeg fails.
std::vector<std::uint8_t> EncodeJfif(std::span<const std::uint8_t> rgb, int width, int height);

// Parses `file` marker by marker and returns one readable line per deviation from the encoding
// above for a picture of width x height pixels; an empty result means the file conforms.
// Truncated or garbage input is reported, never read out of bounds.
std::vector<std::string> CheckJfif(std::span<const std::uint8_t> file, int width, int height);

}  // namespace karvelion
