/*
 * Checks a file against the one built-in picture encoding and describes each deviation as a line
 * of text. Checker first splits the file into segments up to EOI, stepping over the entropy-coded
 * data after each SOS. It then checks each segment up to the first scan, and the order of tables
 * and segments only if parsing reached EOI. It decodes only when nothing has been reported. The
 * segment checks fill the table-order lists that the order check compares, and every check appends
 * to one shared problem list that Run hands back.
 */
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "jfif/Jfif.h"
#include "jfif/JpegCodec.h"
#include "jfif/ReferenceTables.h"

namespace karvelion {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Marker codes, the byte that follows 0xFF in the file.
constexpr std::uint8_t kSof0 = 0xC0;
constexpr std::uint8_t kDht = 0xC4;
constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kDqt = 0xDB;
constexpr std::uint8_t kDri = 0xDD;
constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kCom = 0xFE;

// The expected quantization tables, produced at compile time by jfif::ExpectedQuantZigzag from the
// standard's example tables, so they can be compared entry for entry in the order DQT stores them.
constexpr std::array<std::uint8_t, 64> kExpectedQuant0 =
    jfif::ExpectedQuantZigzag(jfif::kExampleLuminanceQuant);
constexpr std::array<std::uint8_t, 64> kExpectedQuant1 =
    jfif::ExpectedQuantZigzag(jfif::kExampleChrominanceQuant);

// Huffman tables are keyed by class (0 = DC, 1 = AC) in the high nibble and id in the low one,
// the same byte DHT uses.
constexpr std::array<int, 4> kExpectedHuffmanOrder = {0x00, 0x10, 0x01, 0x11};

// The full marker sequence of a conforming file, from SOI to EOI; CheckSegmentOrder compares the
// parsed segments' markers with it one by one.
constexpr std::array<std::uint8_t, 11> kExpectedMarkers = {kSoi, kApp0, kDqt, kDqt, kSof0, kDht,
                                                           kDht, kDht,  kDht, kSos, kEoi};

// What the component at one position must hold; entry c is compared with the c-th component of
// both the frame and the scan header.
struct ExpectedComponent {
  int id;
  int sampling;  // horizontal factor in the high nibble, vertical in the low one
  // In the scan the same number is expected for both the DC and the AC table, which is why one
  // field serves all three uses.
  int table;     // quantization table in the frame, DC and AC tables in the scan
};
// Y at 2x2 with table 0, Cb and Cr at 1x1 with table 1.
constexpr std::array<ExpectedComponent, 3> kExpectedComponents = {{
    {1, 0x22, 0},
    {2, 0x11, 1},
    {3, 0x11, 1},
}};

std::string Hex(std::size_t value) {
  char text[32];
  // Upper-case hexadecimal with a 0x prefix and no padding, so offset 20 prints as "0x14" and byte
  // 2 as "0x2".
  std::snprintf(text, sizeof text, "0x%zX", value);
  return text;
}

// RST0 to RST7.
bool IsRestart(std::uint8_t code) { return code >= 0xD0 && code <= 0xD7; }

bool IsFrame(std::uint8_t code) {
  // SOF0 to SOF15, less the three codes in that range that are not frames: DHT (C4), JPG (C8) and
  // DAC (CC).
  return code >= 0xC0 && code <= 0xCF && code != kDht && code != 0xC8 && code != 0xCC;
}

// Markers that stand alone, without a length field.
bool IsStandalone(std::uint8_t code) {
  // 0x01 is TEM; SOI, EOI and the restart markers also carry no length.
  return code == 0x01 || IsRestart(code) || code == kSoi || code == kEoi;
}

std::string MarkerName(std::uint8_t code) {
  // Frames are tested first, so the three non-frame codes among C0 to CF fall through to the
  // switch; for example 0xC2 gives "SOF2", 0xE1 "APP1", and an unassigned 0x02 "marker 0x2".
  if (IsFrame(code)) return "SOF" + std::to_string(code - 0xC0);
  if (IsRestart(code)) return "RST" + std::to_string(code - 0xD0);
  if (code >= 0xE0 && code <= 0xEF) return "APP" + std::to_string(code - 0xE0);
  if (code >= 0xF0 && code <= 0xFD) return "JPG" + std::to_string(code - 0xF0);
  switch (code) {
    case 0x01:
      return "TEM";
    case kDht:
      return "DHT";
    case 0xC8:
      return "JPG";
    case 0xCC:
      return "DAC";
    case kSoi:
      return "SOI";
    case kEoi:
      return "EOI";
    case kSos:
      return "SOS";
    case kDqt:
      return "DQT";
    case 0xDC:
      return "DNL";
    case kDri:
      return "DRI";
    case 0xDE:
      return "DHP";
    case 0xDF:
      return "EXP";
    case kCom:
      return "COM";
    default:
      return "marker " + Hex(code);
  }
}

std::string FrameKind(std::uint8_t code) {
  // Called only for frame codes; the frame codes not listed here (C5 to C7, CD to CF) are the
  // hierarchical ones.
  switch (code) {
    case 0xC0:
      return "baseline sequential";
    case 0xC1:
      return "extended sequential";
    case 0xC2:
      return "progressive";
    case 0xC3:
      return "lossless";
    case 0xC9:
      return "extended sequential, arithmetic coding";
    case 0xCA:
      return "progressive, arithmetic coding";
    case 0xCB:
      return "lossless, arithmetic coding";
    default:
      return "hierarchical";
  }
}

std::string HuffmanName(int key) {
  // Key 0x11 gives "AC 1"; a class nibble above 1, which the file can contain, gives for example
  // "class ? 3".
  return std::string((key >> 4) == 0   ? "DC "
                     : (key >> 4) == 1 ? "AC "
                                       : "class ? ") +
         std::to_string(key & 0x0F);
}

unsigned Be16(Bytes bytes, std::size_t at) {
  // Big-endian 16 bits from `at` and `at + 1`; each caller first makes sure both bytes lie inside
  // the span.
  return static_cast<unsigned>(bytes[at]) << 8 | bytes[at + 1];
}

struct Segment {
  std::uint8_t marker;
  std::size_t offset;  // of the segment's 0xFF byte
  // Points into the checked file's bytes, so it is valid only while that buffer lives.
  Bytes payload;       // bytes after the length field; empty for standalone markers
};

class Checker {
 public:
  // The span is kept, not copied, and every segment payload refers into it; the file must outlive
  // the Checker.
  Checker(Bytes file, int width, int height) : file_(file), width_(width), height_(height) {}

  std::vector<std::string> Run() {
    // Segment checks run even when parsing stopped early, so whatever was read before the damage
    // is still reported; the order checks need the whole segment list and run only when Parse
    // reached EOI.
    const bool complete = Parse();
    CheckSegments();
    if (complete) {
      CheckTableOrder();
      CheckSegmentOrder();
    }
    // Only a file whose markers all conform is decoded: that finds damaged entropy-coded data,
    // and libjpeg is then never asked to allocate for an unexpected frame size.
    if (problems_.empty()) CheckDecodes();
    // The problem list is moved out, so each Checker gives its result once; CheckJfif builds a new
    // one per call.
    return std::move(problems_);
  }

 private:
  void Report(std::string line) { problems_.push_back(std::move(line)); }

  static std::string Where(const Segment& segment) {
    // For example "DQT at offset 0x14".
    return MarkerName(segment.marker) + " at offset " + Hex(segment.offset);
  }

  // Splits the file into segments up to EOI. Returns false if it stops early.
  bool Parse() {
    const std::size_t size = file_.size();
    if (size < 2 || file_[0] != 0xFF || file_[1] != kSoi) {
      Report("file does not start with an SOI marker (FF D8)");
      return false;
    }
    // SOI is recorded with offset 0; CheckSegment reports any SOI at another offset as a second
    // one.
    segments_.push_back({kSoi, 0, {}});
    std::size_t pos = 2;
    while (true) {
      if (pos >= size) {
        Report("file ends at offset " + Hex(pos) + " without an EOI marker (truncated?)");
        return false;
      }
      if (file_[pos] != 0xFF) {
        Report("expected a marker at offset " + Hex(pos) + " but found byte " + Hex(file_[pos]));
        return false;
      }
      // A marker may be preceded by extra 0xFF fill bytes. They are counted and reported, but
      // parsing goes on. For FF FF FF DB starting at 0x64, pos ends at 0x67, two fill bytes are
      // reported, and the DQT's offset is 0x66.
      const std::size_t run_start = pos;
      while (pos < size && file_[pos] == 0xFF) ++pos;
      if (pos >= size) {
        Report("file ends inside a marker at offset " + Hex(run_start) + " (truncated?)");
        return false;
      }
      if (pos - run_start > 1) {
        Report(std::to_string(pos - run_start - 1) + " fill bytes before the marker at offset " +
               Hex(pos - 1));
      }
      const std::uint8_t code = file_[pos];
      // The offset is that of the last 0xFF of the run, the byte directly before the marker code.
      const std::size_t offset = pos - 1;
      ++pos;
      // FF 00 is the stuffing used for a 0xFF data byte, meaningful only inside a scan's
      // entropy-coded data, which is skipped separately.
      if (code == 0x00) {
        Report("byte pair FF 00 outside entropy-coded data at offset " + Hex(offset));
        return false;
      }
      if (IsStandalone(code)) {
        segments_.push_back({code, offset, {}});
        if (code == kEoi) return true;  // whatever follows EOI is not part of the picture
        continue;
      }
      // Written as `size - pos` so no sum can overflow; `pos` is at most `size` here.
      if (size - pos < 2) {
        Report(MarkerName(code) + " at offset " + Hex(offset) +
               " is cut off before its length (truncated?)");
        return false;
      }
      // The length counts its own two bytes: a DQT with length 67 has a 65-byte payload, one flag
      // byte and 64 eight-bit entries.
      const std::size_t length = Be16(file_, pos);
      if (length < 2) {
        Report(MarkerName(code) + " at offset " + Hex(offset) + " has an invalid length of " +
               std::to_string(length));
        return false;
      }
      // Parsing stops here rather than reading a payload past the end of the file.
      if (length > size - pos) {
        Report(MarkerName(code) + " at offset " + Hex(offset) + " declares " +
               std::to_string(length) + " bytes but only " + std::to_string(size - pos) +
               " remain (truncated?)");
        return false;
      }
      segments_.push_back({code, offset, file_.subspan(pos + 2, length - 2)});
      pos += length;
      // The entropy-coded data that follows a scan header is not a segment, so it is skipped up to
      // the next marker and that marker is parsed in the next round.
      if (code == kSos) {
        pos = SkipEntropyCodedData(pos);
        // Only happens when SkipEntropyCodedData found no ending marker and returned the file
        // size.
        if (pos >= size) {
          Report("entropy-coded data after the SOS at offset " + Hex(offset) +
                 " runs to the end of the file without an EOI marker (truncated?)");
          return false;
        }
      }
    }
  }

  // Returns the offset of the marker that ends the entropy-coded data starting at `pos`, or the
  // file size if there is none.
  std::size_t SkipEntropyCodedData(std::size_t pos) {
    // Ordinary bytes, stuffed FF 00 pairs and FF runs ending in a restart marker are stepped over.
    // Any other marker ends the data, and the offset returned is that of the first 0xFF of its
    // run, so Parse sees the run and reports its fill bytes. For data ending FF FF D9, the result
    // is the first FF, and Parse reports one fill byte before EOI.
    const std::size_t size = file_.size();
    int restarts = 0;
    std::size_t result = size;
    while (pos < size) {
      if (file_[pos] != 0xFF) {
        ++pos;
        continue;
      }
      std::size_t run_end = pos;
      while (run_end < size && file_[run_end] == 0xFF) ++run_end;
      // A run of 0xFF that reaches the end of the file leaves the result at the file size, which
      // Parse reports as truncation.
      if (run_end >= size) break;
      const std::uint8_t next = file_[run_end];
      if (next == 0x00) {  // a stuffed 0xFF data byte
        pos = run_end + 1;
      } else if (IsRestart(next)) {
        ++restarts;
        pos = run_end + 1;
      } else {
        result = pos;
        break;
      }
    }
    // Restart markers are counted across the whole scan and reported once; a DRI segment that
    // defines an interval is reported separately by CheckSegment.
    if (restarts > 0) {
      Report(std::to_string(restarts) +
             " restart markers in the entropy-coded data; no restart interval is allowed");
    }
    return result;
  }

  // Checks every segment up to the first scan in detail. Only EOI may follow that scan, so
  // anything else after it (more tables and scans of a progressive file, say) is summed up in
  // one line rather than checked piece by piece.
  void CheckSegments() {
    auto segment = segments_.begin();
    for (; segment != segments_.end(); ++segment) {
      CheckSegment(*segment);
      if (segment->marker == kSos) break;
    }
    if (segment == segments_.end()) return;
    // Counts the first scan too. Segments after it such as DHT SOS DHT SOS give "3 scans in all
    // and these segments: DHT SOS DHT SOS".
    int scans = 1;
    std::string extra;
    // The loop stops at EOI, which Parse always records last when it completes, so EOI is not
    // listed as an extra.
    for (++segment; segment != segments_.end() && segment->marker != kEoi; ++segment) {
      if (segment->marker == kSos) ++scans;
      extra += (extra.empty() ? "" : " ") + MarkerName(segment->marker);
    }
    if (!extra.empty()) {
      Report("after the first scan the file has " + std::to_string(scans) + " scans in all and " +
             "these segments: " + extra + "; expected one scan followed by EOI");
    }
  }

  void CheckSegment(const Segment& segment) {
    const std::uint8_t code = segment.marker;
    if (code == kSoi) {
      // Parse records the first SOI at offset 0, so only a later one is reported.
      if (segment.offset != 0) Report("unexpected second SOI at offset " + Hex(segment.offset));
    } else if (code == kEoi) {
      // Nothing to check.
    } else if (code == kApp0) {
      CheckJfifHeader(segment);
    } else if (code == kDqt) {
      CheckQuantizationTables(segment);
    } else if (code == kDht) {
      CheckHuffmanTables(segment);
    } else if (IsFrame(code)) {
      CheckFrame(segment);
    } else if (code == kSos) {
      CheckScan(segment);
    } else if (code == kDri) {
      // The payload may be shorter than two bytes, and then the interval is shown as "?".
      const std::string interval =
          segment.payload.size() >= 2 ? std::to_string(Be16(segment.payload, 0)) : "?";
      Report(Where(segment) + ": restart interval of " + interval +
             " MCUs defined; no restart interval is allowed");
    } else if (code > kApp0 && code <= 0xEF) {
      Report(Where(segment) + ": application segment" + Identifier(segment.payload) +
             " is not allowed; the JFIF APP0 is the only one");
    } else if (code == kCom) {
      Report(Where(segment) + ": comment segment is not allowed");
    } else if (IsStandalone(code)) {
      Report("unexpected " + Where(segment));
    } else {
      Report(Where(segment) + ": segment is not allowed");
    }
  }

  // The NUL-terminated name application segments usually start with, if it is printable.
  static std::string Identifier(Bytes payload) {
    // Reads up to 16 characters and stops at a NUL byte. Any unprintable byte before that yields
    // an empty result. A payload starting "Exif\0" gives ` "Exif"`, with the leading space and
    // quotes callers append as they are.
    std::string name;
    for (std::uint8_t byte : payload) {
      if (byte == 0 || name.size() == 16) break;
      if (byte < 0x20 || byte > 0x7E) return {};
      name.push_back(static_cast<char>(byte));
    }
    return name.empty() ? std::string{} : " \"" + name + "\"";
  }

  void CheckJfifHeader(const Segment& segment) {
    // Layout: "JFIF\0", version major and minor at 5 and 6, density units at 7, horizontal and
    // vertical density at 8 and 10, and thumbnail width and height at 12 and 13. That is 14 bytes
    // without a thumbnail.
    const Bytes p = segment.payload;
    static constexpr std::array<std::uint8_t, 5> kJfif = {'J', 'F', 'I', 'F', 0};
    if (p.size() < kJfif.size() || !std::equal(kJfif.begin(), kJfif.end(), p.begin())) {
      Report(Where(segment) + ": not a JFIF header" + Identifier(p));
      return;
    }
    if (p.size() < 14) {
      Report(Where(segment) + ": JFIF header is cut short (" + std::to_string(p.size()) +
             " bytes, expected 14)");
      return;
    }
    if (p[5] != 1 || p[6] != 1) {
      char version[16];
      // The minor number is printed with two digits, so version 1.2 shows as "1.02".
      std::snprintf(version, sizeof version, "%u.%02u", p[5], p[6]);
      Report(Where(segment) + ": JFIF version is " + version + ", expected 1.01");
    }
    if (p[7] != 1) {
      Report(Where(segment) + ": density units are " + std::to_string(p[7]) +
             " (0 = aspect ratio only, 2 = dots per cm), expected 1 (dots per inch)");
    }
    const unsigned x_density = Be16(p, 8);
    const unsigned y_density = Be16(p, 10);
    if (x_density != 96 || y_density != 96) {
      Report(Where(segment) + ": density is " + std::to_string(x_density) + " x " +
             std::to_string(y_density) + ", expected 96 x 96");
    }
    // Extra bytes are reported only when no thumbnail is declared, as a thumbnail's pixels would
    // account for them.
    if (p[12] != 0 || p[13] != 0) {
      Report(Where(segment) + ": carries a " + std::to_string(p[12]) + " x " +
             std::to_string(p[13]) + " thumbnail, expected none");
    } else if (p.size() != 14) {
      Report(Where(segment) + ": JFIF header has " + std::to_string(p.size() - 14) +
             " extra bytes");
    }
  }

  void CheckQuantizationTables(const Segment& segment) {
    const Bytes p = segment.payload;
    // One DQT may hold several tables, each a byte with precision in the high nibble and id in the
    // low one, followed by 64 entries of one byte (precision 0) or two bytes. A 16-bit table
    // therefore takes 129 bytes.
    std::size_t pos = 0;
    int tables = 0;
    while (pos < p.size()) {
      const int precision = p[pos] >> 4;
      const int id = p[pos] & 0x0F;
      const std::size_t entry_size = precision == 0 ? 1 : 2;
      // Checked before any entry is read, so a short table is reported instead of being read past
      // the payload.
      if (p.size() - pos < 1 + 64 * entry_size) {
        Report(Where(segment) + ": quantization table " + std::to_string(id) + " is cut short");
        break;
      }
      ++tables;
      // Every table that fits is recorded, whatever its id or precision, so CheckTableOrder sees
      // what the file really defines.
      quant_order_.push_back(id);
      if (precision != 0) {
        Report(Where(segment) + ": quantization table " + std::to_string(id) +
               (precision == 1 ? " has 16-bit entries"
                               : " has precision code " + std::to_string(precision)) +
               ", expected 8-bit entries");
      }
      if (id > 1) {
        Report(Where(segment) + ": defines quantization table " + std::to_string(id) +
               ", only tables 0 and 1 are expected");
      } else {
        const auto& expected = id == 0 ? kExpectedQuant0 : kExpectedQuant1;
        int differing = 0;
        std::string first;
        for (std::size_t i = 0; i < 64; ++i) {
          const std::size_t at = pos + 1 + i * entry_size;
          // Sixteen-bit entries are compared with the 8-bit expectations too; they match only when
          // their high byte is zero.
          const unsigned value = entry_size == 1 ? p[at] : Be16(p, at);
          if (value == expected[i]) continue;
          // Every differing entry is counted, but only the first is described.
          if (differing++ == 0) {
            first = "entry " + std::to_string(i) + " (zigzag order) is " + std::to_string(value) +
                    ", expected " + std::to_string(expected[i]);
          }
        }
        if (differing > 0) {
          Report(Where(segment) + ": quantization table " + std::to_string(id) + " differs in " +
                 std::to_string(differing) + " of 64 entries; first: " + first);
        }
      }
      pos += 1 + 64 * entry_size;
    }
    if (tables == 0) Report(Where(segment) + ": defines no quantization table");
    if (tables > 1) {
      Report(Where(segment) + ": holds " + std::to_string(tables) +
             " quantization tables; each must have its own DQT segment");
    }
  }

  void CheckHuffmanTables(const Segment& segment) {
    const Bytes p = segment.payload;
    // Each table is a key byte, 16 counts of codes of lengths 1 to 16, and then as many values as
    // the counts add up to. The standard DC luminance table has 12 values and takes 29 bytes.
    std::size_t pos = 0;
    int tables = 0;
    while (pos < p.size()) {
      const int key = p[pos];
      if (p.size() - pos < 17) {
        Report(Where(segment) + ": Huffman table " + HuffmanName(key) + " is cut short");
        break;
      }
      std::size_t value_count = 0;
      for (std::size_t i = 0; i < 16; ++i) value_count += p[pos + 1 + i];
      // The sum is bounded before the values are sliced out, so `values` lies inside the payload.
      if (value_count > 256 || p.size() - pos - 17 < value_count) {
        Report(Where(segment) + ": Huffman table " + HuffmanName(key) + " declares " +
               std::to_string(value_count) + " values that do not fit the segment");
        break;
      }
      ++tables;
      huffman_order_.push_back(key);
      const Bytes counts = p.subspan(pos + 1, 16);
      const Bytes values = p.subspan(pos + 17, value_count);
      const jfif::HuffmanTable* expected = nullptr;
      // Each allowed key maps to its standard table; any other key has no expected table.
      switch (key) {
        case 0x00:
          expected = &jfif::kDcLuminance;
          break;
        case 0x10:
          expected = &jfif::kAcLuminance;
          break;
        case 0x01:
          expected = &jfif::kDcChrominance;
          break;
        case 0x11:
          expected = &jfif::kAcChrominance;
          break;
        default:
          break;
      }
      if (expected == nullptr) {
        Report(Where(segment) + ": defines Huffman table " + HuffmanName(key) +
               ", only DC/AC 0 and DC/AC 1 are expected");
      } else if (!std::ranges::equal(counts, expected->counts) ||
                 !std::ranges::equal(values, expected->values)) {
        Report(Where(segment) + ": Huffman table " + HuffmanName(key) +
               " is not the standard one (optimized or custom codes)");
      }
      pos += 17 + value_count;
    }
    if (tables == 0) Report(Where(segment) + ": defines no Huffman table");
    if (tables > 1) {
      Report(Where(segment) + ": holds " + std::to_string(tables) +
             " Huffman tables; each must have its own DHT segment");
    }
  }

  void CheckFrame(const Segment& segment) {
    // A frame of another kind is still checked field by field below, as its header has the same
    // layout.
    if (segment.marker != kSof0) {
      Report(Where(segment) + ": frame is " + FrameKind(segment.marker) +
             ", expected SOF0 (baseline sequential)");
    }
    // Layout: sample precision, height and width in two bytes each, component count, then three
    // bytes per component (id, sampling, quantization table).
    const Bytes p = segment.payload;
    if (p.size() < 6) {
      Report(Where(segment) + ": frame header is cut short");
      return;
    }
    if (p[0] != 8) {
      Report(Where(segment) + ": samples have " + std::to_string(p[0]) + " bits, expected 8");
    }
    const unsigned height = Be16(p, 1);
    const unsigned width = Be16(p, 3);
    // A frame can be larger than the int-sized expected size, so both sides are compared as long.
    if (static_cast<long>(width) != width_ || static_cast<long>(height) != height_) {
      Report(Where(segment) + ": frame is " + std::to_string(width) + " x " +
             std::to_string(height) + " pixels, expected " + std::to_string(width_) + " x " +
             std::to_string(height_));
    }
    const std::size_t count = p[5];
    if (count != kExpectedComponents.size()) {
      Report(Where(segment) + ": frame has " + std::to_string(count) +
             " components, expected 3 (Y, Cb, Cr)");
    }
    if (p.size() != 6 + 3 * count) {
      Report(Where(segment) + ": frame header length does not match its " + std::to_string(count) +
             " components");
    }
    // Only components that are declared, actually present and expected are compared. A count of 3
    // with a 12-byte payload checks two, and a count of 4 with 18 bytes checks three.
    const std::size_t present = std::min({count, (p.size() - 6) / 3, kExpectedComponents.size()});
    for (std::size_t c = 0; c < present; ++c) {
      const ExpectedComponent& want = kExpectedComponents[c];
      const std::uint8_t id = p[6 + 3 * c];
      const std::uint8_t sampling = p[7 + 3 * c];
      const std::uint8_t table = p[8 + 3 * c];
      const std::string which = Where(segment) + ": component " + std::to_string(c + 1);
      if (id != want.id) {
        Report(which + " has id " + std::to_string(id) + ", expected " + std::to_string(want.id));
      }
      if (sampling != want.sampling) {
        Report(which + " is sampled " + std::to_string(sampling >> 4) + "x" +
               std::to_string(sampling & 0x0F) + ", expected " +
               std::to_string(want.sampling >> 4) + "x" + std::to_string(want.sampling & 0x0F));
      }
      if (table != want.table) {
        Report(which + " uses quantization table " + std::to_string(table) + ", expected " +
               std::to_string(want.table));
      }
    }
  }

  void CheckScan(const Segment& segment) {
    // Layout: component count, two bytes per component (id, then DC table in the high nibble and
    // AC table in the low one), then the first and last coefficient and Ah/Al in one byte.
    const Bytes p = segment.payload;
    if (p.empty()) {
      Report(Where(segment) + ": scan header is cut short");
      return;
    }
    const std::size_t count = p[0];
    if (count != kExpectedComponents.size()) {
      Report(Where(segment) + ": scan covers " + std::to_string(count) +
             " components, expected all 3 interleaved");
    }
    // Returning on a mismatch keeps the reads below inside the payload, as the three trailing
    // bytes are located from the declared count.
    if (p.size() != 1 + 2 * count + 3) {
      Report(Where(segment) + ": scan header length does not match its " + std::to_string(count) +
             " components");
      return;
    }
    // A count above 3 compares only the three expected components.
    for (std::size_t c = 0; c < std::min(count, kExpectedComponents.size()); ++c) {
      const ExpectedComponent& want = kExpectedComponents[c];
      const std::uint8_t id = p[1 + 2 * c];
      const std::uint8_t tables = p[2 + 2 * c];
      const std::string which = Where(segment) + ": scan component " + std::to_string(c + 1);
      if (id != want.id) {
        Report(which + " has id " + std::to_string(id) + ", expected " + std::to_string(want.id));
      }
      // Both nibbles must equal the component's table number: 0 for Y, 1 for Cb and Cr.
      if ((tables >> 4) != want.table || (tables & 0x0F) != want.table) {
        Report(which + " uses Huffman tables DC " + std::to_string(tables >> 4) + " / AC " +
               std::to_string(tables & 0x0F) + ", expected DC " + std::to_string(want.table) +
               " / AC " + std::to_string(want.table));
      }
    }
    const std::size_t tail = 1 + 2 * count;
    const int start = p[tail];
    const int end = p[tail + 1];
    const int high = p[tail + 2] >> 4;
    const int low = p[tail + 2] & 0x0F;
    // A baseline scan covers coefficients 0 to 63 in one pass, with no successive approximation.
    if (start != 0 || end != 63) {
      Report(Where(segment) + ": scan covers coefficients " + std::to_string(start) + " to " +
             std::to_string(end) + ", expected 0 to 63");
    }
    if (high != 0 || low != 0) {
      Report(Where(segment) + ": successive approximation Ah=" + std::to_string(high) +
             " Al=" + std::to_string(low) + ", expected Ah=0 Al=0");
    }
  }

  void CheckTableOrder() {
    // The order lists hold only tables defined before the first scan, as CheckSegment is not
    // called for later segments. A file defining table 1 then table 0 reports "[1, 0]", and one
    // with no DQT reports "[]".
    if (quant_order_ != std::vector<int>{0, 1}) {
      std::string found;
      for (int id : quant_order_) found += (found.empty() ? "" : ", ") + std::to_string(id);
      Report("quantization tables are defined in the order [" + found +
             "], expected table 0 then table 1");
    }
    if (!std::ranges::equal(huffman_order_, kExpectedHuffmanOrder)) {
      std::string found;
      for (int key : huffman_order_) found += (found.empty() ? "" : ", ") + HuffmanName(key);
      Report("Huffman tables are defined in the order [" + found +
             "], expected DC 0, AC 0, DC 1, AC 1");
    }
  }

  void CheckSegmentOrder() {
    // Compares each segment's marker with the expected sequence; a different number of segments
    // also fails.
    if (std::ranges::equal(segments_, kExpectedMarkers, {}, &Segment::marker)) return;
    std::string found;
    for (const Segment& segment : segments_) found += " " + MarkerName(segment.marker);
    std::string expected;
    for (std::uint8_t code : kExpectedMarkers) expected += " " + MarkerName(code);
    Report("segments are" + found + "; expected" + expected);
  }

  // Reached only when no problem was found, so the frame is known to have the expected size and
  // layout before the decoder sees it.
  void CheckDecodes() {
    try {
      const jpeg::DecodedImage image = jpeg::DecompressRgb(file_);
      // Decoder warnings are taken as damage in the entropy-coded data; the first is quoted and
      // the rest counted.
      if (image.warning_count > 0) {
        Report("entropy-coded data is damaged: " + image.first_warning +
               (image.warning_count > 1
                    ? " (and " + std::to_string(image.warning_count - 1) + " more problems)"
                    : ""));
      }
      if (image.width != width_ || image.height != height_) {
        Report("decodes to " + std::to_string(image.width) + " x " + std::to_string(image.height) +
               " pixels, expected " + std::to_string(width_) + " x " + std::to_string(height_));
      }
    } catch (const std::runtime_error& error) {
      // Only std::runtime_error becomes a report; any other exception thrown while decoding
      // reaches the caller of CheckJfif.
      Report(std::string("file does not decode: ") + error.what());
    }
  }

  Bytes file_;
  int width_;
  int height_;
  // Filled by Parse in file order, including standalone markers and the EOI that ends a complete
  // parse.
  std::vector<Segment> segments_;
  // Ids and keys in the order the file defines them, filled by the DQT and DHT checks.
  std::vector<int> quant_order_;
  std::vector<int> huffman_order_;
  std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> CheckJfif(std::span<const std::uint8_t> file, int width, int height) {
  return Checker(file, width, height).Run();
}

}  // namespace karvelion
