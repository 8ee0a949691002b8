#include "jfif/Jfif.h"
#include "jfif/JpegCodec.h"

namespace karvelion {

namespace jpeg {

// libjpeg's own marker writer already produces the required layout: one JFIF APP0, one DQT
// segment per quantization table in table order, then SOF0, then one DHT segment per Huffman
// table in the order the scan's components first use them (DC 0, AC 0, DC 1, AC 1), then SOS.
// Every parameter the encoding depends on is still set explicitly so that a change of library
// defaults cannot slip through; CheckJfif verifies the resulting bytes.
void UseJfifSettings(jpeg_compress_struct& cinfo) {
  jpeg_set_colorspace(&cinfo, JCS_YCbCr);
  cinfo.data_precision = 8;
  cinfo.write_JFIF_header = TRUE;
  cinfo.JFIF_major_version = 1;
  cinfo.JFIF_minor_version = 1;
  cinfo.density_unit = 1;  // dots per inch
  cinfo.X_density = 96;
  cinfo.Y_density = 96;
  cinfo.write_Adobe_marker = FALSE;

  // Quality 75 scales every example table entry v to (v + 1) / 2; force_baseline keeps the
  // entries within 8 bits.
  jpeg_set_quality(&cinfo, 75, TRUE);

  constexpr int kIds[3] = {1, 2, 3};
  constexpr int kSampling[3] = {2, 1, 1};
  constexpr int kTable[3] = {0, 1, 1};
  for (int c = 0; c < 3; ++c) {
    jpeg_component_info& comp = cinfo.comp_info[c];
    comp.component_id = kIds[c];
    comp.h_samp_factor = kSampling[c];
    comp.v_samp_factor = kSampling[c];
    comp.quant_tbl_no = kTable[c];
    comp.dc_tbl_no = kTable[c];
    comp.ac_tbl_no = kTable[c];
  }

  cinfo.arith_code = FALSE;
  cinfo.optimize_coding = FALSE;  // keep the standard Huffman tables jpeg_set_defaults loaded
  cinfo.num_scans = 0;
  cinfo.scan_info = nullptr;  // one sequential scan
  cinfo.restart_interval = 0;
  cinfo.restart_in_rows = 0;
  cinfo.dct_method = JDCT_ISLOW;
}

}  // namespace jpeg

std::vector<std::uint8_t> EncodeJfif(std::span<const std::uint8_t> rgb, int width, int height) {
  return jpeg::CompressRgb(rgb, width, height, jpeg::UseJfifSettings);
}

}  // namespace karvelion
