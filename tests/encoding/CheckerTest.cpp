/*
 * Checks that CheckJfif accepts a conforming file and reports each kind of deviation. Every
 * deviant file is derived from the same 48 x 32 gradient, either by changing encoder settings
 * after the conforming ones or by cutting the encoded file into segments, editing them and joining
 * them again. A table of Deviation entries feeds one parameterized test, which looks for the
 * expected text anywhere among the reported lines. Further tests flip every header byte, cut the
 * file at every length and overwrite bytes throughout, so the checker is exercised on broken input
 * as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "jfif/Jfif.h"
#include "jfif/JpegCodec.h"

namespace karvelion {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 48;
constexpr int kHeight = 32;

// The reference file that every check counts as conforming at 48 x 32.
Bytes Conforming() {
  return EncodeJfif(support::GradientPicture(kWidth, kHeight), kWidth, kHeight);
}

// Encodes with the conforming settings and then `change`; `after_start` may add markers.
Bytes EncodedWith(const std::function<void(jpeg_compress_struct&)>& change,
                  const jpeg::AfterStart& after_start = {}) {
  return jpeg::CompressRgb(
      support::GradientPicture(kWidth, kHeight), kWidth, kHeight,
      [&](jpeg_compress_struct& cinfo) {
        // The conforming settings come first so `change` overrides them, and a null `change`
        // leaves the file conforming.
        jpeg::UseJfifSettings(cinfo);
        if (change) change(cinfo);
      },
      after_start);
}

Bytes WithMarker(int marker, const std::string& data) {
  // `data` is captured by copy, so the marker callback never refers to the caller's string.
  return EncodedWith(nullptr, [=](jpeg_compress_struct& cinfo) {
    jpeg_write_marker(&cinfo, marker, reinterpret_cast<const JOCTET*>(data.data()),
                      static_cast<unsigned>(data.size()));
  });
}

// The segments before the scan of a file, each with its marker and length bytes, and everything
// from the SOS marker on.
struct Split {
  std::vector<Bytes> segments;
  Bytes scan;
};

// At `pos` sit 0xFF and the marker byte, then a big-endian length that counts itself but not the
// marker, so a segment spans 2 + length bytes; an APP0 of length 16 spans 18 bytes, moving `pos`
// from 2 to 20 (0x14). `at` throws instead of reading past the end.
Split SplitHeader(const Bytes& file) {
  Split split;
  split.segments.push_back({file.begin(), file.begin() + 2});  // SOI
  std::size_t pos = 2;
  while (file.at(pos + 1) != 0xDA) {
    const std::size_t length = std::size_t{file.at(pos + 2)} << 8 | file.at(pos + 3);
    split.segments.push_back({file.begin() + static_cast<std::ptrdiff_t>(pos),
                              file.begin() + static_cast<std::ptrdiff_t>(pos + 2 + length)});
    pos += 2 + length;
  }
  split.scan.assign(file.begin() + static_cast<std::ptrdiff_t>(pos), file.end());
  return split;
}

Bytes Join(const std::vector<Bytes>& segments, const Bytes& scan) {
  Bytes file;
  for (const Bytes& segment : segments) file.insert(file.end(), segment.begin(), segment.end());
  file.insert(file.end(), scan.begin(), scan.end());
  return file;
}

// Merges segments [first, first + count) of the same kind into one segment holding all their
// tables, the way some encoders group DQT and DHT.
Bytes Grouped(std::size_t first, std::size_t count) {
  Split split = SplitHeader(Conforming());
  // The length bytes start as zero and are filled in once every table body has been appended.
  Bytes merged = {split.segments[first][0], split.segments[first][1], 0, 0};
  for (std::size_t i = first; i < first + count; ++i) {
    // Skipping 4 bytes drops each segment's marker and length and keeps only its table data.
    merged.insert(merged.end(), split.segments[i].begin() + 4, split.segments[i].end());
  }
  // The length excludes the 2 marker bytes; two 8-bit DQT bodies of 65 bytes give 4 + 130 = 134
  // bytes and a length of 132.
  merged[2] = static_cast<std::uint8_t>((merged.size() - 2) >> 8);
  merged[3] = static_cast<std::uint8_t>(merged.size() - 2);
  split.segments.erase(split.segments.begin() + static_cast<std::ptrdiff_t>(first),
                       split.segments.begin() + static_cast<std::ptrdiff_t>(first + count));
  split.segments.insert(split.segments.begin() + static_cast<std::ptrdiff_t>(first), merged);
  return Join(split.segments, split.scan);
}

// Segment indices in a conforming file: SOI, APP0, DQT, DQT, SOF0, DHT x 4.
constexpr std::size_t kFirstDqt = 2;
constexpr std::size_t kFirstDht = 5;

// A Deviation pairs a builder of a deviant file with text the checker must report for it.
struct Deviation {
  const char* name;
  std::function<Bytes()> make;
  const char* reported;  // text one of the reported lines must contain
  // Only WrongSize overrides these, checking a correct 48 x 32 file against the built-in 1024 x
  // 600 size.
  int width = kWidth;    // size the file is checked against
  int height = kHeight;
};

// Lets gtest print a parameter by its name.
std::ostream& operator<<(std::ostream& out, const Deviation& deviation) {
  return out << deviation.name;
}

const Deviation kDeviations[] = {
    {"Progressive", [] { return EncodedWith([](auto& c) { jpeg_simple_progression(&c); }); },
     "frame is progressive"},
    {"OptimizedHuffman", [] { return EncodedWith([](auto& c) { c.optimize_coding = TRUE; }); },
     "Huffman table DC 0 is not the standard one"},
    {"ArithmeticCoding", [] { return EncodedWith([](auto& c) { c.arith_code = TRUE; }); },
     "arithmetic coding"},
    {"Quality90", [] { return EncodedWith([](auto& c) { jpeg_set_quality(&c, 90, TRUE); }); },
     "quantization table 0 differs"},
    {"SixteenBitQuantization",
     [] { return EncodedWith([](auto& c) { jpeg_set_quality(&c, 5, FALSE); }); }, "16-bit entries"},
    {"Sampling444",
     [] {
       // Index 0 is the first component, which the checker's message counts from 1.
       return EncodedWith(
           [](auto& c) { c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1; });
     },
     "component 1 is sampled 1x1, expected 2x2"},
    {"Sampling422", [] { return EncodedWith([](auto& c) { c.comp_info[0].v_samp_factor = 1; }); },
     "component 1 is sampled 2x1, expected 2x2"},
    {"ComponentIds",
     [] {
       return EncodedWith([](auto& c) {
         // The characters 'R', 'G' and 'B' become the ids, so the first is 82.
         for (int i = 0; i < 3; ++i) c.comp_info[i].component_id = "RGB"[i];
       });
     },
     "component 1 has id 82, expected 1"},
    {"ChromaUsesLuminanceTables",
     [] {
       return EncodedWith([](auto& c) {
         // Index 2 is the third component, which now points at table 0 for quantization and both
         // Huffman tables.
         c.comp_info[2].quant_tbl_no = c.comp_info[2].dc_tbl_no = c.comp_info[2].ac_tbl_no = 0;
       });
     },
     "component 3 uses quantization table 0, expected 1"},
    {"Grayscale",
     [] { return EncodedWith([](auto& c) { jpeg_set_colorspace(&c, JCS_GRAYSCALE); }); },
     "frame has 1 components"},
    {"RestartInterval", [] { return EncodedWith([](auto& c) { c.restart_interval = 1; }); },
     "no restart interval is allowed"},
    {"AspectRatioDensity", [] { return EncodedWith([](auto& c) { c.density_unit = 0; }); },
     "density units are 0"},
    {"Density72", [] { return EncodedWith([](auto& c) { c.X_density = c.Y_density = 72; }); },
     "density is 72 x 72, expected 96 x 96"},
    {"JfifVersion102", [] { return EncodedWith([](auto& c) { c.JFIF_minor_version = 2; }); },
     "JFIF version is 1.02, expected 1.01"},
    {"NoJfifHeader", [] { return EncodedWith([](auto& c) { c.write_JFIF_header = FALSE; }); },
     "segments are SOI DQT"},
    {"AdobeMarker", [] { return EncodedWith([](auto& c) { c.write_Adobe_marker = TRUE; }); },
     "APP14 at offset 0x14: application segment \"Adobe\" is not allowed"},
    {"Comment", [] { return WithMarker(JPEG_COM, "made by hand"); }, "comment segment"},
    {"ExifSegment", [] { return WithMarker(JPEG_APP0 + 1, std::string("Exif\0\0", 6)); },
     "application segment \"Exif\""},
    {"WrongSize", [] { return Conforming(); }, "frame is 48 x 32 pixels, expected 1024 x 600", 1024,
     600},
    {"GroupedQuantizationTables", [] { return Grouped(kFirstDqt, 2); },
     "holds 2 quantization tables; each must have its own DQT segment"},
    {"GroupedHuffmanTables", [] { return Grouped(kFirstDht, 4); },
     "holds 4 Huffman tables; each must have its own DHT segment"},
    {"HuffmanTablesReordered",
     [] {
       Split split = SplitHeader(Conforming());
       // The expected message shows that swapping the first two DHT segments of the order [DC 0,
       // AC 0, DC 1, AC 1] puts AC 0 first.
       std::swap(split.segments[kFirstDht], split.segments[kFirstDht + 1]);
       return Join(split.segments, split.scan);
     },
     "Huffman tables are defined in the order [AC 0, DC 0, DC 1, AC 1]"},
    {"QuantizationTablesReordered",
     [] {
       Split split = SplitHeader(Conforming());
       // Swaps the two DQT segments, so table 1 is defined before table 0.
       std::swap(split.segments[kFirstDqt], split.segments[kFirstDqt + 1]);
       return Join(split.segments, split.scan);
     },
     "quantization tables are defined in the order [1, 0]"},
    {"JunkBetweenSegments",
     [] {
       Split split = SplitHeader(Conforming());
       // Index 2 follows SOI and the 18-byte APP0, so the stray byte lands at offset 2 + 18 =
       // 0x14.
       split.segments.insert(split.segments.begin() + 2, Bytes{0x00});
       return Join(split.segments, split.scan);
     },
     "expected a marker at offset 0x14 but found byte 0x0"},
    {"TruncatedInScan",
     [] {
       Bytes file = Conforming();
       // Dropping the last 40 bytes loses the EOI marker along with part of the scan.
       file.resize(file.size() - 40);
       return file;
     },
     "without an EOI marker (truncated?)"},
    {"TruncatedInHeader",
     [] {
       Bytes file = Conforming();
       // 100 bytes ends inside the quantization tables, before any scan data.
       file.resize(100);
       return file;
     },
     "(truncated?)"},
    {"ScanCutShortBeforeEoi",
     [] {
       Bytes file = Conforming();
       file.resize(file.size() - 60);
       // Here the file ends with EOI, so only the shortened entropy-coded data can be reported.
       file.insert(file.end(), {0xFF, 0xD9});
       return file;
     },
     "entropy-coded data is damaged"},
    {"NotAJpeg", [] { return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; },
     "does not start with an SOI marker"},
    {"Empty", [] { return Bytes{}; }, "does not start with an SOI marker"},
};

class CheckerCatches : public ::testing::TestWithParam<Deviation> {};

INSTANTIATE_TEST_SUITE_P(Deviations, CheckerCatches, ::testing::ValuesIn(kDeviations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CheckerCatches, Deviation) {
  const Deviation& deviation = GetParam();
  const Bytes file = deviation.make();
  const std::vector<std::string> problems = CheckJfif(file, deviation.width, deviation.height);
  // Other reported lines may accompany the expected one, since a single deviation can break
  // several rules.
  const bool found = std::ranges::any_of(problems, [&](const std::string& line) {
    return line.find(deviation.reported) != std::string::npos;
  });
  EXPECT_TRUE(found) << "expected a line containing \"" << deviation.reported << "\", got:\n"
                     << ::testing::PrintToString(problems);
}

TEST(Checker, AcceptsConformingFileWithOrWithoutBytesAfterEoi) {
  Bytes file = Conforming();
  EXPECT_EQ(CheckJfif(file, kWidth, kHeight), std::vector<std::string>{});
  // Trailing bytes, including ones that look like markers, are not part of the picture.
  for (int i = 0; i < 259; ++i) file.push_back(static_cast<std::uint8_t>(0xD0 + i * 7));
  EXPECT_EQ(CheckJfif(file, kWidth, kHeight), std::vector<std::string>{});
}

// Every byte before the entropy-coded data is fixed by the encoding, so any change to one of them
// must be reported.
TEST(Checker, ReportsAnyChangedHeaderByte) {
  const Bytes original = Conforming();
  // The 14 added bytes cover the SOS header of a three-component scan, marker included, so the
  // loop reaches into the SOS segment too.
  const std::size_t header_size = original.size() - SplitHeader(original).scan.size() + 14;
  for (std::size_t at = 0; at < header_size; ++at) {
    for (std::uint8_t value : {std::uint8_t(original[at] ^ 0x01), std::uint8_t(original[at] ^ 0x80),
                               std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
      // Skips a candidate that equals the original byte, such as 0xFF written over an existing
      // 0xFF.
      if (value == original[at]) continue;
      Bytes file = original;
      file[at] = value;
      EXPECT_FALSE(CheckJfif(file, kWidth, kHeight).empty())
          << "byte " << at << " changed from " << int{original[at]} << " to " << int{value};
    }
  }
}

// Truncations and corruptions anywhere must be reported or tolerated, never crash or read past
// the end (run under the sanitizer build to see out-of-bounds reads).
TEST(Checker, SurvivesTruncatedAndCorruptedFiles) {
  const Bytes original = Conforming();
  for (std::size_t size = 0; size < original.size(); ++size) {
    const Bytes prefix(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(size));
    // Every proper prefix, the empty one included, lacks something the checker needs, so each must
    // yield at least one problem.
    EXPECT_FALSE(CheckJfif(prefix, kWidth, kHeight).empty()) << "prefix of " << size << " bytes";
  }
  for (std::size_t at = 0; at < original.size(); ++at) {
    for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0xD9}}) {
      Bytes file = original;
      file[at] = value;
      // The results are ignored: these two calls need only return without crashing or reading out
      // of bounds.
      CheckJfif(file, kWidth, kHeight);
      // Truncating right after the changed byte makes it the last byte of the file.
      file.resize(at + 1);
      CheckJfif(file, kWidth, kHeight);
    }
  }
}

}  // namespace
}  // namespace karvelion
